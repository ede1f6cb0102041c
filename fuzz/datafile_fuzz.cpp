// The data file reader on arbitrary bytes: the scan and the read agree on the number of points,
// every point read is finite, a refused file is reported to the user, and the points written
// back read as the same bits.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "commands/document.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "files/datafile.h"
#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    HeadlessHost& h = fuzz::FreshHost();
    static const std::string in = fuzz::SandboxPath("in.dat");
    static const std::string out = fuzz::SandboxPath("out.dat");
    fuzz::WriteBytes(in, data, size);

    const int n = ScanFile(in);
    FUZZ_CHECK(curveFit.nFileColumns == 2, "");
    if (n < 0) {
        FUZZ_CHECK(!h.messages.empty(), "a refused file without a message");
        FUZZ_CHECK(OpenDocument(in) == 0, "");
        return 0;
    }
    FUZZ_CHECK(h.messages.empty(), h.messages.front());
    FUZZ_CHECK(n <= kMaxPoints, std::to_string(n));

    curveFit.nPoints = n;
    ApplicationInit();
    FUZZ_CHECK(ReadFile(in) == n, "the read and the scan disagree");
    for (int i = 0; i < n; ++i)
        FUZZ_CHECK(std::isfinite(curveFit.x()[i]) && std::isfinite(curveFit.y()[i]),
                   "row " + std::to_string(i));
    ExamineData();

    // What is written reads back exactly.
    FUZZ_CHECK(WriteFile(out) == WriteOutcome::kWritten, "");
    DataPoints back;
    FUZZ_CHECK(ReadPoints(out, back, kMaxPoints) == n, fuzz::ReadBytes(out));
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        FUZZ_CHECK(fuzz::SameBits(back.x[k], curveFit.x()[i]) && fuzz::SameBits(back.y[k], curveFit.y()[i]),
                   "row " + std::to_string(i));
    }

    // Opening the file as a document gives the same points.
    const std::vector<DATATYPE> xs(curveFit.x(), curveFit.x() + n), ys(curveFit.y(), curveFit.y() + n);
    FUZZ_CHECK(OpenDocument(in) == 1, "");
    FUZZ_CHECK(curveFit.nPoints == n, "");
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        FUZZ_CHECK(fuzz::SameBits(xs[k], curveFit.x()[i]) && fuzz::SameBits(ys[k], curveFit.y()[i]),
                   "row " + std::to_string(i));
    }
    FUZZ_CHECK(h.messages.empty(), h.messages.front());
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::InitSandbox();
    return 0;
}

// The data reader with its options on arbitrary bytes: the first byte chooses the columns, CSV
// and the decimal comma, the rest is the file. The scan and the read agree, every point is
// finite, a refused file is reported, and the points saved in the program's own format read
// back as the same bits.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "commands/document.h"
#include "core/curvefit.h"
#include "files/datafile.h"
#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    if (size == 0) return 0;
    HeadlessHost& h = fuzz::FreshHost();
    static const std::string in = fuzz::SandboxPath("in.csv");
    static const std::string out = fuzz::SandboxPath("out.dat");
    // Bits 0-1: x column 1..4; bits 2-3: y column 1..4; bit 4: CSV; bit 5: decimal comma; bit 6
    // (CSV only): the columns by the names "x" and "y".
    const uint8_t choice = data[0];
    ReadOptions options;
    options.xColumn = 1 + (choice & 3);
    options.yColumn = 1 + ((choice >> 2) & 3);
    options.csv = (choice & 16) != 0;
    options.decimalComma = (choice & 32) != 0;
    if (options.csv && (choice & 64)) {
        options.xName = "x";
        options.yName = "y";
    }
    fuzz::WriteBytes(in, data + 1, size - 1);

    const int n = ScanFile(in, options);
    if (n < 0) {
        FUZZ_CHECK(!h.messages.empty(), "a refused file without a message");
        FUZZ_CHECK(OpenDocument(in, false, options) == 0, "");
        return 0;
    }
    FUZZ_CHECK(h.messages.empty(), h.messages.front());
    FUZZ_CHECK(n <= kMaxPoints, std::to_string(n));
    FUZZ_CHECK(options.csv || curveFit.skippedLines >= 0, "");

    DataPoints points;
    FUZZ_CHECK(ReadPoints(in, points, kMaxPoints, options) == n, "the read and the scan disagree");
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        FUZZ_CHECK(std::isfinite(points.x[k]) && std::isfinite(points.y[k]), "row " + std::to_string(i));
    }
    FUZZ_CHECK(OpenDocument(in, false, options) == 1, "");
    FUZZ_CHECK(curveFit.nPoints == n, "");

    // Saved in the program's own format, the points read back exactly.
    FUZZ_CHECK(WriteFile(out) == WriteOutcome::kWritten, "");
    DataPoints back;
    FUZZ_CHECK(ReadPoints(out, back, kMaxPoints) == n, fuzz::ReadBytes(out));
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        FUZZ_CHECK(fuzz::SameBits(back.x[k], points.x[k]) && fuzz::SameBits(back.y[k], points.y[k]),
                   "row " + std::to_string(i));
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::InitSandbox();
    return 0;
}

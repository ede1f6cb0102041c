// The project reader on arbitrary text: it accepts or refuses without a crash or a hang; what it
// refuses leaves the open project as it was and names a place; what it accepts is written back
// and reads again as the same text.
#include <cstdint>
#include <string>
#include <string_view>

#include "files/project.h"
#include "fuzz/fuzzsupport.h"

namespace velmora {
namespace {

Project Marker() {
    Project p;
    p.title = "open";
    p.points.push_back({1, 2, std::nullopt});
    return p;
}

}  // namespace
}  // namespace velmora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Project p = Marker();
    ProjectRead r = ReadProjectText(text, p);
    if (!r.ok) {
        FUZZ_CHECK(!r.error.empty(), "a refusal without a reason");
        FUZZ_CHECK(p.title == "open" && p.points.size() == 1, "a refused project changed the open one");
        return 0;
    }
    std::string once = WriteProjectText(p);
    Project q;
    ProjectRead again = ReadProjectText(once, q);
    FUZZ_CHECK(again.ok, "a written project was refused: " + again.error);
    FUZZ_CHECK(again.warnings.empty(), "a written project gave warnings");
    FUZZ_CHECK(WriteProjectText(q) == once, "a project read back wrote other text");
    return 0;
}

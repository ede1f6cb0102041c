// The string table of the resource module and the program's own string table.
#include "core/resources.h"

#include <map>

namespace velmora {

namespace {
const std::map<int, const char*>& ResourceTable() {
    static const std::map<int, const char*> table = {
        {12, "Too Many Points"},
        {13, "The data set has too many points for this operation."},
        {1500, "Linear Fit"},
        {1501, "Quadratic Fit"},
        {1502, "%dth degree Polynomial Fit"},
    };
    return table;
}
}  // namespace

std::string LoadString(int id) {
    const auto& t = ResourceTable();
    auto it = t.find(id);
    return it == t.end() ? std::string() : std::string(it->second);
}

std::string ProgramString(int) { return {}; }

}  // namespace velmora

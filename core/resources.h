// The numbered texts of the program: the resource module's string table and the program's own.
#pragma once

#include <string>

namespace velmora {

// Resource-module string id; empty when there is none.
std::string LoadString(int id);
// The program's own string table (string 1, the family names 304-309, status texts 463-538).
std::string ProgramString(int id);

}  // namespace velmora

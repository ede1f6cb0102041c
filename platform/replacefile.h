// Writing a file whole or not at all: the text goes to a temporary file beside the target,
// which replaces the target only when every write and the close succeeded.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace velmora {

// Creates a temporary file beside path (a link is followed: the file it names is replaced),
// lets write fill it and renames it over path. write returns false when one of its writes
// failed. The replaced file keeps its mode; a new one gets 0666 less the umask. An existing
// target that is no regular file or that we may not write is refused. false on any failure,
// and then the old file is untouched and no temporary file is left.
bool WriteReplacing(const std::string& path, const std::function<bool(std::FILE*)>& write);

}  // namespace velmora

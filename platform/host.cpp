// The process-wide Host: set by main() of each program and by the test fixtures.
#include "platform/host.h"

namespace velmora {

Host* host = nullptr;

}  // namespace velmora

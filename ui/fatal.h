// Qt's fatal messages on the terminate path: written to standard error without allocating
// (memory may be what ran out), then Qt aborts and the SIGABRT handler ends the process with
// exit code 3. Other messages go to the handler that was installed before.
#pragma once

namespace velmora {

void InstallQtMessageHandler();

}  // namespace velmora

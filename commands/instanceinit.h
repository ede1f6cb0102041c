// The program's start sequence, shared by the desktop program and the CLI.
#pragma once

namespace velmora {

// Once per run, after the host exists: the failure handlers, the Window menu grayed, the user
// model "a+b*x", the empty document examined.
int InstanceInit();

}  // namespace velmora

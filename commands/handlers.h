// The process-wide failure handlers: allocation failure, the terminate path and the abort
// signal. Floating-point faults and math-library errors need no handler here: the computing
// routines test the status flags (errors/fpcheck.h) and call the checked math wrappers
// (errors/checkedmath.h), so both arrive as ErrorInfo at the point of failure.
#pragma once

#include <string>

namespace velmora {

// Installs, in this order: MyMemoryHandler as the new-handler, MyUnexpectedHandler as the
// terminate handler, myabort for SIGABRT. Called once by main() of every program.
void InstallFailureHandlers();

// Allocation failure. Asks the user: OK frees every fit's coefficients and closes every graph
// window, then throws ErrorInfo 11 with curveFit.memoryUsed as detail; Cancel shows the
// "Velmora 1.1" box and ends the process with exit code 3;
// any other answer returns, so the allocator retries.
void MyMemoryHandler();

// Terminate handler: shows the two "Unhandled Exception" boxes naming the escaping exception
// and its throw site, then the "Velmora 1.1" box, and ends the process with exit code 3.
[[noreturn]] void MyUnexpectedHandler();

// SIGABRT handler: the "Velmora 1.1" text written to standard error without allocating (never a
// box from a signal handler), then ends the process at once with exit code 3.
[[noreturn]] void myabort(int signal);

// The text of the second "Unhandled Exception" box for the exception in flight.
std::string UnhandledExceptionText();

}  // namespace velmora

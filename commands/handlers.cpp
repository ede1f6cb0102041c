// The process-wide failure handlers: allocation failure, the terminate path, the abort signal.
#include "commands/handlers.h"

#include <cxxabi.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <typeinfo>

#include "core/curvefit.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "errors/error.h"
#include "platform/host.h"

namespace velmora {

namespace {

constexpr const char* kMemoryCaption = "Memory Error";
constexpr const char* kMemoryText =
    "A memory allocation error has occurred. Click OK to attempt to attempt to free some "
    "memory, or Cancel to abort Velmora.";
constexpr const char* kUnhandledCaption = "Unhandled Exception";
constexpr const char* kUnhandledText =
    "A fatal error has occurred.  Please write down the information forthcoming, and contact "
    "the author about this error.";
constexpr const char* kAbortCaption = "Velmora 1.1";
constexpr const char* kAbortText = "Sorry, but Velmora must terminate at this time.";

// Writes "caption: text" to standard error without allocating: the last resort when there is
// no host, or when even the box could not be built.
void WriteRaw(const char* caption, const char* text) {
    auto put = [](const char* s) {
        for (std::size_t n = std::strlen(s); n > 0;) {
            const ssize_t w = ::write(STDERR_FILENO, s, n);
            if (w <= 0) return;
            s += w;
            n -= static_cast<std::size_t>(w);
        }
    };
    put(caption);
    put(": ");
    put(text);
    put("\n");
}

// A message box through the host; -1 when it could not be shown (no host, or the box itself
// failed, as it may while memory is exhausted).
int Box(const char* caption, const char* text, unsigned style) {
    if (host) {
        try {
            return host->messageBox(caption, text, style);
        } catch (...) {
        }
    }
    WriteRaw(caption, text);
    return -1;
}

const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

void MyMemoryHandler() {
    // Building the box may allocate too; a failure in there must not ask again.
    static bool asking = false;
    if (asking) throw std::bad_alloc();

    ErrorInfo e;
    e.code = kErrMemory;
    char tally[16];
    std::snprintf(tally, sizeof tally, "%ld", static_cast<long>(curveFit.memoryUsed));
    e.SetDetail(tally);

    asking = true;
    const int answer = Box(kMemoryCaption, kMemoryText, MB_OKCANCEL | MB_ICONSTOP);
    asking = false;

    if (answer == IDOK) {
        DeAllocCoeff();
        graphQueue.Close();
        throw e;
    }
    if (answer == IDCANCEL || answer == -1) {
        // Ended here, not through SIGABRT: no box is ever shown from a signal handler.
        Box(kAbortCaption, kAbortText, MB_OK | MB_ICONSTOP);
        ::_exit(3);
    }
    // Any other answer: return, and the allocator tries again.
}

std::string UnhandledExceptionText() {
    std::string name = "unknown", file = "unknown";
    unsigned line = 0;
    if (std::exception_ptr p = std::current_exception()) {
        try {
            std::rethrow_exception(p);
        } catch (const ErrorInfo& e) {
            name = "ErrorInfo";
            file = BaseName(e.where.file_name());
            line = static_cast<unsigned>(e.where.line());
        } catch (...) {
            if (const std::type_info* t = abi::__cxa_current_exception_type()) {
                int status = 0;
                std::unique_ptr<char, void (*)(void*)> demangled(
                    abi::__cxa_demangle(t->name(), nullptr, nullptr, &status), std::free);
                name = status == 0 && demangled ? demangled.get() : t->name();
            }
        }
    }
    char buf[512];
    std::snprintf(buf,
                  sizeof buf,
                  "EXCEPTION INFO:\nName: %s\nThrown From:%s, line %u",
                  name.c_str(),
                  file.c_str(),
                  line);
    return buf;
}

void MyUnexpectedHandler() {
    Box(kUnhandledCaption, kUnhandledText, MB_OK | MB_ICONEXCLAMATION);
    try {
        const std::string info = UnhandledExceptionText();
        Box(kUnhandledCaption, info.c_str(), MB_OK | MB_ICONEXCLAMATION);
    } catch (...) {
        WriteRaw(kUnhandledCaption, "EXCEPTION INFO:\nName: unknown");
    }
    // The abort box too, then the end: a box from the SIGABRT handler could not be shown safely.
    Box(kAbortCaption, kAbortText, MB_OK | MB_ICONSTOP);
    ::_exit(3);
}

void myabort(int) {
    // A signal handler: the text to standard error without allocating, no box, no host.
    WriteRaw(kAbortCaption, kAbortText);
    ::_exit(3);
}

void InstallFailureHandlers() {
    std::set_new_handler(MyMemoryHandler);
    std::set_terminate(MyUnexpectedHandler);
    std::signal(SIGABRT, myabort);
}

}  // namespace velmora

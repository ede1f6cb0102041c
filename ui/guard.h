// The guard at every Qt boundary (command, paint, timer, event): no exception reaches Qt. An
// ErrorInfo is reported in the program's words; anything else takes the terminate path.
#pragma once

#include <exception>
#include <utility>

#include "core/errorreport.h"
#include "errors/error.h"
#include "errors/fpcheck.h"

namespace velmora {

[[noreturn]] void UnhandledException();

template <class F>
void Guarded(F&& f) noexcept {
    try {
        std::forward<F>(f)();
    } catch (ErrorInfo& e) {
        ClearFPFlags();
        try {
            ErrorHandle(e);
        } catch (...) {
            UnhandledException();
        }
    } catch (...) {
        UnhandledException();
    }
}

}  // namespace velmora

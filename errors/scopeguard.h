// ScopeExit: what must happen on every way out of a scope, an ErrorInfo passing through
// included (restoring a flag, sending CB_FINISH, freeing an array a failed fit must not keep).
#pragma once

#include <utility>

namespace velmora {

template <class F>
class [[nodiscard]] ScopeExit {
  public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    // The action runs from a destructor: it must not throw (catch inside it where it may).
    ~ScopeExit() {
        if (active_) f_();
    }
    // The way out was the normal one and the action is not needed.
    void release() { active_ = false; }

    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

  private:
    F f_;
    bool active_ = true;
};

template <class F>
ScopeExit(F) -> ScopeExit<F>;

}  // namespace velmora

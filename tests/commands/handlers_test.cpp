#include "commands/handlers.h"
#include "commands/fitdriver.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/errorreport.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "errors/error.h"
#include "support/fixture.h"

// A failing allocation of this size is reported by AddressSanitizer before the new-handler runs.
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ASAN 1
#endif
#endif

#ifdef VELMORA_ASAN
#define SKIP_UNDER_ASAN() GTEST_SKIP() << "allocation failure is trapped by AddressSanitizer"
#else
#define SKIP_UNDER_ASAN() (void)0
#endif

namespace velmora {
namespace {

const std::string kMemoryBox =
    "Memory Error: A memory allocation error has occurred. Click OK to attempt to attempt to "
    "free some memory, or Cancel to abort Velmora.\n";
const std::string kAbortBox = "Velmora 1.1: Sorry, but Velmora must terminate at this time.\n";
const std::string kFatalBox =
    "Unhandled Exception: A fatal error has occurred.  Please write down the information "
    "forthcoming, and contact the author about this error.\n";

// An allocation no heap can satisfy; the size and the result are volatile so the compiler
// can neither see the size nor drop the unused allocation.
void* volatile allocated = nullptr;
void AllocateTooMuch() {
    volatile std::size_t huge = std::size_t(1) << (sizeof(std::size_t) * 8 - 2);
    allocated = ::operator new(huge);
}

struct ChildResult {
    int exitCode = -1;  // -1 when the child did not exit normally
    std::string err;    // what the child wrote to standard error
};

// Runs body in a child process whose standard error is captured, with the failure handlers
// installed and the host's messages echoed. body is expected to end the process itself.
ChildResult RunInChild(const std::function<void()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
        test::Host().echo = true;
        InstallFailureHandlers();
        body();
        _exit(99);
    }
    close(fds[1]);
    ChildResult r;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.err.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    return r;
}

TEST(MyMemoryHandler, OkFreesEveryFitClosesEveryWindowAndThrowsTheTally) {
    SKIP_UNDER_ASAN();
    test::LoadPoints({0.5, 1.5, 2.385}, {1.2, 3.1, 5.4});
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    ASSERT_EQ(graphQueue.nWindows(), 1);
    curveFit.memoryUsed = 123456789;
    std::set_new_handler(MyMemoryHandler);
    auto& h = test::Host();
    h.scriptButton(IDOK);
    try {
        AllocateTooMuch();
        ADD_FAILURE() << "the allocation succeeded";
    } catch (ErrorInfo& e) {
        EXPECT_EQ(e.code, kErrMemory);
        EXPECT_STREQ(e.detail, "123456789");
        e.modelId = 500;
        ErrorHandle(e);
    }
    std::set_new_handler(nullptr);
    EXPECT_EQ(h.count("messageBox: Memory Error: A memory allocation error has occurred."), 1);
    EXPECT_EQ(ModelParam(500).coef, nullptr);
    EXPECT_EQ(graphQueue.nWindows(), 0);
    EXPECT_TRUE(h.saw("closeWindow"));
    EXPECT_EQ(curveFit.nPoints, 3);  // the data remain
    ASSERT_TRUE(h.saw("errorDialog"));
    EXPECT_NE(h.messages.back().find("123456789"), std::string::npos);
}

TEST(MyMemoryHandler, AnotherAnswerLetsTheAllocatorRetry) {
    SKIP_UNDER_ASAN();
    std::set_new_handler(MyMemoryHandler);
    auto& h = test::Host();
    h.scriptButton(IDRETRY);
    h.scriptButton(IDOK);
    EXPECT_THROW(AllocateTooMuch(), ErrorInfo);
    std::set_new_handler(nullptr);
    EXPECT_EQ(h.count("messageBox: Memory Error"), 2);
}

TEST(MyMemoryHandler, CancelEndsTheProgramThroughTheAbortBoxWithExitCode3) {
    SKIP_UNDER_ASAN();
    const ChildResult r = RunInChild([] {
        test::Host().scriptButton(IDCANCEL);
        AllocateTooMuch();
    });
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, kMemoryBox + kAbortBox);
}

// Throws from a noexcept function, so no handler of the test framework can catch it.
[[noreturn]] void Escape(const std::function<void()>& thrower) noexcept {
    thrower();
    _exit(98);
}

TEST(MyUnexpectedHandler, EscapedErrorInfoNamesItsThrowSiteThenAborts) {
    const unsigned line = __LINE__ + 1;
    const auto thrower = [] { ThrowError(kErrDomain, "log"); };
    const ChildResult r = RunInChild([&] { Escape(thrower); });
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err,
              kFatalBox +
                  "Unhandled Exception: EXCEPTION INFO:\nName: ErrorInfo\nThrown "
                  "From:handlers_test.cpp, line " +
                  std::to_string(line) + "\n" + kAbortBox);
}

TEST(MyUnexpectedHandler, ForeignExceptionIsNamedByItsType) {
    const ChildResult r = RunInChild([] { Escape([] { throw std::runtime_error("not ours"); }); });
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("Name: std::runtime_error\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.compare(0, kFatalBox.size(), kFatalBox), 0) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - kAbortBox.size()), kAbortBox);
}

TEST(Myabort, ShowsTheTerminationBoxAndExitsWith3) {
    const ChildResult r = RunInChild([] { std::abort(); });
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, kAbortBox);
}

}  // namespace
}  // namespace velmora

// Test main: each test process runs in its own temporary directory with its own HOME, XDG
// directories and settings file, and every test starts from the reset process-wide state
// with a fresh headless host.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "commands/resetglobals.h"
#include "core/globals.h"
#include "headless/headlesshost.h"

namespace velmora::test {
void InstallHost(HeadlessHost* h);
}

namespace {

std::filesystem::path PrepareSandbox() {
    // mkdtemp writes the unique suffix over the XXXXXX in this buffer, so the string has to be
    // writable; the directory name is read from it only after the call.
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    const std::filesystem::path root(tmpl);
    for (const char* d : {"home", "config", "runtime"}) std::filesystem::create_directories(root / d);
    // The XDG convention wants the runtime directory open to its owner alone, so the mode is set
    // explicitly rather than left to the umask.
    chmod((root / "runtime").c_str(), 0700);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    setenv("VELMORA_INI", (root / "config" / "VELMORA.INI").c_str(), 1);
    std::filesystem::current_path(root);
    return root;
}

// Runs around each test, ahead of its fixture's construction. The host lives past OnTestEnd and is
// replaced when the next test starts, so the pointers handed out stay valid during the closing
// reset.
class ResetListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        host_ = std::make_unique<velmora::HeadlessHost>();
        host_->echo = false;
        velmora::host = host_.get();
        velmora::test::InstallHost(host_.get());
        velmora::ResetGlobals();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { velmora::ResetGlobals(); }
    std::unique_ptr<velmora::HeadlessHost> host_;
};

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    const auto root = PrepareSandbox();
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
    const int rc = RUN_ALL_TESTS();
    std::error_code ec;
    // Leaves the sandbox before deleting it. The error_code overloads keep a failed cleanup from
    // throwing and hiding the test result in rc.
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(root, ec);
    return rc;
}

#include "sandbox.h"

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace velmora::uitest {

namespace {

std::filesystem::path& SandboxRoot() {
    static std::filesystem::path root;
    return root;
}

// The sandbox goes with the process (a crash leaves it for the system's cleaning of /tmp): a full
// run of the suites would otherwise leave tens of thousands of folders behind.
void RemoveSandbox() {
    std::error_code ec;
    if (chdir("/") == 0 && !SandboxRoot().empty()) std::filesystem::remove_all(SandboxRoot(), ec);
}

}  // namespace

void EnterSandbox() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-ui-XXXXXX").string();
    const char* root = mkdtemp(tmpl.data());
    if (!root) std::abort();
    const std::filesystem::path r(root);
    for (const char* d : {"home", "config", "runtime"}) std::filesystem::create_directories(r / d);
    std::filesystem::permissions(r / "runtime", std::filesystem::perms::owner_all);
    setenv("HOME", (r / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (r / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (r / "runtime").c_str(), 1);
    setenv("VELMORA_INI", (r / "config" / "VELMORA.INI").c_str(), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (chdir(root) != 0) std::abort();
    SandboxRoot() = r;
    std::atexit(RemoveSandbox);
}

QString ScreenshotPath(const QString& name) {
    return QStringLiteral(VELMORA_SCREENSHOTS "/") + name;
}

}  // namespace velmora::uitest

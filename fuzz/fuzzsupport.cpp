/*
 * Gives fuzz targets a private directory tree to write in and a newly built HeadlessHost. The
 * first call of InitSandbox creates the tree and points the environment at it; FreshHost and
 * SandboxPath call it themselves, so neither needs an earlier setup call. Fail and a failed
 * WriteBytes end in abort, which skips the cleanup registered for a normal exit.
 */
#include "fuzz/fuzzsupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "commands/resetglobals.h"
#include "core/globals.h"

namespace velmora::fuzz {

namespace {

namespace fs = std::filesystem;

fs::path sandbox;
std::unique_ptr<HeadlessHost> current;

void RemoveSandbox() {
    std::error_code ec;
    if (!sandbox.empty()) fs::remove_all(sandbox, ec);
}

}  // namespace

void InitSandbox() {
    if (!sandbox.empty()) return;
    std::setlocale(LC_ALL, "C");
    // $VELMORA_FUZZ_TMP when set (scripts/fuzz removes it afterwards, crash or not), else a memory
    // file system when there is one: every input writes files.
    std::error_code ec;
    const char* chosen = std::getenv("VELMORA_FUZZ_TMP");
    fs::path base = chosen && *chosen                  ? fs::path(chosen)
                    : fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm")
                                                       : fs::temp_directory_path();
    std::string tmpl = (base / "velmora-fuzz-XXXXXX").string();
    // mkdtemp replaces the X characters inside tmpl itself, so sandbox is set only afterwards; a
    // non-empty sandbox is what marks the setup as done.
    if (!mkdtemp(tmpl.data())) std::abort();
    sandbox = tmpl;
    for (const char* d : {"home", "config", "runtime"}) fs::create_directories(sandbox / d);
    chmod((sandbox / "runtime").c_str(), 0700);
    setenv("HOME", (sandbox / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (sandbox / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (sandbox / "runtime").c_str(), 1);
    setenv("VELMORA_INI", (sandbox / "config" / "VELMORA.INI").c_str(), 1);
    std::atexit(RemoveSandbox);
}

HeadlessHost& FreshHost() {
    InitSandbox();
    // The assignment destroys the previous host, so a reference from an earlier FreshHost call
    // ends here and velmora::host is repointed straight after.
    current = std::make_unique<HeadlessHost>();
    current->echo = false;
    velmora::host = current.get();
    ResetGlobals();
    return *current;
}

std::string SandboxPath(const std::string& name) {
    InitSandbox();
    return (sandbox / name).string();
}

void WriteBytes(const std::string& path, const void* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose is tested first so that the file is closed even after a short write; it also reports
    // errors from flushing buffered bytes.
    if (std::fclose(f) != 0 || !ok) std::abort();
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    if (!detail.empty()) std::fprintf(stderr, "  %s\n", detail.c_str());
    std::abort();
}

}  // namespace velmora::fuzz

// Every benchmark program runs in a temporary folder of its own, so nothing it writes (the
// iteration history, settings, tables) lands in the source tree or the folder it was started
// from; the folder is removed at exit.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Sandbox {
    std::filesystem::path root;
    Sandbox() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        root = tmpl;
        std::filesystem::current_path(root);
    }
    ~Sandbox() {
        std::error_code ec;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ec);
        std::filesystem::remove_all(root, ec);
    }
};

const Sandbox sandbox;

}  // namespace

// The settings writer on an arbitrary file, and the data reader's warnings on arbitrary lines.
// A write is refused, leaving the file byte for byte, exactly when the file holds no INI text;
// an accepted write reads back; no write leaves its lock file behind; a user-model save into an
// INI file keeps every model the library listed before and adds the new one. The reader's warnings
// name only lines that hold a comma, a dash, a slash, a colon or a byte beyond ASCII, and only
// text with NUL bytes or a byte-order mark is taken for wide text.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/datafile.h"
#include "fuzz/fuzzsupport.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "usermodel/usermod.h"

namespace velmora {
namespace {

void CheckWriter(const std::string& file) {
    BuildIniPath();
    const std::string path = IniPath();
    fuzz::WriteBytes(path, file.data(), file.size());
    const std::string problem = IniTextProblem(file);
    const std::vector<LibraryEntry> before = ReadUserModelLibrary();

    const bool written = WritePrivateProfileString("Fuzz", "k", "v", path);
    FUZZ_CHECK(!std::filesystem::exists(ProfileLockPath(path)), "the lock file was left behind");
    if (!problem.empty()) {
        FUZZ_CHECK(!written, "a file that is no INI text was written: " + problem);
        FUZZ_CHECK(fuzz::ReadBytes(path) == file, "a refused write changed the file");
        FUZZ_CHECK(!SaveUserModel("fz", "a*x"), "a model was saved into a file that is no INI text");
        FUZZ_CHECK(fuzz::ReadBytes(path) == file, "a refused save changed the file");
        return;
    }
    FUZZ_CHECK(written, "a write to INI text was refused: " + ProfileWriteError());
    FUZZ_CHECK(GetPrivateProfileString("Fuzz", "k", "", path) == "v", "the write does not read back");

    // Entries at the length the reader cuts them to cannot be told apart from their cut form.
    for (const LibraryEntry& e : before)
        if (e.value.size() + 1 >= static_cast<std::size_t>(kLibraryValueSize)) return;
    {
        const ProfileLock outer(path);  // a nested scope shares the lock
        FUZZ_CHECK(outer.held(), outer.error());
        FUZZ_CHECK(SaveUserModel("fz", "a*x"), "a save into INI text failed: " + ProfileWriteError());
    }
    FUZZ_CHECK(!std::filesystem::exists(ProfileLockPath(path)), "the lock file was left behind");
    std::vector<std::string> want, got = UserModelNames();
    for (const LibraryEntry& e : before) want.push_back(e.name);
    want.push_back("fz");
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    FUZZ_CHECK(got == want, "the save lost or added a model");
}

void CheckWarnings(const std::string& text) {
    const bool wideMarks = text.find('\0') != std::string::npos || text.find('\xFE') != std::string::npos ||
                           text.find('\xFF') != std::string::npos;
    if (!wideMarks) FUZZ_CHECK(WideTextEncoding(text).empty(), "8-bit text taken for wide text");
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(from, std::min<std::size_t>(end - from, kLinePiece));
        from = end + 1;
        DATATYPE x = 0, y = 0;
        const int kind = ConvertDataLine(line, x, y);
        if (kind < 0) continue;
        const std::string w = DataLineWarning(line, ReadOptions{}, kind, x, y);
        if (w.empty()) continue;
        const std::string_view head(line.c_str());
        const bool marked = head.find_first_of(",-/:") != std::string_view::npos ||
                            std::any_of(head.begin(), head.end(), [](char c) {
                                return static_cast<unsigned char>(c) >= 0x80;
                            });
        FUZZ_CHECK(marked, "a warning on a plain line: " + w);
    }
}

}  // namespace
}  // namespace velmora

// The first byte splits the rest: the settings file before, the data lines after.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    fuzz::FreshHost();
    if (size == 0) return 0;
    const std::size_t rest = size - 1;
    const std::size_t cut = rest * data[0] / 256;
    const std::string all(reinterpret_cast<const char*>(data) + 1, rest);
    CheckWriter(all.substr(0, cut));
    CheckWarnings(all.substr(cut));
    return 0;
}

// The profile reader and writer on an arbitrary settings file: every key of every section reads;
// a write of one key either is refused and leaves the file byte for byte as it was, or reads back
// as written while every other key keeps its value; and the program's settings read from the file
// stay within their ranges.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/fits.h"
#include "core/graphattr.h"
#include "files/settings.h"
#include "fuzz/fuzzsupport.h"
#include "platform/numbertext.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "usermodel/usermod.h"

namespace velmora {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

std::string Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// What a value reads back as: without the blanks around it and one pair of enclosing quotes.
std::string AsRead(const std::string& value) {
    std::string v = Trim(value);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A key is there when its value does not depend on the default.
bool Present(const std::string& section, const std::string& key, const std::string& path) {
    return GetPrivateProfileString(section, key, "a", path) ==
           GetPrivateProfileString(section, key, "b", path);
}

// Every (section, key) the file names, with the value it reads as; names folded, first one wins.
using Contents = std::map<std::pair<std::string, std::string>, std::string>;

Contents ReadAll(const std::string& path) {
    Contents all;
    for (const std::string& section : GetPrivateProfileSectionNames(path)) {
        for (const std::string& key : GetPrivateProfileKeys(section, path)) {
            const auto id = std::make_pair(Lower(section), Lower(key));
            if (all.count(id)) continue;
            const std::string v = GetPrivateProfileString(section, key, "-", path);
            FUZZ_CHECK(Present(section, key, path), section + "/" + key);
            const std::string cut = GetPrivateProfileString(section, key, "", path, 5);
            FUZZ_CHECK(cut == v.substr(0, 4), section + "/" + key);
            GetPrivateProfileInt(section, key, 7, path);
            double number = 0;
            FUZZ_CHECK(ReadLeadingNumber(v, number) <= v.size(), v);
            all[id] = v;
        }
    }
    return all;
}

// Splits the input at its first three zero bytes: section, key, value, then the file.
struct Input {
    std::string section = "Fuzz", key = "Key", value = "value";
    std::string file;
};

Input Split(const char* data, std::size_t size) {
    Input in;
    std::string_view rest(data, size);
    std::string* fields[] = {&in.section, &in.key, &in.value};
    std::vector<std::string> parts;
    std::string_view probe = rest;
    for (int k = 0; k < 3; ++k) {
        const auto zero = probe.find('\0');
        if (zero == std::string_view::npos) break;
        parts.emplace_back(probe.substr(0, zero));
        probe.remove_prefix(zero + 1);
    }
    if (parts.size() == 3) {
        for (int k = 0; k < 3; ++k) *fields[k] = parts[static_cast<std::size_t>(k)];
        rest = probe;
    }
    in.file = std::string(rest);
    return in;
}

}  // namespace
}  // namespace velmora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    fuzz::FreshHost();
    const Input in = Split(reinterpret_cast<const char*>(data), size);
    BuildIniPath();
    const std::string path = IniPath();
    fuzz::WriteBytes(path, in.file.data(), in.file.size());

    const Contents before = ReadAll(path);
    const std::string bytesBefore = fuzz::ReadBytes(path);

    const bool written = WritePrivateProfileString(in.section, in.key, in.value, path);
    const std::string where = "[" + in.section + "] " + in.key + "=" + in.value;
    if (!written) {
        FUZZ_CHECK(fuzz::ReadBytes(path) == bytesBefore, "a refused write changed the file: " + where);
    } else {
        FUZZ_CHECK(Present(in.section, in.key, path), where);
        const std::string back = GetPrivateProfileString(in.section, in.key, "", path);
        FUZZ_CHECK(back == AsRead(in.value), where + " reads back as " + back);
        const Contents after = ReadAll(path);
        const auto id = std::make_pair(Lower(Trim(in.section)), Lower(Trim(in.key)));
        for (const auto& [key, value] : before) {
            if (key == id) continue;
            const auto found = after.find(key);
            FUZZ_CHECK(found != after.end(), where + " lost [" + key.first + "] " + key.second);
            FUZZ_CHECK(found->second == value, where + " changed [" + key.first + "] " + key.second);
        }
        for (const auto& [key, value] : after)
            FUZZ_CHECK(key == id || before.count(key), where + " added [" + key.first + "] " + key.second);
        // Deleting the key again leaves no trace of it in its section.
        FUZZ_CHECK(WritePrivateProfileString(in.section, in.key, std::nullopt, path), where);
        FUZZ_CHECK(!Present(in.section, in.key, path), where);
    }

    // The program's own readers of the file.
    fuzz::WriteBytes(path, in.file.data(), in.file.size());
    userData.Init();
    FUZZ_CHECK(userData.MaxPolyDegree >= kMinPolyDegree && userData.MaxPolyDegree <= kMaxPolyDegree, "");
    FUZZ_CHECK(userData.DefPolyDegree >= kMinPolyDegree && userData.DefPolyDegree <= userData.MaxPolyDegree,
               "");
    FUZZ_CHECK(userData.MaxIterations >= 0 && userData.DivergeIterations >= 0, "");
    FUZZ_CHECK(std::isfinite(userData.NonlinearTolerance) && userData.NonlinearTolerance >= 0, "");
    GraphAttr g;
    SetPlotDefaults(g);
    FUZZ_CHECK(g.granularity >= 1 && g.ptType >= 1 && g.ptType <= 5, "");
    FUZZ_CHECK(g.lineStyle >= 0 && g.lineStyle <= 6, "");
    const WindowPlacement p = ReadWindowPlacement(1920, 1080, 800, 600);
    FUZZ_CHECK(p.width > 0 && p.width <= 1920 && p.height > 0 && p.height <= 1080,
               std::to_string(p.width) + "x" + std::to_string(p.height));
    FUZZ_CHECK(p.left < 1920 && p.top < 1080, std::to_string(p.left) + "," + std::to_string(p.top));
    for (const LibraryEntry& e : ReadUserModelLibrary())
        FUZZ_CHECK(e.value.size() < kLibraryValueSize, e.value);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::InitSandbox();
    return 0;
}

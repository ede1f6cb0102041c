/*
 * Parses two tab-separated texts into lookup tables for help pages. Load sends both through
 * TabLines, which drops comments, malformed lines and targets that IsValidHelpTarget rejects, so
 * the lookups return stored targets without checking them again. Context keys must also be short
 * decimal numbers, while keywords keep their file order and spelling and are lowercased only for
 * comparison.
 */
#include "commands/helpindex.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace velmora {

namespace {

std::vector<std::pair<std::string, std::string>> TabLines(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Text with CRLF line ends leaves a '\r' here; kept, it would end up in the target and
        // make validation reject the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) continue;
        std::string target = line.substr(tab + 1);
        if (!IsValidHelpTarget(target)) continue;
        rows.emplace_back(line.substr(0, tab), std::move(target));
    }
    return rows;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool IsValidHelpTarget(const std::string& target) {
    const auto hash = target.find('#');
    const std::string page = target.substr(0, hash);
    // Six characters is one plus ".html": "a.html" passes and ".html" fails. The size test also
    // keeps the subtraction from wrapping.
    if (page.size() < 6 || page.compare(page.size() - 5, 5, ".html") != 0) return false;
    for (char c : page)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
    if (hash != std::string::npos)
        for (char c : target.substr(hash + 1))
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return page.find("..") == std::string::npos;
}

void HelpIndex::Load(const std::string& contextsText, const std::string& keywordsText) {
    contexts_.clear();
    for (auto& [key, target] : TabLines(contextsText)) {
        int n = 0;
        // At most five digits, so n stays at or below 99999 and cannot overflow.
        bool digits = !key.empty() && key.size() < 6;
        for (char c : key) digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (!digits) continue;
        for (char c : key) n = n * 10 + (c - '0');
        // emplace keeps the first entry when a number occurs twice, including "7" and "007".
        contexts_.emplace(n, target);
    }
    keywords_ = TabLines(keywordsText);
}

std::string HelpIndex::ContextTarget(int context) const {
    const auto it = contexts_.find(context);
    return it == contexts_.end() ? kHelpContents : it->second;
}

std::vector<std::pair<std::string, std::string>> HelpIndex::Keywords(const std::string& prefix) const {
    const std::string p = Lower(prefix);
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& k : keywords_)
        if (Lower(k.first).compare(0, p.size(), p) == 0) out.push_back(k);
    return out;
}

}  // namespace velmora

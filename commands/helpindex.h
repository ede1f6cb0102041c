// The help browser's two indexes, free of any window: help contexts (a number, a tab, the page
// and anchor) and keywords (a keyword, a tab, the page and anchor), as the manual lists them in
// contexts.txt and keywords.txt. Lines starting with '#' and blank lines are comments.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

constexpr const char* kHelpContents = "index.html";
// "How to Use Help" (475): the contents page's section on the browser.
constexpr const char* kHelpOnHelp = "index.html#help";

class HelpIndex {
  public:
    // Reads both lists; a line that does not parse is passed over. Only a page name of this
    // manual is taken (letters, digits, '-', '_', '.', ending in ".html", no folder).
    void Load(const std::string& contextsText, const std::string& keywordsText);

    // The page and anchor of a help context, the contents page when the manual has none.
    std::string ContextTarget(int context) const;
    bool HasContext(int context) const { return contexts_.count(context) != 0; }
    // Keywords in the list's order whose start matches prefix, case-insensitively (all when
    // prefix is empty).
    std::vector<std::pair<std::string, std::string>> Keywords(const std::string& prefix = {}) const;

  private:
    std::map<int, std::string> contexts_;
    std::vector<std::pair<std::string, std::string>> keywords_;
};

// A page of this manual with an optional anchor: "name.html" or "name.html#anchor", the name
// of letters, digits, '-', '_' and '.', never a folder or another place.
bool IsValidHelpTarget(const std::string& target);

}  // namespace velmora

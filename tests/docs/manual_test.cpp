// The manual that the help browser shows: every link and anchor resolves, every help context and
// keyword points at an anchor that exists, every model has its page, and the pages stay within
// what the help browser renders (one style sheet, no scripts, nothing fetched from outside).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, which the UTF-8 and PNG checks depend on. A
// file that cannot be opened reads as an empty string, without an error.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes the lead byte announces, and 4 marks a byte that
        // cannot lead. For example 0xC3 >> 5 is 6, so one byte follows; 0xFF and a stray 0x80
        // match no pattern and give 4.
        const size_t n = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : 4;
        // A sequence cut off by the end of the text is refused here, before the loop below reads
        // s[i + k].
        if (n == 4 || (n > 0 && i + n >= s.size())) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
        i += n + 1;
    }
    return true;
}

constexpr std::uintmax_t kMaxImageBytes = 100 * 1024;

// One page as the checks see it: its anchors (id and name attributes) and the targets it names.
struct Page {
    std::set<std::string> anchors;
    std::vector<std::string> links;   // href of <a> and <link>
    std::vector<std::string> images;  // src of <img>
    std::vector<std::string> faults;  // what the page holds that the help browser must not get
};

Page ReadPage(const fs::path& p) {
    Page page;
    const std::string text = ReadText(p);
    if (!ValidUtf8(text)) page.faults.push_back("not UTF-8");
    static const std::regex anchor(R"re(\b(?:id|name)="([^"]*)")re");
    // Duplicates are looked for among id attributes alone, because one element may carry the same
    // value as both id and name.
    static const std::regex id(R"re(\bid="([^"]*)")re");
    static const std::regex href(R"re(<(?:a|link)\b[^>]*\bhref="([^"]*)")re", std::regex::icase);
    static const std::regex src(R"re(<img\b[^>]*\bsrc="([^"]*)")re", std::regex::icase);
    static const std::regex script(R"re(<script|\bon[a-z]+=|javascript:)re", std::regex::icase);
    std::set<std::string> ids;
    for (std::sregex_iterator it(text.begin(), text.end(), anchor), end; it != end; ++it)
        page.anchors.insert((*it)[1]);
    for (std::sregex_iterator it(text.begin(), text.end(), id), end; it != end; ++it)
        if (!ids.insert((*it)[1]).second) page.faults.push_back("id \"" + (*it)[1].str() + "\" twice");
    for (std::sregex_iterator it(text.begin(), text.end(), href), end; it != end; ++it)
        page.links.push_back((*it)[1]);
    for (std::sregex_iterator it(text.begin(), text.end(), src), end; it != end; ++it)
        page.images.push_back((*it)[1]);
    static const std::regex img(R"re(<img\b[^>]*>)re", std::regex::icase);
    // The text needs at least one character other than a space, so alt="" and alt=" " both count
    // as missing.
    static const std::regex alt(R"re(\balt="[^"]*[^" ][^"]*")re", std::regex::icase);
    for (std::sregex_iterator it(text.begin(), text.end(), img), end; it != end; ++it)
        if (!std::regex_search((*it)[0].str(), alt)) page.faults.push_back("image without alt text");
    if (std::regex_search(text, script)) page.faults.push_back("script");
    if (text.find("href=\"manual.css\"") == std::string::npos) page.faults.push_back("without manual.css");
    return page;
}

// The manual in a folder, read once: problems come back as readable lines.
class Manual {
  public:
    // Only .html files directly in the folder are read; subfolders are not entered. The bare file
    // name is the key, which is why Resolve refuses a target with a slash.
    explicit Manual(fs::path dir) : dir_(std::move(dir)) {
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().extension() == ".html") pages_[e.path().filename().string()] = ReadPage(e.path());
    }

    bool HasPage(const std::string& f) const { return pages_.count(f) != 0; }

    // "" when file#anchor (or file alone) names an existing page and anchor, else why not.
    std::string Resolve(const std::string& target) const {
        // Without a '#', hash is npos and substr(0, npos) is the whole target, so only the page is
        // checked. "a.html#there" splits into a.html and there. A bare "#there" has an empty file
        // part and is refused, so the caller has to put the page name in front.
        const auto hash = target.find('#');
        const std::string file = target.substr(0, hash);
        if (file.empty() || file.find('/') != std::string::npos || file.find(':') != std::string::npos)
            return "\"" + target + "\" is not a page of the manual";
        const auto it = pages_.find(file);
        if (it == pages_.end()) return "\"" + target + "\": no page " + file;
        if (hash != std::string::npos && !it->second.anchors.count(target.substr(hash + 1)))
            return "\"" + target + "\": no anchor " + target.substr(hash + 1);
        return "";
    }

    std::vector<std::string> Problems() const {
        std::vector<std::string> out;
        for (const auto& [name, page] : pages_) {
            for (const auto& f : page.faults) out.push_back(name + ": " + f);
            for (const auto& link : page.links) {
                // The style sheet is not in pages_, so Resolve would refuse it; its existence is
                // checked once, after the loop.
                if (link == "manual.css") continue;
                // An empty link is no problem for link[0], which yields the terminating zero. It
                // then goes to Resolve unchanged and is reported as no page.
                const std::string target = link[0] == '#' ? name + link : link;
                if (auto why = Resolve(target); !why.empty()) out.push_back(name + ": " + why);
            }
            for (const auto& img : page.images) {
                // The name is tested before the disk: a path starting with '/' would replace dir_
                // when joined, and ".." would leave it, so an existing file elsewhere could pass.
                if (img.find(':') != std::string::npos || img.find('/') == 0 ||
                    img.find("..") != std::string::npos || !fs::exists(dir_ / img)) {
                    out.push_back(name + ": image " + img + " missing or outside the manual");
                    // The checks below need an existing file, since fs::file_size throws for a
                    // missing one.
                    continue;
                }
                // The pictures are built into the program: PNG, and small.
                if (ReadText(dir_ / img).compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
                    out.push_back(name + ": image " + img + " is not a PNG");
                if (fs::file_size(dir_ / img) > kMaxImageBytes)
                    out.push_back(name + ": image " + img + " is larger than 100 KB");
            }
        }
        if (!fs::exists(dir_ / "manual.css")) out.push_back("manual.css missing");
        // Every page is reachable from the contents.
        std::set<std::string> seen{"index.html"};
        std::vector<std::string> todo{"index.html"};
        while (!todo.empty()) {
            const auto it = pages_.find(todo.back());
            todo.pop_back();
            if (it == pages_.end()) continue;
            for (const auto& link : it->second.links) {
                // Only the file part counts, so "a.html#x" leads to a.html and "#self" gives an
                // empty name that is skipped.
                const std::string file = link.substr(0, link.find('#'));
                if (!file.empty() && seen.insert(file).second) todo.push_back(file);
            }
        }
        for (const auto& [name, page] : pages_)
            if (!seen.count(name)) out.push_back(name + ": not reachable from index.html");
        return out;
    }

    // Lines "key<TAB>target" of an index file, comments and blank lines left out.
    std::vector<std::pair<std::string, std::string>> Index(const std::string& file) const {
        std::vector<std::pair<std::string, std::string>> out;
        std::istringstream in(ReadText(dir_ / file));
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            const auto tab = line.find('\t');
            // A line without a tab becomes a key with an empty target, which Resolve refuses, so
            // the tests report it instead of losing it.
            out.emplace_back(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
        }
        return out;
    }

  private:
    fs::path dir_;
    std::map<std::string, Page> pages_;
};

// No problems give an empty string, so a comparison with "" passes only then and otherwise prints
// the whole list in the failure message.
std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += x + "\n";
    return s;
}

const fs::path kManual = VELMORA_MANUAL_DIR;

TEST(Manual, EveryLinkAnchorAndImageResolves) {
    const Manual manual(kManual);
    // The reachability walk starts at index.html; without that page every other one would be
    // reported as unreachable.
    ASSERT_TRUE(manual.HasPage("index.html"));
    EXPECT_EQ(Join(manual.Problems()), "");
}

// Each Help button and help command opens its context; a context maps to its own anchor.
TEST(Manual, EveryHelpContextHasItsAnchor) {
    const Manual manual(kManual);
    std::set<int> listed;
    for (const auto& [key, target] : manual.Index("contexts.txt")) {
        const int n = std::stoi(key);
        EXPECT_TRUE(listed.insert(n).second) << "context " << n << " twice";
        EXPECT_EQ(manual.Resolve(target), "") << "context " << n;
        // Context 12 has to end in "#context-12". If the target has no '#', npos + 1 wraps to 0
        // and the whole target is compared, which fails as well.
        EXPECT_EQ(target.substr(target.find('#') + 1), "context-" + key) << "context " << n;
    }
    // These contexts are the minimum. Further entries in contexts.txt are accepted as long as they
    // pass the checks above.
    for (int n : {2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 21, 23, 492, 494, 495, 498})
        EXPECT_TRUE(listed.count(n)) << "context " << n << " is not listed";
}

TEST(Manual, EveryKeywordOpensAnExistingTopic) {
    const Manual manual(kManual);
    const auto keywords = manual.Index("keywords.txt");
    EXPECT_GT(keywords.size(), 50u);
    std::set<std::string> seen;
    for (const auto& [key, target] : keywords) {
        EXPECT_FALSE(key.empty());
        EXPECT_TRUE(seen.insert(key).second) << "keyword \"" << key << "\" twice";
        EXPECT_EQ(manual.Resolve(target), "") << "keyword \"" << key << "\"";
    }
}

TEST(Manual, EveryModelHasItsPage) {
    const Manual manual(kManual);
    for (int id = 500; id <= 538; ++id) {
        const std::string page = "model-" + std::to_string(id) + ".html";
        EXPECT_TRUE(manual.HasPage(page)) << page;
        EXPECT_EQ(manual.Resolve("models.html"), "");
    }
    // The list is searched as plain text, so each link has to be written exactly as
    // href="model-500.html", with double quotes and no anchor.
    const std::string list = ReadText(kManual / "models.html");
    for (int id = 500; id <= 538; ++id)
        EXPECT_NE(list.find("href=\"model-" + std::to_string(id) + ".html\""), std::string::npos) << id;
}

// The checks themselves find what they are there for, in a small broken manual.
TEST(Manual, ChecksReportBrokenLinksAnchorsAndScripts) {
    const fs::path dir = fs::current_path() / "broken";
    fs::create_directories(dir);
    // Each temporary stream is closed at the end of its statement, so the files are complete on
    // disk before Manual reads them.
    std::ofstream(dir / "manual.css") << "body {}\n";
    const std::string head = "<html><head><link rel=\"stylesheet\" href=\"manual.css\"></head><body>";
    std::ofstream(dir / "index.html")
        << head << "<a href=\"a.html#there\">a</a> <a href=\"gone.html\">g</a>"
        << "<a href=\"#self\">s</a><a href=\"http://example.org/x.html\">x</a>"
        << "<img src=\"pic.png\" alt=\"a picture\"><img src=\"fake.png\">"
        << "<img src=\"../outside.png\" alt=\"x\"><img src=\"big.png\" alt=\"big\"></body></html>";
    // The file exists, so it passes the first image check and fails on its signature. Its img tag
    // also has no alt text, which provides a second expected fault.
    std::ofstream(dir / "fake.png") << "GIF89a";
    // 8 + 101 x 1024 = 103432 bytes, above the limit of 102400. The signature is valid, so only
    // the size is reported; binary mode keeps its line breaks from being translated.
    std::ofstream(dir / "big.png", std::ios::binary) << "\x89PNG\r\n\x1a\n" << std::string(101 * 1024, '\0');
    std::ofstream(dir / "a.html") << head << "<h2 id=\"here\">h</h2><h2 id=\"here\">again</h2>"
                                  << "<script>alert(1)</script></body></html>";
    // Three faults in one page: 0xFF cannot lead a UTF-8 sequence, there is no style sheet link,
    // and no other page links here.
    std::ofstream(dir / "lost.html") << "<html><body>\xff\xfe</body></html>";
    // The expected texts are searched for as parts of the joined list, so their order does not
    // matter and a line may be given by its beginning.
    const std::string problems = Join(Manual(dir).Problems());
    for (const char* expected : {"index.html: \"a.html#there\": no anchor there",
                                 "index.html: \"gone.html\": no page gone.html",
                                 "index.html: \"index.html#self\": no anchor self",
                                 "index.html: \"http://example.org/x.html\" is not a page of the manual",
                                 "index.html: image pic.png missing",
                                 "index.html: image without alt text",
                                 "index.html: image fake.png is not a PNG",
                                 "index.html: image ../outside.png missing or outside the manual",
                                 "index.html: image big.png is larger than 100 KB",
                                 "a.html: id \"here\" twice",
                                 "a.html: script",
                                 "lost.html: not UTF-8",
                                 "lost.html: without manual.css",
                                 "lost.html: not reachable from index.html"})
        EXPECT_NE(problems.find(expected), std::string::npos) << expected << "\nin:\n" << problems;
}

}  // namespace
}  // namespace velmora

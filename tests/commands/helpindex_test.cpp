/*
 * Checks the lookup from help contexts and keywords to manual pages: two tab-separated texts are
 * loaded, unusable lines are dropped, and an unknown context falls back to the contents page.
 */
#include "commands/helpindex.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(HelpIndex, ContextsAndKeywordsFromTheManualsLists) {
    HelpIndex index;
    // The line for 18 ends in CRLF and still has to give a target without the carriage return.
    index.Load(
        "# comment\n18\tgraphs.html#context-18\r\n\n494\tmenus.html#context-494\nx12\tbad.html\n"
        "7\t../../etc/passwd.html\n8\thttp://example.com/a.html\n9\tpage.html#a b\n",
        "Tile\tmenus.html#window-menu\ntiling\tmenus.html#tile\nZoom\tgraphs.html#zoom\n\tnone.html\n"
        "Broken line without a tab\n");
    EXPECT_EQ(index.ContextTarget(18), "graphs.html#context-18");
    EXPECT_EQ(index.ContextTarget(494), "menus.html#context-494");
    // Unknown contexts, and lines that name no page of this manual, give the contents.
    for (int n : {0, 7, 8, 9, 12, 470}) EXPECT_EQ(index.ContextTarget(n), kHelpContents) << n;
    EXPECT_FALSE(index.HasContext(7));

    using List = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(index.Keywords("TIL"),
              (List{{"Tile", "menus.html#window-menu"}, {"tiling", "menus.html#tile"}}));
    // Three of the five keyword lines survive; the one with an empty keyword and the one without a
    // tab are dropped.
    EXPECT_EQ(index.Keywords().size(), 3u);
    EXPECT_TRUE(index.Keywords("q").empty());
}

TEST(HelpIndex, TargetsStayInsideTheManual) {
    // Dots inside a name are accepted, as in a_b.c.html, but a leading dot, a slash or a quote in
    // the fragment is refused.
    for (const char* ok : {"index.html", "model-502.html#context-8", "a_b.c.html#x-1"})
        EXPECT_TRUE(IsValidHelpTarget(ok)) << ok;
    for (const char* bad : {"",
                            ".html",
                            "index.htm",
                            "docs/index.html",
                            "../index.html",
                            "..x.html",
                            "qrc:/manual/index.html",
                            "index.html#a\"b",
                            "/etc/passwd"})
        EXPECT_FALSE(IsValidHelpTarget(bad)) << bad;
}

}  // namespace
}  // namespace velmora

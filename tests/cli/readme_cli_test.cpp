// The README's synopsis of velmora-cli and the program's --help name the same options.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "support/fixture.h"

namespace velmora {
namespace {

std::set<std::string> Options(const std::string& text) {
    std::set<std::string> names;
    const std::regex option(R"(--[a-z][a-z-]*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    return names;
}

TEST(CliHelp, TheReadmeSynopsisAndHelpNameTheSameOptions) {
    const std::string readme = test::ReadTextFile(VELMORA_SOURCE_DIR "/README.md");
    // The synopsis: the code block that starts with the models command.
    const std::size_t start = readme.find("```\nvelmora-cli models");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = readme.find("```", start + 3);
    const std::set<std::string> documented = Options(readme.substr(start, end - start));
    const auto help = test::RunCli({"--help"});
    ASSERT_EQ(help.status, 0);
    EXPECT_EQ(Options(help.out), documented);
}

}  // namespace
}  // namespace velmora

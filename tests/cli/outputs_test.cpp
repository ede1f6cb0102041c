// velmora-cli's outputs never replace what it reads, and never land in a missing folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The comment line and the single CRLF ending among LF endings would be lost if the file were
// parsed and written out again, so the comparison also notices a rewrite that keeps the points.
const char kData[] = "# four points\r\n0 1\n1 3\n2 5\n3 7\n";

TEST(CliOutputs, AnOutputThatIsTheDataFileIsRefusedAndTheDataStayByteForByte) {
    fs::create_directory("sub");
    test::WriteTextFile("v.dat", kData);
    // A hard link is a second name for the same file, and resolving paths does not reveal that the
    // two belong together.
    ASSERT_EQ(::link("v.dat", "hard.dat"), 0);
    fs::create_symlink("v.dat", "sym.dat");
    // The target of a symbolic link is taken from the folder the link is in, so this one leads
    // from sub back up to v.dat.
    fs::create_symlink("../v.dat", "sub/up.dat");
    const std::vector<std::string> sameAsData = {"v.dat",
                                                 "./v.dat",
                                                 "sub/../v.dat",
                                                 "hard.dat",
                                                 "sym.dat",
                                                 "sub/up.dat",
                                                 fs::absolute("v.dat").string()};
    struct Output {
        std::vector<std::string> command;
        const char* option;
        const char* what;
    };
    // Each row is a command that writes a file, the option that names it, and the words the
    // refusal must use for it. The option and the path are added at the end of the command for
    // each spelling.
    const Output outputs[] = {
        {{"fit", "v.dat", "--model", "500"}, "--history", "the history file (--history)"},
        {{"table", "v.dat", "--model", "500", "--start", "0", "--end", "1", "--step", "1"},
         "-o",
         "the output file (-o)"},
        {{"export", "v.dat", "--model", "500"}, "-o", "the output file (-o)"},
    };
    for (const Output& o : outputs) {
        for (const std::string& path : sameAsData) {
            std::vector<std::string> args = o.command;
            args.push_back(o.option);
            args.push_back(path);
            const auto r = test::RunCli(args);
            EXPECT_EQ(r.status, 2) << o.command[0] << " " << path;
            EXPECT_THAT(
                r.err,
                HasSubstr(std::string(o.what) + " " + path + " is the same file as the data file v.dat"))
                << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
            // ASSERT ends the test at the first damage, because the later cases all read the same
            // file.
            ASSERT_EQ(test::ReadTextFile("v.dat"), kData) << o.command[0] << " " << path;
            // Writing a new file and renaming it over the link would leave v.dat whole but turn
            // sym.dat into a regular file, which the check of the contents cannot see.
            EXPECT_TRUE(fs::is_symlink("sym.dat"));
        }
    }
    // The same data read through a link is the data file too, whatever the output's spelling.
    const auto r = test::RunCli({"fit", "sym.dat", "--model", "500", "--history", "./hard.dat"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(test::ReadTextFile("v.dat"), kData);
}

TEST(CliOutputs, AnOutputThatIsTheSettingsFileIsRefused) {
    test::WriteTextFile("v.dat", kData);
    const std::string settings = "[User Models]\nMy=a*x\n";
    test::WriteTextFile("s.ini", settings);
    // The settings file is read by this command as well, so it is protected like the data file,
    // although the data file has another name.
    const auto r = test::RunCli({"export", "v.dat", "--model", "500", "--settings", "s.ini", "-o", "s.ini"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("is the same file as the settings file s.ini"));
    EXPECT_EQ(test::ReadTextFile("s.ini"), settings);
}

TEST(CliOutputs, AnOutputInAMissingFolderOrOnAFolderIsRefusedBeforeTheFit) {
    test::WriteTextFile("v.dat", kData);
    fs::create_directory("dir");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // The output path is the last argument of every row, which is why args.back() can name the
    // case in a failure.
    const Case cases[] = {
        {{"fit", "v.dat", "--model", "500", "--history", "missing/h.txt"}, "its folder does not exist"},
        {{"export", "v.dat", "--model", "500", "-o", "missing/e.txt"}, "its folder does not exist"},
        {{"table", "v.dat", "--model", "500", "--start", "0", "--end", "1", "--step", "1", "-o", "dir"},
         "is a folder"},
    };
    for (const Case& c : cases) {
        const auto r = test::RunCli(c.args);
        EXPECT_EQ(r.status, 2) << c.args.back();
        EXPECT_THAT(r.err, HasSubstr(c.says));
        // Nothing on standard output shows that the refusal came before any result was printed.
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // Refusing must not create the folder on the way.
    EXPECT_FALSE(fs::exists("missing"));
    // An output beside the data in a folder that exists is written.
    const auto ok = test::RunCli({"fit", "v.dat", "--model", "500", "--history", "dir/h.txt"});
    EXPECT_EQ(ok.status, 0) << ok.err;
}

}  // namespace
}  // namespace velmora

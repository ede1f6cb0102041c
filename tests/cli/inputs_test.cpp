// velmora-cli reads regular files of a sensible size only: endless devices, pipes and folders
// are refused at once, as data file and as settings file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/json.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Gives each test a small good data file, a folder and a named pipe, all under relative names. The
// working folder must not hold a pipe of that name already, because mkfifo fails on an existing
// path and the assertion would end the setup.
class CliInputs : public ::testing::Test {
  protected:
    void SetUp() override {
        test::WriteTextFile("v.dat", "0 1\n1 3\n2 5\n");
        fs::create_directory("folder");
        // Nobody writes to this pipe, so a plain blocking open for reading would wait without end;
        // a command that tried it would hang the test.
        ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    }
};

TEST_F(CliInputs, DevicesPipesAndFoldersAreRefusedAsDataFiles) {
    const struct {
        const char* path;
        const char* says;
    } cases[] = {
        {"/dev/zero", "a device or a pipe"},
        {"/dev/full", "a device or a pipe"},
        {"pipe", "a device or a pipe"},
        {"folder", "a folder"},
    };
    for (const auto& c : cases) {
        for (const char* command : {"info", "fit"}) {
            std::vector<std::string> args = {command, c.path, "--json"};
            // fit is given its model so that the refusal seen is the one about the file and not
            // one about a lacking option.
            if (std::string(command) == "fit") args.insert(args.end(), {"--model", "500"});
            const auto r = test::RunCli(args);
            EXPECT_EQ(r.status, 2) << command << " " << c.path;
            EXPECT_THAT(r.err, HasSubstr("cannot read the data file " + std::string(c.path)));
            test::Json j;
            std::string error;
            ASSERT_TRUE(test::ParseJson(r.out, j, error)) << error << r.out;
            EXPECT_THAT(j["error"]["message"].string, HasSubstr(c.says)) << r.out;
        }
    }
}

TEST_F(CliInputs, DevicesPipesFoldersAndHugeFilesAreRefusedAsSettings) {
    // A comment line takes 2 + 70 + 1 = 73 bytes and the heading 14. The loop stops after 14364
    // lines at 1048586 bytes, ten more than the limit of 1048576, so the file is refused for its
    // size while its contents are plain comments.
    std::string huge = "[User Models]\n";
    while (huge.size() <= (1u << 20)) huge += "; " + std::string(70, 'c') + "\n";
    test::WriteTextFile("huge.ini", huge);
    const struct {
        const char* path;
        const char* says;
    } cases[] = {
        {"/dev/zero", "is a device or a pipe"},
        {"/dev/full", "is a device or a pipe"},
        {"pipe", "is a device or a pipe"},
        {"folder", "is a folder"},
        {"huge.ini", "is larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        // One command only reads the settings and the other wants to change them; both must refuse
        // the path with the same words.
        const std::vector<std::vector<std::string>> runs = {
            {"info", "v.dat", "--settings", c.path},
            {"usermodels", "save", "Mine", "a*x", "--settings", c.path},
        };
        for (const auto& args : runs) {
            const auto r = test::RunCli(args);
            EXPECT_EQ(r.status, 2) << args[0] << " " << c.path;
            EXPECT_THAT(r.err, HasSubstr("the settings file " + std::string(c.path) + " " + c.says));
        }
    }
    // The saving runs must leave what they refused as it was: the large file keeps its text and
    // the pipe is not replaced by a regular file.
    EXPECT_EQ(test::ReadTextFile("huge.ini"), huge);
    EXPECT_TRUE(fs::is_fifo("pipe"));
}

}  // namespace
}  // namespace velmora

#include <gtest/gtest.h>

#include "support/fixture.h"

namespace velmora {
namespace {

TEST(CliFit, LinearJsonOnThreePoints) {
    test::WriteTextFile("line.dat", "0 1\n1 3\n2 5\n");
    auto r = test::RunCli({"fit", "line.dat", "--model", "500", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"coefficients\": [1, 2]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"S\": 0, \"r\": 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Linear regression completed successfully."), std::string::npos);
}

TEST(CliUsage, UnknownCommandAndMissingFileAreUsageErrors) {
    EXPECT_EQ(test::RunCli({"frobnicate"}).status, 2);
    EXPECT_EQ(test::RunCli({"fit", "--model", "500"}).status, 2);
    EXPECT_EQ(test::RunCli({"--version"}).status, 0);
}

}  // namespace
}  // namespace velmora

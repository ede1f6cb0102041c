#include "commands/infodialog.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/fitdriver.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/graphattr.h"
#include "support/fixture.h"

namespace velmora {
namespace {

TEST(InfoDialog, ALinearFitShowsTwoCoefficientRowsAndItsStatistics) {
    test::LoadPoints({1, 2, 3, 4, 5}, {2.1f, 3.9f, 6.2f, 7.8f, 10.1f});
    ASSERT_EQ(HandleAll(curveFit, 500), 0);
    GraphAttr g;
    g.modelId = 500;
    g.fitMessage = "Linear regression completed successfully.";
    const InfoDialogContent c = InfoDialogFor(g);
    const CFParam p = ModelParam(500);
    ASSERT_EQ(c.coefficients.size(), 2u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.8g", double(p.coef[1]));
    EXPECT_EQ(c.coefficients[1], expected);
    std::snprintf(expected, sizeof expected, "%12.7f", double(p.stats[0]));
    EXPECT_EQ(c.standardError, expected);
    EXPECT_EQ(c.message, g.fitMessage);
    EXPECT_EQ(c.program, "Velmora 1.1");
}

TEST(InfoDialog, ACubicSplineShowsZeroAndOneWithBothNotesAndBlankRows) {
    test::LoadPoints({1, 2, 3, 4, 5}, {1, 4, 9, 16, 25});
    ASSERT_EQ(HandleAll(curveFit, 510), 0);
    GraphAttr g;
    g.modelId = 510;
    g.fitMessage = "Done.";
    const InfoDialogContent c = InfoDialogFor(g);
    EXPECT_EQ(c.standardError, "   0.0000000");
    EXPECT_EQ(c.correlation, "   1.0000000");
    EXPECT_EQ(c.message, std::string("Done.") + kInterpolationErrorNote + kNoCoefficientExpansionNote);
    ASSERT_EQ(c.coefficients.size(), static_cast<std::size_t>(ModelParam(510).nParams));
    for (const std::string& row : c.coefficients) EXPECT_TRUE(row.empty());
    EXPECT_EQ(g.fitMessage, "Done.");  // the notes are never stored
}

TEST(InfoDialog, ARecalledGraphWithoutAMessageSaysSoEachTime) {
    test::LoadPoints({1, 2, 3, 4, 5}, {2, 4, 6, 8, 10});
    ASSERT_EQ(HandleAll(curveFit, 500), 0);
    GraphAttr g;
    g.modelId = 500;
    EXPECT_EQ(InfoDialogFor(g).message, kNoFitComments);
    EXPECT_EQ(InfoDialogFor(g).message, kNoFitComments);
}

TEST(UserFunctionText, BreaksAfterTheLastOperatorWithinReach) {
    struct Case {
        const char* expression;
        int width;
        const char* text;
    };
    const Case cases[] = {
        {"a*x+b", 10, "y=a*x+b"},
        {"a*exp(b*x)+c*x", 6, "y=a* exp(b* x)+c*x"},  // the rest fits: not broken
        {"abcdefghij", 4, "y=abcde fghij "},
        {"aaaa+bbbb+cccc", 5, "y=aaaa+ bbbb+ cccc"},
    };
    for (const Case& c : cases) EXPECT_EQ(UserFunctionText(c.expression, c.width), c.text) << c.expression;
}

}  // namespace
}  // namespace velmora

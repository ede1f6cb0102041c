#include "commands/guessrules.h"

#include <gtest/gtest.h>

#include <string>

#include "core/graphattr.h"
#include "nonlin/guessstate.h"
#include "support/fixture.h"

namespace velmora {
namespace {

struct Opened {
    DATATYPE guesses[3] = {1.5f, -0.000123456789f, 2000};
    GuessDialogBlock block{504, 3, guesses};
};

TEST(GuessDialog, OpensWithLettersSevenDigitValuesAndTheFirstWithSevenDecimals) {
    Opened o;
    o.block.modelId = 528;  // three parameters
    const GuessDialogRules d(o.block);
    EXPECT_EQ(d.letters(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(d.values(), (std::vector<std::string>{"1.5", "-0.0001234568", "2000"}));
    EXPECT_EQ(d.editText(), "1.5000000");
    EXPECT_EQ(d.selection(), 0);
    EXPECT_FALSE(d.title().empty());
    EXPECT_EQ(d.plotButtonText(), std::string(kShowPlotText));
    EXPECT_EQ(GuessDialogTrialVector()[2], 2000);
    EXPECT_EQ(GuessPreviewRecord().modelId, -528);
}

TEST(GuessDialog, ACommitUpdatesTheTrialVectorAndTheListButNotTheGuesses) {
    Opened o;
    GuessDialogRules d(o.block);
    d.select(d.editText(), 1);  // click on b
    EXPECT_EQ(d.editText(), "-0.0001234568");
    d.select("2.5", 2);  // typed 2.5 for b, then moved to c
    EXPECT_EQ(d.values()[1], "2.5");
    EXPECT_EQ(GuessDialogTrialVector()[1], DATATYPE(2.5));
    EXPECT_EQ(d.selection(), 2);
    EXPECT_EQ(o.guesses[1], -0.000123456789f);  // only OK writes the guesses
    // Text without a number commits 0; a numeric prefix commits its value.
    EXPECT_TRUE(d.commit("abc"));
    EXPECT_EQ(d.values()[2], "0");
    d.commit("7.25xyz");
    EXPECT_EQ(d.values()[2], "7.25");
    // A list taking the focus goes back to a.
    d.focusList();
    EXPECT_EQ(d.selection(), 0);
    EXPECT_EQ(d.editText(), "1.5");
}

TEST(GuessDialog, OkReadsEveryValueAndStopsAtOneThatIsNotANumber) {
    Opened o;
    GuessDialogRules d(o.block);
    d.select(d.editText(), 2);
    int bad = -2;
    EXPECT_FALSE(d.accept("9x", bad));  // the edit text goes unchanged into c's item
    EXPECT_EQ(d.selection(), 2);
    EXPECT_EQ(d.editText(), "9x");
    EXPECT_EQ(bad, 1);
    EXPECT_EQ(o.guesses[0], DATATYPE(1.5));  // a and b read before it
    EXPECT_TRUE(test::Host().saw("beep"));
    EXPECT_TRUE(d.accept("4", bad));
    EXPECT_EQ(o.guesses[2], 4);
    EXPECT_EQ(o.guesses[1], static_cast<DATATYPE>(-0.0001234568));  // as the list shows it
}

TEST(GuessDialog, ThePlotButtonAndThePreviewsCloseBoxRelabelTheButton) {
    Opened o;
    GuessDialogRules d(o.block);
    d.togglePreview();
    EXPECT_EQ(d.plotButtonText(), std::string(kHidePlotText));
    d.previewClosed();
    EXPECT_FALSE(d.previewShown());
    EXPECT_EQ(d.plotButtonText(), std::string(kShowPlotText));
}

TEST(GuessDialog, CheckBoxesHoldParametersFixedButNeverTheLastFreeOne) {
    Opened o;
    uint8_t fixed[3] = {0, 1, 0};
    o.block.fixed = fixed;
    o.block.modelId = 528;
    GuessDialogRules d(o.block);
    // Opening shows the block's flags.
    EXPECT_FALSE(d.fixed(0));
    EXPECT_TRUE(d.fixed(1));
    EXPECT_TRUE(d.setFixed(0, true));
    const int beeps = test::Host().count("beep");
    EXPECT_FALSE(d.setFixed(2, true));  // a and b fixed: c must stay free
    EXPECT_FALSE(d.fixed(2));
    EXPECT_EQ(test::Host().count("beep"), beeps + 1);
    EXPECT_FALSE(d.setFixed(1, false));
    EXPECT_TRUE(d.setFixed(2, true));
    // Cancel leaves the block's flags; OK stores the boxes.
    EXPECT_EQ(fixed[1], 1);
    int bad = 0;
    ASSERT_TRUE(d.accept(d.editText(), bad));
    EXPECT_EQ(fixed[0], 1);
    EXPECT_EQ(fixed[1], 0);
    EXPECT_EQ(fixed[2], 1);
    // A block without flags opens with every box clear.
    Opened plain;
    const GuessDialogRules p(plain.block);
    EXPECT_FALSE(p.fixed(0) || p.fixed(1) || p.fixed(2));
}

}  // namespace
}  // namespace velmora

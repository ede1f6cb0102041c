/*
 * Tests the tools that change or describe the loaded points: scaling, pruning, sorting, the
 * information fields and the fitting of whole groups of models. Dialog input arrives as text; the
 * accept functions parse it and either carry it out, name the bad field or refuse, and in the last
 * two cases the data must stay as they were. Group runs set global flags for silence while they
 * last and must put them back, however they end. Most tests load points, clear the host's record
 * of calls, act, and then read the shared data, the flags and that record.
 */
#include "core/datatools.h"
#include "commands/searchcommands.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "commands/modelcommands.h"
#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "files/settings.h"
#include "nonlin/nonlin.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// Copies only the first nPoints rows, the ones in use. Column 0 is x and column 1 is y.
std::vector<DATATYPE> Column(int c) {
    return {curveFit.columns[static_cast<std::size_t>(c)].begin(),
            curveFit.columns[static_cast<std::size_t>(c)].begin() + curveFit.nPoints};
}

// ---- Scale/translate ----

struct ScaleCase {
    const char* what;
    ScaleDialogInput in;
    DATATYPE x, y;        // the one point before
    DATATYPE newX, newY;  // and after
    bool changed;         // docModified set
};

TEST(ScaleDialog, TranslatesBeforeScalingAndReadsOnlyCheckedFields) {
    // The texts are x factor, y factor, x offset and y offset, followed by their check marks in
    // the same order. In the first row (3 + 1) * 2 gives 8, where scaling first would give 7. The
    // opening state has boxes checked, so it marks the document as modified although no value
    // moves; with nothing checked the mark stays off.
    const ScaleCase cases[] = {
        {"x: +1 then *2", {"2", "1.0", "1", "0.0", true, false, true, false}, 3, 5, 8, 5, true},
        {"y only", {"1.0", "-3", "0.0", "0.0", false, true, false, false}, 3, 5, 3, -15, true},
        {"offsets only", {"9", "9", "-1", "0.5", false, false, true, true}, 3, 5, 2, 5.5, true},
        {"opening state", ScaleDialogInput{}, 3, 5, 3, 5, true},
        {"nothing checked", {"2", "2", "2", "2", false, false, false, false}, 3, 5, 3, 5, false},
        {"bad text in unchecked fields", {"x", "2", "y", "z", false, true, false, false}, 3, 5, 3, 10, true},
    };
    for (const auto& c : cases) {
        test::LoadPoints({c.x, 1}, {c.y, 1});
        // Cleared after loading, so that the mark read below comes from this dialog alone.
        dataChanged = docModified = 0;
        const DataToolOutcome out = AcceptScaleDialog(c.in);
        EXPECT_TRUE(out.accepted()) << c.what;
        EXPECT_EQ(curveFit.x()[0], c.newX) << c.what;
        EXPECT_EQ(curveFit.y()[0], c.newY) << c.what;
        EXPECT_EQ(docModified != 0, c.changed) << c.what;
    }
}

TEST(ScaleDialog, InvalidCheckedFieldChangesNothingAndNamesTheField) {
    test::LoadPoints({1, 2}, {3, 4});
    dataChanged = 0;
    ScaleDialogInput in;
    in.translateY = true;
    in.yOffset = "1.5x";
    const DataToolOutcome out = AcceptScaleDialog(in);
    EXPECT_FALSE(out.accepted());
    EXPECT_EQ(out.control, kTranslateYOffset);
    // Positions count from 0: in "1.5x" the x stands at 3.
    EXPECT_EQ(out.badPosition, 3);
    EXPECT_TRUE(test::Host().saw("beep"));
    EXPECT_EQ(Column(0), (std::vector<DATATYPE>{1, 2}));
    EXPECT_EQ(Column(1), (std::vector<DATATYPE>{3, 4}));
    EXPECT_EQ(dataChanged, 0);
}

TEST(ScaleDialog, OverflowIsReportedAndLeavesEveryPointAsItWas) {
    // The second point overflows; the first must not be scaled either.
    const bool isFloat = sizeof(DATATYPE) == 4;
    // Times 1e10 this gives 1e40 or 1e310, just beyond the largest float or double.
    const DATATYPE big = isFloat ? DATATYPE(1e30) : DATATYPE(1e300);
    test::LoadPoints({1, big}, {1, 2});
    dataChanged = 0;
    ScaleDialogInput in;
    in.scaleY = false;
    in.xFactor = "1e10";
    const DataToolOutcome out = AcceptScaleDialog(in);
    EXPECT_TRUE(out.refused);
    EXPECT_TRUE(test::Host().saw("errorDialog: ")) << ::testing::PrintToString(test::Host().calls);
    // The first point would have become 1e10 without trouble. That it is still 1 shows that no
    // result is stored until all of them are known to fit.
    EXPECT_EQ(Column(0), (std::vector<DATATYPE>{1, big}));
    EXPECT_EQ(dataChanged, 0);
}

TEST(ScaleData, InvalidatesEveryFit) {
    test::LoadPoints({1, 2, 3}, {2, 4, 6});
    ASSERT_EQ(DoModelCommand(500), 0);
    ScaleTranslate s;
    s.scaleY = true;
    s.yFactor = 2;
    ScaleTranslateData(s);
    // fitDone is indexed by id minus kFirstModel, so entry 0 belongs to model 500.
    EXPECT_EQ(fitDone[0], 0);
    // The largest y was 6; the bounds are worked out again after scaling.
    EXPECT_EQ(curveFit.maxY, 12);
}

// ---- Prune ----

// Points (1,1), (2,5), (3,2) as a document opened with them.
void LoadThree() {
    test::LoadPoints({1, 2, 3}, {1, 5, 2});
}

// Turns the fields the dialog shows back into its input, as if the user pressed OK without
// editing.
PruneDialogInput FromFields(const std::vector<DialogField>& f) {
    PruneDialogInput in;
    for (const auto& d : f) {
        if (d.control == kPruneXLow) in.xLow = d.text;
        if (d.control == kPruneXHigh) in.xHigh = d.text;
        if (d.control == kPruneYLow) in.yLow = d.text;
        if (d.control == kPruneYHigh) in.yHigh = d.text;
    }
    return in;
}

TEST(PruneDialog, OpensWithTheDataBoundsAndOkOnThemRemovesNothing) {
    LoadThree();
    EXPECT_EQ(PruneDialogFields(),
              (std::vector<DialogField>{{kPruneXLow, "1.000000"},
                                        {kPruneXHigh, "3.000000"},
                                        {kPruneYLow, "1.000000"},
                                        {kPruneYHigh, "5.000000"}}));
    // Bounds "%f" would round inward or could not hold in 30 characters.
    const bool isFloat = sizeof(DATATYPE) == 4;
    // With six decimals the low x bound 0.1234567 would read 0.123457 and cut off its own point,
    // and the high y bound 2e-7 would read 0. The large value would need more than 30 digits
    // written out.
    const std::vector<DATATYPE> xs = {
        DATATYPE(0.1234567), DATATYPE(2.7182818), isFloat ? DATATYPE(1e30) : DATATYPE(1e300)};
    const std::vector<DATATYPE> ys = {DATATYPE(1e-7), DATATYPE(-3.3333333), DATATYPE(2e-7)};
    for (const auto& data :
         {std::pair{std::vector<DATATYPE>{1, 2, 3}, std::vector<DATATYPE>{1, 5, 2}}, std::pair{xs, ys}}) {
        test::LoadPoints(data.first, data.second);
        const PruneDialogInput in = FromFields(PruneDialogFields());
        EXPECT_LE(in.xHigh.size(), 30u) << in.xHigh;
        EXPECT_TRUE(AcceptPruneDialog(in).accepted())
            << in.xLow << " " << in.xHigh << " " << in.yLow << " " << in.yHigh;
        EXPECT_EQ(Column(0), data.first);
        EXPECT_EQ(Column(1), data.second);
    }
}

TEST(PruneData, RemovesOutsidePointsKeepingTheOrderAndFreesRowsForHand) {
    LoadThree();
    ASSERT_EQ(DoModelCommand(500), 0);
    // Remembered before pruning, since loaded points count in nAdded as well.
    const int16_t added = curveFit.nAdded;
    docModified = 0;
    // Only (2,5) lies outside. The bounds belong to the box: (1,1) sits on both low bounds and
    // stays, as does x = 3 on the high one.
    ASSERT_EQ(PruneData(1, 3, 1, 4), 0);
    EXPECT_EQ(Column(0), (std::vector<DATATYPE>{1, 3}));
    EXPECT_EQ(Column(1), (std::vector<DATATYPE>{1, 2}));
    EXPECT_EQ(curveFit.nAdded, added - 1);
    EXPECT_EQ(docModified, 1);
    EXPECT_EQ(fitDone[0], 0);
    EXPECT_EQ(curveFit.maxY, 2);  // examined again
    // One more row than before can be added by hand.
    int rows = 0;
    while (curveFit.AddNewDataPoint() == 0) ++rows;
    EXPECT_EQ(rows, kMaxHandAdded - added + 1);
}

TEST(PruneData, RunsOfOutsidePointsAndTheToleranceAtZero) {
    // Rows next to each other go in one pass: each removed row's successor is looked at again.
    test::LoadPoints({1, 2, 3, 4, 5, 6}, {9, 9, 1, 9, 2, 9});
    ASSERT_EQ(PruneData(0, 10, 0, 5), 0);
    EXPECT_EQ(Column(0), (std::vector<DATATYPE>{3, 5}));
    // A bound of 0 keeps what lies within 1.1754944e-37 of it, and no more.
    test::LoadPoints({1, 2, 3, 4}, {DATATYPE(1e-37), DATATYPE(-1e-37), DATATYPE(2e-37), DATATYPE(-2e-37)});
    ASSERT_EQ(PruneData(0, 10, 0, 0), 0);
    EXPECT_EQ(Column(0), (std::vector<DATATYPE>{1, 2}));
}

struct RefusedCase {
    const char* what;
    PruneDialogInput in;  // x low, x high, y low, y high
};

TEST(PruneDialog, RefusesCrossedOrEmptyBoxesWithStrings45And46) {
    // In each of the first six rows one pair of bounds fails against the data or against itself.
    // In the last two the bounds are in order and overlap the data range, yet x from 1.2 to 1.8
    // falls between points, and no y of 1, 5 or 2 lies from 2.5 to 4.5.
    const RefusedCase refused[] = {
        {"y low above maxY", {"1", "3", "5.5", "6"}},
        {"y low above y high", {"1", "3", "3", "2"}},
        {"y high below minY", {"1", "3", "-1", "0.5"}},
        {"x low above maxX", {"3.5", "4", "1", "5"}},
        {"x low above x high", {"2.5", "1.5", "1", "5"}},
        {"x high below minX", {"0", "0.5", "1", "5"}},
        // Each check above passes, and yet no point lies in the box.
        {"box between the points", {"1.2", "1.8", "1", "5"}},
        {"box beside every point", {"1", "3", "2.5", "4.5"}},
    };
    for (const auto& c : refused) {
        LoadThree();
        auto& h = test::Host();
        h.calls.clear();
        const DataToolOutcome out = AcceptPruneDialog(c.in);
        EXPECT_TRUE(out.refused) << c.what;
        // Comparing the whole record proves that the one message was all the host saw.
        EXPECT_EQ(h.calls,
                  (std::vector<std::string>{
                      "messageBox: Prune Outliers: These bounds would remove every point, or a "
                      "low bound is above its high bound."}))
            << c.what;
        EXPECT_EQ(curveFit.nPoints, 3) << c.what;
    }
    // A box that keeps one point is accepted.
    LoadThree();
    // Keeps (2,5), whose y lies exactly on the high bound.
    EXPECT_TRUE(AcceptPruneDialog({"1.5", "2.5", "1", "5"}).accepted());
    EXPECT_EQ(Column(0), (std::vector<DATATYPE>{2}));
}

TEST(PruneDialog, FieldsAreReadYLowYHighXLowXHighAndBadTextStopsThere) {
    struct Case {
        PruneDialogInput in;
        int control;
    };
    // The input is written x first but read y first, so with four bad texts the low y is named.
    // Each further row mends the field named before it, which brings up the next one in reading
    // order.
    const Case cases[] = {
        {{"a", "b", "c", "d"}, kPruneYLow},
        {{"a", "b", "1", "d"}, kPruneYHigh},
        {{"a", "b", "1", "5"}, kPruneXLow},
        {{"1", "b", "1", "5"}, kPruneXHigh},
    };
    for (const auto& c : cases) {
        LoadThree();
        const DataToolOutcome out = AcceptPruneDialog(c.in);
        EXPECT_EQ(out.control, c.control);
        EXPECT_EQ(out.badPosition, 0);
        EXPECT_EQ(curveFit.nPoints, 3);
    }
}

// ---- Data information, group dialog ----

TEST(DataInfo, ShowsTitleCountMemoryAndStatistics) {
    LoadThree();
    const auto f = DataInfoFields();
    ASSERT_EQ(f.size(), 11u);
    EXPECT_EQ(f[0], (DialogField{10, "Velmora 1.1 Curve Fitting"}));
    EXPECT_EQ(f[1], (DialogField{23, std::to_string(curveFit.memoryUsed) + " bytes"}));
    EXPECT_EQ(f[2], (DialogField{20, "3"}));
    EXPECT_EQ(f[3], (DialogField{101, "1.000000"}));
    EXPECT_EQ(f[5], (DialogField{12, "2.000000"}));  // meanX
    EXPECT_EQ(f[8], (DialogField{24, "2.666667"}));  // meanY = 8/3
    // The deviation divides by n - 1: the squares for 1, 2, 3 add up to 2, and sqrt(2 / 2) is 1.
    // Dividing by n would show 0.816497.
    EXPECT_EQ(f[9], (DialogField{14, "1.000000"}));  // sdevX
    // A deviation beyond the largest value says so; y's stands on its own.
    test::LoadPoints({-Limits::max(), Limits::max()}, {1, 2});
    EXPECT_EQ(DataInfoFields()[9], (DialogField{14, "not determined"}));
    EXPECT_EQ(DataInfoFields()[10], (DialogField{13, "0.707107"}));
}

// The dialogs' numbers never follow the user's locale: under a German locale "%f" would show
// "2,666667", and the prune bounds would lose their "%f" form.
TEST(DataInfo, GermanLocaleKeepsPointDecimals) {
    LoadThree();
    // setlocale returns null and changes nothing if the locale is not installed, so stopping here
    // leaves no trace.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/setup-deps generates de_DE.UTF-8";
    const auto info = DataInfoFields();
    const auto prune = PruneDialogFields();
    // The locale holds for the whole process. It is put back before the checks, so later tests do
    // not run under it.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(info[8], (DialogField{24, "2.666667"}));
    EXPECT_EQ(prune[3], (DialogField{kPruneYHigh, "5.000000"}));
}

TEST(GroupDialog, PolynomialBoxNeedsFivePoints) {
    // The control number of a family's box is the base plus the family's bit.
    EXPECT_EQ(kGroupBoxBase + kFamPolynomial, 328);
    for (int n : {0, 4, 5, 100}) {
        const int all = GroupCheckAllMask(n);
        // 1023 has its ten low bits set, one for each family. With 4 points or fewer the
        // polynomial bit is taken out.
        EXPECT_EQ(all, n > 4 ? 1023 : 1023 & ~kFamPolynomial) << n;
        for (int bit : kGroupFamilies) EXPECT_EQ(GroupBoxEnabled(bit, n), bit != kFamPolynomial || n > 4);
    }
}

// ---- Sort ----

TEST(SortCommand, RepaintsTheGridEvenWhenRefusedAndRefitsAnInterpolationWhenChosen) {
    test::LoadPoints({1, 2, 3, 4}, {1, 4, 9, 16});  // splines take sorted points only
    ASSERT_EQ(DoModelCommand(500), 0);
    ASSERT_EQ(DoModelCommand(513), 0);
    auto& h = test::Host();
    h.calls.clear();
    ASSERT_EQ(SortCommand(), 0);
    EXPECT_TRUE(h.saw("repaintMain"));
    // Sorting leaves the interpolation as the last model, not the regression fitted before it.
    EXPECT_EQ(lastModel, 513);
    // The regression's window comes to the front; the spline is fitted again into its window.
    ASSERT_EQ(DoModelCommand(500), 0);
    EXPECT_TRUE(h.saw("raiseWindow: Linear Fit"));
    ASSERT_EQ(DoModelCommand(513), 0);
    EXPECT_EQ(fitDone[513 - kFirstModel], 1);
    EXPECT_TRUE(h.saw("raiseWindow: Linear Spline"));
    // Both windows were open before the calls were cleared, so each command must reuse its window.
    EXPECT_EQ(h.count("openGraphWindow"), 0);

    // The limit itself is already too many: sorting needs fewer than kMaxSortPoints points.
    std::vector<DATATYPE> many(kMaxSortPoints, 1);
    test::LoadPoints(many, many);
    h.calls.clear();
    EXPECT_NE(SortCommand(), 0);
    EXPECT_TRUE(h.saw("repaintMain"));
}

// ---- Calculate Groups ----

const int kExponential = kFamExponential;

// A logarithm's points with one y of zero: the models that take logarithms of y are grayed.
void LoadWithZeroY() {
    test::LoadPoints({1, 2, 3, 4, 5, 6}, {0, 0.7, 1.1, 1.4, 1.6, 1.8});
}

// The mask joins family bits, so several families can be asked for at once. The data plot is left
// out although it belongs to the interpolation family, because a group run does not open it.
std::vector<int> FamilyModels(int mask) {
    std::vector<int> ids;
    for (int id = kFirstModel; id <= kLastModel; ++id)
        if (id != kCmdPlot && (ModelParam(id).family & mask)) ids.push_back(id);
    return ids;
}

// What must hold after every group run, whether it succeeded, opened nothing or was cancelled: the
// commands ask again, the program is idle and no progress text is left.
void ExpectBatchStateRestored() {
    EXPECT_EQ(askPolyDegree, 1);
    EXPECT_EQ(askTension, 1);
    EXPECT_EQ(askUserModel, 1);
    EXPECT_EQ(batchMode, 0);
    EXPECT_EQ(busyState, 0);
    EXPECT_TRUE(fitMessageText.empty());
}

TEST(HandleCalcAll, TriesGrayedModelsSilentlyAndOpensTheOthers) {
    LoadWithZeroY();
    const auto ids = FamilyModels(kExponential);
    int grayed = 0;
    for (int id : ids) grayed += commandState.ItemGrayed(id);
    // Without a grayed model the test would say nothing about them.
    ASSERT_GT(grayed, 0);
    auto& h = test::Host();
    userData.BackgroundProcess = 0;  // the busy switch lets events through: look at the state there
    std::vector<std::string> during;
    // Writes the five flags as one string each time events are let through.
    h.onPump = [&] {
        during.push_back(std::to_string(busyState) + std::to_string(batchMode) +
                         std::to_string(askPolyDegree) + std::to_string(askTension) +
                         std::to_string(askUserModel));
    };
    h.calls.clear();
    EXPECT_EQ(HandleCalcAll(kExponential), 0);
    ASSERT_FALSE(during.empty());
    // Busy state 2, batch mode 1 and the three ask flags at 0.
    EXPECT_EQ(during.front(), "21000");
    int opened = 0;
    for (int id : ids) opened += graphQueue.FindModel(id) != 0;
    EXPECT_GT(opened, 0);
    // At least one model cannot be fitted to a y of zero, and it must fail without a window.
    EXPECT_LT(opened, static_cast<int>(ids.size()));
    for (const auto& c : h.calls) {
        // rfind with position 0 matches only at the start of the text, so a result other than 0
        // means that the call is of another kind.
        EXPECT_NE(c.rfind("errorDialog", 0), 0u) << c;
        EXPECT_NE(c.rfind("messageBox", 0), 0u) << c;
        EXPECT_NE(c.rfind("initialGuessDialog", 0), 0u) << c;
    }
    ExpectBatchStateRestored();
}

TEST(HandleCalcAll, AskFirstModelsFitWithoutTheirDialogs) {
    // Seven points, as a polynomial needs at least five to take part in a group.
    test::LoadPoints({0, 1, 2, 3, 4, 5, 6}, {1, 2, 5, 10, 17, 26, 37});
    auto& h = test::Host();
    h.calls.clear();
    EXPECT_EQ(HandleCalcAll(kFamPolynomial | kFamInterpolation | kFamUser), 0);
    for (int id : {502, 511, 533}) EXPECT_NE(graphQueue.FindModel(id), 0u) << id;
    EXPECT_EQ(graphQueue.FindModel(kCmdPlot), 0u);  // the data plot is no model of a group
    for (const char* d : {"polyDegreeDialog", "tensionDialog", "userModelDialog"})
        EXPECT_FALSE(h.saw(d)) << d;
    ExpectBatchStateRestored();
    // Afterwards the commands ask again.
    h.script("polyDegree", [] { return false; });
    // With its window still open and its fit stored, the model could simply be brought to the
    // front without asking.
    graphQueue.Close();
    EXPECT_EQ(DoModelCommand(502), 1);
    EXPECT_TRUE(h.saw("polyDegreeDialog"));
}

TEST(HandleCalcAll, ClosesOnlyTheChosenFamiliesWindowsFirst) {
    LoadWithZeroY();
    ASSERT_EQ(DoModelCommand(500), 0);
    ASSERT_EQ(DoModelCommand(512), 0);
    auto& h = test::Host();
    h.calls.clear();
    EXPECT_EQ(HandleCalcAll(kExponential), 0);
    EXPECT_TRUE(h.saw("closeWindow: Logarithm Fit"));
    EXPECT_FALSE(h.saw("closeWindow: Linear Fit"));
    EXPECT_NE(graphQueue.FindModel(500), 0u);
    EXPECT_NE(graphQueue.FindModel(512), 0u);  // opened again, from its stored fit
}

TEST(CalculateGroups, NoWindowOpenedGivesStrings47And48) {
    // With a zero and a negative y no power law can be fitted. The failures stay silent one by one
    // and lead to a single message at the end.
    test::LoadPoints({1, 2, 3}, {0, -1, 2});
    auto& h = test::Host();
    h.calls.clear();
    EXPECT_EQ(CalculateGroups(kFamPowerLaw), -1);
    EXPECT_TRUE(
        h.saw("messageBox: Calculate Groups: No model of the chosen groups could be fitted to the data."));
    EXPECT_EQ(h.count("messageBox"), 1);
    ExpectBatchStateRestored();
}

TEST(HandleCalcAll, CancelEndsTheBatchAndRestoresItsState) {
    LoadWithZeroY();
    userData.BackgroundProcess = 1;  // the fit's callback lets the cancel command through
    auto& h = test::Host();
    // Cancel once the first window is open: the fit running then ends the batch.
    h.onPump = [] {
        if (graphQueue.nWindows() > 0) DoStopCommand(kCmdCancel);
    };
    h.calls.clear();
    // Cancelling is not an error: the result is 0, and the window opened before it stays.
    EXPECT_EQ(HandleCalcAll(kFamLinear | kExponential), 0);
    EXPECT_EQ(graphQueue.nWindows(), 1);
    EXPECT_NE(graphQueue.FindModel(500), 0u);
    EXPECT_EQ(h.lastProgress.modelId, 501);  // no model after the cancelled one was started
    EXPECT_FALSE(h.saw("errorDialog"));
    ExpectBatchStateRestored();
}

}  // namespace
}  // namespace velmora

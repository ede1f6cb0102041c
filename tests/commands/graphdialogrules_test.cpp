/*
 * Checks how values pass between a GraphAttr record and the text fields of the attribute and
 * scaling dialogs. One function builds the fields from the record, the test may edit them as a
 * user would, and an apply function reads them back. The apply functions work field by field and
 * store as they go, so a rejected field leaves the earlier ones already changed. Their outcome has
 * control 0 on success, or else the control at fault and a position in its text. The scaling tests
 * first load points into the shared curveFit, because the dialog's fields depend on the data as
 * well as on the record.
 */
#include "commands/graphdialogrules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/curvefit.h"
#include "files/settings.h"
#include "platform/numbertext.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// ---- Graph Attributes ----

TEST(GraphAttrDialog, OpensWithTheRecordsSizesAndBoxes) {
    GraphAttr g;
    g.pointSize = 7;
    g.lineWidth = 0;
    g.granularity = 12;
    g.ptFill = 1;
    const GraphAttrFields f = GraphAttrDialogFields(g);
    EXPECT_EQ(f.pointSize, "7");
    EXPECT_EQ(f.lineWidth, "0");
    EXPECT_EQ(f.granularity, "12");
    // showDataPoints was not set above, so this expects a new GraphAttr to have it switched on.
    EXPECT_TRUE(f.showDataPoints);
    EXPECT_TRUE(f.pointFill);
}

// The order is point size, line width, granularity. With "6", "2x", "4" the 6 is stored, the line
// width stops at the x (position 1) and keeps its 1, and the granularity stays 4. A point size or
// granularity of 0 is refused at position 0, while a line width of 0 is accepted. The refusal
// looks at the typed number, not the stored one: 256 passes and leaves 256 - 256 = 0 in the
// record, and a line width of 300 leaves 300 - 256 = 44.
TEST(GraphAttrDialog, ApplyStoresInOrderAndStopsAtTheFirstBadField) {
    struct Case {
        const char* what;
        GraphAttrFields in;
        int control, badPosition;               // the outcome
        int pointSize, lineWidth, granularity;  // the record afterwards (from 5, 1, 4)
    };
    const Case cases[] = {
        {"all valid", {"9", "3", "8", false, true}, 0, -1, 9, 3, 8},
        {"point size 0", {"0", "3", "8"}, kAttrPointSize, 0, 5, 1, 4},
        {"line width 0 is accepted", {"9", "0", "8"}, 0, -1, 9, 0, 8},
        {"granularity 0 after a valid point size", {"9", "3", "0"}, kAttrGranularity, 0, 9, 3, 4},
        {"point size 256 keeps its low 8 bits", {"256", "1", "4"}, 0, -1, 0, 1, 4},
        {"line width 300 keeps its low 8 bits", {"5", "300", "4"}, 0, -1, 5, 44, 4},
        {"granularity above 255 is held at 255", {"5", "1", "256"}, 0, -1, 5, 1, 255},
        {"a letter in the line width", {"6", "2x", "4"}, kAttrLineWidth, 1, 6, 1, 4},
        {"a sign in the point size", {"-3", "1", "4"}, kAttrPointSize, 0, 5, 1, 4},
    };
    for (const Case& c : cases) {
        // The host's call log outlives a case, so a beep from an earlier row would otherwise count
        // for this one.
        test::Host().calls.clear();
        GraphAttr g;
        const DataToolOutcome out = ApplyGraphAttrFields(c.in, g);
        EXPECT_EQ(out.control, c.control) << c.what;
        EXPECT_EQ(out.badPosition, c.badPosition) << c.what;
        EXPECT_EQ(g.pointSize, c.pointSize) << c.what;
        EXPECT_EQ(g.lineWidth, c.lineWidth) << c.what;
        EXPECT_EQ(g.granularity, c.granularity) << c.what;
        EXPECT_EQ(test::Host().saw("beep"), c.control != 0) << c.what;
        // The two check boxes are compared for accepted input only; the table makes no promise
        // about them after a rejected field.
        if (c.control == 0) {
            EXPECT_EQ(g.showDataPoints, c.in.showDataPoints ? 1 : 0) << c.what;
            EXPECT_EQ(g.ptFill, c.in.pointFill ? 1 : 0) << c.what;
        }
    }
}

// An arrow reads the field's text, steps it by one and returns the new text, or nothing when the
// step is refused. The down arrows refuse at 0 for point size and line width and at 1 for
// granularity. There is no matching ceiling: 255 steps up to "256", and it is the apply step that
// holds this at 255.
TEST(GraphAttrDialog, ArrowsStepByOneAboveTheirFloors) {
    struct Case {
        int arrow;
        const char* text;
        const char* written;  // nullptr: nothing changes
    };
    const Case cases[] = {
        {kAttrPointSizeUp, "99", "100"},
        {kAttrPointSizeDown, "0", nullptr},
        {kAttrPointSizeDown, "5", "4"},
        {kAttrLineWidthDown, "0", nullptr},
        {kAttrLineWidthUp, "0", "1"},
        {kAttrGranularityDown, "1", nullptr},
        {kAttrGranularityDown, "2", "1"},
        {kAttrGranularityUp, "255", "256"},
        {kAttrPointSizeUp, "x", nullptr},
    };
    for (const Case& c : cases) {
        // -2 is neither a text position nor the -1 that stands for no bad position, so a value
        // written by the call can be told from the starting one.
        int bad = -2;
        const auto written = AttrArrow(c.arrow, c.text, bad);
        if (c.written) {
            ASSERT_TRUE(written.has_value()) << c.arrow << " on " << c.text;
            EXPECT_EQ(*written, c.written);
        } else {
            EXPECT_FALSE(written.has_value()) << c.arrow << " on " << c.text;
        }
    }
    // Text that is not a whole number gives no step, and bad receives the index of the first
    // character that does not belong: the a in "1a" is at 1.
    int bad = -2;
    EXPECT_FALSE(AttrArrow(kAttrPointSizeUp, "1a", bad).has_value());
    EXPECT_EQ(bad, 1);
}

TEST(GraphAttrDialog, TheColourButtonsChooseTheirFields) {
    GraphAttr g;
    const int buttons[] = {kAttrLineColor,
                           kAttrDataPointColor,
                           kAttrBackground,
                           kAttrForeground,
                           kAttrGridColor,
                           kAttrWindowFill};
    COLORREF value = 1;
    // AttrColor returns a reference into the record, so the assignment writes the field itself.
    // Each button gets a different value from 1 to 6, so two buttons sharing a field, or a swapped
    // pair, would show up in the checks below.
    for (int b : buttons) AttrColor(g, b) = value++;
    EXPECT_EQ(g.lineColor, 1u);
    EXPECT_EQ(g.dataPointColor, 2u);
    EXPECT_EQ(g.background, 3u);
    EXPECT_EQ(g.foreground, 4u);
    EXPECT_EQ(g.gridColor, 5u);
    EXPECT_EQ(g.windowFill, 6u);
}

// ---- Graph Scaling ----

GraphScalingFields ValidFields() {
    GraphScalingFields f;
    f.xMin = "0";
    f.xMax = "10";
    f.yMin = "-1";
    f.yMax = "1";
    f.xTickStep = "2";
    f.yTickStep = "0.5";
    f.xMinorTicks = "3";
    f.yMinorTicks = "4";
    return f;
}

// A range error is reported on the minimum's control at position 0, even when it was the maximum
// that was edited. In the second case x runs from 0 to 0 and y from -1 to -5; both are wrong, but
// x is checked first and is the one reported. Text that cannot be read reports its own control
// instead, with the index of the offending character, such as 1 for the comma in "1,5".
TEST(GraphScalingDialog, ApplyChecksInOrderAndReportsTheFirstFailure) {
    struct Case {
        const char* what;
        void (*edit)(GraphScalingFields&);
        int control, badPosition;
    };
    const Case cases[] = {
        {"valid", [](GraphScalingFields&) {}, 0, -1},
        {"xMin = xMax, also yMin > yMax",
         [](GraphScalingFields& f) { f.xMax = "0", f.yMax = "-5"; },
         kScalingXMin,
         0},
        {"yMin > yMax", [](GraphScalingFields& f) { f.yMin = "2"; }, kScalingYMin, 0},
        {"x tick step 0", [](GraphScalingFields& f) { f.xTickStep = "0"; }, kScalingXTick, 0},
        {"y tick step negative", [](GraphScalingFields& f) { f.yTickStep = "-1"; }, kScalingYTick, 0},
        {"no x minor ticks", [](GraphScalingFields& f) { f.xMinorTicks = "0"; }, kScalingXMinor, 0},
        {"no y minor ticks", [](GraphScalingFields& f) { f.yMinorTicks = "0"; }, kScalingYMinor, 0},
        {"text in yMax", [](GraphScalingFields& f) { f.yMax = "1,5"; }, kScalingYMax, 1},
        {"text in the y minor ticks", [](GraphScalingFields& f) { f.yMinorTicks = "a"; }, kScalingYMinor, 0},
    };
    for (const Case& c : cases) {
        test::Host().calls.clear();
        GraphScalingFields f = ValidFields();
        c.edit(f);
        GraphAttr g;
        const DataToolOutcome out = ApplyGraphScalingFields(f, g);
        EXPECT_EQ(out.control, c.control) << c.what;
        EXPECT_EQ(out.badPosition, c.badPosition) << c.what;
        EXPECT_EQ(test::Host().saw("beep"), c.control != 0) << c.what;
    }
}

// Nothing is rolled back on failure. The extents and the log choice are stored before the x tick
// step is read, so they keep their new values although the outcome names kScalingXTick.
TEST(GraphScalingDialog, ValuesReadBeforeAFailureStayInTheRecord) {
    GraphScalingFields f = ValidFields();
    f.xTickStep = "oops";
    f.logX = kScalingXLog;
    GraphAttr g;
    EXPECT_EQ(ApplyGraphScalingFields(f, g).control, kScalingXTick);
    EXPECT_EQ(g.xMax, 10);
    EXPECT_EQ(g.yMin, -1);
    EXPECT_EQ(g.logX, kScalingXLog);
    EXPECT_EQ(g.xMinorTicks, 3);  // not reached
}

// A log axis needs all its values above 0, so a single 0 or negative value disables that axis's
// radio. The axes are judged separately: an x of 0 leaves the y radio enabled.
TEST(GraphScalingDialog, DataALogAxisCannotShowOpenLinearWithTheLogRadioDisabled) {
    struct Case {
        const char* what;
        std::vector<DATATYPE> x, y;
        bool xLog, yLog;  // the radios enabled
    };
    const Case cases[] = {
        {"positive data", {1, 2, 3}, {1, 4, 9}, true, true},
        {"an x of 0", {0, 2, 3}, {1, 4, 9}, false, true},
        {"a negative y", {1, 2, 3}, {1, -4, 9}, true, false},
        {"both", {-1, 2, 3}, {0, 4, 9}, false, false},
    };
    for (const Case& c : cases) {
        test::LoadPoints(c.x, c.y);
        GraphAttr g;
        SetPlotDefaults(g);
        g.logX = kScalingXLog;
        g.logY = kScalingYLog;
        const GraphScalingFields f = GraphScalingDialogFields(g, curveFit);
        EXPECT_EQ(f.xLogEnabled, c.xLog) << c.what;
        EXPECT_EQ(f.yLogEnabled, c.yLog) << c.what;
        EXPECT_EQ(f.logX, c.xLog ? kScalingXLog : kScalingXLinear) << c.what;
        EXPECT_EQ(f.logY, c.yLog ? kScalingYLog : kScalingYLinear) << c.what;
        // Opening the dialog also writes to the record: an axis that cannot be logarithmic is
        // switched to linear there too, so the record and the radios agree.
        EXPECT_EQ(g.logX, f.logX) << c.what;
        EXPECT_EQ(g.logY, f.logY) << c.what;
    }
}

TEST(GraphScalingDialog, OkWithoutAnEditKeepsEveryExtentBitForBit) {
    test::LoadPoints({0.1234567891f, 2.5f, 7}, {1, 3.33333333f, 9});
    GraphAttr g;
    SetPlotDefaults(g);
    g.xMin = static_cast<DATATYPE>(0.1234567891);
    // One third has no exact seven-digit text. It shows as 0.3333333, and reading that back would
    // change the value, so the checks below hold only if unedited fields are not parsed again.
    g.yTickStep = static_cast<DATATYPE>(1) / 3;
    const GraphAttr before = g;
    const GraphScalingFields f = GraphScalingDialogFields(g, curveFit);
    ASSERT_TRUE(ApplyGraphScalingFields(f, g).accepted());
    EXPECT_EQ(g.xMin, before.xMin);
    EXPECT_EQ(g.xMax, before.xMax);
    EXPECT_EQ(g.yMin, before.yMin);
    EXPECT_EQ(g.yMax, before.yMax);
    EXPECT_EQ(g.xTickStep, before.xTickStep);
    EXPECT_EQ(g.yTickStep, before.yTickStep);
}

TEST(GraphScalingDialog, AutoscaleRewritesTheFieldsFromTheData) {
    test::LoadPoints({1, 2, 3, 4}, {10, 20, 30, 40});
    GraphAttr g;
    SetPlotDefaults(g);
    GraphScalingFields f = GraphScalingDialogFields(g, curveFit);
    // Both the record and its text get an extent that does not come from the data, so the checks
    // can tell that autoscaling replaced the two of them and not just one.
    g.xMin = -100;
    f.xMin = "-100";
    AutoscaleScalingFields(g, f);
    EXPECT_NE(g.xMin, -100);
    EXPECT_EQ(f.xMin, FormatC("%.7g", g.xMin));
    EXPECT_EQ(f.yTickStep, FormatC("%.7g", g.yTickStep));
}

TEST(GraphScalingDialog, ValuesShowRoundedAndOnlyEditedFieldsAreReadBack) {
    test::LoadPoints({1, 2, 3}, {1, 2, 3});
    GraphAttr g;
    SetPlotDefaults(g);
    g.xMin = static_cast<DATATYPE>(0.1 + 0.2);  // 0.30000000000000004 in doubles
    g.xMax = static_cast<DATATYPE>(1.4300000000000002);
    g.yTickStep = static_cast<DATATYPE>(0.23733333333333337);
    GraphScalingFields f = GraphScalingDialogFields(g, curveFit);
    EXPECT_EQ(f.xMin, "0.3");
    EXPECT_EQ(f.xMax, "1.43");
    EXPECT_EQ(f.yTickStep, "0.2373333");
    const GraphAttr before = g;
    f.xMax = "2";  // the one edit
    ASSERT_TRUE(ApplyGraphScalingFields(f, g).accepted());
    EXPECT_EQ(g.xMax, 2);
    EXPECT_EQ(g.xMin, before.xMin);
    EXPECT_EQ(g.yTickStep, before.yTickStep);
    // A field typed over with a new value is read, also when it reads as the old one rounded.
    f.xMin = "0.30";
    ASSERT_TRUE(ApplyGraphScalingFields(f, g).accepted());
    EXPECT_EQ(g.xMin, DATATYPE(0.3));
}

}  // namespace
}  // namespace velmora

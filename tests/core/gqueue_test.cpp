/*
 * Checks the queue of open graph windows against a headless host: slot use, menu check marks,
 * graying of the window menu, the memory tally, shared styling and window arrangement. Open puts a
 * window and its attribute record into the shared graphQueue; the tests then remove, restyle or
 * arrange windows and read the effects back from commandState, curveFit and the host's call log.
 * The two layout tests need no queue and compare computed rectangles with the expected numbers.
 * The queue tests count windows and slots from zero, so they rely on starting with an empty queue.
 */
#include "core/gqueue.h"

#include <gtest/gtest.h>

#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// Menu items that stay enabled while a window is queued and turn gray when the last one goes. 471,
// 472, 474 and 477 are also the codes the host logs for the arranging calls.
const int kWindowItems[] = {473, 476, 474, 472, 471, 477};

// Opens a headless window for model id and queues it with a fresh record.
WindowId Open(int id) {
    auto attr = std::make_unique<GraphAttr>();
    attr->modelId = static_cast<int16_t>(id);
    const WindowId w = host->openGraphWindow(*attr, "model " + std::to_string(id));
    attr->hwnd = w;
    // The tally is raised by hand here. Inserting and removing a window must together take the
    // same amount off again, which the first test checks.
    curveFit.memoryUsed += static_cast<int32_t>(sizeof(GraphAttr));
    // A fatal ASSERT_ needs a void function, so a refused insert is recorded as a failure and the
    // handle is still returned.
    EXPECT_EQ(graphQueue.Insert(w, std::move(attr)), 0);
    return w;
}

// True means that all six items are gray. A false result proves just one enabled item, so the
// first test checks the items one by one after inserting.
bool WindowItemsGrayed() {
    for (int c : kWindowItems)
        if (!commandState.ItemGrayed(c)) return false;
    return true;
}

TEST(Gqueue, InsertChecksTheModelAndRemovingTheLastGraysTheWindowMenu) {
    graphQueue.MenuInit(0);
    const int32_t memory = curveFit.memoryUsed;
    const WindowId a = Open(504);
    const WindowId b = Open(500);
    EXPECT_EQ(graphQueue.nWindows(), 2);
    EXPECT_TRUE(commandState.ItemChecked(504));
    EXPECT_TRUE(commandState.ItemChecked(500));
    EXPECT_FALSE(commandState.ItemChecked(501));
    for (int c : kWindowItems) EXPECT_FALSE(commandState.ItemGrayed(c)) << c;

    EXPECT_EQ(graphQueue.Remove(a), 0);
    EXPECT_FALSE(commandState.ItemChecked(504));
    EXPECT_FALSE(WindowItemsGrayed());
    EXPECT_EQ(graphQueue.Remove(a), 1);  // no longer queued
    EXPECT_EQ(graphQueue.Remove(b), 0);
    EXPECT_TRUE(WindowItemsGrayed());
    EXPECT_EQ(graphQueue.nWindows(), 0);
    // Open added two records, so the tally is back at its start if the two successful removals
    // subtract one record each and the refused one subtracts nothing.
    EXPECT_EQ(curveFit.memoryUsed, memory);
    EXPECT_TRUE(test::Host().windows.empty());
}

TEST(Gqueue, CheckMarkStaysWhileAnotherWindowOfTheModelIsOpen) {
    const WindowId a = Open(502);
    const WindowId b = Open(502);
    // The check mark belongs to the model, not to one window: b still shows 502, so removing a
    // must not clear it.
    graphQueue.Remove(a);
    EXPECT_TRUE(commandState.ItemChecked(502));
    graphQueue.Remove(b);
    EXPECT_FALSE(commandState.ItemChecked(502));
}

TEST(Gqueue, FullQueueShowsItsMessageAndLeavesTheRecordWithTheCaller) {
    for (int i = 0; i < kGraphQueueSlots; ++i) Open(500);
    auto attr = std::make_unique<GraphAttr>();
    attr->modelId = 501;
    // std::move by itself moves nothing. Insert has to take the pointer by reference and leave it
    // alone on refusal, or attr would be null at the next check.
    EXPECT_EQ(graphQueue.Insert(999, std::move(attr)), 1);
    ASSERT_TRUE(attr);
    EXPECT_TRUE(test::Host().saw("messageBox: Error: Graph Window Queue is Full."));
    EXPECT_FALSE(commandState.ItemChecked(501));
    EXPECT_EQ(graphQueue.nWindows(), kGraphQueueSlots);
}

TEST(Gqueue, FreedSlotsAreReusedWithoutCompacting) {
    const WindowId a = Open(500);
    const WindowId b = Open(501);
    graphQueue.Remove(a);
    // A zero handle marks a free slot. b stays in slot 1 rather than moving down, so the next
    // insert lands in slot 0, ahead of the older window.
    EXPECT_EQ(graphQueue.slots[0], 0u);
    EXPECT_EQ(graphQueue.slots[1], b);
    const WindowId c = Open(504);
    EXPECT_EQ(graphQueue.slots[0], c);
    EXPECT_EQ(graphQueue.FindModel(504), c);
    EXPECT_EQ(graphQueue.Find(c)->modelId, 504);
}

TEST(Gqueue, RemoveByFamilyAndCloseAll) {
    Open(504);  // exponential
    Open(512);  // exponential
    const WindowId linear = Open(500);
    Open(528);  // sigmoidal
    // An int argument selects removal by family, while a WindowId removes one window; without the
    // right type the other overload could be chosen.
    graphQueue.Remove(static_cast<int>(kFamExponential));
    EXPECT_EQ(graphQueue.nWindows(), 2);
    EXPECT_FALSE(commandState.ItemChecked(504));
    EXPECT_FALSE(commandState.ItemChecked(512));
    EXPECT_EQ(graphQueue.FindModel(500), linear);

    graphQueue.Close();
    EXPECT_EQ(graphQueue.nWindows(), 0);
    EXPECT_TRUE(test::Host().windows.empty());
    EXPECT_TRUE(WindowItemsGrayed());
    EXPECT_FALSE(commandState.ItemChecked(528));
}

TEST(Gqueue, GlobalApplyCopiesDisplayedAttributesAndRedrawsEveryWindow) {
    const WindowId a = Open(500);
    const WindowId b = Open(501);
    GraphAttr style;
    style.lineColor = 0x00FF00;
    style.xMax = 2.385f;
    style.fitMessage = "not copied";
    graphQueue.GlobalApply(style);
    for (WindowId w : {a, b}) {
        EXPECT_EQ(graphQueue.Find(w)->lineColor, 0x00FF00u);
        EXPECT_FLOAT_EQ(graphQueue.Find(w)->xMax, 2.385f);
        EXPECT_TRUE(graphQueue.Find(w)->fitMessage.empty());
    }
    EXPECT_EQ(graphQueue.Find(a)->modelId, 500);
    EXPECT_EQ(test::Host().count("redrawWindow"), 2);
}

TEST(Gqueue, GlobalApplyLeavesAResidualGraphItsYAxis) {
    const WindowId w = Open(500);
    // r points at the record the queue holds, so the changes made by GlobalApply can be read
    // through it afterwards.
    GraphAttr* r = graphQueue.Find(w);
    r->kind = GraphKind::kResiduals;
    r->yMin = -0.5f;
    r->yMax = 0.5f;
    r->yTickStep = 0.25f;
    GraphAttr style;
    style.lineColor = 0x00FF00;
    style.xMax = 2.5f;
    style.yMin = 1;
    style.yMax = 9;
    style.logY = 25;
    graphQueue.GlobalApply(style);
    EXPECT_EQ(r->lineColor, 0x00FF00u);
    EXPECT_EQ(r->xMax, 2.5f);
    EXPECT_EQ(r->yMin, -0.5f);
    EXPECT_EQ(r->yMax, 0.5f);
    EXPECT_EQ(r->yTickStep, 0.25f);
    // The test does not set logY on r, so 24 is the value it already carried; the 25 from style
    // must not arrive.
    EXPECT_EQ(r->logY, 24);
    EXPECT_EQ(r->kind, GraphKind::kResiduals);
}

TEST(Gqueue, ArrangingGoesToTheHostAndTilingNothingDoesNothing) {
    graphQueue.Tile();
    EXPECT_FALSE(test::Host().saw("arrangeWindows"));
    Open(500);
    graphQueue.Tile();
    graphQueue.Cascade();
    graphQueue.Minimize();
    graphQueue.Showall();
    const auto& calls = test::Host().calls;
    // Opening the window logs calls of its own, so just the last four entries are compared.
    const std::vector<std::string> arranged(calls.end() - 4, calls.end());
    EXPECT_EQ(
        arranged,
        (std::vector<std::string>{
            "arrangeWindows: 471", "arrangeWindows: 477", "arrangeWindows: 474", "arrangeWindows: 472"}));
}

struct TileCase {
    int n, cols, rows;
};

TEST(TileLayout, GridOfColumnsAndRowsWithTheLastWindowReachingTheRightEdge) {
    const int screenW = 1024, screenH = 768, icon = 32;  // room for icons: 2.5 x 32 = 80
    // The expected grids agree with the square root of n rounded to the nearest integer as
    // columns, and n / columns rounded up as rows: for 40, 6.32 gives 6 columns and 40 / 6 gives 7
    // rows.
    const TileCase cases[] = {{1, 1, 1}, {2, 1, 2}, {3, 2, 2}, {5, 2, 3}, {40, 6, 7}};
    for (const auto& c : cases) {
        const auto r = TileLayout(c.n, screenW, screenH, icon);
        ASSERT_EQ(static_cast<int>(r.size()), c.n);
        const int width = static_cast<int>(1024.0 / c.cols + 0.5);
        const int height = static_cast<int>(688.0 / c.rows + 0.5);
        for (int k = 0; k < c.n; ++k) {
            EXPECT_EQ(r[k].x, (k % c.cols) * width) << c.n << " " << k;
            EXPECT_EQ(r[k].y, (k / c.cols) * height) << c.n << " " << k;
            EXPECT_EQ(r[k].height, height);
            // The last window is stretched to the right edge and so may be wider than a cell. With
            // 40 windows a cell is 171 wide; the last one sits in column 3 at x = 513 and takes
            // the remaining 511.
            if (k + 1 < c.n) {
                EXPECT_EQ(r[k].width, width);
            }
        }
        EXPECT_EQ(r.back().x + r.back().width, screenW) << c.n;
    }
    // The fifth of five windows sits alone in the third row, spanning the screen.
    const auto five = TileLayout(5, screenW, screenH, icon);
    EXPECT_EQ(five[4].x, 0);
    EXPECT_EQ(five[4].width, screenW);
    EXPECT_TRUE(TileLayout(0, screenW, screenH, icon).empty());
}

TEST(CascadeLayout, EachWindowOneCaptionFurtherAndTheMainWindowAfterThem) {
    // Three windows give four positions, the extra one being the main window. Position k is 5 +
    // 20k across and 5 + 19k down, so the fourth is at 65, 62.
    const auto r = CascadeLayout(3, 400, 300, 20, 19);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].x, 5);
    EXPECT_EQ(r[0].y, 5);
    EXPECT_EQ(r[1].x, 25);
    EXPECT_EQ(r[1].y, 24);
    EXPECT_EQ(r[3].x, 65);
    EXPECT_EQ(r[3].y, 62);
}

}  // namespace
}  // namespace velmora

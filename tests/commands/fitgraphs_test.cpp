// The graphing menu's Residuals and Confidence Bands.
#include "commands/fitgraphs.h"

#include <gtest/gtest.h>

#include "commands/commandtable.h"
#include "commands/fitdriver.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/gqueue.h"
#include "support/fixture.h"

namespace velmora {
namespace {

const GraphAttr& CurveRecord(int id) {
    return *graphQueue.Find(graphQueue.FindModel(id, GraphKind::kCurve));
}

TEST(GraphItems, EnabledForTheRecordsTheyApplyTo) {
    struct Case {
        int model;
        GraphKind kind;
        bool info, curve, residuals;
    };
    const Case cases[] = {
        {500, GraphKind::kCurve, true, true, true},        // a direct regression
        {504, GraphKind::kCurve, true, true, true},        // a nonlinear model
        {513, GraphKind::kCurve, true, true, false},       // an interpolation
        {521, GraphKind::kCurve, false, false, false},     // the data plot
        {-504, GraphKind::kCurve, false, false, false},    // the trial curve
        {500, GraphKind::kResiduals, true, false, false},  // a residual graph: no curve shown
    };
    for (const Case& c : cases) {
        GraphAttr g;
        g.modelId = static_cast<int16_t>(c.model);
        g.kind = c.kind;
        EXPECT_EQ(GraphItemEnabled(&g, kGraphInformation), c.info) << c.model;
        EXPECT_EQ(GraphItemEnabled(&g, kGraphTable), c.curve) << c.model;
        EXPECT_EQ(GraphItemEnabled(&g, kGraphQuickCalc), c.curve) << c.model;
        EXPECT_EQ(GraphItemEnabled(&g, kGraphAnalyze), c.kind == GraphKind::kCurve) << c.model;
        EXPECT_EQ(GraphItemEnabled(&g, kGraphResiduals), c.residuals) << c.model;
        EXPECT_EQ(GraphItemEnabled(&g, kGraphConfidenceBands), c.residuals) << c.model;
        EXPECT_TRUE(GraphItemEnabled(&g, kGraphCopy));
    }
    EXPECT_FALSE(GraphItemEnabled(nullptr, kGraphResiduals));
    GraphAttr g;
    g.modelId = 500;
    EXPECT_FALSE(GraphItemChecked(&g, kGraphConfidenceBands));
    EXPECT_TRUE(ToggleConfidenceBands(g));
    EXPECT_TRUE(GraphItemChecked(&g, kGraphConfidenceBands));
    EXPECT_FALSE(GraphItemChecked(&g, kGraphResiduals));
    EXPECT_FALSE(ToggleConfidenceBands(g));
    EXPECT_FALSE(GraphItemChecked(&g, kGraphConfidenceBands));
}

TEST(ResidualGraph, OpensOnceWithTheCurvesLookAndFollowsTheFit) {
    test::LoadPoints({1, 2, 3, 4, 5}, {2.2, 3.9, 6.1, 8.0, 9.8});
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    graphQueue.Find(graphQueue.FindModel(500))->lineColor = 0x00FF00;
    const int32_t memory = curveFit.memoryUsed;
    EXPECT_TRUE(FitColumnsOffered(500));
    EXPECT_FALSE(FitColumnsOffered(501));  // not fitted
    EXPECT_FALSE(FitColumnsOffered(521));
    ASSERT_EQ(OpenResidualGraph(CurveRecord(500)), 0);
    EXPECT_TRUE(test::Host().saw("openGraphWindow: 500: Linear Fit Residuals"));
    EXPECT_EQ(graphQueue.nWindows(), 2);
    EXPECT_EQ(curveFit.memoryUsed, memory + static_cast<int32_t>(sizeof(GraphAttr)));
    const WindowId r = graphQueue.FindModel(500, GraphKind::kResiduals);
    ASSERT_NE(r, 0u);
    const GraphAttr* g = graphQueue.Find(r);
    EXPECT_EQ(g->hwnd, r);
    EXPECT_EQ(g->lineColor, 0x00FF00u);
    EXPECT_EQ(g->fitMessage, CurveRecord(500).fitMessage);
    EXPECT_EQ(g->yMin, -g->yMax);
    // Asked again: the open one comes forward.
    ASSERT_EQ(OpenResidualGraph(CurveRecord(500)), 0);
    EXPECT_EQ(graphQueue.nWindows(), 2);
    EXPECT_EQ(test::Host().count("raiseWindow"), 1);
    // The model's command brings its curve window forward, not the residuals.
    EXPECT_EQ(PopGraphWindow(500), GraphWindowOutcome::kRaised);
    EXPECT_EQ(test::Host().calls.back(), "raiseWindow: Linear Fit");
    // An edit invalidates the fit: the model's command closes the residuals and keeps the curve
    // window for the refit.
    dataChanged = 1;
    EXPECT_EQ(PopGraphWindow(500), GraphWindowOutcome::kNone);
    EXPECT_EQ(graphQueue.nWindows(), 1);
    EXPECT_EQ(graphQueue.FindModel(500, GraphKind::kResiduals), 0u);
    EXPECT_FALSE(FitColumnsOffered(500));
    graphQueue.Close();
    // Without a stored fit there is no residual graph.
    GraphAttr stale;
    stale.modelId = 500;
    EXPECT_EQ(OpenResidualGraph(stale), 1);
    EXPECT_EQ(test::Host().count("beep"), 1);
    EXPECT_EQ(graphQueue.nWindows(), 0);
}

TEST(ResidualGraph, ClosingTheCurveKeepsTheResidualsAndTheModelsCommandReopensTheCurve) {
    test::LoadPoints({1, 2, 3, 4, 5}, {2.2, 3.9, 6.1, 8.0, 9.8});
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    ASSERT_EQ(OpenResidualGraph(CurveRecord(500)), 0);
    graphQueue.Remove(graphQueue.FindModel(500, GraphKind::kCurve));
    EXPECT_TRUE(commandState.ItemChecked(500));                 // a window of the model is still open
    EXPECT_EQ(PopGraphWindow(500), GraphWindowOutcome::kNone);  // HandleAll opens the curve again, no refit
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    EXPECT_NE(graphQueue.FindModel(500, GraphKind::kCurve), 0u);
    EXPECT_EQ(graphQueue.nWindows(), 2);
}

}  // namespace
}  // namespace velmora

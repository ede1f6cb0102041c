// HandleAll and PopGraphWindow: a model command ends here; it fits the model when needed and
// opens its graph.
#include "commands/fitdriver.h"

#include <memory>

#include "core/bestfit.h"
#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/fitpoints.h"
#include "core/fits.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "core/graphattr.h"
#include "errors/scopeguard.h"
#include "files/settings.h"
#include "platform/host.h"

namespace velmora {

GraphWindowOutcome HandleAll(CurveFit& cf, int id) {
    if (id < kFirstModel || id > kLastModel) return GraphWindowOutcome::kNone;
    if (fitRunning) {
        host->beep();
        return GraphWindowOutcome::kNone;
    }
    if (!host->grabText()) return GraphWindowOutcome::kNone;
    // Points left out of the fits may leave too few to fit (a fit range the points moved out of).
    if (cf.LeavesOut() && cf.IncludedCount() < 2) {
        if (!batchMode)
            host->messageBox(ModelParam(id).name,
                             "The fits take " + PointsUsedText(cf) +
                                 ": a fit needs at least 2. Include points again or widen the fit range "
                                 "(Data menu).",
                             MB_OK | MB_ICONEXCLAMATION);
        return GraphWindowOutcome::kNone;
    }

    auto attr = std::make_unique<GraphAttr>();
    constexpr auto kRecordSize = static_cast<int32_t>(sizeof(GraphAttr));
    cf.memoryUsed += kRecordSize;
    SetPlotDefaults(*attr);
    attr->modelId = static_cast<int16_t>(id);
    const CFParam p = ModelParam(id);
    const std::string title = GraphWindowTitle(id);
    const long arg = id == 502 ? polyDegree : id;

    auto fail = [&] {
        attr.reset();
        cf.memoryUsed -= kRecordSize;
        host->repaintStatusBar();
        return GraphWindowOutcome::kNone;
    };

    // A window of the model kept open through a change of the data takes the new fit, so one
    // model never has two windows; the polynomial's only while its title is the degree's.
    const bool fitted = id == 502 ? fitDone[502 - kFirstModel] == polyDegree : fitDone[id - kFirstModel] != 0;
    WindowId kept = fitted ? 0 : graphQueue.FindModel(id, GraphKind::kCurve);
    if (kept && host->findGraphWindow(title) != kept) {
        graphQueue.Remove(kept);
        kept = 0;
    }
    if (!fitted) {
        // A fit that fails leaves no window showing the fit of other data.
        auto closeKept = [&] {
            if (const WindowId w = graphQueue.FindModel(id, GraphKind::kCurve)) graphQueue.Remove(w);
        };
        if (!p.fit) {
            closeKept();
            return fail();
        }
        int rc = 1;
        {
            ScopeExit failed([&] {
                closeKept();
                fail();
            });  // only when the fit routine let an error through
            fitRunning = true;
            const ScopeExit running([] { fitRunning = false; });
            const FitPointsScope included;
            rc = p.fit(cf, arg);
            failed.release();
        }
        if (rc != 0) {
            closeKept();
            return fail();
        }
    }

    if (kept && graphQueue.Find(kept)) {
        attr.reset();
        cf.memoryUsed -= kRecordSize;
        GraphAttr* record = graphQueue.Find(kept);
        record->fitMessage = fitMessageText;
        fitMessageText.clear();
        host->redrawWindow(kept);
        host->raiseWindow(kept);
        host->repaintStatusBar();
        return GraphWindowOutcome::kRefitted;
    }

    const WindowId w = host->openGraphWindow(*attr, title);
    if (!w) return fail();
    attr->hwnd = w;
    GraphAttr* record = attr.get();
    if (graphQueue.Insert(w, std::move(attr)) != 0) {
        // A window the full queue refused would be tracked by nothing (no check mark, no
        // record owner): it is closed again.
        host->closeWindow(w);
        fitMessageText.clear();
        return fail();
    }
    record->fitMessage = fitMessageText;
    fitMessageText.clear();
    host->repaintStatusBar();
    return GraphWindowOutcome::kOpened;
}

GraphWindowOutcome PopGraphWindow(int id) {
    if (id < kFirstModel || id > kLastModel) return GraphWindowOutcome::kNone;
    // The check mark says a window of the model is open.
    if (!commandState.ItemChecked(id)) return GraphWindowOutcome::kNone;
    WindowId w = host->findGraphWindow(GraphWindowTitle(id));
    // The polynomial's title follows polyDegree, which may have changed since its window opened.
    // The model's curve window is the one brought forward, never its residual graph.
    const GraphAttr* found = w ? graphQueue.Find(w) : nullptr;
    if (!found || found->kind != GraphKind::kCurve) w = graphQueue.FindModel(id, GraphKind::kCurve);
    // An edit not examined yet invalidates the fits whether or not a window turned up.
    if (dataChanged) {
        ResetFlags();
        if (bestfit.InQueue() > 0) bestfit.Scan();
    }
    if (fitDone[id - kFirstModel]) {
        if (!w) return GraphWindowOutcome::kNone;
        host->raiseWindow(w);
        return GraphWindowOutcome::kRaised;
    }
    // The residual graphs of an invalidated fit go; its curve window stays for HandleAll, which
    // refits into it (or closes it when the fit fails).
    while (const WindowId r = graphQueue.FindModel(id, GraphKind::kResiduals)) graphQueue.Remove(r);
    return GraphWindowOutcome::kNone;
}

}  // namespace velmora

/*
 * Decides which graphing menu items apply to a window's record and builds and opens residual
 * graphs. OpenResidualGraph first requires a stored regression fit, then looks in graphQueue for a
 * residual window of the same model, and only when there is none has ResidualRecord build a record
 * for a new host window. The queue then takes over that record.
 */
#include "commands/fitgraphs.h"

#include <memory>

#include "commands/commandregistry.h"
#include "commands/commandtable.h"
#include "core/autoscale.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "core/graphattr.h"
#include "files/settings.h"
#include "platform/host.h"

namespace velmora {

namespace {

constexpr int kDataPlot = kCmdPlot;

bool IsRegression(int id) {
    // Ids out of range stop here, which also keeps FitColumnsOffered from indexing fitDone outside
    // the models.
    if (id < kFirstModel || id > kLastModel) return false;
    const CFParam p = ModelParam(id);
    return p.kind == kKindDirect || p.kind == kKindNonlinear;
}

}  // namespace

bool GraphItemEnabled(const GraphAttr* a, int command) {
    const CommandRow* row = FindCommand(command);
    const bool fit = a && a->modelId != kDataPlot && a->modelId > 0;
    const bool curve = a && a->kind == GraphKind::kCurve;
    // A command without a table row counts as kAny, so it is enabled even for a null record.
    switch (row ? row->graphNeeds : GraphNeeds::kAny) {
        case GraphNeeds::kAny:
            return true;
        case GraphNeeds::kFit:
            return fit;
        case GraphNeeds::kFitCurve:
            return fit && curve;
        case GraphNeeds::kCurveOrNone:
            return !a || curve;
        case GraphNeeds::kRegressionCurve:
            return curve && IsRegression(a->modelId);
    }
    return true;
}

bool GraphItemChecked(const GraphAttr* a, int command) {
    return command == kGraphConfidenceBands && a && a->showBands != 0;
}

std::string ResidualWindowTitle(int id) {
    return GraphWindowTitle(id) + " Residuals";
}

bool FitColumnsOffered(int id) {
    return IsRegression(id) && ModelParam(id).coef && fitDone[id - kFirstModel];
}

GraphAttr ResidualRecord(const GraphAttr& a) {
    GraphAttr r;
    SetPlotDefaults(r);
    GraphAttr look = a;
    CopyGraphAttributes(r, look, 1);
    r.modelId = a.modelId;
    r.kind = GraphKind::kResiduals;
    r.logY = 24;
    r.showDataPoints = 1;
    r.fitMessage = a.fitMessage;
    // Scaled last, once the model and kind are set, because the extents come from the residuals.
    AutoScale(r);
    return r;
}

int OpenResidualGraph(const GraphAttr& a) {
    const int id = a.modelId;
    if (!FitColumnsOffered(id)) {
        host->beep();
        return 1;
    }
    for (WindowId w : graphQueue.Windows()) {
        const GraphAttr* r = graphQueue.Find(w);
        if (r && r->kind == GraphKind::kResiduals && r->modelId == id) {
            host->raiseWindow(w);
            return 0;
        }
    }
    auto attr = std::make_unique<GraphAttr>(ResidualRecord(a));
    const WindowId w = host->openGraphWindow(*attr, ResidualWindowTitle(id));
    if (!w) {
        host->beep();
        return 1;
    }
    // Set before the move below, which leaves attr empty.
    attr->hwnd = w;
    if (graphQueue.Insert(w, std::move(attr)) != 0) {
        host->closeWindow(w);
        return 1;
    }
    // Counted only after the queue took the record, so the failure returns above have nothing to
    // subtract, unlike HandleAll, which adds first.
    curveFit.memoryUsed += static_cast<int32_t>(sizeof(GraphAttr));
    return 0;
}

bool ToggleConfidenceBands(GraphAttr& a) {
    a.showBands = a.showBands ? 0 : 1;
    return a.showBands != 0;
}

}  // namespace velmora

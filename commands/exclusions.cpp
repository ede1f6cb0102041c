#include "commands/exclusions.h"

#include <algorithm>
#include <utility>

#include "commands/fitdriver.h"
#include "commands/fitgraphs.h"
#include "commands/modelcommands.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/fitpoints.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "core/graphattr.h"
#include "files/settings.h"
#include "platform/host.h"
#include "platform/numbertext.h"

namespace velmora {

namespace {

constexpr const char* kCaption = "Excluded Points";

// What an exclusion change replaced.
struct Marks {
    std::vector<uint8_t> excluded;  // beside each point
    FitRange range;
};
std::vector<Marks> undone;  // the latest last
std::function<void()> notifier;

Marks Present() {
    const CurveFit& cf = curveFit;
    Marks m;
    m.excluded.assign(static_cast<std::size_t>(cf.nPoints), uint8_t(0));
    for (int i = 0; i < cf.nPoints; ++i) m.excluded[static_cast<std::size_t>(i)] = cf.Excluded(i) ? 1 : 0;
    m.range = cf.fitRange;
    return m;
}

bool Busy() {
    if (busyState == 0 && !fitRunning) return false;
    host->beep();
    return true;
}

// Takes the marks when the rules accept them; they become what Undo gives back otherwise.
bool Apply(const Marks& next, bool noteUndo) {
    if (const std::string problem = ExclusionProblem(curveFit, next.excluded, next.range); !problem.empty()) {
        host->messageBox(kCaption, problem + " The fits are unchanged.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (noteUndo) undone.push_back(Present());
    CurveFit& cf = curveFit;
    cf.excluded.clear();
    for (int i = 0; i < cf.nPoints; ++i)
        if (next.excluded[static_cast<std::size_t>(i)]) cf.SetExcluded(i, true);
    cf.fitRange = next.range;
    RefitOpenWindows();
    if (notifier) notifier();
    return true;
}

}  // namespace

bool ToggleExclusions(const std::vector<int>& rows) {
    if (Busy() || rows.empty()) return false;
    Marks next = Present();
    for (int r : rows) {
        if (r < 0 || r >= curveFit.nPoints) return false;
        uint8_t& m = next.excluded[static_cast<std::size_t>(r)];
        m = m ? 0 : 1;
    }
    return Apply(next, true);
}

bool SetFitRange(const FitRange& range) {
    if (Busy()) return false;
    Marks next = Present();
    if (next.range == range) return true;
    next.range = range;
    return Apply(next, true);
}

FitRangeFields ReadFitRangeFields(const std::string& from, const std::string& to) {
    FitRangeFields r;
    const std::string* texts[2] = {&from, &to};
    std::optional<DATATYPE>* ends[2] = {&r.range.lo, &r.range.hi};
    for (int k = 0; k < 2; ++k) {
        const std::string& t = *texts[k];
        if (t.find_first_not_of(" \t") == std::string::npos) continue;  // an open end
        DATATYPE v = 0;
        std::size_t bad = 0;
        if (GetDATATYPEInput(t, kFitRangeFieldLength + 1, v, bad) != 0) {
            host->beep();
            r.field = k;
            r.badPosition = static_cast<int>(bad);
            return r;
        }
        *ends[k] = v;
    }
    r.ok = true;
    return r;
}

std::string FitRangeFieldText(const std::optional<DATATYPE>& end) {
    return end ? FormatNumber(*end) : std::string();
}

bool CanUndoExclusionChange() {
    return !undone.empty();
}

bool UndoExclusionChange() {
    if (undone.empty() || Busy()) return false;
    Marks before = std::move(undone.back());
    undone.pop_back();
    // Rows cut since then have no mark to give back; rows added since have none.
    before.excluded.resize(static_cast<std::size_t>(curveFit.nPoints), uint8_t(0));
    return Apply(before, false);
}

void ForgetExclusionChanges() {
    undone.clear();
}

void SetExclusionChangeNotifier(std::function<void()> notify) {
    notifier = std::move(notify);
}

void RefitOpenWindows() {
    // The models whose curve windows are open, in the queue's order, and those with a residual
    // graph beside it (the refit closes it; it opens again on the new fit).
    std::vector<int> models, residuals;
    for (WindowId w : graphQueue.Windows())
        if (const GraphAttr* g = graphQueue.Find(w); g && g->modelId > 0)
            (g->kind == GraphKind::kCurve ? models : residuals).push_back(g->modelId);
    dataChanged = 1;
    ReexamineChangedData({});
    for (int id : models) {
        // Fitted again as they are: no degree, tension or user-model dialog first.
        if (id == kCmdPolynomial) askPolyDegree = 0;
        if (id == kCmdTensionSpline) askTension = 0;
        if (id == kCmdUserModel) askUserModel = 0;
        DoModelCommand(id);
        const bool hadResiduals = std::find(residuals.begin(), residuals.end(), id) != residuals.end();
        if (const GraphAttr* g = graphQueue.Find(graphQueue.FindModel(id, GraphKind::kCurve));
            g && hadResiduals)
            OpenResidualGraph(*g);
    }
    host->repaintMain(true);
}

}  // namespace velmora

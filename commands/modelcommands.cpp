/*
 * Routes a model command to its open window, its dialog or the fit driver, and carries out the
 * commands that act on the data and the stored fits as a whole. A model command passes one range
 * check and then tries the open window before fitting, except where a cleared ask-first flag calls
 * for a fit at once. WindowsAtAutoScale and ReexamineChangedData form a pair around a change of
 * the points: the first must run while the old points are in place, and its list goes to the
 * second afterwards.
 */
#include "commands/modelcommands.h"

#include "commands/exclusions.h"
#include "commands/fitdriver.h"
#include "core/autoscale.h"
#include "core/bestfit.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "files/settings.h"
#include "nonlin/nonlin.h"
#include "platform/host.h"

namespace velmora {

namespace {

// 0 when the command left its graph window shown (opened or raised), 1 when it did not.
int Shown(GraphWindowOutcome o) {
    return o == GraphWindowOutcome::kNone ? 1 : 0;
}

// A model with a dialog: with the flag clear, fit directly and set the flag again; otherwise
// an open window comes to the front, else the dialog decides.
int AskFirst(int id, uint8_t& flag, bool (Host::*dialog)()) {
    // The flag is set before the fit runs, so a clear flag skips the dialog for one call even when
    // HandleAll shows nothing. An open window is not looked for on this path.
    if (!flag) {
        flag = 1;
        return Shown(HandleAll(curveFit, id));
    }
    if (PopGraphWindow(id) == GraphWindowOutcome::kRaised) return 0;
    if (!(host->*dialog)()) return 1;
    return Shown(HandleAll(curveFit, id));
}

}  // namespace

int DoModelCommand(int id) {
    if (id < kFirstModel || id > kLastModel) return 1;
    switch (id) {
        case kCmdPolynomial:
            return AskFirst(id, askPolyDegree, &Host::polyDegreeDialog);
        case kCmdTensionSpline:
            return AskFirst(id, askTension, &Host::tensionDialog);
        case kCmdUserModel:
            return AskFirst(id, askUserModel, &Host::userModelDialog);
        default:
            if (PopGraphWindow(id) == GraphWindowOutcome::kRaised) return 0;
            return Shown(HandleAll(curveFit, id));
    }
}

int DoStopCommand(int command) {
    if (busyState == 0) return 1;
    if (command == kCmdStop) return NONLINEARCALLBACK(nullptr, CB_STOP);
    if (command == kCmdCancel) return NONLINEARCALLBACK(nullptr, CB_CANCEL);
    return 1;
}

int ToggleAutoGuess() {
    // The marks show the opposite of InitGuess: going from 1 to 0 turns both on.
    userData.InitGuess = userData.InitGuess ? 0 : 1;
    const bool automatic = userData.InitGuess == 0;
    CommandState::Batch batch(commandState);
    commandState.SetItemChecked(kCmdAutoGuess, automatic);
    commandState.SetButtonChecked(kCmdAutoGuess, automatic);
    return 0;
}

int ToggleWeighting() {
    // Refusing here keeps the weighting the same from the start of a running fit to its end.
    if (busyState != 0 || fitRunning) {
        host->beep();
        return 1;
    }
    curveFit.weighting = !curveFit.weighting;
    commandState.SetItemChecked(kCmdWeightBySigma, curveFit.weighting);
    if (curveFit.weighted()) RefitOpenWindows();
    return 0;
}

std::vector<WindowId> WindowsAtAutoScale() {
    std::vector<WindowId> following;
    for (WindowId w : graphQueue.Windows()) {
        const GraphAttr* g = graphQueue.Find(w);
        if (!g) continue;
        // AutoScale works on a copy, so the window's own extents stay as they are. The comparison
        // is exact: an xMax of 9.5 where AutoScale gives 10 leaves the window out of the list.
        GraphAttr scaled = *g;
        AutoScale(scaled);
        if (scaled.xMin == g->xMin && scaled.xMax == g->xMax && scaled.yMin == g->yMin &&
            scaled.yMax == g->yMax && scaled.xTickStep == g->xTickStep && scaled.yTickStep == g->yTickStep &&
            scaled.xMinorTicks == g->xMinorTicks && scaled.yMinorTicks == g->yMinorTicks)
            following.push_back(w);
    }
    return following;
}

void ReexamineChangedData(const std::vector<WindowId>& following) {
    ExamineData();
    // The windows are looked up again by id, so one that has closed since the list was made is
    // passed over.
    for (WindowId w : following)
        if (GraphAttr* g = graphQueue.Find(w)) AutoScale(*g);
    graphQueue.Redraw();
    host->repaintMain(true);
}

int ReexamineCommand() {
    if (!host->grabText()) return 1;
    return ExamineData();
}

int ClearCurvefits() {
    ResetFlags();
    bestfit.Scan();
    graphQueue.Close();
    lastModel = 0;
    DeAllocCoeff();
    return ExamineData();
}

int SortData() {
    // A cell that does not commit keeps its editor open on its row: sorting would move the
    // point under it.
    if (!host->grabText()) return 1;
    const int rc = DataSort();
    if (rc == 0)
        for (int id : {503, 510, 511, 513, 520}) fitDone[id - kFirstModel] = 0;
    return rc;
}

int SortCommand() {
    const int rc = SortData();
    host->repaintMain(true);
    return rc;
}

}  // namespace velmora

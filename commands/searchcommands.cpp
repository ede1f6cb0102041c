// The Fitscout and Calculate Groups commands: the batch busy state around the search, the
// messages, and the winner's model command.
#include "commands/searchcommands.h"

#include <vector>

#include "commands/modelcommands.h"
#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/datatools.h"
#include "core/errorreport.h"
#include "core/examine.h"
#include "core/fitpoints.h"
#include "core/fitscout.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "core/resources.h"
#include "errors/error.h"
#include "errors/scopeguard.h"
#include "nonlin/fitahead.h"
#include "platform/host.h"

namespace velmora {

int RunFitscoutCommand(const BatchOptions& options) {
    // One fit at a time: the shell refuses this command while busy, and so does the core.
    if (busyState != 0) {
        host->beep();
        return 0;
    }
    FitscoutChoice choice = FitscoutDialogDefaults(curveFit.IncludedCount());
    if (!host->fitscoutDialog(choice)) return 0;
    if (!host->grabText()) ExamineData();

    auto idle = [] {
        fitMessageText.clear();
        Application_OnIterate(0);
    };
    int best = -1;
    {
        Application_OnIterate(2);
        const ScopeExit idleAgain(idle);
        try {
            best = Fitscout(choice.maxDegree, static_cast<int>(choice.families), options);
        } catch (const ErrorInfo& e) {
            // A cancel ends the whole search quietly; anything else goes on to the shell.
            if (e.code == kErrBatchCancelled) return 0;
            throw;
        }
    }

    if (best < 0) {
        // "Check at least one family" only helps when no checked family applies to the data.
        bool applies = false;
        for (int id = kFirstModel; id <= kLastModel; ++id)
            applies = applies || ((ModelParam(id).family & static_cast<int>(choice.families)) != 0 &&
                                  !commandState.ItemGrayed(id));
        host->messageBox(LoadString(kCapFitscout),
                         applies
                             ? std::string("No model could be fitted to the data: every model of the checked "
                                           "families that applies to the data set failed.")
                             : LoadString(kStrNothingFitted),
                         MB_OK | MB_ICONEXCLAMATION);
        host->repaintStatusBar();
        return -1;
    }
    // The winner is fitted already: its command only opens the graph.
    DoModelCommand(best);
    return best;
}

int HandleCalcAll(int familyMask, const BatchOptions& options) {
    graphQueue.Remove(familyMask);
    const int before = graphQueue.nWindows();
    {
        // The batch's surroundings, undone on every way out of it.
        askPolyDegree = askTension = askUserModel = 0;
        batchMode = 1;
        Application_OnIterate(2);
        const ScopeExit batch([] {
            Application_OnIterate(0);
            askPolyDegree = askTension = askUserModel = 1;
            batchMode = 0;
            fitMessageText.clear();
        });
        // Every fit of the batch (those computed ahead too) takes the included points.
        const FitPointsScope included;
        try {
            auto fitted = [familyMask](int id) {
                return id != kCmdPlot && (ModelParam(id).family & familyMask);
            };
            std::vector<int> ids;
            for (int id = kFirstModel; id <= kLastModel; ++id)
                if (fitted(id)) ids.push_back(id);
            // The nonlinear fits are computed ahead on the pool and recorded here in this order.
            FitsAhead ahead("Calculate Groups", ids, options);
            for (int id = kFirstModel; id <= kLastModel; ++id) {
                if (!fitted(id)) continue;
                ahead.Reached(id);
                try {
                    DoModelCommand(id);
                } catch (ErrorInfo& e) {
                    // A fault a fit routine let through: reported (silently, in the batch) and
                    // the next model is tried.
                    if (e.code == kErrBatchCancelled) throw;
                    e.modelId = static_cast<int16_t>(id);
                    ErrorHandle(e);
                }
            }
        } catch (const ErrorInfo& e) {
            if (e.code != kErrBatchCancelled) throw;
            return 0;
        }
    }
    return graphQueue.nWindows() == before ? -1 : 0;
}

int CalculateGroups(int familyMask, const BatchOptions& options) {
    const int rc = HandleCalcAll(familyMask, options);
    if (rc < 0) {
        host->messageBox(
            LoadString(kCapCalculateGroups), LoadString(kStrNoGroupFitted), MB_OK | MB_ICONEXCLAMATION);
        host->repaintStatusBar();
    }
    return rc;
}

}  // namespace velmora

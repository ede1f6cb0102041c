// NONLINEARCALLBACK, the iteration history and the fit progress display.
#include "nonlin/nonlin.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fits.h"
#include "core/globals.h"
#include "core/resources.h"
#include "files/settings.h"
#include "nonlin/modelderivs.h"
#include "platform/host.h"
#include "platform/numbertext.h"
#include "platform/paths.h"

namespace velmora {

uint8_t pendingStop = 0;
HistoryFile historyFile;

namespace {

// The history file of the running fit, open from CB_START to CB_FINISH (or to the delivery of
// a stop request).
std::FILE* history = nullptr;
// Whether the running (or last) fit's history was created and written without a failure so far:
// a second run of the same fit appends to it only then.
bool historyWhole = false;

// The first failure of the run is kept, and shown once as a status-bar note.
void HistoryFailed(const std::string& why) {
    if (!historyFile.error.empty()) return;
    historyFile.error = why;
    if (host)
        host->statusNote("No iteration history: " +
                         (historyFile.path.empty() ? why : historyFile.path + " " + why));
}

void HistoryFailed(const char* what) {
    HistoryFailed(std::string(what) + ": " + std::strerror(errno));
}

void CloseHistory() {
    if (history) {
        if (std::fclose(history) != 0) {
            HistoryFailed("could not be written in full");
            historyWhole = false;
        }
        history = nullptr;
    }
}

void AppendFixed(std::string& out, DATATYPE v) {
    out += FormatKept(v);
}

// Opens the history file for a new fit (its folders first where asked). Without one the fit
// runs all the same.
void OpenHistory() {
    if (historyFile.path.empty()) {
        HistoryFailed(std::string("neither XDG_STATE_HOME nor HOME is set"));
        return;
    }
    if (historyFile.makeFolders) {
        if (const std::string why = MakeFolders(DirectoryOf(historyFile.path)); !why.empty()) {
            HistoryFailed("cannot be created: " + why);
            return;
        }
    }
    history = std::fopen(historyFile.path.c_str(), "wb");
    if (!history) HistoryFailed("cannot be created");
    historyWhole = history != nullptr;
}

// Opens the history the last run wrote again, for appending, and writes line there; false
// where that run kept none (no history asked for, or it could not be written).
bool ReopenHistory(const std::string& line) {
    CloseHistory();
    if (!historyWhole) return false;
    history = std::fopen(historyFile.path.c_str(), "ab");
    const std::string text = line + "\n";
    if (!history || std::fwrite(text.data(), 1, text.size(), history) != text.size()) {
        HistoryFailed(history ? "could not be written in full" : "cannot be opened again");
        if (history) std::fclose(history);
        history = nullptr;
        historyWhole = false;
        return false;
    }
    return true;
}

// The pending stop request as the callback's answer, with the history closed; 0 when none.
int Deliver() {
    if (!pendingStop) return 0;
    CloseHistory();
    return pendingStop;
}

}  // namespace

std::string HistoryLine(const MARQLEVDATA& data) {
    std::string line = std::to_string(data.iteration) + "\t";
    for (int i = 0; i < data.nParams; ++i) {
        AppendFixed(line, data.params ? data.params[i] : DATATYPE(0));
        line += '\t';
    }
    AppendFixed(line, data.stdError);
    line += '\n';
    return line;
}

int NONLINEARCALLBACK(MARQLEVDATA* data, unsigned char request) {
    switch (request) {
        case CB_START:
            CloseHistory();
            historyWhole = false;
            if (historyFile.enabled) OpenHistory();
            pendingStop = 0;
            return 0;
        case CB_ITERATION:
            if (data) {
                ShowFitProgress(data->iteration, data->modelId, 0, data->stdError);
                if (history) {
                    const std::string line = HistoryLine(*data);
                    if (std::fwrite(line.data(), 1, line.size(), history) != line.size()) {
                        HistoryFailed("could not be written in full");
                        std::fclose(history);
                        history = nullptr;
                        historyWhole = false;
                    }
                }
            }
            if (userData.BackgroundProcess) host->pumpEvents();
            return Deliver();
        case CB_FINISH:
            CloseHistory();
            return 0;
        case CB_CANCEL:
        case CB_STOP:
            pendingStop = request;
            return 0;
        case CB_POLL:
            if (!userData.BackgroundProcess) return 0;
            host->pumpOneEvent();
            return Deliver();
        default:
            return 0;
    }
}

void ShowFitProgress(int iteration, int modelId, int obtainingGuesses, DATATYPE S) {
    // The model's short name; the graph window title when there is none.
    std::string name = LoadString(modelId + 500);
    if (name.empty()) name = ModelName(modelId, polyDegree);
    FitProgress p;
    p.modelId = modelId;
    p.iteration = iteration;
    p.stdError = S;
    p.obtainingGuesses = obtainingGuesses != 0;
    p.text = (obtainingGuesses ? "Obtaining Initial Guesses for " : "Calculating ") + name;
    host->showFitProgress(p);
}

void ContinueHistory(const std::string& line) {
    ReopenHistory(line);
}

void NoteInHistory(const std::string& line) {
    ReopenHistory(line);
    CloseHistory();
}

void KeepHistoryInStateFolder() {
    historyFile = HistoryFile{};
    historyFile.path = DesktopHistoryPath();
    historyFile.makeFolders = true;
}

void ResetNonlinGlobals() {
    CloseHistory();
    historyWhole = false;
    pendingStop = 0;
    historyFile = HistoryFile{};
}

MARQLEVDATA FitBlock(int modelId, int nParams, DATATYPE* params, ModelFn model) {
    MARQLEVDATA d;
    d.nParams = static_cast<int16_t>(nParams);
    d.params = params;
    d.model = model;
    d.tolerance = userData.NonlinearTolerance;
    d.quickDerivatives = userData.QuickDerivatives;
    // Exact derivatives where the model has them and the settings take them; the differences
    // QuickDerivatives chooses otherwise.
    if (userData.ExactDerivatives) {
        d.gradient = ModelGradient(d.model);
        d.sweptGradient = SweptModelGradient(d.model);
    }
    d.maxIterations = userData.MaxIterations;
    d.maxDiverge = userData.DivergeIterations;
    d.nPoints = curveFit.nPoints;
    d.x = curveFit.x();
    d.y = curveFit.y();
    d.sigma = curveFit.sigmaValues();
    d.callback = NONLINEARCALLBACK;
    d.modelId = modelId;
    d.iteration = 1;
    d.stdError = 0;
    return d;
}

}  // namespace velmora

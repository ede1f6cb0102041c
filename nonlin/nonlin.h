// The nonlinear fit driver's shared parts: the progress callback of every fitting routine, the
// iteration history file and the fit progress display.
#pragma once

#include <cstdint>
#include <string>

#include "errors/types.h"
#include "numeric/marqlevdata.h"

namespace velmora {

// The stop request (CB_CANCEL 4 or CB_STOP 5) waiting to be delivered to the running fit, or 0.
extern uint8_t pendingStop;

// The iteration history: "history.dmp" in the current directory unless set otherwise; the
// desktop keeps it under its state folder (DesktopHistoryPath), the CLI writes one only when
// asked (--history FILE). A history that cannot be written is skipped and the fit goes on; the
// first such failure is shown as a status-bar note.
struct HistoryFile {
    bool enabled = true;
    std::string path = "history.dmp";
    bool makeFolders = false;  // create the file's folder and those above it first
    // Why the file could not be written in full ("cannot be created: Permission denied"), the first
    // failure of the run; empty while all went well. The fit goes on without the history.
    std::string error;
};
extern HistoryFile historyFile;

// The desktop program's history: under its state folder (made when a fit first needs it), never
// in the start folder.
void KeepHistoryInStateFolder();

// The one callback of every fitting routine: progress, history file, event hand-off and stop
// requests.
//   CB_START      create or truncate the history file, clear pendingStop; 0
//   CB_ITERATION  show progress, append one history line, let events through when
//                 BackgroundProcess is on; the pending stop request (history closed) or 0
//   CB_FINISH     close the history file; 0
//   CB_CANCEL,
//   CB_STOP       remember the request in pendingStop; 0 (data may be null)
//   CB_POLL       with BackgroundProcess on, let one event through, then as CB_ITERATION's
//                 answer; else 0
int NONLINEARCALLBACK(MARQLEVDATA* data, unsigned char request);

// The history of a second run of the same fit (its second start): the file the first run wrote
// is opened again for appending and `line` marks where the second run's lines begin; they follow
// as CB_ITERATION writes them, until CB_FINISH. Nothing where the first run kept no history.
void ContinueHistory(const std::string& line);

// Appends one line to the history the last fit wrote (the run a fit of two starts kept), the
// file closed again; nothing where that fit kept no history.
void NoteInHistory(const std::string& line);

// A parameter block for a fit of model id over the data set: nParams and params as given, the
// solver settings of the user defaults (filled for every routine, so that the callback always
// finds a complete block), the data set's points, NONLINEARCALLBACK, iteration 1 and S 0.
MARQLEVDATA FitBlock(int modelId, int nParams, DATATYPE* params, ModelFn model);

// One history line: "%d\t", each parameter and a tab, S, "\n"; the values with the digits that
// read them back (FormatKept: "%f" in the float build where that keeps six digits).
std::string HistoryLine(const MARQLEVDATA& data);

// Shows the fit progress: the model's name ("Calculating NAME", or "Obtaining Initial Guesses
// for NAME"), the iteration number and S.
void ShowFitProgress(int iteration, int modelId, int obtainingGuesses, DATATYPE S);

}  // namespace velmora

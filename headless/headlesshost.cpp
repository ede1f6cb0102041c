/*
 * Stands in for a user interface: requests are answered at once from prepared data, and most leave
 * a line in calls that saw and count search by prefix. A dialog takes its queued script first,
 * then a canned answer or a default, while policy_ tracks what was shown so that an unscripted
 * repeat within one command is cancelled. Message boxes and file dialogs draw on queues of their
 * own. Scripts and answers must therefore be in place before the command that uses them runs.
 */
#include "headless/headlesshost.h"

#include <cstdio>

#include "commands/dialogpolicy.h"
#include "core/curvefit.h"
#include "core/fits.h"
#include "core/graphattr.h"
#include "core/interpfits.h"
#include "core/resources.h"
#include "files/settings.h"

namespace velmora {

// Scripts queue up per dialog name and are used oldest first, one for each showing.
void HeadlessHost::script(const std::string& dialog, Script answer) {
    scripts_[dialog].push_back(std::move(answer));
}

// Buttons share one queue across all message boxes, whatever their caption or style.
void HeadlessHost::scriptButton(int button) {
    buttons_.push_back(button);
}

void HeadlessHost::beginCommand() {
    policy_.beginCommand();
}

bool HeadlessHost::saw(const std::string& prefix) const {
    return count(prefix) > 0;
}

// A prefix also matches longer entries: "repaintMain" counts both "repaintMain" and "repaintMain:
// no erase". An empty prefix counts every call.
int HeadlessHost::count(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

bool HeadlessHost::answer(const std::string& dialog, bool defaultAnswer) {
    auto& q = scripts_[dialog];
    if (!q.empty()) {
        // The script leaves the queue before it runs, so if it opens the same dialog again, that
        // showing takes the next script and not this one.
        Script s = std::move(q.front());
        q.pop_front();
        policy_.noteShown(dialog);
        return s();
    }
    // The same dialog again within one command: Cancel, so a deterministic failure ends.
    if (!policy_.firstShowing(dialog)) return false;
    return defaultAnswer;
}

int HeadlessHost::messageBox(const std::string& caption, const std::string& text, unsigned style) {
    calls.push_back("messageBox: " + caption + ": " + text);
    messages.push_back(text);
    // Only the echoed line goes through wording; calls and messages keep the text as it was passed
    // in.
    if (echo) std::fprintf(stderr, "%s: %s\n", caption.c_str(), (wording ? wording(text) : text).c_str());
    // A queued button is returned without a check against style, so it must be one the box really
    // offers.
    if (!buttons_.empty()) {
        int b = buttons_.front();
        buttons_.pop_front();
        return b;
    }
    // Without a queued button the style decides: MB_YESNO alone gives IDYES, MB_YESNO with
    // MB_DEFBUTTON2 gives IDNO, and a plain MB_OK box gives IDOK.
    switch (style & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL:
            return (style & MB_DEFBUTTON2) ? IDNO : IDYES;
        case MB_RETRYCANCEL:
            return IDCANCEL;
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        default:
            return IDOK;
    }
}

void HeadlessHost::beep() {
    calls.push_back("beep");
}

bool HeadlessHost::initialGuessDialog(GuessDialogBlock& block) {
    calls.push_back("initialGuessDialog: " + std::to_string(block.modelId));
    // The dialog offered for a retry after a shown error: Cancel, so a failure that repeats
    // is shown once.
    if (policy_.shown("errorDialog") > 0 && scripts_["initialGuess"].empty()) return false;
    // This must be worked out before answer, which removes a script and notes the showing. The
    // canned answers below apply only to an accepted, unscripted first showing.
    const bool first = scripts_["initialGuess"].empty() && policy_.shown("initialGuess") == 0;
    bool ok = answer("initialGuess", true);
    // The shorter of the two lengths wins: with three parameters and two canned guesses, guesses 0
    // and 1 are set and guess 2 keeps its value.
    if (ok && first && !guessAnswer.empty())
        for (int i = 0; i < block.nParams && i < static_cast<int>(guessAnswer.size()); ++i)
            block.guesses[i] = guessAnswer[static_cast<std::size_t>(i)];
    // Runs after the canned guesses, so a fixed value replaces the guess for the same parameter.
    // Indexes outside 0 .. nParams - 1 are skipped.
    if (ok && first && block.fixed)
        for (const auto& [i, v] : fixAnswer)
            if (i >= 0 && i < block.nParams) {
                block.guesses[i] = v;
                block.fixed[i] = 1;
            }
    // Limits are filled in only when the block supplies both arrays.
    if (ok && first && block.lower && block.upper)
        for (const auto& [i, limits] : boundsAnswer)
            if (i >= 0 && i < block.nParams) {
                block.lower[i] = limits.first;
                block.upper[i] = limits.second;
            }
    return ok;
}

void HeadlessHost::errorDialog(const std::string& text) {
    calls.push_back("errorDialog: " + text);
    // Noting the showing is what makes a later unscripted initialGuessDialog return Cancel.
    policy_.noteShown("errorDialog");
    messages.push_back(text);
    if (echo) std::fprintf(stderr, "%s\n", (wording ? wording(text) : text).c_str());
}

// The degree dialog answered with degreeAnswer (else the current degree) under its own rules; a
// refused degree keeps the dialog open, and its second answer is Cancel.
bool HeadlessHost::polyDegreeDialog() {
    calls.push_back("polyDegreeDialog");
    // A queued script takes precedence, and degreeAnswer is then not consulted.
    if (!scripts_["polyDegree"].empty()) return answer("polyDegree", true);
    if (!policy_.firstShowing("polyDegree")) return false;
    // Zero means no canned degree: with degreeAnswer 0 and polyDegree 3, the dialog is answered
    // with 3.
    return AnswerPolyDegreeDialog(degreeAnswer ? degreeAnswer : polyDegree);
}

// Follows the order of polyDegreeDialog: script, then Cancel on a repeat, then the canned value,
// where a tensionAnswer of 0 stands for the current tension.
bool HeadlessHost::tensionDialog() {
    calls.push_back("tensionDialog");
    if (!scripts_["tension"].empty()) return answer("tension", true);
    if (!policy_.firstShowing("tension")) return false;
    // OK with the answer (or the current tension) typed in, under the dialog's own rules.
    return AcceptTension(tensionAnswer != 0 ? tensionAnswer : curveFit.tension);
}

bool HeadlessHost::userModelDialog() {
    calls.push_back("userModelDialog");
    return answer("userModel", true);
}

bool HeadlessHost::fitscoutDialog(FitscoutChoice& choice) {
    calls.push_back("fitscoutDialog");
    const bool first = scripts_["fitscout"].empty();
    bool ok = answer("fitscout", true);
    // A zero families field marks fitscoutAnswer as unset; choice then keeps what the caller put
    // in it, as it does after a Cancel.
    if (ok && first && fitscoutAnswer.families) choice = fitscoutAnswer;
    return ok;
}

WindowId HeadlessHost::openGraphWindow(GraphAttr& attr, const std::string& title) {
    // Ids only count upwards, so the id of a closed window is not given out again.
    const WindowId id = nextWindow_++;
    windows[id] = title;
    calls.push_back("openGraphWindow: " + std::to_string(attr.modelId) + ": " + title);
    return id;
}

void HeadlessHost::raiseWindow(WindowId id) {
    calls.push_back("raiseWindow: " + windows[id]);
}

void HeadlessHost::closeWindow(WindowId id) {
    // The title is logged before the erase, which drops it.
    calls.push_back("closeWindow: " + windows[id]);
    windows.erase(id);
}

void HeadlessHost::redrawWindow(WindowId id) {
    calls.push_back("redrawWindow: " + windows[id]);
}

// Titles need not be unique; the first match in the order of windows is returned, and 0 means
// none.
WindowId HeadlessHost::findGraphWindow(const std::string& title) {
    for (const auto& [id, t] : windows)
        if (t == title) return id;
    return 0;
}

void HeadlessHost::arrangeWindows(int command) {
    calls.push_back("arrangeWindows: " + std::to_string(command));
}

void HeadlessHost::commandStateChanged() {
    ++commandStateChanges;
}

// Leaves no line in calls; only the values of the latest call are kept.
void HeadlessHost::dataExamined(int topRow, bool showScrollBar) {
    largestTopRow = topRow;
    scrollBarShown = showScrollBar;
}
void HeadlessHost::rankingChanged() {
    calls.push_back("rankingChanged");
}
void HeadlessHost::repaintStatusBar() {}

void HeadlessHost::showFitProgress(const FitProgress& progress) {
    ++progressCalls;
    lastProgress = progress;
}

void HeadlessHost::showBatchProgress(const std::string& text) {
    batchProgress.push_back(text);
    if (printBatchProgress) std::fprintf(stderr, "%s\n", text.c_str());
}

bool HeadlessHost::grabText() {
    return grabTextAnswer;
}

// onPump runs inside the call, so whatever it does happens while the caller is still in the middle
// of its work. Both pump methods add to the same counter.
void HeadlessHost::pumpEvents() {
    ++pumps;
    if (onPump) onPump();
}

void HeadlessHost::pumpOneEvent() {
    ++pumps;
    if (onPump) onPump();
}

// Calls do not nest: on, on, off leaves waitCursorOn at 2, waitCursorOff at 1 and waitCursor
// false.
void HeadlessHost::setWaitCursor(bool wait) {
    ++(wait ? waitCursorOn : waitCursorOff);
    waitCursor = wait;
}

// Cancel comes from an empty queue or from an answer with an empty path, which is used up all the
// same; block is left unchanged in both cases.
bool HeadlessHost::fileDialog(FileDialogBlock& block) {
    calls.push_back("fileDialog: " + block.dialogTitle);
    if (fileAnswers.empty()) return false;
    FileAnswer a = std::move(fileAnswers.front());
    fileAnswers.pop_front();
    if (a.path.empty()) return false;
    block.path = a.path;
    block.readOnly = a.readOnly;
    return true;
}

void HeadlessHost::setCaption(const std::string& text) {
    calls.push_back("setCaption: " + text);
    mainCaption = text;
}

void HeadlessHost::repaintMain(bool erase) {
    calls.push_back(erase ? "repaintMain" : "repaintMain: no erase");
}

void HeadlessHost::statusNote(const std::string& text) {
    calls.push_back("statusNote: " + text);
}

// Reports success without starting an editor.
bool HeadlessHost::openInEditor(const std::string& path) {
    calls.push_back("openInEditor: " + path);
    return true;
}

void HeadlessHost::showHelp(int context) {
    calls.push_back("showHelp: " + std::to_string(context));
}

}  // namespace velmora

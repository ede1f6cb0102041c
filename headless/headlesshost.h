// The host of velmora-cli and of the core's tests: messages go to standard error in the
// program's words, every call is recorded, dialogs take scripted answers or their defaults.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "commands/dialogpolicy.h"
#include "platform/host.h"

namespace velmora {

class HeadlessHost : public Host {
  public:
    // Scripted answer for one dialog, used once. Dialog names: "messageBox", "initialGuess",
    // "polyDegree", "tension", "userModel", "fitscout". The function may edit the dialog's data
    // and returns the answer (true = OK; for message boxes an IDxxx through answerButton).
    using Script = std::function<bool()>;

    void script(const std::string& dialog, Script answer);
    // Scripted button for the next message box.
    void scriptButton(int button);
    // Starts a new command: a dialog that comes again within one command is answered Cancel.
    void beginCommand();

    bool echo = true;  // write messages to standard error
    // The words of an echoed message for its reader (velmora-cli names its options where the
    // desktop's texts name menus); the recorded message stays as the program showed it.
    std::function<std::string(const std::string&)> wording;
    // Batch progress ("Fitscout: 3 of 40 models ..."): kept apart from the fit progress, since
    // how often it comes depends on the threads; written to standard error when set.
    bool printBatchProgress = false;
    std::vector<std::string> batchProgress;

    // What a user would have seen, one line per call ("messageBox: caption: text").
    std::vector<std::string> calls;
    std::vector<std::string> messages;  // message box and error dialog texts
    bool saw(const std::string& prefix) const;
    int count(const std::string& prefix) const;

    // Values the headless answers use.
    std::vector<DATATYPE> guessAnswer;  // replaces the guesses of the initial-guess dialog
    // Then these parameters (index, value) are held fixed at these values.
    std::vector<std::pair<int, DATATYPE>> fixAnswer;
    // Then these parameters (index, {lower, upper}) are kept within these limits.
    std::vector<std::pair<int, std::pair<DATATYPE, DATATYPE>>> boundsAnswer;
    int degreeAnswer = 0;        // polyDegree dialog: 0 keeps the current degree
    DATATYPE tensionAnswer = 0;  // tension dialog: 0 keeps the current tension
    // Called at every event hand-off (pumpEvents, pumpOneEvent): stands in for the events that
    // would arrive there, such as a stop command.
    std::function<void()> onPump;
    FitscoutChoice fitscoutAnswer;

    // Answers of the file dialogs, each used once, in order; an empty path or none left: Cancel.
    struct FileAnswer {
        std::string path;
        bool readOnly = false;
    };
    std::deque<FileAnswer> fileAnswers;
    int waitCursorOn = 0, waitCursorOff = 0;  // setWaitCursor(true) and (false) calls
    std::string mainCaption;                  // the main window's caption as last set

    // Open graph windows (id -> title).
    std::map<WindowId, std::string> windows;

    // The data grid as the core last set it.
    int rowsShown = 12;
    int largestTopRow = -1;
    bool scrollBarShown = false;
    int commandStateChanges = 0;
    bool waitCursor = false;
    int pumps = 0;
    bool grabTextAnswer = true;  // false: the cell being edited holds invalid text

    int messageBox(const std::string& caption, const std::string& text, unsigned style) override;
    void beep() override;
    bool initialGuessDialog(GuessDialogBlock& block) override;
    void errorDialog(const std::string& text) override;
    bool polyDegreeDialog() override;
    bool tensionDialog() override;
    bool userModelDialog() override;
    bool fitscoutDialog(FitscoutChoice& choice) override;
    WindowId openGraphWindow(GraphAttr& attr, const std::string& title) override;
    void raiseWindow(WindowId id) override;
    void closeWindow(WindowId id) override;
    void redrawWindow(WindowId id) override;
    WindowId findGraphWindow(const std::string& title) override;
    void arrangeWindows(int command) override;
    void commandStateChanged() override;
    void dataExamined(int largestTopRow, bool showScrollBar) override;
    int dataRowsShown() override { return rowsShown; }
    void rankingChanged() override;
    void repaintStatusBar() override;
    void showFitProgress(const FitProgress& progress) override;
    void showBatchProgress(const std::string& text) override;
    void statusNote(const std::string& text) override;
    bool grabText() override;
    void pumpEvents() override;
    void pumpOneEvent() override;
    void setWaitCursor(bool wait) override;
    bool fileDialog(FileDialogBlock& block) override;
    void setCaption(const std::string& caption) override;
    void repaintMain(bool erase) override;
    bool openInEditor(const std::string& path) override;
    void showHelp(int context) override;

    int progressCalls = 0;
    FitProgress lastProgress;

  private:
    // Returns the scripted answer, the default, or Cancel for a repeat within the command.
    bool answer(const std::string& dialog, bool defaultAnswer);
    std::map<std::string, std::deque<Script>> scripts_;
    std::deque<int> buttons_;
    DialogAnswerPolicy policy_;
    WindowId nextWindow_ = 1;
};

}  // namespace velmora

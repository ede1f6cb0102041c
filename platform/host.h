// The one seam between the computing core and a shell: everything the core needs that only a
// shell has (message boxes, dialogs, windows, events, notifications) is one method here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "errors/types.h"

namespace velmora {

struct GraphAttr;

// Opaque id of a graph window; 0 is "no window".
using WindowId = std::uintptr_t;

// Message box styles and answers keep the old platform's values, since the program's texts and
// tables are written with them.
enum : unsigned {
    MB_OK = 0x0000,
    MB_OKCANCEL = 0x0001,
    MB_ABORTRETRYIGNORE = 0x0002,
    MB_YESNOCANCEL = 0x0003,
    MB_YESNO = 0x0004,
    MB_RETRYCANCEL = 0x0005,
    MB_ICONHAND = 0x0010,
    MB_ICONSTOP = MB_ICONHAND,
    MB_ICONQUESTION = 0x0020,
    MB_ICONEXCLAMATION = 0x0030,
    MB_ICONINFORMATION = 0x0040,
    MB_ICONASTERISK = MB_ICONINFORMATION,
    MB_DEFBUTTON2 = 0x0100,
    MB_TYPEMASK = 0x000F,
    MB_ICONMASK = 0x00F0,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// A window's frame on the screen, in screen pixels.
struct ScreenPlace {
    int x = 0, y = 0, width = 0, height = 0;
};

// The initial-guess dialog's block: the model, its parameters to review and edit.
struct GuessDialogBlock {
    int modelId = 0;
    int nParams = 0;
    DATATYPE* guesses = nullptr;  // in: the computed guesses; out: the accepted ones
    // nParams flags, in and out: non-zero where the parameter is held at its guess in the fit.
    uint8_t* fixed = nullptr;
    // nParams limits each, in and out: the box the fit keeps the parameter in (−∞ and +∞ for an
    // open end); null where the caller takes none.
    DATATYPE* lower = nullptr;
    DATATYPE* upper = nullptr;
};

// The Fitscout dialog's answer.
struct FitscoutChoice {
    unsigned families = 0;  // family bits to search
    int maxDegree = 0;      // highest polynomial degree tried
};

// Fit progress, the four fields of the status bar.
struct FitProgress {
    int modelId = 0;
    int iteration = 0;
    DATATYPE stdError = 0;
    std::string text;  // "Calculating NAME" or "Obtaining Initial Guesses for NAME"
    bool obtainingGuesses = false;
};

// The Open and Save As file dialogs. In: the dialog's title and the current path; out: the
// chosen path and the dialog's read-only box.
struct FileDialogBlock {
    std::string dialogTitle;
    bool save = false;  // Save As (asks before replacing a file) rather than Open (the file must exist)
    std::string path;
    bool readOnly = false;
};

class Host {
  public:
    virtual ~Host() = default;

    // Messages. style is a combination of the MB_ values; returns the IDxxx of the button.
    virtual int messageBox(const std::string& caption, const std::string& text, unsigned style) = 0;
    virtual void beep() = 0;

    // Dialogs the core opens. Each returns true for OK, false for Cancel.
    virtual bool initialGuessDialog(GuessDialogBlock& block) = 0;
    virtual void errorDialog(const std::string& text) = 0;
    virtual bool polyDegreeDialog() = 0;  // sets polyDegree when accepted
    virtual bool tensionDialog() = 0;     // sets curveFit.tension when accepted
    virtual bool userModelDialog() = 0;   // sets currentUserModel when accepted
    virtual bool fitscoutDialog(FitscoutChoice& choice) = 0;

    // Graph windows.
    virtual WindowId openGraphWindow(GraphAttr& attr, const std::string& title) = 0;
    virtual void raiseWindow(WindowId id) = 0;
    virtual void closeWindow(WindowId id) = 0;
    virtual void redrawWindow(WindowId id) = 0;
    virtual WindowId findGraphWindow(const std::string& title) = 0;
    virtual void arrangeWindows(int command) = 0;  // tile, cascade, minimise, restore
    // Where a graph window is on the screen (a project keeps it), and a window put there again,
    // wholly on the screen; a shell without a screen has no place.
    virtual std::optional<ScreenPlace> windowPlace(WindowId id) {
        (void)id;
        return std::nullopt;
    }
    virtual void placeWindow(WindowId id, const ScreenPlace& place) {
        (void)id;
        (void)place;
    }

    // Notifications.
    virtual void commandStateChanged() = 0;
    virtual void dataExamined(int largestTopRow, bool showScrollBar) = 0;
    // Rows the data grid shows; 12 until the main window has its first size.
    virtual int dataRowsShown() { return 12; }
    virtual void rankingChanged() = 0;
    virtual void repaintStatusBar() = 0;
    virtual void showFitProgress(const FitProgress& progress) = 0;
    // The progress of a batch of fits ("Fitscout: 3 of 40 models (Exponential, Power)"), at its
    // hand-off points; shown where the fit progress is unless a host has a place of its own.
    virtual void showBatchProgress(const std::string& text) {
        FitProgress p;
        p.text = text;
        showFitProgress(p);
    }

    // A short note in the main window's status bar, for something the user should know that
    // needs no answer; a shell without a status bar ignores it.
    virtual void statusNote(const std::string& text) { (void)text; }

    // The cell being edited in the data grid is committed; false when its text is invalid.
    virtual bool grabText() = 0;

    // Events, called exactly where the program lets them through.
    virtual void pumpEvents() = 0;
    virtual void pumpOneEvent() = 0;
    virtual void setWaitCursor(bool wait) = 0;

    // The file dialogs; false for Cancel. Without a shell there is no dialog: Cancel.
    virtual bool fileDialog(FileDialogBlock& block) {
        (void)block;
        return false;
    }
    // The main window's caption, and a repaint of its client area (grid and ranked list).
    virtual void setCaption(const std::string& caption) { (void)caption; }
    virtual void repaintMain(bool erase) { (void)erase; }
    // A new document: the data grid's cell editor hidden and emptied, its top row 0.
    virtual void resetDataGrid() {}

    // Files and help.
    virtual bool openInEditor(const std::string& path) = 0;
    virtual void showHelp(int context) = 0;
};

// The process-wide host, set by main() and by the test fixtures.
extern Host* host;

}  // namespace velmora

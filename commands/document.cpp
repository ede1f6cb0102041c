/*
 * Opens, saves and replaces the current document, and keeps the lists of recent files. Opening
 * reads the points into scratch columns, resets the program state through ApplicationInit and only
 * then fills the new columns. Commands that would discard changes ask through SavePrompt first,
 * guided by docModified. The caller's path changes only after a file was opened or written, so a
 * failure leaves it aimed at the old one.
 */
#include "commands/document.h"
#include "commands/exclusions.h"

#include <algorithm>
#include <filesystem>

#include "commands/resetglobals.h"
#include "core/bestfit.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "core/fitstate.h"
#include "core/globals.h"
#include "core/gqueue.h"
#include "core/resources.h"
#include "files/datafile.h"
#include "files/settings.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace velmora {

uint8_t readOnly = 0;
std::string docPath;

void ResetDocumentGlobals() {
    readOnly = 0;
    docPath.clear();
}

bool IsUntitled() {
    // The title alone marks an untitled document; a file that bears the same name would count as
    // untitled too.
    return curveFit.title == kUntitled;
}

std::string FileTitle(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string DocumentCaption(const std::string& title) {
    return std::string(kAppCaption) + " - [" + title + "]";
}

// Sets up empty state for curveFit.nPoints points, a number the caller must set first because the
// columns are allocated for it. Whatever the old columns, names and read-only flag held is gone
// afterwards, so the caller fills those in after this returns.
int ApplicationInit(bool examine) {
    CurveFit& cf = curveFit;
    cf.DeAllocateMem();
    cf.nColumns = cf.nFileColumns;
    cf.xName.clear();
    cf.yName.clear();
    DeAllocCoeff();
    cf.memoryUsed = static_cast<int32_t>(sizeof(CurveFit));
    cf.AllocateMem(cf.nPoints);
    cf.fitRange = {};
    ForgetExclusionChanges();
    ResetFlags();
    bestfit.Scan();
    graphQueue.Close();
    graphQueue.MenuInit(0);
    userData.Init();
    host->resetDataGrid();
    if (examine) ExamineData();
    docModified = dataChanged = readOnly = 0;
    // AutoGuess (493) is checked in the menu and on the toolbar when the guesses are computed.
    const bool autoGuess = userData.InitGuess == 0;
    // Lives to the end of the function, so all three check marks are set within it.
    CommandState::Batch batch(commandState);
    commandState.SetItemChecked(kCmdAutoGuess, autoGuess);
    commandState.SetButtonChecked(kCmdAutoGuess, autoGuess);
    commandState.SetItemChecked(kCmdWeightBySigma, curveFit.weighting);
    return 0;
}

// Returns 1 when the file became the current document, 0 when it could not be read. It does not
// ask about unsaved changes; its callers do that before calling.
int OpenDocument(const std::string& path, bool readOnlyBox, const ReadOptions& options) {
    const int n = ScanFile(path, options);
    if (n < 0) {
        host->repaintMain(true);
        return 0;
    }
    // The points go to scratch columns first: a read that fails (the file changed since the
    // scan) leaves the current document whole instead of a mix of two.
    DataPoints points;
    // The scan's count only sizes the scratch columns; the number of points comes from the read
    // itself.
    points.x.reserve(static_cast<std::size_t>(n));
    points.y.reserve(static_cast<std::size_t>(n));
    const int read = ReadPoints(path, points, kMaxPoints, options);
    if (read < 0) {
        host->repaintMain(true);
        return 0;
    }
    // The count must be set before ApplicationInit, which allocates from it.
    curveFit.nPoints = read;
    curveFit.title = FileTitle(path);
    ApplicationInit(false);  // examined once the points are in
    std::copy(points.x.begin(), points.x.end(), curveFit.x());
    std::copy(points.y.begin(), points.y.end(), curveFit.y());
    // Sized to capacity rather than to the points read, so that rows added later have an entry. A
    // file without such a column skips this.
    if (!points.sigma.empty()) {
        // A row added by hand later has no σ (0), which a weighted fit refuses.
        curveFit.sigma.assign(static_cast<std::size_t>(curveFit.capacity), DATATYPE(0));
        std::copy(points.sigma.begin(), points.sigma.end(), curveFit.sigma.begin());
    }
    // Set only now, since ApplicationInit clears both names; the read-only flag below waits for
    // the same reason.
    curveFit.xName = points.xName;
    curveFit.yName = points.yName;
    curveFit.skippedLines = points.skippedLines;
    curveFit.readWarnings = ReadWarningTexts(points);
    docPath = path;
    host->setCaption(DocumentCaption(curveFit.title));
    readOnly = readOnlyBox ? 1 : 0;
    ExamineData();
    host->repaintMain(true);
    return 1;
}

const std::vector<std::string>& OpenWarnings() {
    return curveFit.readWarnings;
}

void ShowOpenWarnings() {
    if (curveFit.readWarnings.empty()) return;
    std::string text = "Some lines of " + curveFit.title + " were read in a way you may not expect:";
    for (const std::string& w : curveFit.readWarnings) text += "\n" + w;
    host->messageBox(curveFit.title, text, MB_OK | MB_ICONINFORMATION);
}

// Returns 0, the save functions' value for "not saved", so HandleSaveCommand can pass it on.
int NoSaveAllowed() {
    host->messageBox(LoadString(kCapReadOnly), LoadString(kStrReadOnly), MB_OK | MB_ICONSTOP);
    return 0;
}

// Returns 0 when the command may go on and 1 when it must stop. No goes on without writing; Yes
// goes on only once the file is written, so a failed or refused save never lets the changes be
// discarded.
int SavePrompt(std::string& path, SavePromptFor command) {
    const bool closing = command == SavePromptFor::kClose;
    const std::string text = curveFit.title + " " + ProgramString(1);
    const int answer = host->messageBox(command == SavePromptFor::kNew ? "New..." : "Save...",
                                        text,
                                        MB_YESNOCANCEL | (closing ? MB_ICONQUESTION : MB_ICONEXCLAMATION));
    if (answer == IDNO) return 0;
    if (answer != IDYES) return 1;  // Cancel
    // HandleFileSave returns 1 for success, the reverse of this function's result, hence the swap.
    if (IsUntitled()) return HandleFileSave(path, closing ? "Save As..." : "Save As") ? 0 : 1;
    if (readOnly) {
        NoSaveAllowed();
        return 1;
    }
    if (WriteFile(path) != WriteOutcome::kWritten) return 1;
    docModified = 0;
    return 0;
}

// Returns 1 when the user stopped it at the save prompt, 0 once the new document is in place.
int HandleFileNew(std::string& path) {
    if (docModified && SavePrompt(path, SavePromptFor::kNew)) return 1;
    curveFit.nPoints = 0;
    // This title sends the next save to the Save As dialog, whatever path still holds.
    curveFit.title = kUntitled;
    host->setCaption(kAppCaption);
    ApplicationInit();
    ExamineData();
    host->repaintMain(true);
    return 0;
}

int HandleFileOpen(std::string& path) {
    if (docModified && SavePrompt(path, SavePromptFor::kOpen)) return 1;
    FileDialogBlock block;
    block.dialogTitle = "Open File";
    block.path = path;
    block.readOnly = readOnly;
    if (!host->fileDialog(block)) return 0;
    if (!OpenDocument(block.path, block.readOnly)) return 0;
    // Taken over only after the open succeeded, so a cancelled dialog or an unreadable file leaves
    // the old path.
    path = block.path;
    ShowOpenWarnings();
    return 1;
}

int HandleFileSave(std::string& path, const std::string& dialogTitle) {
    // If the host cannot take over the text being edited, the save stops before the dialog opens
    // and nothing is written.
    if (dataChanged && !host->grabText()) return 0;
    FileDialogBlock block;
    block.dialogTitle = dialogTitle;
    block.save = true;
    block.path = path;
    block.readOnly = readOnly;
    if (!host->fileDialog(block)) return 0;
    // A failed write keeps the old path and title: Save must not aim at a file never written.
    if (WriteFile(block.path) != WriteOutcome::kWritten) return 0;
    path = block.path;
    curveFit.title = FileTitle(block.path);
    // The new file's flag comes from the dialog, so saving a read-only document under another name
    // can make it writable again.
    readOnly = block.readOnly ? 1 : 0;
    host->setCaption(DocumentCaption(curveFit.title));
    ExamineData();
    docModified = 0;
    host->repaintMain(false);
    return 1;
}

int HandleSaveCommand(std::string& path) {
    // Tested before the read-only flag, so an untitled document reaches the dialog in either case.
    if (IsUntitled()) return HandleFileSave(path, "Save As");
    if (readOnly) return NoSaveAllowed();
    if (dataChanged && !host->grabText()) return 0;
    if (WriteFile(path) != WriteOutcome::kWritten) return 0;
    docModified = 0;
    return 1;
}

// Returns 0 when the program may close: nothing was changed, or the prompt was answered No or
// ended in a successful save.
int HandleExit(std::string& path) {
    if (!docModified) return 0;
    return SavePrompt(path, SavePromptFor::kClose);
}

// Checks only the spelling, never the disk, and counts lengths in bytes. The last component must
// be a real name: "data/" fails because it is empty there, and "data/.." fails as well.
bool IsValidFileName(const std::string& path) {
    if (path.empty() || path.size() > 4095 || path.find('\0') != std::string::npos) return false;
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Tabs, line ends and the other control characters make names no list or title shows.
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return !name.empty() && name != "." && name != ".." && name.size() <= 255;
}

// Returns 1 for a bad name, after telling the user, and 0 for a good one.
int ValidateFilename(const std::string& dialogTitle, const std::string& path) {
    if (IsValidFileName(path)) return 0;
    host->messageBox(dialogTitle.substr(0, 30), LoadString(52), MB_OK | MB_ICONEXCLAMATION);
    return 1;
}

std::vector<std::string> RecentList(const char* section, const char* key) {
    std::vector<std::string> list;
    // The keys are numbered from 1. An empty one is skipped rather than ending the list, and of
    // two equal entries the first is kept.
    for (int i = 0; i < kMaxRecentFiles; ++i) {
        std::string f = GetPrivateProfileString(section, key + std::to_string(i + 1), "", IniPath());
        if (!f.empty() && std::find(list.begin(), list.end(), f) == list.end()) list.push_back(std::move(f));
    }
    return list;
}

void AddToRecentList(const char* section, const char* key, const char* what, const std::string& path) {
    std::error_code ec;
    // Made absolute and normalized so that one file has one spelling: "/d/x/../f" becomes "/d/f"
    // and matches an earlier "/d/f". Symbolic links are not resolved.
    const std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
    // A name that would break the settings file's lines is not remembered.
    if (ec || full.empty() || full.find_first_of("\r\n") != std::string::npos) return;
    std::vector<std::string> list = RecentList(section, key);
    // Removing the name before inserting it moves a known file to the front: a, b, c with c added
    // gives c, a, b.
    list.erase(std::remove(list.begin(), list.end(), full), list.end());
    list.insert(list.begin(), full);
    std::vector<std::pair<std::string, ProfileText>> entries;
    // Every numbered key is written, those past the list's end with an empty ProfileText, so the
    // stored list matches this one. A name pushed beyond kMaxRecentFiles drops out.
    for (int i = 0; i < kMaxRecentFiles; ++i)
        entries.emplace_back(
            key + std::to_string(i + 1),
            i < static_cast<int>(list.size()) ? ProfileText(list[static_cast<size_t>(i)]) : ProfileText());
    TellSettingsWrite(WritePrivateProfileStrings(section, entries, IniPath()),
                      SettingsWrite::kOwn,
                      std::string("the list of ") + what + " was not updated");
}

std::vector<std::string> RecentFiles() {
    return RecentList("Recent Files", "File");
}

void AddRecentFile(const std::string& path) {
    AddToRecentList("Recent Files", "File", "recent files", path);
}

// Returns 1 only when the file was opened; a stopped prompt or a failed read gives 0 and leaves
// path alone.
int HandleOpenRecent(std::string& path, const std::string& file) {
    if (docModified && SavePrompt(path, SavePromptFor::kOpen)) return 0;
    if (!OpenDocument(file)) return 0;
    path = file;
    ShowOpenWarnings();
    return 1;
}

EditorLaunch ChooseEditor(const std::string& path,
                          bool stdinIsTerminal,
                          const char* visual,
                          const char* editor) {
    EditorLaunch launch;
    const char* chosen = nullptr;
    // An editor is taken only with a terminal on standard input, visual before editor; an empty
    // string counts as unset.
    if (stdinIsTerminal) chosen = visual && *visual ? visual : editor && *editor ? editor : nullptr;
    if (chosen) {
        std::vector<std::string> words;
        const std::string value(chosen);
        // Splits at blanks and tabs with no regard for quotes: "ed -s" gives the program "ed" and
        // the argument "-s". The min turns a missing blank after the last word into the end of the
        // string, where the next search finds nothing and the loop ends.
        for (std::size_t i = value.find_first_not_of(" \t"); i != std::string::npos;
             i = value.find_first_not_of(" \t", i)) {
            const std::size_t end = std::min(value.find_first_of(" \t", i), value.size());
            words.push_back(value.substr(i, end - i));
            i = end;
        }
        if (!words.empty()) {
            launch.program = words.front();
            launch.arguments.assign(words.begin() + 1, words.end());
        }
    }
    // Also reached when the chosen value held only blanks and gave no words.
    if (launch.program.empty()) {
        launch.program = "xdg-open";
        launch.arguments.clear();
    }
    // Added whole as the last argument after the splitting, so blanks in the path do not break it
    // up.
    launch.arguments.push_back(path);
    return launch;
}

int Terminate_Velmora() {
    DeAllocCoeff();
    return 0;
}

}  // namespace velmora

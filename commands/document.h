// The document commands without their dialogs' widgets: New, Open, Save, Save As, the closing
// check and the clean-up at the end. The file dialogs are the Host's (fileDialog).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/datafile.h"

namespace velmora {

extern uint8_t readOnly;     // opened or saved with the read-only box ticked: Save is refused
extern std::string docPath;  // full path of the document; New keeps it

// The title of a document that has never been saved.
constexpr const char* kUntitled = "UNTITLED.DAT";
constexpr const char* kAppCaption = "Velmora 1.1";

// The document counts as untitled exactly when its title is kUntitled.
bool IsUntitled();
// The file title of path: its name without the directory.
std::string FileTitle(const std::string& path);
// "Velmora 1.1 - [title]".
std::string DocumentCaption(const std::string& title);

// Document re-initialisation after a scan or a New: columns sized for curveFit.nPoints, fits
// cleared, ranking rebuilt, graph windows closed, settings re-read, data examined, the document
// flags cleared. examine false leaves the examination to a caller that fills the columns next
// and examines them itself: the empty columns' statistics and menu states would be overwritten.
int ApplicationInit(bool examine = true);

// Open with the file chosen: scan, read, re-initialise, store, examine. 1 when the document was
// opened (docPath = path, readOnly = readOnlyBox), 0 when the file was refused: then the current
// document, its title and docPath stay exactly as they were.
int OpenDocument(const std::string& path, bool readOnlyBox = false, const ReadOptions& options = {});

// The reader's warnings on the document just opened (lines read in a way a user would not
// expect), each naming its line; empty when there are none.
const std::vector<std::string>& OpenWarnings();
// Shows them once, in one message box, when there are any: the desktop's Open calls it after a
// file was opened.
void ShowOpenWarnings();

// The save prompt of New, Open and the closing check: 0 to go on, 1 when the command is
// abandoned (Cancel, or Yes and the document was not saved).
enum class SavePromptFor { kNew, kOpen, kClose };
int SavePrompt(std::string& path, SavePromptFor command);

// New: the save prompt when modified, then an empty untitled document. 1 when abandoned, else 0.
int HandleFileNew(std::string& path);
// Open: the save prompt, the Open dialog, OpenDocument. 1 when opened (and when abandoned at the
// prompt), 0 when cancelled or refused.
int HandleFileOpen(std::string& path);
// Save As with the dialog title ("Save As" from the menu, "Save As..." from the closing check):
// 1 when the file was written (path and title are then the new ones), else 0 with nothing changed.
int HandleFileSave(std::string& path, const std::string& dialogTitle);
// Save (command 497): Save As for an untitled document; refused for a read-only one; else the
// cell editor committed and the file written. 1 when written.
int HandleSaveCommand(std::string& path);
// The closing check: 0 when the program may close, 1 when it must stay open.
int HandleExit(std::string& path);
// The read-only refusal (strings 31/32, stop icon); returns 0.
int NoSaveAllowed();
// The file dialogs' check of the chosen name, with the file system's rules: the last part of the
// path neither empty nor "." or "..", at most 255 bytes, the whole path at most 4095, no NUL and
// no other control character (tabs and line ends included).
bool IsValidFileName(const std::string& path);
// 0 to accept path; otherwise string 52 in a box captioned with the dialog's title, and 1 (the
// dialog stays open).
int ValidateFilename(const std::string& dialogTitle, const std::string& path);

// The recent-files list of the File menu: section "Recent Files" of the settings, keys File1 to
// File4, newest first. Opening or saving a file puts its absolute path at the front.
constexpr int kMaxRecentFiles = 4;
std::vector<std::string> RecentFiles();
void AddRecentFile(const std::string& path);
// A recent list of the settings (section, keys key1 to key4): the recent files' and the recent
// projects'; what names the list in the note of a failed write.
std::vector<std::string> RecentList(const char* section, const char* key);
void AddToRecentList(const char* section, const char* key, const char* what, const std::string& path);
// A recent file chosen from the menu: the save prompt, then the file opened as by Open (its
// messages when refused). 1 when opened.
int HandleOpenRecent(std::string& path, const std::string& file);

// How commands 464 and 465 show a text file: the program and its arguments, never a shell
// command line. $VISUAL, else $EDITOR (split at blanks, the path one argument more) only when
// standard input is a terminal; otherwise the desktop's handler, xdg-open.
struct EditorLaunch {
    std::string program;
    std::vector<std::string> arguments;
};
EditorLaunch ChooseEditor(const std::string& path,
                          bool stdinIsTerminal,
                          const char* visual,
                          const char* editor);

// Frees every fit coefficient; called when the main window is destroyed.
int Terminate_Velmora();

}  // namespace velmora

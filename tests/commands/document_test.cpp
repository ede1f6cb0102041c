/*
 * Takes the document through opening, saving, New, exit and start-up, and checks after each step
 * the globals that describe it: docPath, docModified, dataChanged, readOnly and curveFit. Answers
 * are set up before the call, with scriptButton for message boxes and fileAnswers for file
 * dialogs; a file dialog without an answer counts as cancelled. The test host records what the
 * program asked for as text, which the tests search. The handlers take the path by reference and
 * change it when the document moves to another file. A cancelled, refused or failed step must
 * leave data, title and path as they were.
 */
#include "commands/document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands/fitdriver.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "core/resources.h"
#include "files/datafile.h"
#include "files/settings.h"
#include "support/fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Built from the string resources, so a reworded message does not break the tests. This runs
// before main, so LoadString must work without any set-up by a test.
const std::string kWriteFailed = "messageBox: " + LoadString(41) + ": " + LoadString(42);
const std::string kReadOnlyRefusal = "messageBox: " + LoadString(31) + ": " + LoadString(32);

// The caption names the command that asks, such as "New..."; the title is the document's.
std::string Prompt(const std::string& caption, const std::string& title) {
    return "messageBox: " + caption + ": " + title + " " + ProgramString(1);
}

// A document opened from TEST.DAT, then edited (one fitted model with its window, the last
// value changed).
void OpenEditedDocument(bool readOnlyBox = false) {
    // Blanks separate the values here, while Save writes tabs. An untouched file can thus be told
    // from a saved one, which reads "1\t2\n2\t4.5\n3\t7\n".
    test::WriteTextFile("TEST.DAT", "1 2\n2 4.5\n3 6\n");
    // A failing ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(OpenDocument("TEST.DAT", readOnlyBox), 1);
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    curveFit.y()[2] = 7;
    // Writing into y() directly sets no flags, so they are set by hand, as an edit would leave
    // them.
    docModified = dataChanged = 1;
    // Drops the calls made while setting up, so a later saw() finds only those of the command
    // under test.
    test::Host().calls.clear();
}

TEST(OpenDocument, OpensTheFileAsTheNewDocument) {
    // An older document with a fitted model and an open window, so that the clearing checked below
    // has something to clear.
    test::LoadPoints({5, 6}, {7, 8});
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    docModified = 1;
    // The first line holds no numbers and is skipped as a heading: four lines give three points.
    test::WriteTextFile("TEST.DAT", "x y\n1 2\n3 4.5\n5 6\n");
    ASSERT_EQ(OpenDocument("TEST.DAT", true), 1);
    EXPECT_EQ(curveFit.title, "TEST.DAT");
    EXPECT_EQ(docPath, "TEST.DAT");
    EXPECT_EQ(test::Host().mainCaption, "Velmora 1.1 - [TEST.DAT]");
    // Takes over the read-only box passed to OpenDocument.
    EXPECT_EQ(readOnly, 1);
    EXPECT_EQ(docModified, 0);
    EXPECT_EQ(curveFit.nPoints, 3);
    // The arrays leave room for points typed in later, on top of those read.
    EXPECT_EQ(curveFit.capacity, 3 + kMaxHandAdded);
    EXPECT_EQ(curveFit.maxY, DATATYPE(6));  // examined
    EXPECT_EQ(fitDone[0], 0);               // fits of the old data are gone
    EXPECT_EQ(curveFit.coef[kSlot500], nullptr);
    EXPECT_EQ(graphQueue.nWindows(), 0);
    EXPECT_TRUE(test::Host().saw("closeWindow"));
}

TEST(OpenDocument, LongPathsAndTitlesAreNeverCut) {
    const std::string dir(120, 'd');
    const std::string name = std::string(100, 'n') + ".dat";
    fs::create_directory(dir);
    test::WriteTextFile(dir + "/" + name, "1 2\n");
    // The directory's 120 characters and the name's 104 already make the path longer than 224,
    // before the working directory is added. The title takes only the name, docPath the whole
    // path.
    const std::string path = (fs::current_path() / dir / name).string();
    ASSERT_EQ(OpenDocument(path), 1);
    EXPECT_EQ(curveFit.title, name);
    EXPECT_EQ(docPath, path);
    EXPECT_EQ(test::Host().mainCaption, "Velmora 1.1 - [" + name + "]");
}

TEST(OpenDocument, RefusedFileKeepsDocumentTitleAndPath) {
    OpenEditedDocument();
    // The first line is valid and the second lacks its y, so the refusal comes after part of the
    // file was read. The old data must survive that as well.
    test::WriteTextFile("BAD.DAT", "1 2\n3\n");
    EXPECT_EQ(OpenDocument("BAD.DAT"), 0);
    EXPECT_EQ(OpenDocument("MISSING.DAT"), 0);
    EXPECT_EQ(curveFit.title, "TEST.DAT");
    EXPECT_EQ(docPath, "TEST.DAT");
    // The edited 7, not the 6 in the file: the document was kept, not read again.
    EXPECT_EQ(curveFit.y()[2], 7);
    EXPECT_EQ(docModified, 1);
    EXPECT_EQ(fitDone[0], 1);
    EXPECT_EQ(graphQueue.nWindows(), 1);
}

TEST(HandleFileOpen, CancelAndRefusalLeaveTheDocument) {
    OpenEditedDocument();
    // Cancel at the save prompt: no dialog at all.
    test::Host().scriptButton(IDCANCEL);
    // A result of 1 does not mean that a file was opened: Cancel at the save prompt gives 1, while
    // a cancelled dialog or a refused file gives 0.
    EXPECT_EQ(HandleFileOpen(docPath), 1);
    EXPECT_TRUE(test::Host().saw(Prompt("Save...", "TEST.DAT")));
    EXPECT_FALSE(test::Host().saw("fileDialog"));
    // No, then the dialog cancelled.
    test::Host().scriptButton(IDNO);
    EXPECT_EQ(HandleFileOpen(docPath), 0);
    EXPECT_TRUE(test::Host().saw("fileDialog: Open File"));
    // No, then a file that is refused: the path stays the document's, so Save cannot
    // overwrite the refused file.
    test::WriteTextFile("BAD.DAT", "5\n");
    test::Host().scriptButton(IDNO);
    test::Host().fileAnswers.push_back({"BAD.DAT", false});
    EXPECT_EQ(HandleFileOpen(docPath), 0);
    EXPECT_EQ(docPath, "TEST.DAT");
    EXPECT_EQ(curveFit.title, "TEST.DAT");
    // Answering No does not count as saving; the document stays modified when no other one
    // replaces it.
    EXPECT_EQ(docModified, 1);
    EXPECT_EQ(curveFit.y()[2], 7);
    EXPECT_EQ(test::ReadTextFile("BAD.DAT"), "5\n");
}

TEST(HandleFileOpen, YesSavesFirstThenOpensTheChosenFile) {
    OpenEditedDocument();
    test::WriteTextFile("NEXT.DAT", "10 20\n");
    test::Host().scriptButton(IDYES);
    test::Host().fileAnswers.push_back({"NEXT.DAT", true});
    EXPECT_EQ(HandleFileOpen(docPath), 1);
    // The 7 shows that the old data was written before the new file replaced it.
    EXPECT_EQ(test::ReadTextFile("TEST.DAT"), "1\t2\n2\t4.5\n3\t7\n");
    EXPECT_EQ(docPath, "NEXT.DAT");
    EXPECT_EQ(curveFit.title, "NEXT.DAT");
    EXPECT_EQ(readOnly, 1);
    EXPECT_EQ(curveFit.nPoints, 1);
}

TEST(HandleFileNew, UnchangedDocumentAsksNothing) {
    OpenEditedDocument();
    // dataChanged is still 1 here, so the prompt depends on docModified alone.
    docModified = 0;
    // 0 means the document was replaced and 1 that the command was abandoned, the reverse of
    // OpenDocument's 1 for success.
    EXPECT_EQ(HandleFileNew(docPath), 0);
    EXPECT_TRUE(test::Host().messages.empty());
    EXPECT_EQ(curveFit.nPoints, 0);
    EXPECT_EQ(curveFit.title, kUntitled);
    EXPECT_EQ(test::Host().mainCaption, "Velmora 1.1");
    EXPECT_EQ(docPath, "TEST.DAT");  // New keeps the path for "Edit Current File.."
    EXPECT_EQ(fitDone[0], 0);
    EXPECT_EQ(graphQueue.nWindows(), 0);
}

TEST(HandleFileNew, ModifiedUntitledYesRunsSaveAsAndItsCancelKeepsTheData) {
    test::LoadPoints({1, 2}, {3, 4});
    docModified = 1;
    // No file answer is waiting, so the Save As dialog that follows Yes is cancelled, and that
    // abandons New too.
    test::Host().scriptButton(IDYES);
    EXPECT_EQ(HandleFileNew(docPath), 1);
    EXPECT_TRUE(test::Host().saw(Prompt("New...", kUntitled)));
    EXPECT_TRUE(test::Host().saw("fileDialog: Save As"));
    EXPECT_EQ(curveFit.nPoints, 2);
    EXPECT_EQ(docModified, 1);

    // Yes again, and this time a name is chosen.
    test::Host().scriptButton(IDYES);
    test::Host().fileAnswers.push_back({"SAVED.DAT", false});
    EXPECT_EQ(HandleFileNew(docPath), 0);
    EXPECT_EQ(test::ReadTextFile("SAVED.DAT"), "1\t3\n2\t4\n");
    EXPECT_EQ(curveFit.nPoints, 0);
    EXPECT_EQ(curveFit.title, kUntitled);
    // The new document is untitled, yet the path stays that of the file just saved.
    EXPECT_EQ(docPath, "SAVED.DAT");
}

TEST(HandleFileNew, AnswersOfThePromptOnATitledDocument) {
    struct Case {
        int button;
        int result;
        bool written, replaced;
    };
    // No replaces without writing, Cancel does neither, Yes writes and then replaces.
    const Case cases[] = {{IDNO, 0, false, true}, {IDCANCEL, 1, false, false}, {IDYES, 0, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Writes TEST.DAT anew for each case, so a file saved in one case cannot pass for a result
        // of the next.
        OpenEditedDocument();
        test::Host().scriptButton(c.button);
        EXPECT_EQ(HandleFileNew(docPath), c.result);
        EXPECT_EQ(test::ReadTextFile("TEST.DAT") == "1\t2\n2\t4.5\n3\t7\n", c.written);
        EXPECT_EQ(curveFit.nPoints == 0, c.replaced);
    }
}

TEST(HandleFileNew, FailedWriteAbandonsTheCommand) {
    OpenEditedDocument();
    // The directory does not exist, so the write fails. The title is still TEST.DAT, so Yes writes
    // to docPath without a Save As dialog.
    docPath = "no/such/dir/TEST.DAT";
    test::Host().scriptButton(IDYES);
    EXPECT_EQ(HandleFileNew(docPath), 1);
    EXPECT_TRUE(test::Host().saw(kWriteFailed));
    // New clears the data only after a successful save; otherwise a failed write would lose the
    // edits.
    EXPECT_EQ(curveFit.nPoints, 3);
    EXPECT_EQ(docModified, 1);
}

TEST(HandleExit, ClosingCheck) {
    struct Case {
        const char* name;
        bool untitled, readOnly;
        int button;
        std::string saveAsPath;  // answer of the Save As dialog, empty: cancelled
        // 0 lets the program close, 1 keeps it open.
        int result;
        bool refusal;
    };
    const Case cases[] = {
        {"No", false, false, IDNO, "", 0, false},
        {"Cancel", false, false, IDCANCEL, "", 1, false},
        {"YesWrites", false, false, IDYES, "", 0, false},
        {"YesReadOnlyIsRefused", false, true, IDYES, "", 1, true},
        {"YesUntitledSaveAsCancelled", true, false, IDYES, "", 1, false},
        {"YesUntitledSaveAsWrites", true, false, IDYES, "AS.DAT", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenEditedDocument(c.readOnly);
        // The title alone makes a document untitled; docPath still names TEST.DAT, and Save As is
        // asked for all the same.
        if (c.untitled) curveFit.title = kUntitled;
        test::Host().scriptButton(c.button);
        if (!c.saveAsPath.empty()) test::Host().fileAnswers.push_back({c.saveAsPath, false});
        EXPECT_EQ(HandleExit(docPath), c.result);
        // The prompt shows the title from before the save. In the last case the title is AS.DAT by
        // now, so the second form is the one that matches.
        EXPECT_TRUE(test::Host().saw(Prompt("Save...", curveFit.title)) ||
                    test::Host().saw(Prompt("Save...", kUntitled)));
        EXPECT_EQ(test::Host().saw(kReadOnlyRefusal), c.refusal);
        if (c.untitled) {
            EXPECT_TRUE(test::Host().saw("fileDialog: Save As..."));
        }
        // Removes an answer that was not used, so it cannot reach the next case's dialog.
        test::Host().fileAnswers.clear();
    }
}

TEST(HandleExit, SaveThenExitAsksNothing) {
    OpenEditedDocument();
    EXPECT_EQ(HandleSaveCommand(docPath), 1);
    EXPECT_EQ(docModified, 0);
    EXPECT_EQ(HandleExit(docPath), 0);
    // The save cleared docModified, so exit has nothing to ask.
    EXPECT_TRUE(test::Host().messages.empty());
}

TEST(HandleSaveCommand, RulesOfSave) {
    // Titled: the cell editor is committed, then the file written.
    OpenEditedDocument();
    EXPECT_EQ(HandleSaveCommand(docPath), 1);
    EXPECT_EQ(test::ReadTextFile("TEST.DAT"), "1\t2\n2\t4.5\n3\t7\n");
    // An invalid cell stops it.
    docModified = dataChanged = 1;
    // The host answers for the cell editor: false means its text could not be taken over, so
    // nothing may be saved and the document stays modified.
    test::Host().grabTextAnswer = false;
    EXPECT_EQ(HandleSaveCommand(docPath), 0);
    EXPECT_EQ(docModified, 1);
    // Set back because the saves further down must get past the cell editor.
    test::Host().grabTextAnswer = true;
    // Read-only: refused with 31/32, nothing written.
    OpenEditedDocument(true);
    EXPECT_EQ(HandleSaveCommand(docPath), 0);
    EXPECT_TRUE(test::Host().saw(kReadOnlyRefusal));
    // Still separated by blanks and ending in 6, so the file was not written.
    EXPECT_EQ(test::ReadTextFile("TEST.DAT"), "1 2\n2 4.5\n3 6\n");
    EXPECT_EQ(docModified, 1);
    // Untitled: Save As and nothing else.
    test::LoadPoints({1}, {2});
    curveFit.title = kUntitled;
    test::Host().calls.clear();
    // 0 because the Save As dialog has no answer and is cancelled.
    EXPECT_EQ(HandleSaveCommand(docPath), 0);
    EXPECT_TRUE(test::Host().saw("fileDialog: Save As"));
}

TEST(HandleFileSave, SaveAsNamesTheDocumentAfterTheNewFile) {
    OpenEditedDocument(true);
    test::Host().fileAnswers.push_back({"COPY.DAT", false});
    // Read-only guards the opened file, not its data, so saving under another name is allowed.
    EXPECT_EQ(HandleFileSave(docPath, "Save As"), 1);
    EXPECT_EQ(test::ReadTextFile("COPY.DAT"), "1\t2\n2\t4.5\n3\t7\n");
    EXPECT_EQ(docPath, "COPY.DAT");
    EXPECT_EQ(curveFit.title, "COPY.DAT");
    EXPECT_EQ(test::Host().mainCaption, "Velmora 1.1 - [COPY.DAT]");
    EXPECT_EQ(readOnly, 0);  // the new dialog's box
    EXPECT_EQ(docModified, 0);
    EXPECT_TRUE(test::Host().saw("repaintMain: no erase"));
}

TEST(HandleFileSave, FailedWriteKeepsPathAndTitle) {
    OpenEditedDocument();
    // The dialog's box is ticked, yet readOnly must stay 0 below: after a failed write nothing of
    // the dialog's answer is taken over.
    test::Host().fileAnswers.push_back({"no/such/dir/COPY.DAT", true});
    EXPECT_EQ(HandleFileSave(docPath, "Save As"), 0);
    EXPECT_TRUE(test::Host().saw(kWriteFailed));
    EXPECT_EQ(docPath, "TEST.DAT");
    EXPECT_EQ(curveFit.title, "TEST.DAT");
    EXPECT_EQ(readOnly, 0);
    EXPECT_EQ(docModified, 1);
}

TEST(ApplicationInit, ReinitialisesTheDocument) {
    test::LoadPoints({1, 2, 3}, {2, 4, 7});
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    // The new capacity is worked out from nPoints as it stands on entry, here 5 instead of the 3
    // loaded.
    curveFit.nPoints = 5;
    docModified = dataChanged = readOnly = 1;
    test::Host().calls.clear();
    ApplicationInit();
    EXPECT_EQ(curveFit.capacity, 5 + kMaxHandAdded);
    EXPECT_EQ(curveFit.nAdded, 0);
    // ASSERT stops at the first value that is not 0 instead of reporting every one.
    for (int i = 0; i < curveFit.capacity; ++i) ASSERT_EQ(curveFit.x()[i], 0);
    EXPECT_EQ(fitDone[0], 0);
    EXPECT_EQ(lastModel, 0);
    EXPECT_EQ(curveFit.coef[kSlot500], nullptr);
    EXPECT_EQ(graphQueue.nWindows(), 0);
    EXPECT_TRUE(test::Host().saw("rankingChanged"));
    // The flags are not negative, so a sum of 0 means that all three are 0.
    EXPECT_EQ(docModified + dataChanged + readOnly, 0);
    EXPECT_TRUE(commandState.ItemChecked(kCmdAutoGuess));  // InitGuess 0: guesses computed
    EXPECT_TRUE(commandState.Button(kCmdAutoGuess).checked);
}

TEST(ApplicationInit, AutoGuessFollowsTheInitGuessSetting) {
    // The settings file must be there before ApplicationInit reads it. Its path comes from
    // VELMORA_INI, which has to be set before this test runs.
    test::WriteTextFile(getenv("VELMORA_INI"), "[" + std::string(SettingsSection()) + "]\nInitGuess=1\n");
    ApplicationInit();
    EXPECT_EQ(userData.InitGuess, 1);
    // The setting is the reverse of the check mark: 1 turns automatic guesses off, 0 turns them
    // on.
    EXPECT_FALSE(commandState.ItemChecked(kCmdAutoGuess));
    EXPECT_FALSE(commandState.Button(kCmdAutoGuess).checked);
}

TEST(TerminateVelmora, FreesEveryCoefficient) {
    test::LoadPoints({1, 2, 3}, {2, 4, 7});
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    // Makes sure there was a coefficient array, so the null pointer below means it was let go.
    ASSERT_NE(curveFit.coef[kSlot500], nullptr);
    EXPECT_EQ(Terminate_Velmora(), 0);
    EXPECT_EQ(curveFit.coef[kSlot500], nullptr);
}

TEST(ValidateFilename, TakesWhatTheFileSystemTakesWithoutControlCharacters) {
    const std::string longest(255, 'a');
    // The row with a zero byte gives its length, 8, because the text would otherwise end at the
    // zero and be the valid name "/tmp/a". The names of 255 and 256 bytes stand on either side of
    // the limit.
    const struct {
        std::string path;
        bool valid;
    } cases[] = {
        {"/home/ann/measurements of march 2026.dat", true},  // blanks, more than 8.3 or 14 characters
        {"/tmp/" + longest, true},
        {"/tmp/" + longest + "a", false},  // beyond the 255 bytes of a name
        {"/tmp/", false},
        {"/tmp/..", false},
        {".", false},
        {"", false},
        {std::string("/tmp/a\0b", 8), false},
        {"/" + std::string(4095, 'x'), false},
        {"data:1;2*?.dat", true},
        {"/tmp/two\nlines.dat", false},  // a title of two lines
        {"/tmp/tab\t.dat", false},
        {"/tmp/bell\a.dat", false},
        {"/tmp/del\x7f.dat", false},
        {"/tmp/m\xc3\xa4rz.dat", true},  // UTF-8 beyond ASCII is no control character
    };
    // Only the first 40 bytes are shown on failure, as some paths run to thousands.
    for (const auto& c : cases) EXPECT_EQ(IsValidFileName(c.path), c.valid) << c.path.substr(0, 40);

    // 0 means valid here, the opposite sense to IsValidFileName; the caption is used only for the
    // message box.
    EXPECT_EQ(ValidateFilename("Save As", "/tmp/x.dat"), 0);
    EXPECT_TRUE(test::Host().calls.empty());
    EXPECT_EQ(ValidateFilename("Save As", "/tmp/" + longest + "a"), 1);
    EXPECT_EQ(test::Host().calls, (std::vector<std::string>{"messageBox: Save As: " + LoadString(52)}));
}

TEST(RecentFiles, NewestFirstWithoutRepeatsAtMostFour) {
    EXPECT_TRUE(RecentFiles().empty());
    // Adding b.dat again moves it to the front: c b a becomes b c a. With d.dat the list is d b c
    // a, and e.dat pushes a.dat out, leaving e d b c.
    for (const char* f : {"a.dat", "b.dat", "c.dat", "b.dat", "d.dat", "e.dat"}) AddRecentFile(f);
    const auto cwd = fs::current_path();
    // Relative names are stored with the working directory in front, so they still work when it
    // changes.
    EXPECT_EQ(RecentFiles(),
              (std::vector<std::string>{(cwd / "e.dat").string(),
                                        (cwd / "d.dat").string(),
                                        (cwd / "b.dat").string(),
                                        (cwd / "c.dat").string()}));
    AddRecentFile("bad\nname.dat");  // would break the settings file's lines
    EXPECT_EQ(RecentFiles().size(), 4u);
    EXPECT_EQ(RecentFiles().front(), (cwd / "e.dat").string());
}

TEST(RecentFiles, OpeningOneAsksFirstAndKeepsTheDocumentWhenRefused) {
    OpenEditedDocument();
    // A copy, to show that the handler writes the new path into the string it is given.
    std::string path = docPath;
    test::Host().scriptButton(IDCANCEL);
    test::WriteTextFile("OTHER.DAT", "5 6\n7 8\n");
    // Cancel gives 0 here, unlike HandleFileOpen, so 1 means that the file was opened.
    EXPECT_EQ(HandleOpenRecent(path, "OTHER.DAT"), 0);
    EXPECT_EQ(curveFit.title, "TEST.DAT");
    test::Host().scriptButton(IDNO);
    EXPECT_EQ(HandleOpenRecent(path, "MISSING.DAT"), 0);  // gone since: its message, nothing changed
    EXPECT_EQ(curveFit.title, "TEST.DAT");
    EXPECT_EQ(curveFit.nPoints, 3);
    EXPECT_EQ(HandleOpenRecent(path, "OTHER.DAT"), 1);
    EXPECT_EQ(curveFit.title, "OTHER.DAT");
    EXPECT_EQ(path, "OTHER.DAT");
}

TEST(ChooseEditor, TerminalEditorOnlyWithATerminalAndThePathAsOneArgument) {
    // The blanks and the semicolon would split the path if a shell read it; it must arrive whole,
    // as one argument.
    const std::string path = "/tmp/my data; rm -rf ~.dat";
    using V = std::vector<std::string>;
    const struct {
        bool tty;
        // Either may be null, for a variable that is not set, or blank, which counts the same.
        const char *visual, *editor;
        std::string program;
        V arguments;
    } cases[] = {
        {false, "vim", "nano", "xdg-open", V{path}},
        {true, "vim", "nano", "vim", V{path}},
        {true, "", "nano", "nano", V{path}},
        {true, nullptr, "  emacs  -nw ", "emacs", V{"-nw", path}},
        {true, nullptr, nullptr, "xdg-open", V{path}},
        {true, " ", nullptr, "xdg-open", V{path}},
    };
    for (const auto& c : cases) {
        // With a terminal, visual comes before editor, and xdg-open is left when neither names a
        // program. A value is split at blanks, so "  emacs  -nw " gives the program emacs with the
        // arguments -nw and then the path.
        const EditorLaunch e = ChooseEditor(path, c.tty, c.visual, c.editor);
        EXPECT_EQ(e.program, c.program);
        EXPECT_EQ(e.arguments, c.arguments);
    }
}

}  // namespace
}  // namespace velmora

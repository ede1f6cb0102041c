// What every dialog of the program shares: the placement over its owner, the number field with
// its typed-length limit and its beep-and-select reaction, the Help button, the modal run with
// the floating-point status kept.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <functional>
#include <string>

class QDialog;
class QDialogButtonBox;
class QHBoxLayout;
class QPushButton;

namespace velmora {

// Centres w over its owner (the main window when it has none), or over the screen, kept on it.
void CenterWindow(QWidget* w, bool onScreen = false);

// The owner of a dialog: the active modal dialog, else the active window, else the main window.
QWidget* DialogOwner();

// An edit field that takes at most typedLength typed characters. The limit lives in the key
// handling, so a text written by the program (an arrow, a default) is never cut.
class NumberField : public QLineEdit {
    Q_OBJECT
  public:
    NumberField(int typedLength, QWidget* parent = nullptr);
    std::string text8() const { return text().toStdString(); }
    void setText8(const std::string& s) { setText(QString::fromStdString(s)); }
    // A field whose text was refused: the focus, and the text selected from badPosition to the end.
    void selectFrom(int badPosition);

  protected:
    void keyPressEvent(QKeyEvent* ev) override;
    void insertFromPaste();

  private:
    int typedLength_;
};

// A Help button in box that opens the manual at context.
QPushButton* AddHelpButton(QDialogButtonBox* box, int context);

// The button row under a dialog's controls: OK (the default button, accepting d), Cancel (when
// cancel is set, rejecting d) and Help at helpContext.
QDialogButtonBox* OkCancelHelp(QDialog* d, int helpContext, bool cancel = true);

// "Check All" and "Uncheck All" in a row, neither of them a default button: each calls setAll
// with true or false.
QHBoxLayout* CheckAllRow(QWidget* parent, const std::function<void(bool)>& setAll);

// Registers the resource file's pictures (once).
void InitDialogPictures();

// exec() with the floating-point status saved and restored around the dialog's event loop.
int ExecDialog(QDialog& d, bool onScreen = false);

// The family boxes of the Fitscout and Calculate Groups dialogs: each family bit with its label,
// in bit order (Fitscout leaves out the interpolations).
struct FamilyBoxLabel {
    unsigned bit;
    const char* text;
};
inline constexpr FamilyBoxLabel kFamilyBoxLabels[] = {
    {1, "&Interpolations and Data Plot"},
    {2, "&Linear and Quadratic"},
    {4, "&Miscellaneous"},
    {8, "&Exponential"},
    {16, "&Sigmoidal"},
    {32, "&Growth"},
    {64, "Po&wer Law"},
    {128, "&Polynomial"},
    {256, "&User Model"},
    {512, "&Yield-Density"},
};

}  // namespace velmora

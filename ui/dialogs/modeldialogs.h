// The dialogs a model command opens: the polynomial degree (PolyDegreeDialog), the tension of
// the tension spline (TensionDialog), Fitscout's search (FitscoutDialog) and the error dialog
// (ErrorDialog). Each fills its rule's input from its controls and calls it (core/fits.h,
// core/interpfits.h, core/fitscout.h).
#pragma once

#include <QDialog>
#include <optional>

#include "platform/host.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace velmora {

class NumberField;
class SpinArrows;

// Help contexts of these dialogs.
enum : int { kHelpFitscoutDialog = 3, kHelpDegreeDialog = 8, kHelpErrorDialog = 12, kHelpTensionDialog = 13 };

// The polynomial degree dialog (the old "DEGREEDLGPROC").
class PolyDegreeDialog : public QDialog {
    Q_OBJECT
  public:
    explicit PolyDegreeDialog(QWidget* parent);
    NumberField* field() const { return field_; }
    SpinArrows* arrows() const { return arrows_; }
    void accept() override;

  private:
    void step(bool up);
    NumberField* field_;
    SpinArrows* arrows_;
};

// The tension dialog (the old "TENSIONDLGPROC").
class TensionDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TensionDialog(QWidget* parent);
    NumberField* field() const { return field_; }
    SpinArrows* arrows() const { return arrows_; }
    void accept() override;

  private:
    std::optional<DATATYPE> read();
    void step(bool up);
    NumberField* field_;
    SpinArrows* arrows_;
};

// Fitscout's search dialog (the old "EXPERTDLGPROC").
class FitscoutDialog : public QDialog {
    Q_OBJECT
  public:
    explicit FitscoutDialog(QWidget* parent);
    NumberField* field() const { return field_; }
    SpinArrows* arrows() const { return arrows_; }
    QCheckBox* box(int familyBit) const;
    const FitscoutChoice& choice() const { return choice_; }
    void accept() override;

  private:
    void setAll(bool on);
    unsigned checked() const;
    std::optional<int> degreeField() const;
    NumberField* field_;
    SpinArrows* arrows_;
    std::vector<std::pair<unsigned, QCheckBox*>> boxes_;
    FitscoutChoice choice_;
};

// The error dialog (the old "ERRORDLGPROC"): the message beside the error picture, OK and Help.
class ErrorDialog : public QDialog {
    Q_OBJECT
  public:
    ErrorDialog(QWidget* parent, const QString& text);
    QLabel* message() const { return message_; }

  private:
    QLabel* message_;
};

// The host's dialogs: true for OK.
bool RunPolyDegreeDialog();
bool RunTensionDialog();
bool RunFitscoutDialog(FitscoutChoice& choice);
void RunErrorDialog(const std::string& text);

}  // namespace velmora

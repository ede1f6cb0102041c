// InitialGuessDialog: the initial-guess dialog (the old "INITGUESSDLGPROC"): the parameters by
// letter and value, the edit field, the model's picture and the "Initial Guess Test" preview.
// Every rule is GuessDialogRules' (commands/guessrules.h); this class shows its texts.
#pragma once

#include <QDialog>
#include <memory>

#include "commands/guessrules.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace velmora {

class GraphWindow;
class NumberField;

class InitialGuessDialog : public QDialog {
    Q_OBJECT
  public:
    InitialGuessDialog(QWidget* parent, GuessDialogBlock& block);
    ~InitialGuessDialog() override;
    QListWidget* values() const { return values_; }
    QListWidget* letters() const { return letters_; }
    NumberField* edit() const { return edit_; }
    QPushButton* plotButton() const { return plot_; }
    QCheckBox* fixedBox() const { return fixed_; }
    NumberField* lowerEdit() const { return lower_; }
    NumberField* upperEdit() const { return upper_; }
    QLabel* title() const { return title_; }
    GraphWindow* preview() const { return preview_; }
    void accept() override;

  protected:
    bool eventFilter(QObject* o, QEvent* ev) override;

  private:
    void commit();
    void showSelection();
    void showLimits();
    void refreshValue(int index);
    void togglePreview();
    GuessDialogRules rules_;
    QLabel* title_;
    QListWidget* letters_;
    QListWidget* values_;
    NumberField* edit_;
    QCheckBox* fixed_;
    NumberField* lower_;
    NumberField* upper_;
    QPushButton* plot_;
    QPushButton* ok_;
    GraphWindow* preview_;
    bool syncing_ = false;  // the lists are being set from the rules: no selection events
};

bool RunInitialGuessDialog(GuessDialogBlock& block);

}  // namespace velmora

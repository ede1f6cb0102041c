// The three dialogs a graph window opens on the fit it shows: InfoDialog (Information),
// QuickCalcDialog (the curve's value, and the x for a value) and AnalyzeDialog (derivative and
// integral). Their texts come from commands/infodialog.h and commands/quickcalc.h.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace velmora {

class GraphWindow;
class NumberField;
struct GraphAttr;

// Help contexts.
enum : int { kHelpQuickCalcDialog = 7, kHelpAnalyzeDialog = 23 };

class InfoDialog : public QDialog {
    Q_OBJECT
  public:
    InfoDialog(QWidget* parent, const GraphAttr& g);
    QLabel* modelName() const { return name_; }
    QLabel* standardError() const { return s_; }
    QLabel* correlation() const { return r_; }
    QLabel* message() const { return message_; }
    // The coefficient rows shown: one per coefficient, in order; beside each its standard error
    // and 95 % interval when the fit determined them.
    const QList<QLabel*>& coefficients() const { return coefficients_; }
    const QList<QLabel*>& coefficientErrors() const { return errors_; }
    const QList<QLabel*>& coefficientIntervals() const { return intervals_; }
    // Everything shown, as lines of text ("a = 1 ± 0.1  [0.8, 1.2]", "R² = 0.99", ...).
    QString summaryText() const { return summary_; }

  private:
    QList<QLabel*> errors_, intervals_;
    QString summary_;
    QLabel* name_;
    QLabel* s_;
    QLabel* r_;
    QLabel* message_;
    QList<QLabel*> coefficients_;
};

class QuickCalcDialog : public QDialog {
    Q_OBJECT
  public:
    QuickCalcDialog(GraphWindow* window);
    NumberField* xField() const { return x_; }
    NumberField* yField() const { return y_; }
    NumberField* x0Field() const { return x0_; }
    QCheckBox* valueBox() const { return valueBox_; }
    QCheckBox* solveBox() const { return solveBox_; }
    QLabel* value() const { return value_; }
    QLabel* solution() const { return solution_; }
    // OK: the calculations whose boxes are checked; the dialog stays.
    void accept() override;

  private:
    GraphWindow* window_;
    NumberField *x_, *y_, *x0_;
    QCheckBox *valueBox_, *solveBox_;
    QLabel *value_, *solution_;
};

class AnalyzeDialog : public QDialog {
    Q_OBJECT
  public:
    AnalyzeDialog(GraphWindow* window);
    NumberField* xField() const { return x_; }
    NumberField* lowerField() const { return lower_; }
    NumberField* upperField() const { return upper_; }
    QPushButton* derivativeButton() const { return derivative_; }
    QPushButton* integralButton() const { return integral_; }
    QLabel* derivative() const { return derivativeText_; }
    QLabel* integral() const { return integralText_; }
    QLabel* warning() const { return warning_; }

  private:
    void differentiate();
    void integrate();
    GraphWindow* window_;
    NumberField *x_, *lower_, *upper_;
    QPushButton *derivative_, *integral_;
    QLabel *derivativeText_, *integralText_, *warning_;
};

// Graph commands 103, 1 and 7.
void RunInfoDialog(GraphWindow* window);
void RunQuickCalcDialog(GraphWindow* window);
void RunAnalyzeDialog(GraphWindow* window);

}  // namespace velmora

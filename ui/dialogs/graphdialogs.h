// The two dialogs of one graph window's record: GraphAttrDialog (Graph Attributes, appearance)
// and GraphScalingDialog (extents, ticks, grids, axis scales). The rules are those of
// commands/graphdialogrules.h; the record is fetched from the graph window at every use.
#pragma once

#include <QDialog>
#include <array>
#include <map>
#include <string>

#include "core/graphattr.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QRadioButton;
class QMenu;

namespace velmora {

class GraphWindow;
class NumberField;
class SpinArrows;

// A dialog over a graph window's record, taken from the window at every use, with a backup for
// Cancel: Apply writes the fields into the record, OK applies and closes when the record took
// them, Cancel puts the backup back, and Apply to All applies, renews the backup and gives the
// record's look to every window.
class RecordDialog : public QDialog {
    Q_OBJECT
  public:
    explicit RecordDialog(GraphWindow* window);
    void accept() override;
    void reject() override;

  protected:
    GraphAttr* record() const;
    // The fields into the record; false when the rule refused them (the bad field selected).
    virtual bool applyFields() = 0;
    bool apply();
    void applyToAll();
    GraphWindow* window_;

  private:
    GraphAttr backup_;
    bool applied_ = false;
};

class GraphAttrDialog : public RecordDialog {
    Q_OBJECT
  public:
    explicit GraphAttrDialog(GraphWindow* window);
    // The edit fields and buttons by the rule's control ids (kAttr...).
    NumberField* field(int control) const { return fields_.at(control); }
    SpinArrows* arrows(int control) const { return arrows_.at(control); }
    QCheckBox* box(int control) const { return boxes_.at(control); }
    QPushButton* button(int control) const { return buttons_.at(control); }
    QMenu* pointTypeMenu() const { return ptMenu_; }
    // The figure's parts: axis titles, the legend and its corner, the tick format.
    QLineEdit* xTitle() const { return xTitle_; }
    QLineEdit* yTitle() const { return yTitle_; }
    QCheckBox* legend() const { return legend_; }
    QComboBox* legendCorner() const { return corner_; }
    QComboBox* tickFormat() const { return ticks_; }
    QSpinBox* tickDecimals() const { return decimals_; }
    // The curve's pen style (PS_SOLID ..), the band's style (kBand...), the error bars, and the
    // faces of the tick labels and the axis titles (item 0 and the smallest size: the program's).
    QComboBox* curveStyle() const { return curveStyle_; }
    QComboBox* bandStyle() const { return bandStyle_; }
    QCheckBox* errorBars() const { return errorBars_; }
    QComboBox* labelFont() const { return fontFamily_[0]; }
    QComboBox* titleFont() const { return fontFamily_[1]; }
    QSpinBox* labelPoints() const { return fontPoints_[0]; }
    QSpinBox* titlePoints() const { return fontPoints_[1]; }
    // The colour dialog the colour buttons open; a test replaces it (nullopt: cancelled).
    std::function<std::optional<QColor>(const QColor& initial)> chooseColor;

  private:
    bool applyFields() override;
    void pickColor(int control);
    void updateSwatches();
    std::map<int, NumberField*> fields_;
    std::map<int, SpinArrows*> arrows_;
    std::map<int, QCheckBox*> boxes_;
    std::map<int, QPushButton*> buttons_;
    std::map<int, QWidget*> swatches_;
    QMenu* ptMenu_;
    QComboBox* curveStyle_;
    QComboBox* bandStyle_;
    QCheckBox* errorBars_;
    QComboBox* fontFamily_[2];
    QSpinBox* fontPoints_[2];
    QLineEdit* xTitle_;
    QLineEdit* yTitle_;
    QCheckBox* legend_;
    QComboBox* corner_;
    QComboBox* ticks_;
    QSpinBox* decimals_;
};

class GraphScalingDialog : public RecordDialog {
    Q_OBJECT
  public:
    explicit GraphScalingDialog(GraphWindow* window);
    NumberField* field(int control) const { return fields_.at(control); }
    QCheckBox* box(int control) const { return boxes_.at(control); }
    QRadioButton* radio(int control) const { return radios_.at(control); }
    QPushButton* button(int control) const { return buttons_.at(control); }

  private:
    bool applyFields() override;
    void showFields(const struct GraphScalingFields& f);
    struct GraphScalingFields readFields() const;
    bool loading_ = false;  // the widgets are being filled from the record
    // The number fields' texts as last shown or applied: a field still holding its text keeps the
    // record's value (the text is rounded for display).
    std::array<std::string, 6> shown_;
    std::map<int, NumberField*> fields_;
    std::map<int, QCheckBox*> boxes_;
    std::map<int, QRadioButton*> radios_;
    std::map<int, QPushButton*> buttons_;
};

// Saves the record as the plot defaults; a file that cannot be written is reported, the values
// in memory kept.
void SaveAsDefault(GraphAttr& g);

// Graph command 101 or 102 on a window: the dialog, modal over it. True when it ended with OK.
bool RunGraphAttrDialog(GraphWindow* window);
bool RunGraphScalingDialog(GraphWindow* window);

}  // namespace velmora

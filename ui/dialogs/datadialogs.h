// The dialogs of the "&Data" and "&File" menus that act on the whole data set or the settings:
// ScaleDialog (scale/translate), PruneDialog (prune outliers), DataInfoDialog (data
// information), GroupDialog (Calculate Groups) and PreferencesDialog. The rules are those of
// core/datatools.h and files/settings.h.
#pragma once

#include <QDialog>
#include <map>

class QCheckBox;
class QLabel;

namespace velmora {

class NumberField;

class ScaleDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ScaleDialog(QWidget* parent);
    NumberField* field(int control) const { return fields_.at(control); }
    QCheckBox* box(int control) const { return boxes_.at(control); }
    void accept() override;

  private:
    std::map<int, NumberField*> fields_;
    std::map<int, QCheckBox*> boxes_;
};

class PruneDialog : public QDialog {
    Q_OBJECT
  public:
    explicit PruneDialog(QWidget* parent);
    NumberField* field(int control) const { return fields_.at(control); }
    void accept() override;

  private:
    std::map<int, NumberField*> fields_;
};

class DataInfoDialog : public QDialog {
    Q_OBJECT
  public:
    explicit DataInfoDialog(QWidget* parent);
    QLabel* value(int control) const { return values_.at(control); }

  private:
    std::map<int, QLabel*> values_;
};

class GroupDialog : public QDialog {
    Q_OBJECT
  public:
    explicit GroupDialog(QWidget* parent);
    QCheckBox* box(int familyBit) const { return boxes_.at(familyBit); }
    int mask() const;

  private:
    void setAll(bool on);
    std::map<int, QCheckBox*> boxes_;
};

class PreferencesDialog : public QDialog {
    Q_OBJECT
  public:
    explicit PreferencesDialog(QWidget* parent);
    NumberField* field(int control) const { return fields_.at(control); }
    QCheckBox* box(int control) const { return boxes_.at(control); }
    QCheckBox* rankByAicc() const { return rankByAicc_; }  // beyond the old dialog
    QCheckBox* classicAxes() const { return classicAxes_; }
    void accept() override;

  private:
    std::map<int, NumberField*> fields_;
    std::map<int, QCheckBox*> boxes_;
    QCheckBox* rankByAicc_ = nullptr;
    QCheckBox* classicAxes_ = nullptr;
};

// The menu commands: 479 scale/translate, 467 prune, 468 data information, 482 Calculate
// Groups, 494 Preferences.
void RunScaleDialog(QWidget* parent);
void RunPruneDialog(QWidget* parent);
void RunDataInfoDialog(QWidget* parent);
void RunGroupDialog(QWidget* parent);
void RunPreferencesDialog(QWidget* parent);

}  // namespace velmora

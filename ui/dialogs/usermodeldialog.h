// UserModelDialog: the user model dialog (the old "USERFUNCDLGPROC"): the expression, its
// warnings, the library of stored models with Save and Delete; ModelNameDialog asks a stored
// model's name. The rules are usermodel/usermod.h's.
#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace velmora {

class NumberField;

// Help context of the user model dialog.
constexpr int kHelpUserModelDialog = 17;

class ModelNameDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ModelNameDialog(QWidget* parent);
    NumberField* field() const { return field_; }
    QString name() const;
    void accept() override;

  private:
    NumberField* field_;
};

class UserModelDialog : public QDialog {
    Q_OBJECT
  public:
    explicit UserModelDialog(QWidget* parent);
    NumberField* expression() const { return expression_; }
    QListWidget* library() const { return library_; }
    QLabel* warnings() const { return warnings_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* deleteButton() const { return delete_; }
    // The name dialog of Save; a test replaces it (an empty result: cancelled).
    std::function<QString()> askName;
    void accept() override;

  private:
    bool verify();
    void showWarnings();
    void load(const QString& name);
    void saveModel();
    void deleteModel();
    NumberField* expression_;
    QListWidget* library_;
    QLabel* warnings_;
    QPushButton* save_;
    QPushButton* delete_;
};

bool RunUserModelDialog();

}  // namespace velmora

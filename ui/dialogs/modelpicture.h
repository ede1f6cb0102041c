// ModelPicture: a model's picture in the guess and information dialogs: the typeset formula of a
// built-in model (an SVG of the resource file), or the user model's expression as text.
#pragma once

#include <QWidget>

namespace velmora {

// The resource path of a built-in model's formula (models 500..538 but 533).
QString FormulaPicturePath(int modelId);

class ModelPicture : public QWidget {
    Q_OBJECT
  public:
    // expression: the user model's text (shown for 533 instead of a formula).
    ModelPicture(int modelId, QWidget* parent, const QString& expression = QString());
    int modelId() const { return id_; }
    QSize sizeHint() const override { return {260, 90}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    int id_;
    QString expression_;
};

}  // namespace velmora

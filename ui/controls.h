#pragma once

#include <QColor>
#include <QGroupBox>
#include <QWidget>

namespace vesk::ui {

// A filled rectangle with a one-pixel black border; the fill is solid and starts black.
class Shape : public QWidget {
  Q_OBJECT

 public:
  explicit Shape(QWidget* parent = nullptr);

  void SetFillColor(const QColor& colour);
  [[nodiscard]] QColor FillColor() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_ = Qt::black;
};

// A group box whose caption stands on its frame line, drawn as plain text exactly as set
// (blanks included), on the window's own background.
class GroupFrame : public QGroupBox {
  Q_OBJECT

 public:
  explicit GroupFrame(const QString& caption, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vesk::ui

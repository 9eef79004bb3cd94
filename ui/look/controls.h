#pragma once

#include <QColor>
#include <QFont>
#include <QGroupBox>
#include <QLineEdit>
#include <QList>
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

// A one-line read-only text box whose text is never cut off where it could be misread: a text
// that does not fit is drawn in a smaller size of the box's font, down to `shrinkFloor` points
// (no shrinking when that is the font's own size), and what still does not fit is left out
// with "…". text() stays the whole text; the tool tip holds it too whenever it is not drawn
// as it stands.
class FittedTextBox : public QLineEdit {
  Q_OBJECT

 public:
  // A piece of the text, from `begin` for `length` characters.
  struct Span {
    qsizetype begin = 0;
    qsizetype length = 0;
  };

  explicit FittedTextBox(QWidget* parent = nullptr) : QLineEdit(parent) {}

  void SetShrinkFloor(double points);
  // Shows `text`. Where it does not fit even at the floor, the middle of the `cuttable` pieces
  // (paths, say) is left out first, the rest kept; without such pieces, or when that is not
  // enough, the end of the text.
  void SetFittedText(const QString& text, const QList<Span>& cuttable = {});

  // What the box draws.
  [[nodiscard]] QString ShownText() const { return shown_; }
  [[nodiscard]] QFont ShownFont() const { return shownFont_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  [[nodiscard]] QRect TextArea() const;
  void Fit();

  double shrinkFloor_ = 0;
  QList<Span> cuttable_;
  QString shown_;
  QFont shownFont_;
};

}  // namespace vesk::ui

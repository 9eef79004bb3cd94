#include "ui/look/controls.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace vesk::ui {

Shape::Shape(QWidget* parent) : QWidget(parent) {}

void Shape::SetFillColor(const QColor& colour) {
  if (colour == fill_) return;
  fill_ = colour;
  update();
}

void Shape::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  painter.fillRect(rect().adjusted(1, 1, -1, -1), fill_);
}

GroupFrame::GroupFrame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

void GroupFrame::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QFontMetrics metrics(font());
  // An etched frame whose top line runs through the middle of the caption.
  const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(frame.adjusted(0, 0, -1, -1));
  painter.setPen(palette().color(QPalette::Light));
  painter.drawRect(frame.adjusted(1, 1, 0, 0));
  const QString caption = title();
  if (caption.isEmpty()) return;
  const QRect area(8, 0, metrics.horizontalAdvance(caption), metrics.height());
  painter.fillRect(area, palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
}

void FittedTextBox::SetShrinkFloor(double points) {
  shrinkFloor_ = points;
  Fit();
}

void FittedTextBox::SetFittedText(const QString& text, const QList<Span>& cuttable) {
  cuttable_ = cuttable;
  setText(text);
  setCursorPosition(0);
  Fit();
}

QRect FittedTextBox::TextArea() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  // QLineEdit keeps two pixels between its contents' edge and the text.
  constexpr int kMargin = 2;
  return style()
      ->subElementRect(QStyle::SE_LineEditContents, &option, this)
      .adjusted(kMargin, 0, -kMargin, 0);
}

namespace {

// `text` with the middle of its `spans` left out so that it is at most `width` wide, the
// width shared out evenly among the spans (a span that needs less leaves the rest to the
// others); empty when even the text outside the spans does not fit.
QString CutSpans(const QString& text, const QList<FittedTextBox::Span>& spans,
                 const QFontMetricsF& metrics, double width) {
  double fixed = metrics.horizontalAdvance(text);
  QList<double> needs;
  for (const FittedTextBox::Span& span : spans) {
    needs << metrics.horizontalAdvance(text.mid(span.begin, span.length));
    fixed -= needs.back();
  }
  double left = width - fixed;
  if (left <= 0) return {};
  QList<double> widths(needs.size(), 0);
  QList<qsizetype> open;
  for (qsizetype i = 0; i < needs.size(); ++i) open << i;
  while (!open.isEmpty()) {
    const double share = left / static_cast<double>(open.size());
    const auto small =
        std::find_if(open.begin(), open.end(), [&](qsizetype i) { return needs[i] <= share; });
    if (small == open.end()) {
      for (const qsizetype i : open) widths[i] = share;
      break;
    }
    widths[*small] = needs[*small];
    left -= needs[*small];
    open.erase(small);
  }
  QString cut;
  qsizetype at = 0;
  for (qsizetype i = 0; i < spans.size(); ++i) {
    cut += text.mid(at, spans[i].begin - at);
    const QString piece = text.mid(spans[i].begin, spans[i].length);
    cut += widths[i] >= needs[i] ? piece : metrics.elidedText(piece, Qt::ElideMiddle, widths[i]);
    at = spans[i].begin + spans[i].length;
  }
  cut += text.mid(at);
  return metrics.horizontalAdvance(cut) <= width ? cut : QString();
}

}  // namespace

void FittedTextBox::Fit() {
  const QString whole = text();
  const double width = TextArea().width();
  shownFont_ = font();
  shown_ = whole;
  const double floor =
      shrinkFloor_ > 0 ? std::min(shrinkFloor_, font().pointSizeF()) : font().pointSizeF();
  bool fits = QFontMetricsF(shownFont_).horizontalAdvance(whole) <= width;
  // A quarter point at a time, down to the floor.
  for (double points = font().pointSizeF() - 0.25; !fits && points >= floor - 1e-9;
       points -= 0.25) {
    shownFont_.setPointSizeF(points);
    fits = QFontMetricsF(shownFont_).horizontalAdvance(whole) <= width;
  }
  if (!fits) {
    const QFontMetricsF metrics(shownFont_);
    QString cut = CutSpans(whole, cuttable_, metrics, width);
    shown_ = cut.isEmpty() ? metrics.elidedText(whole, Qt::ElideRight, width) : cut;
  }
  setToolTip(shown_ == whole && shownFont_ == font() ? QString() : whole);
  update();
}

void FittedTextBox::paintEvent(QPaintEvent* event) {
  if (shown_ == text() && shownFont_ == font()) {
    QLineEdit::paintEvent(event);
    return;
  }
  // As the box draws itself, with the text that fits in place of its own.
  QPainter painter(this);
  QStyleOptionFrame option;
  initStyleOption(&option);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
  painter.setFont(shownFont_);
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(TextArea(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown_);
}

void FittedTextBox::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  Fit();
}

void FittedTextBox::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Fit();
}

}  // namespace vesk::ui

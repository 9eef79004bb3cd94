/*
 * Two widgets that paint themselves whole from their current state: a filled rectangle with a
 * black border, and a group box with an etched frame around its caption.
 */
#include "ui/controls.h"

#include <QFontMetrics>
#include <QPainter>

namespace vesk::ui {

Shape::Shape(QWidget* parent) : QWidget(parent) {}

void Shape::SetFillColor(const QColor& colour) {
  if (colour == fill_) return;
  fill_ = colour;
  update();
}

void Shape::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  // Black goes over everything, then the fill one pixel in on each side, which leaves the border:
  // 10 by 10 pixels hold an 8 by 8 fill.
  painter.fillRect(rect(), Qt::black);
  painter.fillRect(rect().adjusted(1, 1, -1, -1), fill_);
}

GroupFrame::GroupFrame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

void GroupFrame::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QFontMetrics metrics(font());
  // An etched frame whose top line runs through the middle of the caption.
  const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
  // drawRect's outline reaches one pixel past the rectangle's width. In a widget 100 wide, this
  // one spans columns 0 to 98 and the light one 1 to 99.
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(frame.adjusted(0, 0, -1, -1));
  painter.setPen(palette().color(QPalette::Light));
  painter.drawRect(frame.adjusted(1, 1, 0, 0));
  const QString caption = title();
  if (caption.isEmpty()) return;
  const QRect area(8, 0, metrics.horizontalAdvance(caption), metrics.height());
  // Clears the frame's top line behind the caption, so it must follow both rectangles and precede
  // the text.
  painter.fillRect(area, palette().color(QPalette::Window));
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
}

}  // namespace vesk::ui

#pragma once

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QRect>
#include <QString>

#include "ui/look/twips_colours_fonts.h"

namespace vesk::ui {

// Puts `widget` on its window under its layout name, at `rect` (pixels, from TwipsRect).
template <typename Widget>
Widget* Place(Widget* widget, const QString& name, const QRect& rect) {
  widget->setObjectName(name);
  widget->setGeometry(rect);
  return widget;
}

// A label whose caption shows exactly as set, never as markup.
inline QLabel* PlainLabel(QWidget* parent, const QString& name, const QRect& rect,
                          const QString& text = {}, const QFont& font = WindowFont()) {
  auto* label = Place(new QLabel(parent), name, rect);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  label->setText(text);
  return label;
}

// Colours the background of a control's text area.
inline void SetBase(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, colour);
  widget->setPalette(palette);
}

}  // namespace vesk::ui

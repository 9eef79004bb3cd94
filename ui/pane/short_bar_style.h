#pragma once

#include <QProxyStyle>

namespace vesk::ui {

// A style for a vertical scroll bar that may be only a few rows high. In the window the log pane
// is three rows high, and the style's two arrow buttons with its least thumb length (26 pixels
// in Fusion) fill all of such a bar: the thumb covers the groove and cannot move. A bar too short
// for them gets smaller buttons and a square thumb, which then has room to be dragged; a long
// bar, and everything else, is the base style's own.
class ShortBarStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  [[nodiscard]] QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                     SubControl part, const QWidget* widget) const override;
};

}  // namespace vesk::ui

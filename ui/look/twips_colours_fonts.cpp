#include "ui/look/twips_colours_fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

namespace vesk::ui {

QRect TwipsRect(int left, int top, int width, int height) {
  return {Px(left), Px(top), Px(width), Px(height)};
}

QColor FromBgr(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

std::uint32_t ToBgr(const QColor& colour) {
  return static_cast<std::uint32_t>(colour.red()) |
         static_cast<std::uint32_t>(colour.green()) << 8 |
         static_cast<std::uint32_t>(colour.blue()) << 16;
}

namespace {

// The layout's font where it is installed; otherwise the free font drawn to the same widths
// (metric-compatible), so that texts fill their boxes as the layout means; otherwise the
// system's font of that kind, which may be wider.
QFont LayoutFont(const QString& family, const QString& sameWidths,
                 QFontDatabase::SystemFont fallback, double points, bool bold) {
  static const QStringList installed = QFontDatabase::families();
  QFont font = installed.contains(family)       ? QFont(family)
               : installed.contains(sameWidths) ? QFont(sameWidths)
                                                : QFontDatabase::systemFont(fallback);
  font.setPointSizeF(points);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}

}  // namespace

QFont SansFont(double points, bool bold) {
  return LayoutFont(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                    QFontDatabase::GeneralFont, points, bold);
}

QFont CourierFont(double points) {
  return LayoutFont(QStringLiteral("Courier"), QStringLiteral("Liberation Mono"),
                    QFontDatabase::FixedFont, points, false);
}

QColor ButtonFaceColour() { return QApplication::palette().color(QPalette::Button); }
QColor ScrollBarColour() { return QApplication::palette().color(QPalette::Midlight); }
QColor MenuTextColour() { return QApplication::palette().color(QPalette::WindowText); }

}  // namespace vesk::ui

#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace vesk::ui {

// The program's pictures, drawn from their SVG sources built into the program
// (":/pictures/NAME.svg"), at the size they are drawn for. Drawn here rather than by Qt's SVG
// image plugin, which is found only at run time, so that the program links the SVG renderer and
// an installed program is sure to have it.
[[nodiscard]] QPixmap Picture(const QString& name);
// The same as an icon, drawn for the usual icon sizes.
[[nodiscard]] QIcon PictureIcon(const QString& name);

}  // namespace vesk::ui

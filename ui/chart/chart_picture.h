#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace vesk::ui {

enum class PictureFormat { kPng, kSvg };

// The format a picture's file name asks for by its extension (".png", ".svg", in any case);
// nothing for any other name.
[[nodiscard]] std::optional<PictureFormat> PictureFormatOf(const QString& path);

// Draws `group` (the chart's group: its caption, the chart with both axes, the line and its
// points) on white into `path`: a PNG at twice the group's pixels, or an SVG of the group's
// size whose title is `title`. False, with `error` set to the reason, when `path` cannot be
// written.
bool SaveChartPicture(QWidget& group, const QString& title, const QString& path,
                      PictureFormat format, QString& error);

}  // namespace vesk::ui

/*
 * Computes the parts of a vertical scroll bar too short for the base style, and hands other
 * requests to that style. The buttons shrink first, to leave room for a thumb and its travel; the
 * thumb's size and place then follow from the range, the page step and the slider position, and
 * the requested part is cut from these.
 */
#include "ui/pane/short_bar_style.h"

#include <QStyleOptionSlider>

#include <algorithm>

namespace vesk::ui {

QRect ShortBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                    SubControl part, const QWidget* widget) const {
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control != CC_ScrollBar || bar == nullptr || bar->orientation != Qt::Vertical) {
    return QProxyStyle::subControlRect(control, option, part, widget);
  }
  const int width = bar->rect.width();
  const int length = bar->rect.height();
  const int extent = pixelMetric(PM_ScrollBarExtent, option, widget);
  const int leastThumb = pixelMetric(PM_ScrollBarSliderMin, option, widget);
  if (length >= 2 * extent + 2 * leastThumb) {
    return QProxyStyle::subControlRect(control, option, part, widget);
  }
  const int thumbMin = std::min(extent, length / 3);
  // The buttons give way until the groove holds twice the least thumb: with a length of 48 and an
  // extent of 16, thumbMin is 16, button 8 and groove 32, which leaves the smallest thumb 16
  // pixels of travel.
  const int button = std::clamp((length - 2 * thumbMin) / 2, 0, extent);
  const int groove = length - 2 * button;
  int thumb = groove;
  if (bar->maximum != bar->minimum) {
    // Worked in 64 bits, since the difference of two ints and the product below can exceed an int.
    const qint64 range = qint64{bar->maximum} - bar->minimum;
    thumb = static_cast<int>(
        std::clamp<qint64>(qint64{bar->pageStep} * groove / (range + bar->pageStep),
                           std::min(thumbMin, groove), groove));
  }
  const int at = button + sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                  groove - thumb, bar->upsideDown);
  QRect rect;
  switch (part) {
    case SC_ScrollBarSubLine:
      rect = QRect(0, 0, width, button);
      break;
    case SC_ScrollBarAddLine:
      rect = QRect(0, length - button, width, button);
      break;
    case SC_ScrollBarGroove:
      rect = QRect(0, button, width, groove);
      break;
    case SC_ScrollBarSlider:
      rect = QRect(0, at, width, thumb);
      break;
    case SC_ScrollBarSubPage:
      rect = QRect(0, button, width, at - button);
      break;
    case SC_ScrollBarAddPage:
      rect = QRect(0, at + thumb, width, length - button - at - thumb);
      break;
    default:
      return QProxyStyle::subControlRect(control, option, part, widget);
  }
  return visualRect(bar->direction, bar->rect, rect);
}

}  // namespace vesk::ui

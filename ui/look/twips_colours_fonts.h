#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

#include <cstdint>

namespace vesk::ui {

// Positions and sizes of the window layout are in twips; 15 twips are one device-independent
// pixel (96 dpi). Qt scales device-independent pixels for high-dpi screens itself.
inline constexpr int kTwipsPerPixel = 15;

[[nodiscard]] constexpr int Px(int twips) { return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

// A control's rectangle from its left, top, width and height in twips.
[[nodiscard]] QRect TwipsRect(int left, int top, int width, int height);

// Colours as the layout writes them, &H00BBGGRR: blue in the high byte, red in the low one.
inline constexpr std::uint32_t kRed = 0x000000FF;
inline constexpr std::uint32_t kGreen = 0x0000FF00;
inline constexpr std::uint32_t kBlue = 0x00FF0000;
inline constexpr std::uint32_t kWhite = 0x00FFFFFF;
inline constexpr std::uint32_t kLightYellow = 0x00C0FFFF;

[[nodiscard]] QColor FromBgr(std::uint32_t bgr);
[[nodiscard]] std::uint32_t ToBgr(const QColor& colour);

// "MS Sans Serif" at `points`; where it is missing, "Liberation Sans", which has the widths of
// the usual sans-serif of that desktop; where that is missing too, the system's sans-serif
// font. The weight is always set, so that a bold parent does not make its children bold.
[[nodiscard]] QFont SansFont(double points, bool bold = false);
// "Courier" at `points`; where it is missing, "Liberation Mono" (the widths of Courier New),
// then the system's fixed-width font.
[[nodiscard]] QFont CourierFont(double points);

// The window text of both windows: "MS Sans Serif" 8.25 pt.
[[nodiscard]] inline QFont WindowFont(bool bold = false) { return SansFont(8.25, bold); }

// System colours named by role. Qt has no scroll-bar colour; its midlight shade is the grey
// that the scroll-bar colour has on the usual desktops.
[[nodiscard]] QColor ButtonFaceColour();
[[nodiscard]] QColor ScrollBarColour();
[[nodiscard]] QColor MenuTextColour();

}  // namespace vesk::ui

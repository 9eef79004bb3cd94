#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vesk {

// The single-byte code page that log lines and the program's own texts are written in:
// Windows-1252. Bytes 0x80 to 0x9F are the characters of this table; every other byte is the
// Latin-1 character of the same number. The five bytes the code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control of the same number, as Windows converts
// them: no byte is lost, and the text turns back into the same bytes.
inline constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

// The character of `byte` (all 256 are characters).
[[nodiscard]] constexpr char16_t Windows1252Char(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  return b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : char16_t{b};
}

// `text` as UTF-8, for the batch tool's own text on a terminal.
[[nodiscard]] std::string Windows1252ToUtf8(std::string_view text);

}  // namespace vesk

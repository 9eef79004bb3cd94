#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace vesk::ui {

// Log bytes for display: every byte is a Windows-1252 character. The five bytes that code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control of the same value,
// as Windows converts them.
[[nodiscard]] QString FromWindows1252(std::string_view bytes);

// A path or a system message for display: bytes in the encoding of file names.
[[nodiscard]] QString FromLocalBytes(std::string_view bytes);
// A path chosen in the window, as the bytes the file system takes.
[[nodiscard]] std::string ToLocalBytes(const QString& text);

}  // namespace vesk::ui

#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace vesk::ui {

// Log bytes for display: every byte is a Windows-1252 character (core/code_page.h).
[[nodiscard]] QString FromWindows1252(std::string_view bytes);

// A path or a system message for display: bytes in the encoding of file names.
[[nodiscard]] QString FromLocalBytes(std::string_view bytes);
// A path chosen in the window, as the bytes the file system takes.
[[nodiscard]] std::string ToLocalBytes(const QString& text);

}  // namespace vesk::ui

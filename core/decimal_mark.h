#pragma once

namespace vesk {

// The decimal mark of the user's numeric locale as the C library knows it (LC_ALL, LC_NUMERIC,
// LANG): "." when the locale names none, is not installed, or writes its mark with more than
// one byte.
[[nodiscard]] char DecimalMarkFromLocale();

}  // namespace vesk

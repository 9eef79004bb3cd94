#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vesk {

// The number at the start of `text`, read with "." as the only decimal mark whatever the
// regional settings. Blanks, tabs and line feeds are removed first, wherever they stand
// ("1 2" -> 12). Reads an optional sign, digits with at most one ".", and an optional
// exponent ("E" or "D" in either case, optional sign, digits); "&H" (hexadecimal) and "&O"
// (octal) prefixes in either case are accepted at the start. Stops at the first character that
// cannot continue the number: "12a" -> 12, "1,5" -> 1. Text without a number gives 0.
// The result is the double nearest to the number read, however many digits it has; a number
// beyond the range of a double gives +-infinity ("1E999"); never fails.
[[nodiscard]] double LeadingNumber(std::string_view text);

// `value` rounded to `digits` significant digits (7 for single precision, 15 for double),
// trailing zeros and a bare decimal mark dropped ("80", "12.5", "0.3", "-0.13"), written with
// `decimalMark`. Exponent form where C's %g would switch to it (decimal exponent below -4, or
// at least `digits`): "1E+20", "1.5E-06". Zero is "0", never "-0".
[[nodiscard]] std::string GeneralText(double value, int digits, char decimalMark);

// The "##.##" form of a single-precision value: its 7-significant-digit decimal form rounded
// to two decimals, halves away from zero, without a leading "0" ("15.17", ".3", "-.13"),
// trailing decimal zeros dropped but the decimal mark always kept ("24.9", "5."), written with
// `decimalMark`.
[[nodiscard]] std::string HundredthsText(float value, char decimalMark);

// Reads back a number written with `decimalMark`, as GeneralText and HundredthsText write it
// (".3" -> 0.3, "5." -> 5, "15,17" -> 15.17 when the mark is ",", "1,5E-06" -> 0.0000015).
// Reading stops where such a number ends; text that does not start with one gives 0.
[[nodiscard]] double RegionalNumber(std::string_view text, char decimalMark);

// The frame number of a label such as "T#123": LeadingNumber of its characters 3 to 5 (fewer
// when the label is shorter), rounded to an integer, halves to even ("T#MIC" -> 0, "T#2.5" ->
// 2). The result is not range checked; three characters reach at most 9E9, so it always fits.
[[nodiscard]] std::int64_t SequenceNumber(std::string_view label);

}  // namespace vesk

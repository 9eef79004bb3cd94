#include "core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace vesk {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool Ignored(char c) { return c == ' ' || c == '\t' || c == '\n'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Value of the hexadecimal or octal digits of `text` from its start, as the double nearest to
// their exact value. The digits' bits are collected exactly, the leading 64 of them with a
// sticky bit for any nonzero bit beyond, and rounded to a double once: adding digit by digit in
// a double would round again at every digit once the number has more than 53 bits.
double RadixNumber(std::string_view text, int radix) {
  const int bitsPerDigit = radix == 16 ? 4 : 3;
  std::uint64_t leading = 0;  // the first 64 significant bits, or all of them while fewer
  int bits = 0;               // significant bits read
  bool sticky = false;        // a nonzero bit beyond the first 64
  for (const char c : text) {
    if (Ignored(c)) continue;
    const int digit = DigitValue(c);
    if (digit >= radix) break;
    for (int b = bitsPerDigit - 1; b >= 0; --b) {
      const bool bit = (digit >> b) & 1;
      if (bits == 0 && !bit) continue;  // leading zeros
      if (bits < 64) {
        leading = leading << 1 | static_cast<std::uint64_t>(bit);
      } else {
        sticky = sticky || bit;
      }
      ++bits;
    }
  }
  if (bits <= 64) return static_cast<double>(leading);
  // The sticky bit lies below the rounding position of the 64-bit value (a double keeps 53), so
  // or-ing it into the lowest bit gives the right rounding in the one conversion.
  return std::ldexp(static_cast<double>(leading | static_cast<std::uint64_t>(sticky)), bits - 64);
}

// The decimal exponent of a number's text such as "-0.0012e5": where its first significant
// digit stands. Decides overflow against underflow when from_chars reports the range exceeded.
long long LeadingDigitExponent(const std::string& number) {
  std::size_t i = (number[0] == '-' || number[0] == '+') ? 1 : 0;
  const std::size_t mark = number.find('.');
  const std::size_t mantissaEnd = number.find('e');
  const std::size_t intEnd = std::min({mark, mantissaEnd, number.size()});
  long long exponent = 0;
  if (mantissaEnd != std::string::npos) {
    std::from_chars(number.data() + mantissaEnd + 1, number.data() + number.size(), exponent);
  }
  // The power of ten of the digit being looked at, before the exponent.
  long long position = static_cast<long long>(intEnd - i) - 1;
  for (; i < number.size() && i < mantissaEnd; ++i) {
    if (number[i] == '.') continue;
    if (number[i] != '0') return position + exponent;
    --position;
  }
  return 0;
}

}  // namespace

double LeadingNumber(std::string_view text) {
  // Fast path for the common field: plain digits that nothing after them continues. Up to 15
  // digits are exact in a double.
  {
    std::uint64_t digits = 0;
    const std::size_t limit = std::min<std::size_t>(text.size(), 16);
    std::size_t n = 0;
    for (; n < limit; ++n) {
      const auto digit = static_cast<unsigned char>(text[n] - '0');
      if (digit > 9) break;
      digits = digits * 10 + digit;
    }
    if (n > 0 && n < 16) {
      const char c = n < text.size() ? text[n] : 'x';
      if (!IsDigit(c) && !Ignored(c) && c != '.' && c != 'E' && c != 'e' && c != 'D' && c != 'd') {
        return static_cast<double>(digits);
      }
    }
  }

  std::size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && Ignored(text[i])) ++i;
  };
  skip();
  if (i + 1 < text.size() && text[i] == '&') {
    std::size_t j = i + 1;
    while (j < text.size() && Ignored(text[j])) ++j;
    if (j < text.size() && (text[j] == 'H' || text[j] == 'h')) {
      return RadixNumber(text.substr(j + 1), 16);
    }
    if (j < text.size() && (text[j] == 'O' || text[j] == 'o')) {
      return RadixNumber(text.substr(j + 1), 8);
    }
    return 0;
  }

  // Collect the number without the ignored characters, in from_chars' own syntax.
  std::string number;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  bool anyDigit = false;
  bool seenMark = false;
  for (skip(); i < text.size(); ++i, skip()) {
    const char c = text[i];
    if (IsDigit(c)) {
      number += c;
      anyDigit = true;
    } else if (c == '.' && !seenMark) {
      number += c;
      seenMark = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return 0;

  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    skip();
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
      negative = text[i] == '-';
      ++i;
    }
    // Saturate the exponent: beyond this every mantissa over- or underflows anyway, and a
    // bounded exponent keeps LeadingDigitExponent's arithmetic safe.
    long long exponent = 0;
    bool expDigit = false;
    for (skip(); i < text.size() && IsDigit(text[i]); ++i, skip()) {
      exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
      expDigit = true;
    }
    if (expDigit) {
      number += 'e';
      if (negative) number += '-';
      number += std::to_string(exponent);
    }
  }

  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    const bool negative = number[0] == '-';
    if (LeadingDigitExponent(number) > 0) {
      return negative ? -std::numeric_limits<double>::infinity()
                      : std::numeric_limits<double>::infinity();
    }
    return negative ? -0.0 : 0.0;
  }
  return value;
}

namespace {

// The decimal digits and exponent of `value` correctly rounded to `digits` significant digits:
// value = 0.d1d2d3... x 10^(exponent + 1), the digits without trailing zeros.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

Decimal ToDecimal(double value, int digits) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                    std::chars_format::scientific, digits - 1);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  Decimal decimal;
  std::size_t i = 0;
  if (text[0] == '-') {
    decimal.negative = true;
    i = 1;
  }
  const std::size_t e = text.find('e');
  for (; i < e; ++i) {
    if (text[i] != '.') decimal.digits += text[i];
  }
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  decimal.exponent);
  while (decimal.digits.size() > 1 && decimal.digits.back() == '0') decimal.digits.pop_back();
  return decimal;
}

}  // namespace

std::string GeneralText(double value, int digits, char decimalMark) {
  if (value == 0) return "0";
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  // A whole number of fewer than `digits` digits needs no rounding: its text is its digits.
  // Most values are such (every current in mA), and this is far quicker than the general way.
  constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (digits >= 1 && digits <= 15 && std::fabs(value) < kPowers[digits] &&
      value == std::trunc(value)) {
    char buffer[24];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(value));
    return std::string(buffer, result.ptr);
  }

  const Decimal d = ToDecimal(value, digits);
  std::string text = d.negative ? "-" : "";
  if (d.exponent < -4 || d.exponent >= digits) {
    text += d.digits[0];
    if (d.digits.size() > 1) {
      text += decimalMark;
      text.append(d.digits, 1);
    }
    text += d.exponent < 0 ? "E-" : "E+";
    const int magnitude = std::abs(d.exponent);
    if (magnitude < 10) text += '0';
    text += std::to_string(magnitude);
    return text;
  }
  if (d.exponent < 0) {
    text += '0';
    text += decimalMark;
    text.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    text += d.digits;
    return text;
  }
  const auto intDigits = static_cast<std::size_t>(d.exponent) + 1;
  if (d.digits.size() <= intDigits) {
    text += d.digits;
    text.append(intDigits - d.digits.size(), '0');
  } else {
    text.append(d.digits, 0, intDigits);
    text += decimalMark;
    text.append(d.digits, intDigits);
  }
  return text;
}

std::string HundredthsText(float value, char decimalMark) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";

  // Rounding happens on the 7-digit decimal form, not on the binary value: 1014.774658203125f
  // reads as 1014.775 and so gives 1014.78, as a reader of that decimal form expects.
  const Decimal d = ToDecimal(value, 7);
  std::string integer;                     // integer digits, without leading zeros
  std::string hundredths;                  // exactly the first two decimal digits
  char next = '0';                         // the third decimal digit, which decides the rounding
  auto digitAt = [&](int power) -> char {  // the digit of 10^power
    const int index = d.exponent - power;
    return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[index] : '0';
  };
  for (int power = d.exponent; power >= 0; --power) integer += digitAt(power);
  hundredths += digitAt(-1);
  hundredths += digitAt(-2);
  next = digitAt(-3);

  std::string all = integer + hundredths;
  if (next >= '5') {
    int i = static_cast<int>(all.size()) - 1;
    for (; i >= 0 && all[i] == '9'; --i) all[i] = '0';
    if (i >= 0) {
      ++all[i];
    } else {
      all.insert(all.begin(), '1');
    }
  }
  integer = all.substr(0, all.size() - 2);
  hundredths = all.substr(all.size() - 2);
  integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
  while (!hundredths.empty() && hundredths.back() == '0') hundredths.pop_back();

  // A value that rounds to zero has no sign: it reads back as 0, not as -0.
  const bool zero = integer.empty() && hundredths.empty();
  std::string text = d.negative && !zero ? "-" : "";
  text += integer;
  text += decimalMark;
  text += hundredths;
  return text;
}

double RegionalNumber(std::string_view text, char decimalMark) {
  std::string number;
  number.reserve(text.size() + 1);
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') number += text[i++];
  bool any = false;
  bool seenMark = false;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      number += text[i];
      any = true;
    } else if (text[i] == decimalMark && !seenMark) {
      number += '.';
      seenMark = true;
    } else {
      break;
    }
  }
  if (!any) return 0;
  // GeneralText's exponent form: "E", a sign, digits.
  if (i + 2 < text.size() && text[i] == 'E' && (text[i + 1] == '+' || text[i + 1] == '-') &&
      IsDigit(text[i + 2])) {
    number += 'e';
    number += text[i + 1];
    for (i += 2; i < text.size() && IsDigit(text[i]); ++i) number += text[i];
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    // Only an exponent can leave the range; its sign tells which way.
    const bool huge = number.find("e+") != std::string::npos;
    const double magnitude = huge ? std::numeric_limits<double>::infinity() : 0.0;
    return number[0] == '-' ? -magnitude : magnitude;
  }
  return value;
}

std::int64_t SequenceNumber(std::string_view label) {
  // The usual label, "T#" and three digits, is its digits' integer.
  if (label.size() == 5 && IsDigit(label[2]) && IsDigit(label[3]) && IsDigit(label[4])) {
    return (label[2] - '0') * 100 + (label[3] - '0') * 10 + (label[4] - '0');
  }
  const std::string_view digits = label.size() > 2 ? label.substr(2, 3) : std::string_view();
  // The default rounding mode, which the program never changes, rounds halves to even.
  return static_cast<std::int64_t>(std::nearbyint(LeadingNumber(digits)));
}

}  // namespace vesk

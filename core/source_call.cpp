/*
 * Turns the operator's call into a pattern and tests log lines against it. ParseCallPattern checks
 * and capitalises the text once; FromSource then cuts the call out of a line with SourceCall and
 * hands it to CallMatches. Nothing is kept between calls, and SourceCall returns a view, so the
 * line's text must outlive it.
 */
#include "core/source_call.h"

#include "core/heard_time.h"

namespace vesk {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsCallCharacter(char c) {
  const char upper = Upper(c);
  return (upper >= 'A' && upper <= 'Z') || (c >= '0' && c <= '9');
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<CallPattern> ParseCallPattern(std::string_view text, std::string& error) {
  auto fail = [&](std::string reason) -> std::optional<CallPattern> {
    error = "'" + std::string(text) + "' is not a call: " + std::move(reason);
    return std::nullopt;
  };
  std::size_t i = 0;
  while (i < text.size() && IsCallCharacter(text[i])) ++i;
  if (i == 0 || i > 6) return fail("a call has 1 to 6 letters and digits");
  CallPattern pattern;
  for (std::size_t k = 0; k < i; ++k) pattern.call += Upper(text[k]);
  const std::string_view rest = text.substr(i);
  if (rest.empty()) return pattern;
  if (rest == "*") {
    pattern.anySsid = true;
    return pattern;
  }
  const std::string_view ssid = rest.substr(1);
  const bool digits = !ssid.empty() && ssid.size() <= 2 &&
                      ssid.find_first_not_of("0123456789") == std::string_view::npos;
  // The digit pair is looked at only once `digits` holds, so "-15" passes, "-05" fails on its
  // first digit and "-16" on its second.
  if (rest[0] != '-' || !digits || (ssid.size() == 2 && (ssid[0] != '1' || ssid[1] > '5'))) {
    return fail("after the letters and digits only -SSID (0 to 15) or * may follow");
  }
  pattern.call += rest;
  return pattern;
}

std::string_view SourceCall(std::string_view line) {
  std::size_t start = 0;
  if (LeadingHeardTime(line).Known()) {
    // The time's seconds end at its 19th character; a fraction and a zone may follow, then a
    // blank or the line's end.
    start = line.find(' ', 19);
    if (start == std::string_view::npos) return {};
    ++start;
  }
  // With "2026-12-24T09:47:12Z VESK-1>APRS" the blank is at 20, so the call runs from 21 up to the
  // ">" at 27.
  const std::size_t end = line.find('>', start);
  if (end == std::string_view::npos || end == start) return {};
  const std::string_view call = line.substr(start, end - start);
  if (call.find(' ') != std::string_view::npos) return {};
  return call;
}

bool CallMatches(const CallPattern& pattern, std::string_view call) {
  if (!pattern.anySsid) return SameLetters(call, pattern.call);
  const std::size_t base = pattern.call.size();
  if (call.size() < base || !SameLetters(call.substr(0, base), pattern.call)) return false;
  // The size test above makes call[base] readable when the sizes differ. For "VESK*" base is 4:
  // "VESK-1" has its "-" there and more after it, "VESK-" has nothing after it and fails.
  return call.size() == base || (call[base] == '-' && call.size() > base + 1);
}

bool FromSource(const CallPattern& pattern, std::string_view line) {
  const std::string_view call = SourceCall(line);
  return !call.empty() && CallMatches(pattern, call);
}

}  // namespace vesk

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// The station whose tagged lines are decoded when the operator asks for the satellite's own
// frames only: a call such as "VESK-1", or with `anySsid` ("VESK*") the call with any SSID or
// none.
struct CallPattern {
  std::string call;  // in capitals; without its "*"
  bool anySsid = false;

  friend bool operator==(const CallPattern&, const CallPattern&) = default;
};

// Reads a call as the operator gives it: 1 to 6 letters and digits, then either "-" and an
// SSID of 0 to 15 (no leading zero), or "*" for any SSID, or nothing. Letters are taken in
// either case and kept in capitals. Nothing, with `error` set to the reason, for anything else
// ("", "VESK-", "VESK-16", "VESK-1*", "VE SK", "TOOLONG1").
[[nodiscard]] std::optional<CallPattern> ParseCallPattern(std::string_view text,
                                                          std::string& error);

// The source call of a log line: the word that ends at the line's first ">", after its leading
// time and one blank when it has them (LeadingHeardTime). "VESK-1>APRS:..." and
// "2026-12-24T09:47:12Z VESK-1>APRS:..." give "VESK-1". Empty when there is no ">", when the
// word would be empty, or when it holds a blank ("de VESK-1>...").
[[nodiscard]] std::string_view SourceCall(std::string_view line);

// Whether `call` is the pattern's call, letters compared without regard to case; with
// `anySsid`, also that call followed by "-" and any SSID ("VESK*" takes "VESK", "VESK-1" and
// "VESK-15", not "VESKA" or "VES").
[[nodiscard]] bool CallMatches(const CallPattern& pattern, std::string_view call);

// Whether the line's source call matches the pattern; a line without one does not.
[[nodiscard]] bool FromSource(const CallPattern& pattern, std::string_view line);

}  // namespace vesk

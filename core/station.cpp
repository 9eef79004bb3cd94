/*
 * Finds the station by walking the comma-separated fields of a line's path from the left and
 * stopping at the first one listed in kGateway or kNetwork.
 */
#include "core/station.h"

#include <array>

namespace vesk {
namespace {

constexpr std::array<std::string_view, 4> kGateway = {"qAR", "qAr", "qAO", "qAo"};
constexpr std::array<std::string_view, 5> kNetwork = {"qAC", "qAX", "qAU", "qAS", "qAI"};

bool OneOf(std::string_view field, const auto& constructs) {
  for (const std::string_view construct : constructs) {
    if (field == construct) return true;
  }
  return false;
}

}  // namespace

std::string_view NamedStation(std::string_view line) {
  const std::size_t source = line.find('>');
  if (source == std::string_view::npos) return {};
  const std::size_t end = line.find(':', source + 1);
  if (end == std::string_view::npos) return {};
  std::string_view path = line.substr(source + 1, end - source - 1);
  while (!path.empty()) {
    const std::size_t comma = path.find(',');
    const std::string_view field = path.substr(0, comma);
    // The field is cut off before it is tested, so at "qAR" in "qAR,DL2XYZ" the path is already
    // "DL2XYZ". After the last field it is empty, which ends the loop.
    path = comma == std::string_view::npos ? std::string_view() : path.substr(comma + 1);
    if (OneOf(field, kGateway)) return path.substr(0, path.find(','));
    if (OneOf(field, kNetwork)) return "APRS-IS";
  }
  return {};
}

}  // namespace vesk

#pragma once

#include <string>
#include <system_error>

namespace vesk {

// The system's own words for an errno value ("No such file or directory").
[[nodiscard]] inline std::string ErrnoText(int error) {
  return std::generic_category().message(error);
}

}  // namespace vesk

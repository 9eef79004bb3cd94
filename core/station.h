#pragma once

#include <string_view>

namespace vesk {

// The station that heard a packet, as its line in a log names it. The packet's path is the
// part between the first ">" of the line (after "SRC", which may follow a time and a blank) and
// the first ":" after it. When a field of the path is a gateway's network construct ("qAR",
// "qAr", "qAO", "qAo") and a call follows it, that call is the station:
//   "DL1ABC>APRS,WIDE1-1,qAR,DL2XYZ:T#001,..." -> "DL2XYZ"
// A path with any other network construct ("qAC", "qAX", "qAU", "qAS", "qAI") came from the
// network itself, the station "APRS-IS". The first construct of the path decides. Empty when the
// path holds no construct, when a gateway's construct ends the path with no call after it, and
// for a line without a path. The result is a view into `line`, or a constant.
[[nodiscard]] std::string_view NamedStation(std::string_view line);

}  // namespace vesk

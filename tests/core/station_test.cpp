#include "core/station.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(StationTest, TheLinesPathNamesTheStation) {
  struct Case {
    const char* line;
    const char* station;
  };
  const Case cases[] = {
      {"DL1ABC>APRS,WIDE1-1,qAR,DL2XYZ:T#001,1,2,3,4,5,00000000", "DL2XYZ"},
      {"DL1ABC>APRS,qAr,DL2XYZ-10:T#001", "DL2XYZ-10"},
      {"DL1ABC>APRS,qAO,OE3ABC:T#001", "OE3ABC"},
      {"DL1ABC>APRS,qAo,OE3ABC,EXTRA:T#001", "OE3ABC"},
      // A time and a blank before the source; the time's colons are not the path's end.
      {"2026-12-24 09:47:12 DL1ABC>APRS,qAR,DL2XYZ:T#001", "DL2XYZ"},
      {"2026-12-24T09:47:12Z DL1ABC>APRS,qAR,DL2XYZ:T#001", "DL2XYZ"},
      // The network's own constructs.
      {"DL1ABC>APRS,TCPIP*,qAC,T2EU:T#001", "APRS-IS"},
      {"DL1ABC>APRS,qAX,T2EU:T#001", "APRS-IS"},
      {"DL1ABC>APRS,qAU,T2EU:T#001", "APRS-IS"},
      {"DL1ABC>APRS,qAS,T2EU:T#001", "APRS-IS"},
      {"DL1ABC>APRS,qAI,T2EU:T#001", "APRS-IS"},
      // The first construct decides.
      {"DL1ABC>APRS,qAC,T2EU,qAR,DL2XYZ:T#001", "APRS-IS"},
      // None: heard over the air, no path, an unknown or differently cased construct, a
      // construct only in the payload, a gateway's construct with no call after it.
      {"DL1ABC>APRS,WIDE1-1:T#001", ""},
      {"VESK T#001,1,2,3,4,5,00000000", ""},
      {"DL1ABC>APRS,qAR,DL2XYZ", ""},
      {"DL1ABC>APRS,qAZ,DL2XYZ:T#001", ""},
      {"DL1ABC>APRS,QAR,DL2XYZ:T#001", ""},
      {"DL1ABC>APRS,qARX,DL2XYZ:T#001", ""},
      {"DL1ABC>APRS:T#001,qAR,DL2XYZ:", ""},
      {"DL1ABC>APRS,qAR:T#001", ""},
      {"DL1ABC>APRS,qAR,:T#001", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(NamedStation(c.line), c.station);
  }
}

}  // namespace
}  // namespace vesk

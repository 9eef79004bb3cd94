// The pure pieces of the network feed: the server's address, the call and the filter, the login
// line's bytes, the server's lines cut and classified, and the rules of a connection's login and
// silence, under a clock the test moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/version.h"
#include "live/aprs_is_login.h"
#include "live/log_recorder.h"
#include "live/server_lines.h"
#include "live/server_session.h"
#include "tests/test_files.h"

namespace vesk {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// A missing port becomes 14580, and the text is written out with it. Brackets stay in the text but
// not in the host: "[::1]" gives host ::1 and text [::1]:14580. An IPv6 address without brackets
// is refused.
TEST(ParseServerAddress, AddressTable) {
  struct AddressCase {
    const char* text;
    std::string expected;  // "HOST PORT TEXT", or "!" and a part of the error
  };
  const AddressCase cases[] = {
      {"rotate.aprs2.net:14580", "rotate.aprs2.net 14580 rotate.aprs2.net:14580"},
      {"rotate.aprs2.net", "rotate.aprs2.net 14580 rotate.aprs2.net:14580"},
      {"127.0.0.1:10152", "127.0.0.1 10152 127.0.0.1:10152"},
      {"[::1]:14581", "::1 14581 [::1]:14581"},
      {"[::1]", "::1 14580 [::1]:14580"},
      {"localhost:65535", "localhost 65535 localhost:65535"},
      {"localhost:0", "!not a port number in 1-65535"},
      {"localhost:65536", "!not a port number in 1-65535"},
      {"localhost:", "!not a port number"},
      {"localhost:+80", "!not a port number"},
      {"localhost:123456", "!not a port number"},
      {":14580", "!no host"},
      {"", "!no host"},
      {"[]", "!no host"},
      {"::1", "!needs brackets"},
      {"[::1", "!no closing bracket"},
      {"[::1]14580", "!not a server address"},
      {"/dev/ttyUSB0", "!not a server address"},
      {"a host", "!not a server address"},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<ServerAddress> address = ParseServerAddress(c.text, error);
    if (c.expected.starts_with('!')) {
      EXPECT_FALSE(address);
      // Only the part after the '!' has to occur somewhere in the error, so the rest of the
      // message may be reworded without touching the table.
      EXPECT_NE(error.find(c.expected.substr(1)), std::string::npos) << error;
    } else {
      // Ends the test if nothing was parsed, because the next check reads through the optional.
      ASSERT_TRUE(address) << error;
      EXPECT_EQ(address->host + " " + std::to_string(address->port) + " " + address->text,
                c.expected);
    }
  }
}

// The limit of nine counts the hyphen: DL1ABCD-1 has 9 characters and passes, DL1ABCD-10 has 10
// and does not. Letters are accepted after the hyphen, as in DL1ABC-WX, which is wider than the 0
// to 15 a call pattern takes.
TEST(ValidCall, LettersAndDigitsWithAnOptionalSsidUpToNineCharacters) {
  struct CallCase {
    const char* call;
    bool valid;
  };
  const CallCase cases[] = {
      {"DL1ABC", true},    {"N0CALL-10", true}, {"dl1abc-1", true},    {"K1A", true},
      {"DL1ABCD-1", true}, {"DL1ABC-WX", true}, {"DL1ABCD-10", false}, {"", false},
      {"-1", false},       {"DL1ABC-", false},  {"DL1-A-B", false},    {"DL1 ABC", false},
      {"DL1ÄBC", false},   {"DL1ABC*", false},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.call);
    std::string error;
    EXPECT_EQ(ValidCall(c.call, error), c.valid);
    if (!c.valid) {
      EXPECT_NE(error.find("not a call"), std::string::npos) << error;
    }
  }
}

// Refused are the bytes below 0x20 and 0x7F; "~" (0x7E) and bytes from 0x80 up pass. A CR LF
// inside the filter would end the login line early and send what follows, "user X" in one row, as
// a line of its own.
TEST(ValidFilter, AnythingButControlBytes) {
  struct FilterCase {
    // A std::string, so that the row with a NUL keeps it; a plain C string would end there and
    // test "b/" instead.
    std::string filter;
    bool valid;
  };
  const FilterCase cases[] = {
      {"b/VESK*", true},      {"", true},      {"b/VESK* t/t r/48/11/500", true},
      {"p/\x80\xFF", true},   {"~", true},     {"b/VESK*\r\nuser X", false},
      {"b/VESK*\t", false},   {"\x7F", false}, {"b/\0"s, false},
      {"b/VESK*\x1F", false},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.filter);
    std::string error;
    EXPECT_EQ(ValidFilter(c.filter, error), c.valid);
    if (!c.valid) {
      EXPECT_NE(error.find("control character"), std::string::npos) << error;
    }
  }
}

// The version is an argument, so the table can use a fixed "1.2" and stays valid when the
// program's number changes. With an empty filter the word "filter" goes too, and the line ends
// right after the version.
TEST(LoginLine, ReceiveOnlyLoginWithTheVersionNumberAndTheFilter) {
  struct LoginCase {
    const char* call;
    const char* filter;
    const char* expected;
  };
  const LoginCase cases[] = {
      {"DL1ABC", kDefaultFilter, "user DL1ABC pass -1 vers vesk-decoder 1.2 filter b/VESK*\r\n"},
      {"N0CALL-10", "b/VESK* t/t",
       "user N0CALL-10 pass -1 vers vesk-decoder 1.2 filter b/VESK* t/t\r\n"},
      {"DL1ABC", "", "user DL1ABC pass -1 vers vesk-decoder 1.2\r\n"},
  };
  for (const LoginCase& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(LoginLine(c.call, c.filter, "1.2"), c.expected);
  }
  // The software's name takes one word after it: the number alone, never "1.2 beta".
  EXPECT_EQ(LoginLine("DL1ABC", "", version::kNumber),
            "user DL1ABC pass -1 vers vesk-decoder "s + version::kNumber + "\r\n");
  // The check before this one has the same number on both sides and would pass with a blank in it;
  // this one would not.
  EXPECT_EQ(std::string(version::kNumber).find(' '), std::string::npos);
}

// Writes what the reader hands over: "LINE" as it is, or "!too long".
class SeenLines : public ServerLineSink {
 public:
  // Stores a copy of the bytes, so the list does not depend on how long the view stays valid.
  void Line(std::string_view line) override { seen.emplace_back(line); }
  void TooLong() override { seen.emplace_back("!too long"); }
  Lines seen;
};

TEST(ServerLineReader, CutsLinesAtLfWhereverTheReadsFall) {
  struct ReadCase {
    const char* name;
    std::vector<std::string> reads;
    Lines expected;
    // Bytes left in the reader after the last read. Only the row ending in the unfinished "A>B:"
    // sets it, to 4.
    std::size_t held = 0;
  };
  // The longest line that is still handed over, not counting its line end. One byte more, as in
  // max + "y", turns it into a "!too long".
  const std::string max(kMaxServerLine, 'x');
  const ReadCase cases[] = {
      {"CR LF and LF alone", {"# banner\r\nA>B:1\nA>B:2\r\n"}, {"# banner", "A>B:1", "A>B:2"}},
      {"split inside a line and inside CR LF",
       {"A>B,qA", "O,DL1ABC:T#0", "01\r", "\nA>B:2\r\n"},
       {"A>B,qAO,DL1ABC:T#001", "A>B:2"}},
      {"one byte at a time", {"A", ">", "B", ":", "\r", "\n"}, {"A>B:"}},
      {"empty lines", {"\r\n\n"}, {"", ""}},
      {"a CR alone is no line end", {"A>B:1\rA>B:2\n"}, {"A>B:1\rA>B:2"}},
      {"only the last CR is the line end's", {"A>B:1\r\r\n"}, {"A>B:1\r"}},
      {"a partial line is held", {"A>B:1\nA>B:"}, {"A>B:1"}, 4},
      {"510 bytes are a line", {max + "\r\n" + max + "\n"}, {max, max}},
      {"511 bytes are too long", {max + "y\r\nA>B:1\n"}, {"!too long", "A>B:1"}},
      {"too long across reads, then a line",
       {max, "yy", std::string(2000, 'z'), "\r\nA>B:1\r\n"},
       {"!too long", "A>B:1"}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ServerLineReader reader;
    SeenLines sink;
    for (const std::string& read : c.reads) {
      reader.Feed(read, sink);
      // The one byte above the longest line leaves room for a CR whose LF has not come yet. In the
      // last row the reader gets 510 + 2 + 2000 bytes without an LF and must still hold no more
      // than this bound.
      EXPECT_LE(reader.Held(), kMaxServerLine + 1);
    }
    // The full list is compared, which also shows that an overlong line is told once, however many
    // reads it spans.
    EXPECT_EQ(sink.seen, c.expected);
    EXPECT_EQ(reader.Held(), c.held);
  }
}

TEST(ServerLineReader, ALineTornByADropIsNeverHandedOver) {
  ServerLineReader reader;
  SeenLines sink;
  reader.Feed("A>B:1\r\nA>B:T#0", sink);
  // Stands for the link dropping: the held "A>B:T#0" is thrown away without a call to the sink.
  reader.Reset();
  EXPECT_EQ(reader.Held(), 0u);
  // The next connection starts with a line of its own.
  reader.Feed("02\r\n# banner\r\n", sink);
  // Had the held bytes survived, "02" would have been glued to them and come out as A>B:T#002, a
  // line put together from two connections.
  EXPECT_EQ(sink.seen, (Lines{"A>B:1", "02", "# banner"}));
  // Too long when the link dropped: the next connection's first line is whole again.
  reader.Feed(std::string(600, 'x'), sink);
  // Besides the bytes, the reset must clear the state of being inside an overlong line; otherwise
  // "A>B:3" would be swallowed as the end of the 600 bytes.
  reader.Reset();
  reader.Feed("A>B:3\n", sink);
  // Looks at the last entry alone, so the test leaves open whether the overlong line was already
  // told before the reset.
  EXPECT_EQ(sink.seen.back(), "A>B:3");
}

// The order of the checks shows in the rows. A leading '#' wins over everything, even a NUL and a
// CR behind it; a NUL is named before a CR, and before a missing ':'. An empty source, as in
// ">APRS:x", still makes a packet.
TEST(ClassifyServerLine, CommentsPacketsAndWhyTheRestIsDropped) {
  struct LineCase {
    std::string line;
    std::string expected;  // "comment", "packet", or the drop's text
  };
  const LineCase cases[] = {
      {"# aprsc 2.1.19-g730c5c0 26 Dec 2026 09:47:12 GMT T2EXAMPLE 10.0.0.1:14580", "comment"},
      {"#", "comment"},
      {"#\0\r"s, "comment"},
      {"VESK-1>APRS,ARISS*,qAO,DL1ABC:T#123,125,040,030,010,100,10100000", "packet"},
      {"VESK-1>APRS:", "packet"},
      {"VESK-1>APRS::VESK-1   :T#1", "packet"},
      {"VESK-1>APRS:\x01\x80\xFF\t", "packet"},
      {">APRS:x", "packet"},
      {"", "no ':' in the line"},
      {" # not a comment", "no ':' in the line"},
      {"VESK-1>APRS", "no ':' in the line"},
      {"VESK-1:APRS>x", "no '>' before the first ':'"},
      {"VESK-1>APRS:T#1\0,2"s, "line holds a NUL byte"},
      {"VESK-1>APRS:T#1\r,2", "line holds a CR"},
      {"VESK\0\r"s, "line holds a NUL byte"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    // Read below only when the kind is neither comment nor packet.
    ServerLineDrop why{};
    const ServerLineKind kind = ClassifyServerLine(c.line, why);
    const std::string got = kind == ServerLineKind::kComment ? "comment"
                            : kind == ServerLineKind::kPacket
                                ? "packet"
                                : std::string(ServerLineDropText(why));
    EXPECT_EQ(got, c.expected);
  }
  // No row above gives this reason: the reader tells of an overlong line through TooLong, without
  // any text to classify.
  EXPECT_EQ(ServerLineDropText(ServerLineDrop::kTooLong), "line longer than 510 bytes");
}

// Three answers are kept apart: a name, an empty string for a login reply that names no server,
// and no value for a comment that is not a login reply. The name ends at a comma, so ", adjunct x"
// is not part of it.
TEST(LoginReplyServer, TheServersNameFromItsReply) {
  EXPECT_EQ(LoginReplyServer("# logresp DL1ABC unverified, server T2EXAMPLE"), "T2EXAMPLE");
  EXPECT_EQ(LoginReplyServer("# logresp DL1ABC verified, server T2EXAMPLE, adjunct x"),
            "T2EXAMPLE");
  EXPECT_EQ(LoginReplyServer("# logresp DL1ABC unverified"), "");
  // A banner can carry a server's name as well, but must not pass for the answer to the login.
  EXPECT_FALSE(LoginReplyServer("# aprsc 2.1.19 T2EXAMPLE"));
  EXPECT_FALSE(LoginReplyServer("# Login by user not allowed"));
  EXPECT_EQ(CommentText("#  Invalid username format"), "Invalid username format");
  EXPECT_EQ(CommentText("#"), "");
}

// A connection's lines, each "+MS LINE" (a comment when it starts with '#', else a packet) or
// "+MS check", at the given milliseconds after the login; what the rules make of each.
struct SessionCase {
  const char* name;
  Lines steps;
  // One entry for each step, in the same order and in the words Step returns.
  Lines expected;
};

// Plays one step on the session and puts the outcome into words, so that a whole row compares as a
// list of strings. The session keeps its state between calls, so steps have to come in order of
// time.
std::string Step(ServerSession& session, const std::string& step) {
  const std::size_t blank = step.find(' ');
  // Skips the '+' and reads up to the first blank: in "+20 # x" the blank is at 3, so two
  // characters from index 1 give 20. Later blanks belong to the line.
  const std::int64_t at = std::stoll(step.substr(1, blank - 1));
  const std::string line = step.substr(blank + 1);
  if (line == "check") {
    switch (session.Check(at)) {
      case ServerSession::Due::kNothing:
        return "nothing due, next at " + std::to_string(session.DueAtMs());
      case ServerSession::Due::kLoginUnanswered:
        return "refused: " + session.Refusal();
      case ServerSession::Due::kSilent:
        return "silent";
    }
  }
  // The session does not look for the '#' itself but is told whether the line is a comment; here
  // the first character decides, without ClassifyServerLine.
  switch (session.Take(line, line.starts_with('#'), at)) {
    case ServerSession::Verdict::kPacket:
      return "packet";
    case ServerSession::Verdict::kComment:
      return "comment";
    case ServerSession::Verdict::kLoggedIn:
      return "logged in to " + session.ServerName();
    case ServerSession::Verdict::kNotice:
      return "notice: " + session.Notice();
    case ServerSession::Verdict::kRefused:
      return "refused: " + session.Refusal();
  }
  // Reached only if no case returned. No row expects "?", so such a step fails its row.
  return "?";
}

// Two limits are at work. Until the login is answered, 30 s from Begin counts, and neither a
// banner nor a packet moves it. After that it is 60 s from the latest line: a reply at 20 makes
// 60020 due, a keep-alive at 20000 moves that to 80000. An unanswered login is reported once, so
// the check at 30001 finds nothing due.
TEST(ServerSession, LoginRepliesRefusalsAndSilence) {
  const std::string banner = "# aprsc 2.1.19 26 Dec 2026 09:47:12 GMT T2EXAMPLE 10.0.0.1:14580";
  const std::string reply = "# logresp DL1ABC unverified, server T2EXAMPLE";
  const SessionCase cases[] = {
      {"banner, reply, packets and keep-alives",
       {"+10 " + banner, "+20 " + reply, "+30 check", "+500 VESK-1>APRS:T#1", "+20000 # keepalive",
        "+21000 check"},
       {"comment", "logged in to T2EXAMPLE", "nothing due, next at 60020", "packet", "comment",
        "nothing due, next at 80000"}},
      {"refused by a comment after the banner",
       {"+10 " + banner, "+20 # Login by user not allowed"},
       {"comment", "refused: Login by user not allowed"}},
      {"refused for the username",
       {"+10 " + banner, "+20 # Invalid username format"},
       {"comment", "refused: Invalid username format"}},
      {"a filter's parse errors are told and the login goes on",
       {"+10 " + banner, "+15 # Parse errors on filter spec: x/y", "+20 " + reply},
       {"comment", "notice: Parse errors on filter spec: x/y", "logged in to T2EXAMPLE"}},
      {"no reply within 30 s, though the banner came",
       {"+10 " + banner, "+29999 check", "+30000 check", "+30001 check"},
       {"comment", "nothing due, next at 30000", "refused: no reply to the login within 30 s",
        "nothing due, next at 30000"}},
      {"keep-alives do not stand in for the reply",
       {"+1 VESK-1>APRS:T#1", "+29000 check", "+30000 check"},
       {"packet", "nothing due, next at 30000", "refused: no reply to the login within 30 s"}},
      {"60 s without a line after the reply",
       {"+10 " + banner, "+20 " + reply, "+60019 check", "+60020 check"},
       {"comment", "logged in to T2EXAMPLE", "nothing due, next at 60020", "silent"}},
      {"60 s without a line after the banner alone: the login rule comes first",
       {"+0 " + banner, "+30000 check"},
       {"comment", "refused: no reply to the login within 30 s"}},
      {"a comment after the reply is a keep-alive",
       {"+10 " + banner, "+20 " + reply, "+30 # Login by user not allowed"},
       {"comment", "logged in to T2EXAMPLE", "comment"}},
  };
  for (const SessionCase& c : cases) {
    SCOPED_TRACE(c.name);
    ServerSession session;
    // Beginning at 0 makes the times in the steps equal to the time since the login.
    session.Begin(0);
    Lines got;
    for (const std::string& step : c.steps) got.push_back(Step(session, step));
    EXPECT_EQ(got, c.expected);
  }
}

TEST(ServerSession, ATooLongLineCountsForTheSilenceAndABeginStartsAfresh) {
  ServerSession session;
  session.Begin(1000);
  EXPECT_EQ(Step(session, "+1100 # logresp DL1ABC unverified, server A"), "logged in to A");
  // An overlong line has no text to hand to Take, but still proves the server alive: silence now
  // falls due at 50000 + 60000 = 110000, and the two checks below sit on either side of that edge.
  session.TookLine(50000);
  EXPECT_EQ(session.Check(109999), ServerSession::Due::kNothing);
  EXPECT_EQ(session.Check(110000), ServerSession::Due::kSilent);
  // A new connection on the same object must not inherit the old login or server name, and its own
  // 30 s run from here, to 230000.
  session.Begin(200000);
  EXPECT_FALSE(session.LoggedIn());
  EXPECT_EQ(session.ServerName(), "");
  EXPECT_EQ(session.DueAtMs(), 230000);
}

// The LOG line of a packet from the network is the time it was received and the packet's bytes
// exactly as they came, whatever they are.
TEST(NetworkPacketInTheLog, TimeInFrontAndTheBytesUntouched) {
  TempDir dir;
  const std::string log = dir.Path("vesk.txt");
  // A fixed clock, so that the time in front of each line is known in advance:
  // 2026-12-26T09:47:12Z.
  LogRecorder recorder(log, [] { return std::time_t{1798278432}; });
  std::string error;
  ASSERT_TRUE(recorder.Start(error)) << error;
  const std::string packet = "VESK-1>APRS,ARISS*,qAO,DL1ABC:T#123,125,040,030,010,100,10100000";
  // Holds a control byte, bytes that are not valid UTF-8, and a tab and two blanks at the end,
  // which would be lost if the line were trimmed.
  const std::string odd = "VESK-1>APRS,qAO,DL1ABC:\x01 \x80\xE9\xFF\t  ";
  ASSERT_EQ(recorder.Append(packet, error), LogRecorder::Result::kWritten) << error;
  ASSERT_EQ(recorder.Append(odd, error), LogRecorder::Result::kWritten) << error;
  // The recorder is still open at this point, so both lines must have reached the file by the time
  // Append returned.
  EXPECT_EQ(ReadBytes(log),
            "2026-12-26T09:47:12Z " + packet + "\r\n2026-12-26T09:47:12Z " + odd + "\r\n");
}

}  // namespace
}  // namespace vesk

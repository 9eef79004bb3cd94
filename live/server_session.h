#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// What the lines of one connection to an APRS-IS server mean, from the login on, and when the
// connection is to be given up. Pure: no descriptor, the clock's milliseconds passed in.
//
// The first comment is the server's banner; "# logresp CALL unverified, server NAME" answers the
// login. Any other comment after the banner and before that reply refuses the login, except one
// about the filter ("# Parse errors on filter spec…"), which is told and kept. No reply within
// kLoginMs of the login refuses it too. Once logged in, every comment is a keep-alive. No line
// at all for kSilenceMs means the connection is dead.
class ServerSession {
 public:
  static constexpr std::int64_t kLoginMs = 30000;
  static constexpr std::int64_t kSilenceMs = 60000;

  enum class Verdict {
    kPacket,    // a packet: written to the LOG
    kComment,   // the banner or a keep-alive: nothing to do
    kLoggedIn,  // the login's reply: ServerName() is known now
    kNotice,    // a comment to show the user, the connection kept: Notice()
    kRefused,   // the login was refused: Refusal() tells why; the connection is to be closed
  };

  // The connection is up and the login line has been sent at `nowMs`.
  void Begin(std::int64_t nowMs);
  // A whole line from the server at `nowMs`; `comment` is whether ClassifyServerLine took it as
  // one. Any other line (a packet, or one dropped) is the link's, and counts here for the
  // silence rule alone.
  Verdict Take(std::string_view line, bool comment, std::int64_t nowMs);
  // A line too long to keep came at `nowMs`: it counts as a line for the silence rule.
  void TookLine(std::int64_t nowMs) { lastLineMs_ = nowMs; }

  enum class Due { kNothing, kLoginUnanswered, kSilent };
  // What is due at `nowMs`: the login unanswered for kLoginMs (Refusal() is set), or the server
  // silent for kSilenceMs.
  Due Check(std::int64_t nowMs);
  // The time of the next Check that can find something due.
  [[nodiscard]] std::int64_t DueAtMs() const;

  [[nodiscard]] bool LoggedIn() const { return loggedIn_; }
  // The name of the server that answered the login (empty when its reply names none).
  [[nodiscard]] const std::string& ServerName() const { return server_; }
  [[nodiscard]] const std::string& Refusal() const { return refusal_; }
  [[nodiscard]] const std::string& Notice() const { return notice_; }

 private:
  std::int64_t loginMs_ = 0;
  std::int64_t lastLineMs_ = 0;
  bool bannerSeen_ = false;
  bool loggedIn_ = false;
  std::string server_;
  std::string refusal_;
  std::string notice_;
};

// Accepts a comment line. The name after ", server " in a login reply
// ("# logresp N0CALL unverified, server T2EXAMPLE" -> "T2EXAMPLE", empty when it names none);
// nothing for any other comment.
[[nodiscard]] std::optional<std::string> LoginReplyServer(std::string_view comment);

// A comment's text without its leading '#' and blanks ("# Login by user not allowed" ->
// "Login by user not allowed").
[[nodiscard]] std::string_view CommentText(std::string_view comment);

}  // namespace vesk

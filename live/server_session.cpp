/*
 * Judges one server connection from its lines and the time. Begin starts the state afresh, Take
 * moves it forward with each line, and Check compares the clock with the login and the last line;
 * DueAtMs tells the caller when to ask again.
 */
#include "live/server_session.h"

#include <algorithm>

namespace vesk {

void ServerSession::Begin(std::int64_t nowMs) {
  *this = ServerSession();
  loginMs_ = nowMs;
  lastLineMs_ = nowMs;
}

ServerSession::Verdict ServerSession::Take(std::string_view line, bool comment,
                                           std::int64_t nowMs) {
  lastLineMs_ = nowMs;
  if (!comment) return Verdict::kPacket;
  if (loggedIn_) return Verdict::kComment;
  // The reply is looked for before the banner rule, so it logs in even as the very first comment.
  if (std::optional<std::string> server = LoginReplyServer(line)) {
    loggedIn_ = true;
    server_ = std::move(*server);
    return Verdict::kLoggedIn;
  }
  const std::string_view text = CommentText(line);
  if (text.starts_with("Parse errors on filter spec")) {
    notice_ = std::string(text);
    return Verdict::kNotice;
  }
  if (!bannerSeen_) {
    bannerSeen_ = true;
    return Verdict::kComment;
  }
  refusal_ = std::string(text);
  return Verdict::kRefused;
}

ServerSession::Due ServerSession::Check(std::int64_t nowMs) {
  if (!loggedIn_ && refusal_.empty() && nowMs - loginMs_ >= kLoginMs) {
    refusal_ = "no reply to the login within 30 s";
    return Due::kLoginUnanswered;
  }
  if (nowMs - lastLineMs_ >= kSilenceMs) return Due::kSilent;
  return Due::kNothing;
}

std::int64_t ServerSession::DueAtMs() const {
  const std::int64_t silent = lastLineMs_ + kSilenceMs;
  // Begun at 0 with a line at 10000, the login is due at 30000 and silence at 70000, so 30000 is
  // given.
  return loggedIn_ ? silent : std::min(silent, loginMs_ + kLoginMs);
}

std::optional<std::string> LoginReplyServer(std::string_view comment) {
  const std::string_view text = CommentText(comment);
  if (!text.starts_with("logresp ")) return std::nullopt;
  constexpr std::string_view kServer = ", server ";
  const std::size_t at = text.find(kServer);
  // An empty name still counts as a login for Take; only nullopt means some other comment.
  if (at == std::string_view::npos) return std::string();
  std::string_view name = text.substr(at + kServer.size());
  name = name.substr(0, name.find_first_of(" ,"));
  return std::string(name);
}

std::string_view CommentText(std::string_view comment) {
  const std::size_t start = comment.find_first_not_of("# ");
  return start == std::string_view::npos ? std::string_view() : comment.substr(start);
}

}  // namespace vesk

#include "core/followed_run.h"

namespace vesk {

RunOutcome FollowedRun::Run(const std::string& path, bool follow) {
  RunOutcome outcome = run_.Run(path, follow);
  if (run_.Following()) state_ = State::kFollowing;
  return outcome;
}

std::string FollowedRun::Resume() {
  if (Following()) return {};
  std::string why = run_.ResumeFollowing();
  if (why.empty()) {
    state_ = State::kFollowing;
    endReason_.clear();
  }
  return why;
}

DecodeRun::Appended FollowedRun::Look() {
  if (!Following()) return {};
  return Took(run_.ReadAppended());
}

DecodeRun::Appended FollowedRun::FollowNewFile(std::uint64_t device, std::uint64_t inode) {
  if (!Following()) return {};
  return Took(run_.FollowNewFile(device, inode));
}

DecodeRun::Appended FollowedRun::Stop(bool decodeHeldLine) {
  if (!Following()) return {};
  DecodeRun::Appended appended = run_.StopFollowing(decodeHeldLine);
  state_ = State::kNotFollowing;
  return appended;
}

DecodeRun::Appended FollowedRun::Took(DecodeRun::Appended appended) {
  if (!appended.ended.empty()) {
    state_ = State::kEnded;
    endReason_ = appended.ended;
  } else {
    state_ = appended.nameGone ? State::kNameGone : State::kFollowing;
  }
  return appended;
}

}  // namespace vesk

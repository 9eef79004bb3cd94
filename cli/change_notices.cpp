#include "cli/change_notices.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace vesk {

InotifyNotices::~InotifyNotices() {
  if (fd_ >= 0) ::close(fd_);
}

bool InotifyNotices::Watch(const std::string& path) {
  if (fd_ < 0) fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd_ < 0) return false;
  if (::inotify_add_watch(fd_, path.c_str(),
                          IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF) >=
      0) {
    return true;
  }
  // At the system's watch limit, say: a descriptor without a watch would never wake the wait.
  ::close(fd_);
  fd_ = -1;
  return false;
}

void InotifyNotices::Drain() {
  if (fd_ < 0) return;
  char events[4096];
  while (::read(fd_, events, sizeof events) > 0) {
  }
}

}  // namespace vesk

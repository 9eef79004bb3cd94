#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "tests/test_files.h"

namespace vesk {

// A small tmpfs, to fill a disk for real: mounted over a fresh folder inside a mount namespace
// of the test's process, so that no mount outlives the test and no other process sees it.
// Mounted() is false where the test may not mount (not root, no namespaces): skip the test
// then. Call it before the test starts a thread; a process the test starts sees the mount.
class SmallTmpfs {
 public:
  explicit SmallTmpfs(std::size_t bytes) {
    static const bool ownNamespace =
        ::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    const std::string size = "size=" + std::to_string(bytes);
    mounted_ = ownNamespace && ::mount("tmpfs", dir_.Root().c_str(), "tmpfs", 0, size.c_str()) == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) ::umount2(dir_.Root().c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  [[nodiscard]] bool Mounted() const { return mounted_; }
  [[nodiscard]] std::string Path(std::string_view name) const { return dir_.Path(name); }

 private:
  TempDir dir_;
  bool mounted_ = false;
};

}  // namespace vesk

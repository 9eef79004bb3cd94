#pragma once

#include <string>

namespace vesk {

// Where the batch tool learns that a followed log has changed: a descriptor that becomes
// readable when the system reports a change. Notices may be missed (network file systems) or
// never come (no watch could be set); the tool looks at the log on a timeout as well, so a
// missing notice delays lines but never loses them. Tests hand in their own.
class ChangeNotices {
 public:
  virtual ~ChangeNotices() = default;
  // Starts watching the file at `path`; false when no watch could be set.
  virtual bool Watch(const std::string& path) = 0;
  // The descriptor to wait on; -1 when there is none.
  [[nodiscard]] virtual int Descriptor() = 0;
  // Takes the notices that made the descriptor readable, so that it waits again.
  virtual void Drain() = 0;
};

// The kernel's notices (inotify) of writes to the file, changes of its attributes (a
// truncation), and its renaming or removal.
class InotifyNotices : public ChangeNotices {
 public:
  InotifyNotices() = default;
  ~InotifyNotices() override;
  InotifyNotices(const InotifyNotices&) = delete;
  InotifyNotices& operator=(const InotifyNotices&) = delete;

  bool Watch(const std::string& path) override;
  [[nodiscard]] int Descriptor() override { return fd_; }
  void Drain() override;

 private:
  int fd_ = -1;
};

}  // namespace vesk

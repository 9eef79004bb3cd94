#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/test_files.h"

namespace vesk {

// The built tool started with `args`, its standard output a pipe read line by line.
class RunningTool {
 public:
  RunningTool(const TempDir& dir, const std::vector<std::string>& args)
      : errPath_(dir.Root().string() + ".err") {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(err, 2);
      ::close(out[0]);
      std::vector<char*> argv = {const_cast<char*>(VESK_CLI_PATH)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      if (::chdir(dir.Root().c_str()) == 0) ::execv(VESK_CLI_PATH, argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
  }
  ~RunningTool() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
    std::filesystem::remove(errPath_);
  }

  // The next line of standard output without its CR LF, waiting for it at most 20 seconds;
  // empty when none came.
  std::string NextLine() {
    for (;;) {
      const std::size_t end = buffered_.find("\r\n");
      if (end != std::string::npos) {
        std::string line = buffered_.substr(0, end);
        buffered_.erase(0, end + 2);
        return line;
      }
      pollfd fd{out_, POLLIN, 0};
      if (::poll(&fd, 1, 20000) <= 0) return {};
      char bytes[4096];
      const ssize_t n = ::read(out_, bytes, sizeof bytes);
      if (n <= 0) return {};
      buffered_.append(bytes, static_cast<std::size_t>(n));
    }
  }
  // Waits at most 20 seconds until standard output can be read, without reading it.
  bool OutputWaits() const {
    pollfd fd{out_, POLLIN, 0};
    return ::poll(&fd, 1, 20000) > 0;
  }
  // Everything the tool writes to standard output from here to its end.
  std::string Rest() {
    std::string rest = std::move(buffered_);
    buffered_.clear();
    char bytes[65536];
    for (;;) {
      pollfd fd{out_, POLLIN, 0};
      if (::poll(&fd, 1, 20000) <= 0) return rest;
      const ssize_t n = ::read(out_, bytes, sizeof bytes);
      if (n <= 0) return rest;
      rest.append(bytes, static_cast<std::size_t>(n));
    }
  }
  void Signal(int signal) const { ::kill(pid_, signal); }
  // The exit status once the tool has ended, and what it wrote to standard error.
  int Wait() {
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    pid_ = -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  // As Wait, for at most `limitMs`; -2 when the tool is still running then.
  int WaitAtMost(int limitMs) {
    for (int waited = 0;; waited += 10) {
      int raw = 0;
      const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      }
      if (waited >= limitMs) return -2;
      ::usleep(10000);
    }
  }
  std::string Err() const { return ReadBytes(errPath_); }

 private:
  std::string errPath_;
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffered_;
};

}  // namespace vesk

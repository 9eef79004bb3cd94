// A TNC host that vanishes without closing the connection: its packets are dropped by a
// firewall rule in a network namespace of the test's own, so that the keep-alive probes go
// unanswered, while a silent peer that lives answers them and keeps the link. The test moves its
// whole process into the namespace, so it is an executable of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "live/kiss_link.h"
#include "tests/live/link_support.h"
#include "tests/test_files.h"

extern char** environ;

namespace vesk {
namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out.flush());
}

// Moves this process into a network namespace of its own, whose only interface is its loopback,
// brought up. Without root, a user namespace of its own comes first. Empty, or why it cannot.
std::string OwnNetwork() {
  if (::unshare(CLONE_NEWNET) != 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
      return std::string("no network namespace: ") + std::strerror(errno);
    }
    WriteFile("/proc/self/setgroups", "deny");
    if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return "no user mapping in the namespace";
    }
  }
  const UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  ifreq request{};
  std::strcpy(request.ifr_name, "lo");
  if (::ioctl(socket.Get(), SIOCGIFFLAGS, &request) != 0) return "no loopback interface";
  request.ifr_flags |= IFF_UP;
  if (::ioctl(socket.Get(), SIOCSIFFLAGS, &request) != 0) return "the loopback stays down";
  return {};
}

// Runs nft over `rules`; its exit status, or -1 when it cannot be started.
int Nft(const TempDir& dir, const std::string& rules) {
  const std::string file = dir.Path("rules.nft");
  WriteBytes(file, rules);
  for (const char* nft : {"/usr/sbin/nft", "/sbin/nft", "/usr/bin/nft"}) {
    if (::access(nft, X_OK) != 0) continue;
    std::vector<char*> argv = {const_cast<char*>(nft), const_cast<char*>("-f"),
                               const_cast<char*>(file.c_str()), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, nft, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return -1;
}

TEST(KeepAlive, APeerThatVanishesIsDroppedAndASilentOneIsKept) {
  if (const std::string why = OwnNetwork(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  if (Nft(dir, "table inet vesk_test {}\n") != 0) {
    GTEST_SKIP() << "nft cannot set rules here (the nftables package, which scripts/install-deps "
                    "installs)";
  }
  LoopbackServer server;
  ASSERT_TRUE(server.Bound());
  server.Listen();
  StreamOptions options;
  options.keepAlive = {1, 1, 2};  // dropped after about 3 s
  LinkEvents events;
  std::string error;
  const std::optional<TncAddress> address =
      ParseTncAddress("127.0.0.1:" + std::to_string(server.Port()), error);
  ASSERT_TRUE(address) << error;
  KissLink link(*address, options);
  LinkLoop loop(link);
  link.Start(events, loop.Now());
  ASSERT_TRUE(loop.RunUntil([&] { return link.CurrentState() == LinkState::kUp; }));
  server.Accept();

  // Silent but alive: its kernel answers the probes, several rounds of them.
  EXPECT_FALSE(loop.RunUntil([&] { return link.CurrentState() != LinkState::kUp; }, 4000));

  // Gone: nothing it sends arrives any more.
  ASSERT_EQ(Nft(dir,
                "table inet vesk_test {\n"
                "  chain output {\n"
                "    type filter hook output priority 0; policy accept;\n"
                "    tcp sport " +
                    std::to_string(server.Port()) +
                    " drop\n"
                    "  }\n"
                    "}\n"),
            0);
  ASSERT_TRUE(loop.RunUntil([&] { return link.CurrentState() != LinkState::kUp; }, 8000));
  EXPECT_EQ(events.seen, (std::vector<std::string>{"up", "down Connection timed out, 1 s"}));
}

}  // namespace
}  // namespace vesk

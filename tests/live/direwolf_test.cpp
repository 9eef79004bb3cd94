// The link and the recorder against a real software modem: Debian's direwolf hears a short pass
// that gen_packets turned into audio, played into it at real-time speed, and serves the packets
// over KISS TCP on a loopback port. The LOG written must hold exactly the packets the modem
// printed on its console (and sent while the link was up), whether this process drives the link
// or the batch tool listens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/station.h"
#include "live/kiss_link.h"
#include "live/log_recorder.h"
#include "tests/cli/running_tool.h"
#include "tests/live/link_support.h"
#include "tests/live/network_server.h"
#include "tests/ordinary_run.h"
#include "tests/test_files.h"

extern char** environ;

namespace vesk {
namespace {

constexpr int kBytesPerSecond = 44100 * 2;  // 16-bit mono at 44100 Hz
constexpr std::int64_t kLimitMs = 30000;    // for each whole test

std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::nullopt;
}

// A started program with pipes to its standard input and from its standard output and error.
class Child {
 public:
  Child(const std::vector<std::string>& argv, bool withInput) {
    int in[2] = {-1, -1};
    int out[2];
    if ((withInput && ::pipe2(in, O_CLOEXEC) != 0) || ::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (withInput) {
      posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    } else {
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (withInput) {
      ::close(in[0]);
      input_ = UniqueFd(in[1]);
      ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    }
    ::close(out[1]);
    output_ = UniqueFd(out[0]);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  }
  ~Child() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  [[nodiscard]] bool Started() const { return pid_ > 0; }
  [[nodiscard]] int Input() const { return input_.Get(); }
  [[nodiscard]] int Output() const { return output_.Get(); }
  void CloseInput() { input_.Reset(); }
  void Terminate() {
    if (pid_ > 0 && !exited_) ::kill(pid_, SIGTERM);
  }
  // Reads what the program printed; false once its output has ended.
  bool ReadOutput() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(output_.Get(), buffer, sizeof buffer);
      if (n > 0) {
        printed_.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0) {
        output_.Reset();
        return false;
      } else {
        return errno == EAGAIN || errno == EINTR;
      }
    }
  }
  // Whether the program has ended, reaping it when it has.
  bool Exited() {
    if (!exited_ && pid_ > 0) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        status_ = status;
      }
    }
    return exited_ || pid_ <= 0;
  }
  // Runs until the program ends, killing it after 5 s; its exit status.
  int Wait() {
    const std::int64_t end = MonotonicMs() + 5000;
    while (output_.Valid() && ReadOutput() && MonotonicMs() < end) {
      pollfd fd{output_.Get(), POLLIN, 0};
      ::poll(&fd, 1, 100);
    }
    if (!Exited()) ::kill(pid_, SIGKILL);
    if (!exited_) ::waitpid(pid_, &status_, 0);
    exited_ = true;
    return status_;
  }
  [[nodiscard]] const std::string& Printed() const { return printed_; }
  // The lines printed so far, without their line ends.
  [[nodiscard]] std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::stringstream text(printed_);
    for (std::string line; std::getline(text, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

 private:
  pid_t pid_ = -1;
  UniqueFd input_;
  UniqueFd output_;
  bool exited_ = false;
  int status_ = 0;
  std::string printed_;
};

// A free TCP port below 32768 (direwolf 1.6 takes no higher KISSPORT, and the system hands out
// ports from 32768 up, so it cannot choose one).
int FreePort() {
  std::mt19937 random(std::random_device{}());
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int port = std::uniform_int_distribution<int>(20000, 32767)(random);
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return port;
  }
  return 0;
}

// The samples of a WAV file, without its header.
std::string WavSamples(const std::string& wav) {
  const std::size_t data = wav.find("data", 12);
  if (data == std::string::npos || data + 8 > wav.size()) return {};
  return wav.substr(data + 8);
}

// The packets of the modem's console lines ("[0.3] VESK-1>APRS:T#001,...<0x0a>"), without the
// channel prefix and without the newline gen_packets leaves in each packet.
std::vector<std::string> ConsolePackets(const std::vector<std::string>& lines) {
  static const std::regex kPacket(R"(^\[\d+(\.\d+)?\] (.*)$)");
  std::vector<std::string> packets;
  for (const std::string& line : lines) {
    std::smatch match;
    if (!std::regex_match(line, match, kPacket)) continue;
    std::string packet = match[2];
    if (packet.ends_with("<0x0a>")) packet.resize(packet.size() - 6);
    packets.push_back(packet);
  }
  return packets;
}

// The console lines after the modem took its first KISS client: the packets it sent to us.
std::vector<std::string> LinesSentToClient(const std::vector<std::string>& lines) {
  const auto attached = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.starts_with("Attached to KISS TCP client application");
  });
  return {attached, lines.end()};
}

// The monitor texts of the LOG's lines, each checked for its "TIME " stamp.
std::vector<std::string> LogPackets(const std::string& log) {
  static const std::regex kLine(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ (.*)$)");
  std::vector<std::string> packets;
  std::size_t at = 0;
  for (std::size_t end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
    const std::string line = log.substr(at, end - at);
    std::smatch match;
    EXPECT_TRUE(std::regex_match(line, match, kLine)) << line;
    packets.push_back(match.size() > 1 ? std::string(match[1]) : line);
  }
  EXPECT_EQ(at, log.size()) << "the LOG ends with half a line";
  return packets;
}

// Writes what the link hears into the LOG, as a front end does.
class Recording : public PacketLinkListener {
 public:
  explicit Recording(LogRecorder& recorder) : recorder_(recorder) {}
  void PacketHeard(std::string_view text) override {
    std::string error;
    EXPECT_EQ(recorder_.Append(text, error), LogRecorder::Result::kWritten) << error;
  }
  void FrameNotUnderstood(std::string_view reason) override {
    ADD_FAILURE() << "frame not understood: " << reason;
  }
  void LinkUp() override { ++ups; }
  void LinkDown(std::string_view, int, bool) override {}
  void LinkEnded(std::string_view reason) override { ADD_FAILURE() << "link ended: " << reason; }
  int ups = 0;

 private:
  LogRecorder& recorder_;
};

class DirewolfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    direwolf_ = FindProgram("direwolf");
    genPackets_ = FindProgram("gen_packets");
    stdbuf_ = FindProgram("stdbuf");
    if (!direwolf_ || !genPackets_ || !stdbuf_) {
      GTEST_SKIP() << "direwolf, gen_packets or stdbuf is not installed (the direwolf package, "
                      "which scripts/install-deps installs)";
    }
    port_ = FreePort();
    ASSERT_NE(port_, 0) << "no free port below 32768";
    config_ = dir_.Path("direwolf.conf");
    WriteBytes(config_, "ADEVICE stdin null\nARATE 44100\nKISSPORT " + std::to_string(port_) +
                            "\nAGWPORT 0\n");
    start_ = MonotonicMs();
  }

  // The audio of `packets` (monitor lines) as gen_packets makes it.
  std::string Audio(const std::vector<std::string>& packets, const std::string& name) {
    std::string text;
    for (const std::string& p : packets) text += p + "\n";
    WriteBytes(dir_.Path(name + ".txt"), text);
    Child gen(
        {*genPackets_, "-r", "44100", "-o", dir_.Path(name + ".wav"), dir_.Path(name + ".txt")},
        false);
    EXPECT_TRUE(gen.Started());
    EXPECT_EQ(gen.Wait(), 0) << gen.Printed();
    return WavSamples(ReadBytes(dir_.Path(name + ".wav")));
  }

  // The modem, once it serves KISS over TCP; with `pty`, on a pseudo-terminal too.
  std::unique_ptr<Child> StartModem(bool pty = false) {
    std::vector<std::string> argv = {*stdbuf_, "-oL", *direwolf_, "-c", config_, "-t", "0"};
    if (pty) argv.push_back("-p");
    argv.push_back("-");
    auto modem = std::make_unique<Child>(argv, true);
    EXPECT_TRUE(modem->Started());
    const std::string ready =
        "Ready to accept KISS TCP client application 0 on port " + std::to_string(port_);
    Run(*modem, nullptr, [&] { return modem->Printed().find(ready) != std::string::npos; });
    EXPECT_NE(modem->Printed().find(ready), std::string::npos) << modem->Printed();
    return modem;
  }

  // One loop over the modem's console and input, the link, and the audio paced at real-time
  // speed from `audio` (when given), until `done()` or the test's time is up.
  void Run(Child& modem, KissLink* link, const std::function<bool()>& done,
           const std::string* audio = nullptr) {
    const std::int64_t playStart = MonotonicMs();
    const std::size_t playFrom = played_;
    while (!done() && MonotonicMs() - start_ < limitMs_) {
      std::vector<pollfd> fds;
      if (modem.Output() >= 0) fds.push_back({modem.Output(), POLLIN, 0});
      std::size_t due = 0;
      if (audio && modem.Input() >= 0) {
        due = std::min(audio->size(),
                       playFrom + static_cast<std::size_t>((MonotonicMs() - playStart) *
                                                           kBytesPerSecond / 1000) /
                                      2 * 2);
        if (due > played_) fds.push_back({modem.Input(), POLLOUT, 0});
      }
      if (link && link->Fd() >= 0) fds.push_back({link->Fd(), link->Events(), 0});
      int timeout = 10;
      if (link) {
        if (const auto retry = link->MsUntilTimer(MonotonicMs())) {
          timeout = static_cast<int>(std::min<std::int64_t>(*retry, timeout));
        }
      }
      ::poll(fds.data(), fds.size(), timeout);
      for (const pollfd& fd : fds) {
        if (fd.revents == 0) continue;
        if (fd.fd == modem.Output()) {
          modem.ReadOutput();
        } else if (fd.fd == modem.Input()) {
          const ssize_t n = ::write(fd.fd, audio->data() + played_, due - played_);
          if (n > 0) played_ += static_cast<std::size_t>(n);
        } else if (link && fd.fd == link->Fd()) {
          link->OnEvents(fd.revents, MonotonicMs());
        }
      }
      if (link) link->OnTimer(MonotonicMs());
      modem.Exited();
    }
  }

  // `link`: the link driven in this process, or none when another process listens.
  void Play(Child& modem, KissLink* link, const std::string& audio) {
    played_ = 0;
    Run(
        modem, link, [&] { return played_ == audio.size(); }, &audio);
    EXPECT_EQ(played_, audio.size()) << "the audio was not played in time";
  }

  // Runs until the modem has printed `count` packets, and a little longer, so that the frame of
  // the last one has come over the link too.
  void Hear(Child& modem, KissLink* link, std::size_t count) {
    Run(modem, link, [&] { return ConsolePackets(modem.Lines()).size() >= count; });
    const std::int64_t end = MonotonicMs() + 300;
    Run(modem, link, [&] { return MonotonicMs() >= end; });
  }

  TempDir dir_;
  std::optional<std::string> direwolf_;
  std::optional<std::string> genPackets_;
  std::optional<std::string> stdbuf_;
  int port_ = 0;
  std::string config_;
  std::int64_t start_ = 0;
  std::int64_t limitMs_ = kLimitMs;
  std::size_t played_ = 0;
};

// A short pass: telemetry through the satellite's digipeater, and one through two digipeaters
// of which the second has repeated it, and a destination SSID.
std::vector<std::string> Pass(int from, int count) {
  std::vector<std::string> packets;
  for (int i = from; i < from + count; ++i) {
    char info[64];
    std::snprintf(info, sizeof info, "T#%03d,%03d,%03d,030,010,100,1010%04d", i, 120 + i, 40 + i,
                  i % 2 * 101);
    const char* path = i % 5 == 3 ? "APRS-2,RS0ISS,WIDE2*" : "APRS,ARISS*";
    packets.push_back(std::string("VESK-1>") + path + ":" + info);
  }
  return packets;
}

TEST_F(DirewolfTest, LogHoldsTheModemsPackets) {
  const std::vector<std::string> packets = Pass(1, 14);
  const std::string audio = Audio(packets, "pass");
  ASSERT_FALSE(audio.empty());
  const std::string log = dir_.Path("vesk.txt");
  LogRecorder recorder(log);
  std::string error;
  ASSERT_TRUE(recorder.Start(error)) << error;
  Recording recording(recorder);
  KissLink link(*ParseTncAddress("localhost:" + std::to_string(port_), error));

  std::unique_ptr<Child> modem = StartModem();
  link.Start(recording, MonotonicMs());
  Run(*modem, &link, [&] { return link.CurrentState() == KissLink::State::kUp; });
  ASSERT_EQ(link.CurrentState(), KissLink::State::kUp) << modem->Printed();
  Play(*modem, &link, audio);
  Hear(*modem, &link, packets.size());
  // The modem ends at the end of its input, and the link sees it go.
  modem->CloseInput();
  Run(*modem, &link, [&] { return link.CurrentState() == KissLink::State::kWaiting; });
  link.Stop();
  modem->Wait();

  const std::vector<std::string> console = ConsolePackets(modem->Lines());
  EXPECT_EQ(console, packets) << modem->Printed();
  EXPECT_EQ(LogPackets(ReadBytes(log)), console);
  EXPECT_EQ(link.PacketsHeard(), packets.size());
  EXPECT_EQ(link.NotUnderstood(), 0u);
}

TEST_F(DirewolfTest, ModemRestartedMidPassLosesAndDoublesNoLineSentWhileConnected) {
  const std::vector<std::string> first = Pass(1, 6);
  const std::vector<std::string> second = Pass(7, 8);
  const std::string audio1 = Audio(first, "first");
  const std::string audio2 = Audio(second, "second");
  const std::string log = dir_.Path("vesk.txt");
  WriteBytes(log, "2026-12-24T09:00:00Z VESK-1>APRS:T#000,1");  // a torn line of an earlier run
  LogRecorder recorder(log);
  std::string error;
  ASSERT_TRUE(recorder.Start(error)) << error;
  Recording recording(recorder);
  KissLink link(*ParseTncAddress("127.0.0.1:" + std::to_string(port_), error));

  std::unique_ptr<Child> modem = StartModem();
  link.Start(recording, MonotonicMs());
  Run(*modem, &link, [&] { return link.CurrentState() == KissLink::State::kUp; });
  Play(*modem, &link, audio1);
  Hear(*modem, &link, first.size());
  // The modem is stopped between two packets and started again at once; its audio goes on
  // while the link waits to try again, so the first packets it hears reach no client.
  modem->Terminate();
  Run(*modem, &link, [&] { return link.CurrentState() == KissLink::State::kWaiting; });
  modem->Wait();
  const std::vector<std::string> sentBefore = ConsolePackets(LinesSentToClient(modem->Lines()));
  std::unique_ptr<Child> again = StartModem();
  Play(*again, &link, audio2);
  Hear(*again, &link, second.size());
  again->CloseInput();
  Run(*again, &link, [&] { return link.CurrentState() == KissLink::State::kWaiting; });
  link.Stop();
  again->Wait();

  EXPECT_EQ(sentBefore, first) << modem->Printed();
  EXPECT_EQ(ConsolePackets(again->Lines()), second) << again->Printed();
  std::vector<std::string> expected = sentBefore;
  const std::vector<std::string> sentAfter = ConsolePackets(LinesSentToClient(again->Lines()));
  EXPECT_FALSE(sentAfter.empty()) << "the link did not come back in time";
  expected.insert(expected.end(), sentAfter.begin(), sentAfter.end());
  std::vector<std::string> logged = LogPackets(ReadBytes(log));
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.front(), "VESK-1>APRS:T#000,1");
  logged.erase(logged.begin());
  EXPECT_EQ(logged, expected);
  EXPECT_EQ(recording.ups, 2);
}

// The batch tool as the modem's client, through a restart of the modem mid-pass: its LOG holds
// every packet the modem sent it, once, and what it printed and wrote while listening is what an
// ordinary run over the finished LOG prints and writes.
TEST_F(DirewolfTest, TheToolListeningGivesWhatAnOrdinaryRunOverItsLogGives) {
  const std::vector<std::string> first = Pass(1, 7);
  const std::vector<std::string> second = Pass(8, 8);
  const std::string audio1 = Audio(first, "first");
  const std::string audio2 = Audio(second, "second");
  TempDir live;
  const std::string address = "127.0.0.1:" + std::to_string(port_);

  std::unique_ptr<Child> modem = StartModem();
  RunningTool tool(live, {"--kiss", address, "--csv", "vesk.txt"});
  Run(*modem, nullptr, [&] { return !LinesSentToClient(modem->Lines()).empty(); });
  ASSERT_FALSE(LinesSentToClient(modem->Lines()).empty()) << "the tool did not connect";
  Play(*modem, nullptr, audio1);
  Hear(*modem, nullptr, first.size());
  modem->Terminate();
  modem->Wait();
  const std::vector<std::string> sentBefore = ConsolePackets(LinesSentToClient(modem->Lines()));
  std::unique_ptr<Child> again = StartModem();
  Play(*again, nullptr, audio2);
  Hear(*again, nullptr, second.size());
  tool.Signal(SIGTERM);
  const std::string csv = tool.Rest();
  EXPECT_EQ(tool.Wait(), 0);
  again->CloseInput();
  again->Wait();

  EXPECT_EQ(sentBefore, first) << modem->Printed();
  EXPECT_EQ(ConsolePackets(again->Lines()), second) << again->Printed();
  const std::vector<std::string> sentAfter = ConsolePackets(LinesSentToClient(again->Lines()));
  EXPECT_FALSE(sentAfter.empty()) << "the tool did not come back in time";
  std::vector<std::string> expected = sentBefore;
  expected.insert(expected.end(), sentAfter.begin(), sentAfter.end());
  const std::string log = ReadBytes(live.Path("vesk.txt"));
  EXPECT_EQ(LogPackets(log), expected);

  TempDir copy;
  WriteBytes(copy.Path("vesk.txt"), log);
  RunningTool ordinary(copy, {"--csv", "vesk.txt"});
  EXPECT_EQ(csv, ordinary.Rest());
  EXPECT_EQ(ordinary.Wait(), 0);
  for (const char* side : {"vesk.tlm", "vesk.raw"}) {
    SCOPED_TRACE(side);
    EXPECT_EQ(ReadBytes(live.Path(side)), ReadBytes(copy.Path(side)));
  }
  // The drop is told, then the summary with the packets heard.
  const std::string summary = ordinary.Err();
  ASSERT_TRUE(summary.ends_with("\n"));
  const std::string err = tool.Err();
  EXPECT_NE(err.find("vesk-decoder-cli: " + address +
                     ": Connection closed by the TNC; trying again in 1 s\n"),
            std::string::npos)
      << err;
  EXPECT_TRUE(err.ends_with(summary.substr(0, summary.size() - 1) + ", " +
                            std::to_string(expected.size()) + " packets heard, 0 not understood\n"))
      << err;
}

// The serial path: the modem's pseudo-terminal is the device. Its console names the device;
// the fixed link name it also makes is not used, but only one such modem may run at a time.
TEST_F(DirewolfTest, SerialLinkOverTheModemsPseudoTerminal) {
  const std::vector<std::string> packets = Pass(20, 6);
  const std::string audio = Audio(packets, "pass");
  const std::string log = dir_.Path("vesk.txt");
  LogRecorder recorder(log);
  std::string error;
  ASSERT_TRUE(recorder.Start(error)) << error;
  Recording recording(recorder);

  std::unique_ptr<Child> modem = StartModem(true);
  static const std::regex kDevice(R"(Virtual KISS TNC is available on (/\S+))");
  std::smatch match;
  Run(*modem, nullptr, [&] { return std::regex_search(modem->Printed(), kDevice); });
  const std::string printed = modem->Printed();
  ASSERT_TRUE(std::regex_search(printed, match, kDevice)) << printed;
  std::optional<TncAddress> address = ParseTncAddress(match[1].str(), error);
  ASSERT_TRUE(address) << error;
  address->baud = 1200;
  KissLink link(*address);
  link.Start(recording, MonotonicMs());
  ASSERT_EQ(link.CurrentState(), KissLink::State::kUp);
  Play(*modem, &link, audio);
  Hear(*modem, &link, packets.size());
  modem->CloseInput();
  Run(*modem, &link, [&] { return link.CurrentState() == KissLink::State::kWaiting; });
  link.Stop();
  modem->Wait();

  const std::vector<std::string> console = ConsolePackets(modem->Lines());
  EXPECT_EQ(console, packets) << modem->Printed();
  EXPECT_EQ(LogPackets(ReadBytes(log)), console);
}

// The network's passcode of a call: its public 15-bit hash, over the call without its SSID.
int Passcode(std::string_view call) {
  call = call.substr(0, call.find('-'));
  int hash = 0x73E2;
  for (std::size_t i = 0; i < call.size(); i += 2) {
    hash ^= std::toupper(static_cast<unsigned char>(call[i])) << 8;
    if (i + 1 < call.size()) hash ^= std::toupper(static_cast<unsigned char>(call[i + 1]));
  }
  return hash & 0x7FFF;
}

// The modem as an iGate: it logs in to the local server as a gateway and sends on every packet
// it hears, as the network's gateways do.
class GatewayTest : public DirewolfTest {
 protected:
  static constexpr char kGateway[] = "N0GATE";

  void SetUp() override {
    DirewolfTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(server_.Bound());
    // Logging in and the quiet time after it take about 16 s of the test.
    limitMs_ = 50000;
    WriteBytes(config_,
               "ADEVICE stdin null\nARATE 44100\nCHANNEL 0\nMYCALL " + std::string(kGateway) +
                   "\nKISSPORT 0\nAGWPORT 0\nIGSERVER 127.0.0.1:" + std::to_string(server_.Port()) +
                   "\nIGLOGIN " + kGateway + " " + std::to_string(Passcode(kGateway)) + "\n");
  }

  // The gateway, once it has logged in and its quiet time after the login has passed: packets
  // it hears earlier are lost without a word.
  std::unique_ptr<Child> StartGateway() {
    std::vector<std::string> argv = {*stdbuf_, "-oL", *direwolf_, "-c", config_, "-t", "0", "-"};
    auto gateway = std::make_unique<Child>(argv, true);
    EXPECT_TRUE(gateway->Started());
    std::int64_t loggedInAt = 0;
    const auto gatewayIn = [&] {
      for (const std::string& login : server_.Logins()) {
        if (login.find(" pass -1 ") == std::string::npos) return true;
      }
      return false;
    };
    Run(*gateway, nullptr, [&] {
      if (loggedInAt == 0 && gatewayIn()) loggedInAt = MonotonicMs();
      return loggedInAt != 0 && MonotonicMs() - loggedInAt > kQuietMs;
    });
    const std::vector<std::string> logins = server_.Logins();
    const std::string login =
        "user N0GATE pass " + std::to_string(Passcode(kGateway)) + " vers Dire-Wolf 1.6";
    EXPECT_NE(std::find(logins.begin(), logins.end(), login), logins.end())
        << "port " << server_.Port() << "\n"
        << gateway->Printed();
    return gateway;
  }

  // The packets as the gateway sends them on: its construct and its call after the path.
  static std::vector<std::string> AsGated(const std::vector<std::string>& packets) {
    std::vector<std::string> gated;
    for (const std::string& p : packets) {
      const std::size_t colon = p.find(':');
      gated.push_back(p.substr(0, colon) + ",qAO," + kGateway + p.substr(colon));
    }
    return gated;
  }

  static std::vector<std::string> Lines(const std::vector<NetworkServer::Relayed>& relayed) {
    std::vector<std::string> lines;
    for (const NetworkServer::Relayed& r : relayed) lines.push_back(r.line);
    return lines;
  }

  static constexpr std::int64_t kQuietMs = 8000;
  NetworkServer server_{true};
};

// The lines of a LOG after their time and blank, each checked for its stamp.
std::vector<std::string> LoggedPackets(const std::string& log) { return LogPackets(log); }

// Median and worst of `ms`.
std::string MedianAndWorst(std::vector<std::int64_t> ms) {
  if (ms.empty()) return "none";
  std::sort(ms.begin(), ms.end());
  return "median " + std::to_string(ms[ms.size() / 2]) + " ms, worst " + std::to_string(ms.back()) +
         " ms";
}

// A pass heard by the gateway, sent on through the local server to the tool and the window at
// once: both LOGs hold what the gateway sent, after their times; the tool's rows and both
// programs' side files are those of an ordinary run over the finished LOG.
TEST_F(GatewayTest, ThePassReachesTheToolAndTheWindowThroughTheServer) {
  const std::vector<std::string> packets = Pass(1, 10);
  const std::string audio = Audio(packets, "pass");
  const std::string address = "127.0.0.1:" + std::to_string(server_.Port());
  TempDir live;
  RunningTool tool(live, {"--aprs-is", address, "--call", "N0TEST-1", "--csv", "vesk.txt"});
  int readers = 1;
#ifdef VESK_DECODER_PATH
  TempDir windowDir;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Child window(
      {VESK_DECODER_PATH, "--aprs-is", address, "--call", "N0TEST-2", windowDir.Path("vesk.txt")},
      false);
  ASSERT_TRUE(window.Started());
  readers = 2;
#endif
  ASSERT_TRUE(server_.WaitFor([&] { return server_.readersOpen() == readers; }, 20000));
  std::unique_ptr<Child> gateway = StartGateway();

  // The tool's rows, each with the time it came.
  std::vector<std::pair<std::string, std::int64_t>> rows;
  std::thread reader([&] {
    for (std::string row; !(row = tool.NextLine()).empty();) rows.emplace_back(row, MonotonicMs());
  });
  Play(*gateway, nullptr, audio);
  Hear(*gateway, nullptr, packets.size());
  ASSERT_TRUE(server_.WaitFor([&] { return server_.relayed().size() >= packets.size(); }));
  const std::string log = live.Path("vesk.txt");
  const auto logged = [&](const std::string& path) {
    return [&, path] { return LoggedPackets(ReadBytes(path)).size() >= packets.size(); };
  };
  Run(*gateway, nullptr, logged(log));
#ifdef VESK_DECODER_PATH
  Run(*gateway, nullptr, logged(windowDir.Path("vesk.txt")));
#endif
  tool.Signal(SIGTERM);
  EXPECT_EQ(tool.Wait(), 0);
  reader.join();
  gateway->CloseInput();
  gateway->Wait();

  const std::vector<NetworkServer::Relayed> relayed = server_.RelayedLines();
  EXPECT_EQ(ConsolePackets(gateway->Lines()), packets) << gateway->Printed();
  EXPECT_EQ(Lines(relayed), AsGated(packets));
  const std::string finished = ReadBytes(log);
  EXPECT_EQ(LoggedPackets(finished), Lines(relayed));
  // Each frame is credited to the gateway that heard it, as the LOG's line names it.
  std::size_t at = 0;
  for (std::size_t end; (end = finished.find("\r\n", at)) != std::string::npos; at = end + 2) {
    EXPECT_EQ(NamedStation(std::string_view(finished).substr(at, end - at)), kGateway);
  }

  TempDir copy;
  WriteBytes(copy.Path("vesk.txt"), finished);
  RunningTool ordinary(copy, {"--csv", "vesk.txt"});
  std::string csv;
  for (const auto& [row, at] : rows) csv += row + "\r\n";
  EXPECT_EQ(csv, ordinary.Rest());
  EXPECT_EQ(ordinary.Wait(), 0);
  for (const char* side : {"vesk.tlm", "vesk.raw"}) {
    SCOPED_TRACE(side);
    EXPECT_EQ(ReadBytes(live.Path(side)), ReadBytes(copy.Path(side)));
  }
  const std::string summary = ordinary.Err();
  EXPECT_TRUE(tool.Err().ends_with(summary.substr(0, summary.size() - 1) + ", " +
                                   std::to_string(packets.size()) +
                                   " packets heard, 0 not understood\n"))
      << tool.Err();

#ifdef VESK_DECODER_PATH
  const std::string windowLog = ReadBytes(windowDir.Path("vesk.txt"));
  EXPECT_EQ(LoggedPackets(windowLog), Lines(relayed));
  const std::pair<std::string, std::string> sides = OrdinaryRunOver(windowDir.Path("vesk.txt"));
  EXPECT_EQ(ReadBytes(windowDir.Path("vesk.tlm")), sides.first);
  EXPECT_EQ(ReadBytes(windowDir.Path("vesk.raw")), sides.second);
#endif

  // From the server's send on to the tool's row: told, not asserted (speed is the benchmarks').
  std::vector<std::int64_t> delays;
  for (std::size_t i = 1; i < rows.size() && i - 1 < relayed.size(); ++i) {
    delays.push_back(rows[i].second - relayed[i - 1].atMs);
  }
  RecordProperty("send_to_row", MedianAndWorst(delays));
  std::cout << "send to CSV row: " << MedianAndWorst(delays) << "\n";
}

}  // namespace
}  // namespace vesk

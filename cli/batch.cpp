#include "cli/batch.h"

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string_view>

#include "core/channels.h"
#include "core/decode_run.h"
#include "core/number_text.h"
#include "core/session.h"
#include "core/version.h"
#include "report/side_files.h"

namespace vesk {
namespace {

constexpr char kUsage[] =
    "Usage: vesk-decoder-cli [--no-tlm] [--no-raw] [--csv] [--verbose] LOG...\n"
    "       vesk-decoder-cli --follow [--no-tlm] [--no-raw] [--csv] [--verbose] LOG\n"
    "Decodes the VESK telemetry frames of each LOG and writes its .tlm report and .raw copy\n"
    "next to it.\n"
    "  --no-tlm   do not write the .tlm report\n"
    "  --no-raw   do not write the .raw copy\n"
    "  --csv      print the decoded frames as CSV on standard output; the per-log lines go\n"
    "             to standard error\n"
    "  --verbose  tell on standard error why a tagged report was not decoded\n"
    "  --follow   go on reading the lines appended to LOG while the receiver writes it,\n"
    "             until SIGINT (Ctrl+C) or SIGTERM; CSV rows are flushed as they come\n"
    "  --help     show this text\n"
    "  --version  show the program's version\n"
    "Exit status: 0 when every log was read and every side file written, 1 otherwise (also\n"
    "when a followed log is truncated or replaced), 2 for a usage error.\n";

void Put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

std::string Counted(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// Prints CSV rows and the reasons of undecoded reports as the run finds them.
class BatchObserver : public RunObserver {
 public:
  BatchObserver(const std::string& path, std::FILE* csv, std::FILE* verbose)
      : path_(path), csv_(csv), verbose_(verbose), csvPath_(CsvField(path)) {}

  void FrameAdded(const TelemetryReport& report, const FrameRecord& frame,
                  std::uint64_t lineNumber) override {
    if (!csv_) return;
    std::string row = csvPath_;
    row += ',';
    row += std::to_string(lineNumber);
    row += ',';
    row += CsvField(report.Label());
    for (const float value : frame.Values) {
      row += ',';
      row += GeneralText(value, 7, '.');
    }
    row += ',';
    row += CsvField(frame.StatusBits);
    row += "\r\n";
    Put(csv_, row);
  }

  void ReportNotDecoded(std::uint64_t lineNumber, ReportError why) override {
    if (!verbose_) return;
    Put(verbose_, path_ + ":" + std::to_string(lineNumber) +
                      ": report not decoded: " + std::string(ReasonText(why)) + "\n");
  }

 private:
  const std::string& path_;
  std::FILE* csv_;
  std::FILE* verbose_;
  std::string csvPath_;
};

// The CSV column of a channel: its name without the padding, in lower case with "_" for the
// blanks, then "_" and the letters and digits of its unit ("bus_voltage_V", "tx_temp_C").
std::string CsvColumn(const ChannelDef& channel) {
  std::string column;
  const std::size_t end = channel.Name.find_last_not_of(' ') + 1;
  for (std::size_t i = 0; i < end; ++i) {
    const char c = channel.Name[i];
    column += c == ' ' ? '_' : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  column += '_';
  for (const char c : channel.Unit) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) column += c;
  }
  return column;
}

// Waits for a followed log to change: woken by the kernel's notification about the file, or
// after a second at the latest, since notifications are missed on network file systems. From
// the first SIGINT or SIGTERM on, it waits no more. While it exists, those signals are taken
// only inside the wait, so that none can slip in between a look at the flag and the wait.
class ChangeWaiter {
 public:
  explicit ChangeWaiter(const std::string& path) {
    stop_ = 0;
    struct sigaction action {};
    action.sa_handler = [](int) { stop_ = 1; };
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &oldInt_);
    ::sigaction(SIGTERM, &action, &oldTerm_);
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &block, &waitMask_);
    notify_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (notify_ >= 0) {
      ::inotify_add_watch(notify_, path.c_str(),
                          IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF);
    }
  }
  ~ChangeWaiter() {
    if (notify_ >= 0) ::close(notify_);
    ::sigprocmask(SIG_SETMASK, &waitMask_, nullptr);
    ::sigaction(SIGINT, &oldInt_, nullptr);
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  ChangeWaiter(const ChangeWaiter&) = delete;
  ChangeWaiter& operator=(const ChangeWaiter&) = delete;

  // False once a signal asked to stop.
  bool Wait() {
    if (stop_) return false;
    pollfd fd{notify_, POLLIN, 0};
    const timespec second{1, 0};
    ::ppoll(&fd, notify_ >= 0 ? 1 : 0, &second, &waitMask_);
    if (notify_ >= 0) {
      char events[4096];
      while (::read(notify_, events, sizeof events) > 0) {
      }
    }
    return !stop_;
  }

 private:
  static inline volatile std::sig_atomic_t stop_ = 0;
  int notify_ = -1;
  sigset_t waitMask_{};
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

void PutProblems(std::FILE* err, const std::vector<RunProblem>& problems) {
  for (const RunProblem& problem : problems) {
    Put(err, "vesk-decoder-cli: " + problem.path + ": " + problem.reason + "\n");
  }
}

std::string Summary(const std::string& log, const RunOutcome& outcome) {
  std::string line = log + ": ";
  line += outcome.frameCount == 0 ? std::string("no VESK frames found")
                                  : Counted(outcome.frameCount, "frame", "frames");
  line += ", " + Counted(outcome.taggedLines, "tagged line", "tagged lines");
  line += ", " + Counted(outcome.reportsNotDecoded, "report not decoded", "reports not decoded");
  return line + "\n";
}

// Follows `log` after its run, until a signal or until the log is truncated or replaced;
// returns why following ended when it was not a signal. Rows and problems go out as each look
// finds them.
std::string Follow(DecodeRun& run, const std::string& log, std::FILE* out, std::FILE* err) {
  ChangeWaiter waiter(log);
  for (;;) {
    const DecodeRun::Appended appended = run.ReadAppended();
    std::fflush(out);
    PutProblems(err, appended.problems);
    if (!appended.ended.empty()) return appended.ended;
    if (!waiter.Wait()) break;
  }
  // Ended by the user: the last line counts as written, as at the end of any run.
  PutProblems(err, run.StopFollowing(true).problems);
  std::fflush(out);
  return {};
}

}  // namespace

std::string CsvHeader(const ChannelTable& channels) {
  std::string header = "log,line,label";
  for (const ChannelDef& channel : channels) header += ',' + CsvColumn(channel);
  return header + ",status_bits\r\n";
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

char DecimalMarkFromLocale() {
  const locale_t locale = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return '.';
  const char* mark = ::nl_langinfo_l(RADIXCHAR, locale);
  const char result = mark != nullptr && std::strlen(mark) == 1 ? mark[0] : '.';
  ::freelocale(locale);
  return result;
}

int RunBatch(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
             char decimalMark) {
  bool tlm = true;
  bool raw = true;
  bool csv = false;
  bool verbose = false;
  bool follow = false;
  std::vector<std::string> logs;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      logs.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--no-tlm") {
      tlm = false;
    } else if (arg == "--no-raw") {
      raw = false;
    } else if (arg == "--csv") {
      csv = true;
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--follow") {
      follow = true;
    } else if (arg == "--help") {
      Put(out, kUsage);
      return 0;
    } else if (arg == "--version") {
      Put(out, std::string("vesk-decoder-cli ") + version::kText + "\n");
      return 0;
    } else {
      Put(err, "vesk-decoder-cli: unknown option '" + arg + "'\n");
      Put(err, kUsage);
      return 2;
    }
  }
  if (logs.empty() || (follow && logs.size() > 1)) {
    Put(err, logs.empty() ? "vesk-decoder-cli: no LOG given\n"
                          : "vesk-decoder-cli: --follow takes one LOG\n");
    Put(err, kUsage);
    return 2;
  }

  DecoderSession session;
  session.WriteTLMFile = tlm;
  session.WriteRawFile = raw;
  session.decimalMark = decimalMark;
  if (csv) Put(out, CsvHeader(session.channels));
  std::FILE* summary = csv ? err : out;
  DiskSideFiles files(session.channels, session.decimalMark);
  int status = 0;
  for (const std::string& log : logs) {
    InitChannels(session.channels);
    session.SelectedPath = log;
    BatchObserver observer(log, csv ? out : nullptr, verbose ? err : nullptr);
    DecodeRun run(session, observer, files);
    RunOutcome outcome = run.Run(log, follow);
    if (run.Following()) {
      std::fflush(out);
      PutProblems(err, outcome.problems);
      const std::string ended = Follow(run, log, out, err);
      outcome = run.Outcome();
      Put(summary, Summary(log, outcome));
      std::fflush(out);
      if (!ended.empty()) {
        Put(err, "vesk-decoder-cli: " + log + ": no longer following: " + ended + "\n");
        status = 1;
      }
      if (!outcome.problems.empty()) status = 1;
      continue;
    }
    if (outcome.ran) Put(summary, Summary(log, outcome));
    std::fflush(out);
    PutProblems(err, outcome.problems);
    if (!outcome.Clean()) status = 1;
  }
  std::fflush(out);
  if (std::ferror(out)) {
    Put(err, "vesk-decoder-cli: cannot write standard output\n");
    status = 1;
  }
  return status;
}

}  // namespace vesk

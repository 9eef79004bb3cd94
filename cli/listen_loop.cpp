#include "cli/listen_loop.h"

#include <algorithm>
#include <climits>
#include <span>

#include "core/channels.h"
#include "core/followed_run.h"
#include "live/kiss_link.h"
#include "live/link_status.h"
#include "live/listening.h"

namespace vesk {
namespace {

// What listening tells the tool, printed as it comes.
class ToolEvents : public Listening::Events {
 public:
  ToolEvents(BatchOutput& output, bool verbose) : output_(output), verbose_(verbose) {}
  void Attach(const Listening& listening) { listening_ = &listening; }

  // Problems flush the rows first, so each row is out as soon as its line is written.
  void Looked(const FollowedRun::Appended& appended) override {
    output_.Problems(appended.problems);
  }
  // The link retries every few seconds for as long as the TNC is away: one line per change.
  void LinkChanged(bool repeated) override {
    if (repeated || listening_->CurrentState() != Listening::State::kDown) return;
    output_.Tell(LinkDownText(*listening_));
  }
  void NewLog() override { output_.Tell(listening_->LogPath(), kNewLogText); }
  void FrameNotUnderstood(std::string_view reason) override {
    if (verbose_) output_.Tell(FrameNotUnderstoodText(*listening_, reason));
  }

 private:
  BatchOutput& output_;
  bool verbose_;
  const Listening* listening_ = nullptr;
};

}  // namespace

int ListenUntilStopped(const BatchOptions& options, DecoderSession& session, SideFileWriter& files,
                       BatchOutput& output, SignalWait& signals) {
  const std::string& log = options.logs.front();
  if (const std::optional<std::string> refused = RefusedTncText(*options.kiss)) {
    output.Tell(*refused);
    return 1;
  }
  InitChannels(session.channels);
  session.SelectedPath = log;
  BatchOutput::Observer observer(output, log, [&signals] { return signals.Stopped(); });
  FollowedRun run(session, output.ObserversOf(observer, session), files);
  ToolEvents events(output, options.verbose);
  Listening listening(std::make_unique<KissLink>(*options.kiss), log, run, events);
  events.Attach(listening);

  const RunOutcome first = listening.Start(LinkClockMs());
  if (!listening.Active()) {
    // The LOG could not be created or read (the problems say why), or a signal ended its
    // first read.
    const std::string ended = signals.Stopped() || !first.problems.empty()
                                  ? std::string()
                                  : NoLongerListeningText(listening.Reason());
    return output.ListeningDone(log, first, first.problems, HeardText(0, 0), ended);
  }
  // The header and the rows of the LOG so far go out before the first packet.
  output.Problems(first.problems);

  PacketLink& link = listening.Link();
  while (listening.Active()) {
    SignalWait::Watched watched{link.Fd(), link.Events()};
    const std::optional<std::int64_t> timer = link.MsUntilTimer(LinkClockMs());
    const int timeoutMs = timer ? static_cast<int>(std::min<std::int64_t>(*timer, INT_MAX)) : -1;
    if (!signals.Wait(std::span(&watched, 1), timeoutMs)) break;
    const std::int64_t now = LinkClockMs();
    if (watched.revents != 0) link.OnEvents(watched.revents, now);
    if (listening.Active()) link.OnTimer(now);
  }
  const bool stopped = listening.Active();
  if (stopped) listening.Stop();
  return output.ListeningDone(log, run.Outcome(), {},
                              HeardText(listening.PacketsHeard(), listening.NotUnderstood()),
                              stopped ? std::string() : NoLongerListeningText(listening.Reason()));
}

}  // namespace vesk

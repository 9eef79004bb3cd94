#include "cli/listen_loop.h"

#include <algorithm>
#include <climits>
#include <span>

#include "core/channels.h"
#include "core/followed_run.h"
#include "live/aprs_is_link.h"
#include "live/kiss_link.h"
#include "live/link_status.h"
#include "live/listening.h"

namespace vesk {
namespace {

// What listening tells the tool, printed as it comes.
class ToolEvents : public Listening::Events {
 public:
  ToolEvents(BatchOutput& output, bool verbose, ToolArchive& archive)
      : output_(output), verbose_(verbose), archive_(archive) {}
  void Attach(const Listening& listening) { listening_ = &listening; }

  // Problems flush the rows first, so each row is out as soon as its line is written.
  void Looked(const FollowedRun::Appended& appended) override {
    archive_.Commit();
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
  ToolArchive& archive_;
  const Listening* listening_ = nullptr;
};

// The summary line's end: what was heard, then what was archived, if anything.
std::string WithArchived(const std::string& heard, const std::string& archived) {
  return archived.empty() ? heard : heard + ", " + archived;
}

}  // namespace

int ListenUntilStopped(const BatchOptions& options, DecoderSession& session, SideFileWriter& files,
                       BatchOutput& output, SignalWait& signals, ToolArchive& archive) {
  const std::string& log = options.logs.front();
  std::unique_ptr<PacketLink> link;
  if (options.aprsIs) {
    link = std::make_unique<AprsIsLink>(AprsIsLogin{*options.aprsIs, options.call, options.filter});
  } else if (const std::optional<std::string> refused = RefusedTncText(*options.kiss)) {
    output.Tell(*refused);
    return 1;
  } else {
    link = std::make_unique<KissLink>(*options.kiss);
  }
  InitChannels(session.channels);
  session.SelectedPath = log;
  BatchOutput::Observer printed(output, log, [&signals] { return signals.Stopped(); });
  RunObservers observers = output.ObserversOf(printed);
  if (ArchiveRunObserver* archived = archive.StartRun()) observers.Add(*archived);
  FollowedRun run(session, std::move(observers), files);
  ToolEvents events(output, options.verbose, archive);
  Listening listening(std::move(link), log, run, events);
  events.Attach(listening);

  const RunOutcome first = listening.Start(LinkClockMs());
  if (!listening.Active()) {
    // The LOG could not be created or read (the problems say why), or a signal ended its
    // first read.
    const std::string ended = signals.Stopped() || !first.problems.empty()
                                  ? std::string()
                                  : NoLongerListeningText(listening.Reason());
    const int status = output.ListeningDone(
        log, first, first.problems, WithArchived(HeardText(0, 0), archive.RunDone()), ended);
    if (first.ran) archive.TellLeftOut(log);
    return std::max(status, archive.Status());
  }
  // The header and the rows of the LOG so far go out before the first packet.
  output.Problems(first.problems);

  PacketLink& driven = listening.Link();
  while (listening.Active()) {
    SignalWait::Watched watched{driven.Fd(), driven.Events()};
    const std::optional<std::int64_t> timer = driven.MsUntilTimer(LinkClockMs());
    const int timeoutMs = timer ? static_cast<int>(std::min<std::int64_t>(*timer, INT_MAX)) : -1;
    if (!signals.Wait(std::span(&watched, 1), timeoutMs)) break;
    const std::int64_t now = LinkClockMs();
    if (watched.revents != 0) driven.OnEvents(watched.revents, now);
    if (listening.Active()) driven.OnTimer(now);
  }
  const bool stopped = listening.Active();
  if (stopped) listening.Stop();
  const std::string heard = HeardText(listening.PacketsHeard(), listening.NotUnderstood());
  const int status =
      output.ListeningDone(log, run.Outcome(), {}, WithArchived(heard, archive.RunDone()),
                           stopped ? std::string() : NoLongerListeningText(listening.Reason()));
  archive.TellLeftOut(log);
  return std::max(status, archive.Status());
}

}  // namespace vesk

// Form1's part of the station's archive: Keep in Archive and the archive's settings, remembered
// in the settings file; the writer that stores the runs' frames off the window's thread; the
// Archive window, kept current as frames are stored.
#include <QAction>

#include <utility>

#include "archive/archive_time.h"
#include "ui/archive/archive_settings.h"
#include "ui/archive/archive_window.h"
#include "ui/archive/background_archive.h"
#include "ui/look/text_codec.h"
#include "ui/platform/kept_settings.h"
#include "ui/window/form1.h"

namespace vesk::ui {

// Two fields carry the state here: archivePlace_ holds the saved settings, and archiveFile_ is the
// path in use, which starts as the saved one and can move away from it through SetArchiveFile.
// Observers makes the writer the first time it is called with keeping switched on, and connects
// its signals to ArchiveFailed, ArchiveStored and ArchiveServerStatus. Failures, server status and
// frames left out share one slot, archiveProblem_, with archiveTold_ telling which kind is in it.
// ShowArchiveProblem then has the status line shown again.
void Form1::LoadArchivePlace() {
  archivePlace_ = ::vesk::ui::LoadArchivePlace(*platform_.settings);
  archiveFile_ = archivePlace_.file;
  ui_.keepInArchive->setChecked(archivePlace_.keep);
}

// Does not save the path. A writer or window not made yet needs no call, since each is given
// archiveFile_ when it is made.
void Form1::SetArchiveFile(const QString& path) {
  archiveFile_ = path;
  if (archive_) archive_->SetFile(path);
  if (archiveWindow_) archiveWindow_->SetFile(path);
}

// Flips the setting and then sets the check mark from it, so the two agree whatever the click did
// to the item. Only later calls of Observers see the change.
void Form1::KeepInArchiveCommand() {
  archivePlace_.keep = !archivePlace_.keep;
  ui_.keepInArchive->setChecked(archivePlace_.keep);
  SaveArchivePlace(*platform_.settings, archivePlace_);
}

void Form1::ArchiveSettingsCommand() {
  ArchiveSettingsPrompt& prompt =
      platform_.archiveSettings ? *platform_.archiveSettings : ArchiveSettingsDialogPrompt();
  ArchivePlace shown = archivePlace_;
  shown.file = archiveFile_;
  const std::optional<ArchivePlace> chosen = prompt.Ask(shown, *platform_.dialog, this);
  if (!chosen) return;
  const QString before = archiveFile_;
  archivePlace_ = *chosen;
  // The menu item decides about keeping, so the prompt's value is overwritten before the settings
  // are saved.
  archivePlace_.keep = ui_.keepInArchive->isChecked();
  SaveArchivePlace(*platform_.settings, archivePlace_);
  if (archivePlace_.file != before) SetArchiveFile(archivePlace_.file);
}

void Form1::ArchiveCommand() {
  if (!archiveWindow_) {
    archiveWindow_ =
        new ArchiveWindow(session_.channels, session_.decimalMark, *platform_.dialog, this);
    archiveWindow_->SetFile(archiveFile_);
  } else {
    archiveWindow_->Refill();
  }
  archiveWindow_->show();
  archiveWindow_->raise();
  archiveWindow_->activateWindow();
}

// The caller must keep archiving alive as long as the run uses the result, which carries only its
// raw pointer. With keeping off, archiving is left as it came, and an empty one gives a null third
// entry.
RunObservers Form1::Observers(std::unique_ptr<ArchiveRunObserver>& archiving) {
  if (archivePlace_.keep) {
    if (!archive_) {
      archive_ = new BackgroundArchive(this);
      archive_->SetFile(archiveFile_);
      connect(archive_, &BackgroundArchive::Failed, this, &Form1::ArchiveFailed);
      connect(archive_, &BackgroundArchive::Stored, this, &Form1::ArchiveStored);
      connect(archive_, &BackgroundArchive::ServerStatus, this, &Form1::ArchiveServerStatus);
    }
    ArchiveSettings settings;
    settings.station =
        ToLocalBytes(archivePlace_.station.isEmpty() ? HostStation() : archivePlace_.station);
    settings.clockZone = ParseClockZone(ToLocalBytes(archivePlace_.clockZone));
    archiving = std::make_unique<ArchiveRunObserver>(*archive_, settings);
  }
  return {this, &passes_, archiving.get()};
}

void Form1::ArchiveFailed(const QString& path, const QString& reason) {
  archiveProblem_ = RunProblem{ToLocalBytes(path), ToLocalBytes(reason)};
  archiveTold_ = ArchiveTold::kFailure;  // a failure outweighs the frames left out
  ShowArchiveProblem();
}

void Form1::ArchiveServerStatus(const QString& path, const QString& told) {
  if (told.isEmpty()) {
    // An empty text clears only what the server status itself had set. NoteLeftOut may then take
    // the freed slot.
    if (!archiveProblem_ || archiveTold_ != ArchiveTold::kServer) return;
    archiveProblem_.reset();
    NoteLeftOut();
  } else {
    archiveProblem_ = RunProblem{ToLocalBytes(path), ToLocalBytes(told)};
    archiveTold_ = ArchiveTold::kServer;
  }
  ShowArchiveProblem();
}

void Form1::ShowArchiveProblem() {
  if (live_.Source() != nullptr) {
    ShowLiveStatus();
  } else if (run_) {
    ShowRunStatus(runPath_, run_->Outcome(), endedSuffix_);
  }
}

void Form1::ResetArchiveStatus() {
  archiveProblem_.reset();
  endedSuffix_.clear();
}

// Gives way to any other kind of problem, but replaces its own note with the latest counts. It
// shows nothing itself. With noZone 1 and noTime 2, both sentences are joined by a comma, the
// first in the singular.
void Form1::NoteLeftOut() {
  if (!runArchive_ || (archiveProblem_ && archiveTold_ != ArchiveTold::kLeftOut)) return;
  const std::uint64_t noZone = runArchive_->LeftOutNoZone();
  const std::uint64_t noTime = runArchive_->LeftOutNoTime();
  QStringList told;
  if (noZone > 0) {
    told << (noZone == 1 ? QStringLiteral("1 frame left out of the archive: its time has no zone")
                         : QStringLiteral("%1 frames left out of the archive: their times have "
                                          "no zone")
                               .arg(noZone)) +
                QStringLiteral("; set the clock zone in Archive Settings");
  }
  if (noTime > 0) {
    told << (noTime == 1 ? QStringLiteral("1 frame left out of the archive: it has no time")
                         : QStringLiteral("%1 frames left out of the archive: they have no time")
                               .arg(noTime));
  }
  if (told.isEmpty()) return;
  archiveProblem_ = RunProblem{ToLocalBytes(archiveFile_), ToLocalBytes(told.join(u", "))};
  archiveTold_ = ArchiveTold::kLeftOut;
}

void Form1::ArchiveStored() {
  // A hidden window is left stale, because ArchiveCommand refills it before showing it again.
  if (archiveWindow_ && archiveWindow_->isVisible()) archiveWindow_->Refill();
}

}  // namespace vesk::ui

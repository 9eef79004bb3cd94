// Form1's settings kept from one start to the next: the Listen dialog's fields, the source call
// filter and the folder of the log opened last. The side-file switches and Follow Log are not
// kept: they start as they always do.
#include <QAction>
#include <QDir>
#include <QFileInfo>

#include <optional>
#include <string>

#include "core/source_call.h"
#include "ui/look/text_codec.h"
#include "ui/platform/kept_settings.h"
#include "ui/small_windows/source_call_dialog.h"
#include "ui/window/form1.h"

namespace vesk::ui {

using Key = KeptSettings::Key;

namespace {

// The Listen dialog's sources as the file names them.
const QString kTncSource = QStringLiteral("tnc");
const QString kAprsIsSource = QStringLiteral("aprs-is");

}  // namespace

void Form1::TakeKeptSettings() {
  const KeptSettings& kept = *platform_.settings;
  const QString folder = kept.Text(Key::kLogFolder);
  if (!folder.isEmpty() && QDir(folder).exists()) dialogFolder_ = folder;
  const ListenSettings start;
  listenSettings_.source = kept.Text(Key::kListenSource) == kAprsIsSource
                               ? ListenSettings::Source::kAprsIs
                               : ListenSettings::Source::kTnc;
  listenSettings_.address = kept.Text(Key::kListenAddress, start.address);
  listenSettings_.baud = kept.Text(Key::kListenBaud, start.baud);
  listenSettings_.server = kept.Text(Key::kListenServer, start.server);
  listenSettings_.call = kept.Text(Key::kListenCall, start.call);
  listenSettings_.filter = kept.Text(Key::kListenFilter, start.filter);
  listenSettings_.log = kept.Text(Key::kListenLog, start.log);
  // A call that does not read (the file edited by hand) filters nothing.
  const QString call = kept.Text(Key::kSourceCall).trimmed();
  std::string error;
  session_.sourceCall = call.isEmpty() ? std::nullopt : ParseCallPattern(ToLocalBytes(call), error);
}

void Form1::KeepListenSettings() {
  KeptSettings& kept = *platform_.settings;
  const bool server = listenSettings_.source == ListenSettings::Source::kAprsIs;
  kept.SetText(Key::kListenSource, server ? kAprsIsSource : kTncSource);
  kept.SetText(Key::kListenAddress, listenSettings_.address);
  kept.SetText(Key::kListenBaud, listenSettings_.baud);
  kept.SetText(Key::kListenServer, listenSettings_.server);
  kept.SetText(Key::kListenCall, listenSettings_.call);
  kept.SetText(Key::kListenFilter, listenSettings_.filter);
  // The day's LOG is kept as none, so that the dialog offers the day's LOG of the day it opens
  // on, not the day listened last.
  const QFileInfo log(listenSettings_.log);
  const bool daysLog = log.fileName() == QFileInfo(DayLogPath(log.absolutePath())).fileName();
  kept.SetText(Key::kListenLog, daysLog ? QString() : listenSettings_.log);
}

void Form1::SourceCallCommand() {
  auto* dialog = new SourceCallDialog(platform_.settings->Text(Key::kSourceCall), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    // For the runs that follow, as the side-file switches are.
    session_.sourceCall = dialog->Pattern();
    platform_.settings->SetText(Key::kSourceCall, dialog->Call());
  });
  dialog->open();
}

}  // namespace vesk::ui

/*
 * Loads and saves the archive's settings and lets the user edit them in a modal dialog. An
 * ArchivePlace goes into the dialog's fields, accept() checks the fields before it lets the dialog
 * close, and Place() reads them back for the caller. The dialog writes nothing to the settings
 * file itself: saving is a separate call. ArchiveUriProblem is the one check of a server URI, used
 * both by the dialog and by SaveArchivePlace.
 */
#include "ui/archive/archive_settings.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QSysInfo>

#include "archive/archive_time.h"
#include "archive/postgres_module.h"
#include "ui/look/text_codec.h"
#include "ui/platform/kept_settings.h"

namespace vesk::ui {
using Key = KeptSettings::Key;

QString DefaultArchiveFile() {
  // Qt only names this folder and does not create it, so the path may point into a folder that
  // does not exist yet.
  const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  return QDir(data).filePath(QStringLiteral("archive.sqlite"));
}

QString HostStation() {
  const QString host = QSysInfo::machineHostName();
  return host.isEmpty() ? QStringLiteral("localhost") : host;
}

ArchivePlace LoadArchivePlace(const KeptSettings& kept) {
  ArchivePlace place;
  place.keep = kept.Flag(Key::kArchiveKeep, false);
  place.file = kept.Text(Key::kArchiveFile, DefaultArchiveFile());
  // An empty station stays empty here and is not replaced by the host name, which the dialog shows
  // only as a placeholder.
  place.station = kept.Text(Key::kArchiveStation);
  place.clockZone = kept.Text(Key::kArchiveClockZone);
  return place;
}

std::optional<QString> ArchiveUriProblem(const QString& archive) {
  const std::string value = ToLocalBytes(archive);
  // A plain file name ends here with no problem, so callers can pass whatever the field holds
  // without telling files from URIs first.
  if (!IsPostgresUri(value)) return std::nullopt;
  const std::optional<std::string> problem = PostgresUriProblem(value);
  if (!problem) return std::nullopt;
  return FromLocalBytes(*problem);
}

void SaveArchivePlace(KeptSettings& kept, const ArchivePlace& place) {
  kept.SetFlag(Key::kArchiveKeep, place.keep);
  // A URI that holds a password is never written to the settings file.
  if (!ArchiveUriProblem(place.file)) kept.SetText(Key::kArchiveFile, place.file);
  // Station and zone are saved even when the file was refused above, so one save may keep new
  // names beside the old file.
  kept.SetText(Key::kArchiveStation, place.station);
  kept.SetText(Key::kArchiveClockZone, place.clockZone);
}

ArchiveSettingsDialog::ArchiveSettingsDialog(const ArchivePlace& place, FileDialog& dialog,
                                             QWidget* parent)
    : QDialog(parent),
      dialog_(dialog),
      keep_(place.keep),
      station_(new QLineEdit(place.station, this)),
      clockZone_(new QLineEdit(place.clockZone, this)),
      file_(new QLineEdit(place.file, this)),
      problem_(new QLabel(this)) {
  setObjectName(QStringLiteral("ArchiveSettingsDialog"));
  setWindowTitle(QStringLiteral("Archive Settings"));
  station_->setObjectName(QStringLiteral("ArchiveStationName"));
  station_->setPlaceholderText(HostStation());
  station_->setAccessibleName(QStringLiteral("Station name"));
  clockZone_->setObjectName(QStringLiteral("ArchiveClockZone"));
  clockZone_->setPlaceholderText(QStringLiteral("none"));
  clockZone_->setAccessibleName(QStringLiteral("Receiver clock zone"));
  clockZone_->setToolTip(QStringLiteral(
      "The receiver clock's offset from UTC (+02:00, -0500) for logs whose times have no zone"));
  file_->setObjectName(QStringLiteral("ArchiveFile"));
  file_->setAccessibleName(QStringLiteral("Archive file or server URI"));
  file_->setToolTip(QStringLiteral(
      "An SQLite file, or a PostgreSQL server's postgresql://USER@HOST[:PORT]/DBNAME; its "
      "password belongs in ~/.pgpass"));
  problem_->setObjectName(QStringLiteral("ArchiveSettingsProblem"));
  problem_->setTextFormat(Qt::PlainText);
  problem_->setWordWrap(true);

  auto* browse = new QPushButton(QStringLiteral("&Browse\u2026"), this);
  browse->setObjectName(QStringLiteral("ArchiveBrowse"));
  // Without this, Browse would be an auto-default button of the dialog and could take the Return
  // key that is meant for OK.
  browse->setAutoDefault(false);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(file_, 1);
  fileRow->addWidget(browse);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("&Station:"), station_);
  form->addRow(QStringLiteral("Clock &zone:"), clockZone_);
  auto* fileLabel = new QLabel(QStringLiteral("Archive &file:"), this);
  // The form layout makes a field the buddy of its label only when the row holds a single widget.
  // This row holds a layout, so the label's Alt+F needs the buddy set by hand.
  fileLabel->setBuddy(file_);
  form->addRow(fileLabel, fileRow);
  form->addRow(problem_);
  form->addRow(buttons);
  file_->setMinimumWidth(file_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);

  connect(browse, &QPushButton::clicked, this, &ArchiveSettingsDialog::Browse);
  connect(buttons, &QDialogButtonBox::accepted, this, &ArchiveSettingsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ArchiveSettingsDialog::reject);
}

ArchivePlace ArchiveSettingsDialog::Place() const {
  // The keep switch has no field in the dialog: it is handed back as it came in.
  return {keep_, file_->text().trimmed(), station_->text().trimmed(), clockZone_->text().trimmed()};
}

void ArchiveSettingsDialog::Browse() {
  const QFileInfo current(file_->text());
  const OpenDialogSettings settings{
      current.fileName(), QStringLiteral("Archives (*.sqlite)|*.sqlite|All Files (*.*)|*.*"), 1, 2,
      current.absolutePath()};
  const QString chosen = dialog_.Show(settings, this);
  // A cancelled file dialog gives an empty name, and the field then keeps its text.
  if (!chosen.isEmpty()) file_->setText(chosen);
}

// Runs the checks in order and stops at the first that fails, with its reason in the label and the
// focus in its field. Only the base call at the end closes the dialog.
void ArchiveSettingsDialog::accept() {
  const QString zone = clockZone_->text().trimmed();
  // An empty zone passes as "none"; "+02:00" has to parse.
  if (!zone.isEmpty() && !ParseClockZone(ToLocalBytes(zone))) {
    problem_->setText(QStringLiteral("the clock zone is an offset such as +02:00 or -0500"));
    clockZone_->setFocus();
    return;
  }
  if (file_->text().trimmed().isEmpty()) {
    problem_->setText(QStringLiteral("name the archive's file"));
    file_->setFocus();
    return;
  }
  // Checks the trimmed text, the same that Place() returns, so what was checked is what the caller
  // gets.
  if (const std::optional<QString> problem = ArchiveUriProblem(file_->text().trimmed())) {
    problem_->setText(*problem);
    file_->setFocus();
    return;
  }
  QDialog::accept();
}

ArchiveSettingsPrompt& ArchiveSettingsDialogPrompt() {
  class Modal : public ArchiveSettingsPrompt {
   public:
    std::optional<ArchivePlace> Ask(const ArchivePlace& place, FileDialog& dialog,
                                    QWidget* owner) override {
      ArchiveSettingsDialog box(place, dialog, owner);
      // The fields are read while the box still lives; Cancel leaves through the empty optional.
      if (box.exec() != QDialog::Accepted) return std::nullopt;
      return box.Place();
    }
  };
  static Modal modal;
  return modal;
}

}  // namespace vesk::ui

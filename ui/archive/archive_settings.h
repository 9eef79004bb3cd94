#pragma once

#include <QDialog>
#include <QString>

#include <optional>

#include "ui/platform/platform.h"

class QLabel;
class QLineEdit;

namespace vesk::ui {

class KeptSettings;

// What the window keeps its runs' frames as, and where: remembered between starts in the
// settings file.
struct ArchivePlace {
  bool keep = false;  // Keep in Archive: the runs that follow store their frames
  QString file;       // the archive's file, or a PostgreSQL server's URI
  QString station;    // the receiving station's name; empty: the computer's host name
  QString clockZone;  // the receiver clock's offset ("+02:00"); empty: none
};

// `archive.sqlite` in the program's data folder ($XDG_DATA_HOME/vesk-decoder/, else
// ~/.local/share/vesk-decoder/).
[[nodiscard]] QString DefaultArchiveFile();
// The computer's host name, the station when none is given.
[[nodiscard]] QString HostStation();

// The archive's settings from the settings file, the defaults for what it does not hold.
[[nodiscard]] ArchivePlace LoadArchivePlace(const KeptSettings& kept);
// Keeps `place`; a server URI that cannot be used (one that holds a password) is never kept:
// the file kept before stays.
void SaveArchivePlace(KeptSettings& kept, const ArchivePlace& place);
// Why `archive`, a PostgreSQL server's URI, cannot be used (it holds a password, or does not
// parse); none for a good URI or a file.
[[nodiscard]] std::optional<QString> ArchiveUriProblem(const QString& archive);

// "Archive Settings…": the station's name, the clock zone and the archive's file or server URI.
// OK is taken only for a clock zone that parses (or none) and a file that is named or a URI
// without a password; otherwise the dialog
// says what is wrong and stays.
class ArchiveSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // Starts with `place`; Browse… asks `dialog` for the file.
  ArchiveSettingsDialog(const ArchivePlace& place, FileDialog& dialog, QWidget* parent = nullptr);

  // The fields as set, with the switch of `place` unchanged.
  [[nodiscard]] ArchivePlace Place() const;

  void accept() override;

 private:
  void Browse();

  FileDialog& dialog_;
  bool keep_;
  QLineEdit* station_;
  QLineEdit* clockZone_;
  QLineEdit* file_;
  QLabel* problem_;
};

// Asks for the archive's settings; nothing when the user cancels. Tests answer for the user.
class ArchiveSettingsPrompt {
 public:
  virtual ~ArchiveSettingsPrompt() = default;
  virtual std::optional<ArchivePlace> Ask(const ArchivePlace& place, FileDialog& dialog,
                                          QWidget* owner) = 0;
};

// The real dialog, shown modal over `owner`.
[[nodiscard]] ArchiveSettingsPrompt& ArchiveSettingsDialogPrompt();

}  // namespace vesk::ui

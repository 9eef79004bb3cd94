#pragma once

#include <QDialog>
#include <QString>

#include "ui/platform/platform.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace vesk::ui {

// What listening to a TNC is set up with; the window keeps it from one dialog to the next.
struct ListenSettings {
  QString address = QStringLiteral("localhost:8001");
  QString baud = QStringLiteral("9600");
  QString log;  // empty: the day's log in the folder given to the dialog
};

// The name of the day's LOG, "vesk-YYYY-MM-DD.txt" with today's UTC date, in `folder`.
[[nodiscard]] QString DayLogPath(const QString& folder);

// "Listen to TNC…": the TNC's address, the baud rate (for a serial device only) and the LOG the
// packets heard are written to. OK is taken only for an address and a baud rate that parse and
// a LOG that is named and can be listened into (LogWriteProblem); otherwise the dialog says what
// is wrong and stays.
class ListenDialog : public QDialog {
  Q_OBJECT

 public:
  // Starts with `settings`; Browse… asks `dialog` for the LOG, starting in `folder`.
  ListenDialog(const ListenSettings& settings, FileDialog& dialog, const QString& folder,
               QWidget* parent = nullptr);

  [[nodiscard]] ListenSettings Settings() const;

  void accept() override;

 private:
  void AddressEdited();
  void Browse();
  // Shows `text` as the problem with `field`, which takes the focus.
  void ShowProblem(QWidget* field, const QString& text);

  FileDialog& dialog_;
  QString folder_;
  QLineEdit* address_;
  QComboBox* baud_;
  QLineEdit* log_;
  QLabel* problem_;
};

// Asks for the listening settings; nothing when the user cancels. Tests answer for the user.
class ListenPrompt {
 public:
  virtual ~ListenPrompt() = default;
  virtual std::optional<ListenSettings> Ask(const ListenSettings& settings, FileDialog& dialog,
                                            const QString& folder, QWidget* owner) = 0;
};

// The real dialog, shown modal over `owner`.
[[nodiscard]] ListenPrompt& ListenDialogPrompt();

}  // namespace vesk::ui

#pragma once

#include <QDialog>
#include <QString>

#include "ui/platform/platform.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace vesk::ui {

// What listening is set up with; the window keeps it from one dialog to the next.
struct ListenSettings {
  QString address = QStringLiteral("localhost:8001");  // the TNC's
  QString baud = QStringLiteral("9600");
  QString log;  // empty: the day's log in the folder given to the dialog
  enum class Source { kTnc, kAprsIs };
  Source source = Source::kTnc;
  QString server = QStringLiteral("rotate.aprs2.net:14580");  // the network's server
  QString call = QString();  // none by default: each operator gives their own
  QString filter = QStringLiteral("b/VESK*");
};

// The name of the day's LOG, "vesk-YYYY-MM-DD.txt" with today's UTC date, in `folder`.
[[nodiscard]] QString DayLogPath(const QString& folder);

// "Listen…": the source, either a TNC (its address and, for a serial device only, the baud rate)
// or a server of the network (its address, the call to log in with and the filter), and the LOG
// the packets heard are written to. Only the chosen source's fields are shown. OK is taken only
// for fields that pass their checks and a LOG that is named and can be listened into
// (LogWriteProblem); otherwise the dialog says what is wrong and stays.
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
  void SourceChosen();
  void Browse();
  // Whether the server's fields pass; otherwise the problem is shown at the field.
  bool ServerFieldsPass();
  // Whether the LOG is named and can be listened into; otherwise the problem is shown.
  bool LogFits();
  // Shows `text` as the problem with `field`, which takes the focus.
  void ShowProblem(QWidget* field, const QString& text);

  FileDialog& dialog_;
  QString folder_;
  QRadioButton* tnc_;
  QRadioButton* aprsIs_;
  QLineEdit* address_;
  QComboBox* baud_;
  QLineEdit* server_;
  QLineEdit* call_;
  QLineEdit* filter_;
  QFormLayout* form_ = nullptr;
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

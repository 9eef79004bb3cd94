/*
 * Collects the settings for listening, checks them on OK and hands them back as a ListenSettings.
 * The constructor fills the fields and runs both field slots once, so the visible rows match the
 * starting values. accept() picks its checks by the chosen source and ends with LogFits for either
 * one; a failed check goes to ShowProblem and the dialog stays open. Settings() reads the widgets
 * afresh, so it works after exec() has returned, for as long as the dialog object lives.
 */
#include "ui/live/listen_dialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <optional>
#include <string>

#include "live/aprs_is_login.h"
#include "live/link_status.h"
#include "live/log_recorder.h"
#include "live/tnc_address.h"
#include "ui/look/text_codec.h"

namespace vesk::ui {

// The date is read at each call and turns over at midnight UTC: at 23:30 on the 7th in a zone two
// hours behind UTC, the name already carries the 8th.
QString DayLogPath(const QString& folder) {
  const QString day = QDateTime::currentDateTimeUtc().date().toString(QStringLiteral("yyyy-MM-dd"));
  return QDir(folder).filePath(QStringLiteral("vesk-%1.txt").arg(day));
}

// An empty settings.log becomes the day's path here, so Settings() later returns that path and not
// the empty text. `dialog` is kept by reference and has to outlive this object.
ListenDialog::ListenDialog(const ListenSettings& settings, FileDialog& dialog,
                           const QString& folder, QWidget* parent)
    : QDialog(parent),
      dialog_(dialog),
      folder_(folder),
      tnc_(new QRadioButton(QStringLiteral("&TNC (KISS)"), this)),
      aprsIs_(new QRadioButton(QStringLiteral("A&PRS-IS server"), this)),
      address_(new QLineEdit(settings.address, this)),
      baud_(new QComboBox(this)),
      server_(new QLineEdit(settings.server, this)),
      call_(new QLineEdit(settings.call, this)),
      filter_(new QLineEdit(settings.filter, this)),
      log_(new QLineEdit(settings.log.isEmpty() ? DayLogPath(folder) : settings.log, this)),
      problem_(new QLabel(this)) {
  setObjectName(QStringLiteral("ListenDialog"));
  setWindowTitle(QStringLiteral("Listen"));
  tnc_->setObjectName(QStringLiteral("SourceTnc"));
  aprsIs_->setObjectName(QStringLiteral("SourceAprsIs"));
  (settings.source == ListenSettings::Source::kAprsIs ? aprsIs_ : tnc_)->setChecked(true);
  address_->setObjectName(QStringLiteral("TncAddress"));
  baud_->setObjectName(QStringLiteral("Baud"));
  baud_->setAccessibleName(QStringLiteral("Baud rate"));
  for (const int rate : TncAddress::kBauds) baud_->addItem(QString::number(rate));
  // Works only once the rates are in the list: a text that matches no entry leaves the first rate
  // selected.
  baud_->setCurrentText(settings.baud);
  server_->setObjectName(QStringLiteral("ServerAddress"));
  call_->setObjectName(QStringLiteral("Call"));
  // Also cuts a longer call that came in with the settings.
  call_->setMaxLength(static_cast<int>(kMaxCallLength));
  filter_->setObjectName(QStringLiteral("Filter"));
  log_->setObjectName(QStringLiteral("ListenLog"));
  problem_->setObjectName(QStringLiteral("ListenProblem"));
  // Messages can repeat typed text and paths, which must not be read as markup.
  problem_->setTextFormat(Qt::PlainText);
  problem_->setWordWrap(true);

  auto* browse = new QPushButton(QStringLiteral("&Browse\u2026"), this);
  browse->setObjectName(QStringLiteral("Browse"));
  // Push buttons in a dialog are auto-default; without this, Enter could press Browse in place of
  // OK.
  browse->setAutoDefault(false);
  auto* logRow = new QHBoxLayout;
  logRow->addWidget(log_, 1);
  logRow->addWidget(browse);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* sourceRow = new QHBoxLayout;
  sourceRow->addWidget(tnc_);
  sourceRow->addWidget(aprsIs_);
  sourceRow->addStretch(1);
  auto* form = new QFormLayout(this);
  // SourceChosen hides rows through form_, so it must be set before that slot first runs.
  form_ = form;
  form->addRow(QStringLiteral("Source:"), sourceRow);
  form->addRow(QStringLiteral("TNC &address:"), address_);
  form->addRow(QStringLiteral("Baud &rate:"), baud_);
  form->addRow(QStringLiteral("Server a&ddress:"), server_);
  form->addRow(QStringLiteral("&Call:"), call_);
  form->addRow(QStringLiteral("&Filter:"), filter_);
  auto* logLabel = new QLabel(QStringLiteral("&Log:"), this);
  logLabel->setBuddy(log_);  // a label of a row of widgets takes its access key from its buddy
  form->addRow(logLabel, logRow);
  form->addRow(problem_);
  form->addRow(buttons);
  address_->setMinimumWidth(address_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
  server_->setMinimumWidth(address_->minimumWidth());

  // One connection is enough: the two radio buttons exclude each other, so choosing either one
  // toggles tnc_.
  connect(tnc_, &QRadioButton::toggled, this, &ListenDialog::SourceChosen);
  connect(address_, &QLineEdit::textChanged, this, &ListenDialog::AddressEdited);
  connect(browse, &QPushButton::clicked, this, &ListenDialog::Browse);
  connect(buttons, &QDialogButtonBox::accepted, this, &ListenDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ListenDialog::reject);
  // The starting values were set before the connections were made, so neither slot has run for
  // them yet.
  AddressEdited();
  SourceChosen();
}

// The braces fill the first three members in their declared order (address, baud, log), so
// reordering the struct would mix them up. Hidden fields are read too, which keeps the other
// source's values for the next dialog.
ListenSettings ListenDialog::Settings() const {
  ListenSettings settings{address_->text().trimmed(), baud_->currentText(), log_->text()};
  settings.source =
      aprsIs_->isChecked() ? ListenSettings::Source::kAprsIs : ListenSettings::Source::kTnc;
  settings.server = server_->text().trimmed();
  settings.call = call_->text().trimmed();
  settings.filter = filter_->text();  // passed on unchanged, blanks included
  return settings;
}

// Only the chosen source's rows are shown.
void ListenDialog::SourceChosen() {
  const bool tnc = tnc_->isChecked();
  // The casts give the list one element type; setRowVisible hides a field's label along with it.
  for (QWidget* field : {static_cast<QWidget*>(address_), static_cast<QWidget*>(baud_)}) {
    form_->setRowVisible(field, tnc);
  }
  for (QWidget* field : {server_, call_, filter_}) form_->setRowVisible(field, !tnc);
  // An old message is about a field of the source just left. Adjusting the size then takes back
  // the height of the hidden rows and of the message.
  problem_->clear();
  adjustSize();
}

// The baud rate is a serial device's only.
void ListenDialog::AddressEdited() {
  // A leading slash marks a device path: "/dev/ttyS0" enables the box, "localhost:8001" disables
  // it.
  baud_->setEnabled(address_->text().trimmed().startsWith(u'/'));
}

// Starts in the folder of the log named now, or in folder_ when the field holds no file name. An
// empty answer leaves the field as it was.
void ListenDialog::Browse() {
  const QFileInfo current(log_->text());
  OpenDialogSettings settings{current.fileName(),
                              QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*"), 1, 2,
                              current.fileName().isEmpty() ? folder_ : current.absolutePath()};
  const QString chosen = dialog_.Show(settings, this);
  if (!chosen.isEmpty()) log_->setText(chosen);
}

// The problem is the field's description for a screen reader, and the dialog grows to show all
// of it: the label wraps at the dialog's width, and a long path would be cut off otherwise.
void ListenDialog::ShowProblem(QWidget* field, const QString& text) {
  problem_->setText(text);
  for (QWidget* other : {static_cast<QWidget*>(address_), static_cast<QWidget*>(server_),
                         static_cast<QWidget*>(call_), static_cast<QWidget*>(filter_),
                         static_cast<QWidget*>(log_)}) {
    // Clearing the other fields' descriptions keeps an earlier problem from being read out at a
    // field that has since been corrected.
    other->setAccessibleDescription(other == field ? text : QString());
  }
  field->setFocus();
  // Brings the layout up to date with the new text at once; the height asked for next would
  // otherwise be the old one. The dialog only grows: at 300 pixels a need of 340 resizes it, a
  // need of 280 does not.
  layout()->activate();
  const int needed = layout()->totalHeightForWidth(width());
  if (needed > height()) resize(width(), needed);
}

// Stops at the first field that fails, so `error` holds that field's message. Server and call are
// trimmed as in Settings() and the filter is not, so the checks see what the caller will get.
bool ListenDialog::ServerFieldsPass() {
  std::string error;
  QLineEdit* wrong = nullptr;
  if (!ParseServerAddress(ToLocalBytes(server_->text().trimmed()), error)) {
    wrong = server_;
  } else if (!ValidCall(ToLocalBytes(call_->text().trimmed()), error)) {
    wrong = call_;
  } else if (!ValidFilter(ToLocalBytes(filter_->text()), error)) {
    wrong = filter_;
  }
  if (!wrong) return true;
  ShowProblem(wrong, FromLocalBytes(error));
  return false;
}

bool ListenDialog::LogFits() {
  if (log_->text().trimmed().isEmpty()) {
    ShowProblem(log_, QStringLiteral("name the log the packets heard are written to"));
    return false;
  }
  // Told here, while the LOG can still be changed: a FIFO, a folder, a file that cannot be
  // written, a folder that does not exist.
  const std::string log = ToLocalBytes(QFileInfo(log_->text()).absoluteFilePath());
  // A value means the log cannot be used. The message leads with the absolute path, which shows
  // where a relative name would end up.
  if (const std::optional<std::string> why = LogWriteProblem(log)) {
    ShowProblem(log_, FromLocalBytes(log + ": " + *why));
    return false;
  }
  return true;
}

// Returning without QDialog::accept() is what keeps the dialog open. Only the chosen source's
// fields are checked, so a bad value in a hidden row does not block OK.
void ListenDialog::accept() {
  if (aprsIs_->isChecked()) {
    if (ServerFieldsPass() && LogFits()) QDialog::accept();
    return;
  }
  std::string error;
  const std::optional<TncAddress> tnc =
      ParseTncAddress(ToLocalBytes(address_->text().trimmed()), error);
  if (!tnc) {
    ShowProblem(address_, FromLocalBytes(error));
    return;
  }
  // An address that parses can still be refused; this check needs the parsed value and so comes
  // second.
  if (const std::optional<std::string> refused = RefusedTncText(*tnc)) {
    ShowProblem(address_, FromLocalBytes(*refused));
    return;
  }
  if (LogFits()) QDialog::accept();
}

// The prompt holds no state, so one static object serves every call. The dialog lives on the stack
// of Ask, and its settings are copied out before it goes.
ListenPrompt& ListenDialogPrompt() {
  class Modal : public ListenPrompt {
   public:
    std::optional<ListenSettings> Ask(const ListenSettings& settings, FileDialog& dialog,
                                      const QString& folder, QWidget* owner) override {
      ListenDialog box(settings, dialog, folder, owner);
      if (box.exec() != QDialog::Accepted) return std::nullopt;
      return box.Settings();
    }
  };
  static Modal modal;
  return modal;
}

}  // namespace vesk::ui

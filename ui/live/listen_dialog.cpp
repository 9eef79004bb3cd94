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

#include <optional>
#include <string>

#include "live/link_status.h"
#include "live/log_recorder.h"
#include "live/tnc_address.h"
#include "ui/look/text_codec.h"

namespace vesk::ui {

QString DayLogPath(const QString& folder) {
  const QString day = QDateTime::currentDateTimeUtc().date().toString(QStringLiteral("yyyy-MM-dd"));
  return QDir(folder).filePath(QStringLiteral("vesk-%1.txt").arg(day));
}

ListenDialog::ListenDialog(const ListenSettings& settings, FileDialog& dialog,
                           const QString& folder, QWidget* parent)
    : QDialog(parent),
      dialog_(dialog),
      folder_(folder),
      address_(new QLineEdit(settings.address, this)),
      baud_(new QComboBox(this)),
      log_(new QLineEdit(settings.log.isEmpty() ? DayLogPath(folder) : settings.log, this)),
      problem_(new QLabel(this)) {
  setObjectName(QStringLiteral("ListenDialog"));
  setWindowTitle(QStringLiteral("Listen to TNC"));
  address_->setObjectName(QStringLiteral("TncAddress"));
  baud_->setObjectName(QStringLiteral("Baud"));
  baud_->setAccessibleName(QStringLiteral("Baud rate"));
  for (const int rate : TncAddress::kBauds) baud_->addItem(QString::number(rate));
  baud_->setCurrentText(settings.baud);
  log_->setObjectName(QStringLiteral("ListenLog"));
  problem_->setObjectName(QStringLiteral("ListenProblem"));
  problem_->setTextFormat(Qt::PlainText);
  problem_->setWordWrap(true);

  auto* browse = new QPushButton(QStringLiteral("&Browse\u2026"), this);
  browse->setObjectName(QStringLiteral("Browse"));
  browse->setAutoDefault(false);
  auto* logRow = new QHBoxLayout;
  logRow->addWidget(log_, 1);
  logRow->addWidget(browse);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("TNC &address:"), address_);
  form->addRow(QStringLiteral("Baud &rate:"), baud_);
  auto* logLabel = new QLabel(QStringLiteral("&Log:"), this);
  logLabel->setBuddy(log_);  // a label of a row of widgets takes its access key from its buddy
  form->addRow(logLabel, logRow);
  form->addRow(problem_);
  form->addRow(buttons);
  address_->setMinimumWidth(address_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);

  connect(address_, &QLineEdit::textChanged, this, &ListenDialog::AddressEdited);
  connect(browse, &QPushButton::clicked, this, &ListenDialog::Browse);
  connect(buttons, &QDialogButtonBox::accepted, this, &ListenDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ListenDialog::reject);
  AddressEdited();
}

ListenSettings ListenDialog::Settings() const {
  return {address_->text().trimmed(), baud_->currentText(), log_->text()};
}

// The baud rate is a serial device's only.
void ListenDialog::AddressEdited() {
  baud_->setEnabled(address_->text().trimmed().startsWith(u'/'));
}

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
  for (QWidget* other : {static_cast<QWidget*>(address_), static_cast<QWidget*>(log_)}) {
    other->setAccessibleDescription(other == field ? text : QString());
  }
  field->setFocus();
  layout()->activate();
  const int needed = layout()->totalHeightForWidth(width());
  if (needed > height()) resize(width(), needed);
}

void ListenDialog::accept() {
  std::string error;
  const std::optional<TncAddress> tnc =
      ParseTncAddress(ToLocalBytes(address_->text().trimmed()), error);
  if (!tnc) {
    ShowProblem(address_, FromLocalBytes(error));
    return;
  }
  if (const std::optional<std::string> refused = RefusedTncText(*tnc)) {
    ShowProblem(address_, FromLocalBytes(*refused));
    return;
  }
  if (log_->text().trimmed().isEmpty()) {
    ShowProblem(log_, QStringLiteral("name the log the packets heard are written to"));
    return;
  }
  // Told here, while the LOG can still be changed: a FIFO, a folder, a file that cannot be
  // written, a folder that does not exist.
  const std::string log = ToLocalBytes(QFileInfo(log_->text()).absoluteFilePath());
  if (const std::optional<std::string> why = LogWriteProblem(log)) {
    ShowProblem(log_, FromLocalBytes(log + ": " + *why));
    return;
  }
  QDialog::accept();
}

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

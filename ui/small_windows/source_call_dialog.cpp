/*
 * Asks for a station call in one text field and lets OK through only when the field is empty or
 * parses as a call pattern. accept() makes that check and Pattern() parses again for the caller,
 * both starting from Call(), so no parsed result is stored that could differ from the field.
 */
#include "ui/small_windows/source_call_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <string>

#include "ui/look/text_codec.h"

namespace vesk::ui {

SourceCallDialog::SourceCallDialog(const QString& call, QWidget* parent)
    : QDialog(parent), call_(new QLineEdit(call, this)), problem_(new QLabel(this)) {
  setObjectName(QStringLiteral("SourceCallDialog"));
  setWindowTitle(QStringLiteral("Source Call"));
  call_->setObjectName(QStringLiteral("SourceCall"));
  call_->setPlaceholderText(QStringLiteral("every station"));
  problem_->setObjectName(QStringLiteral("SourceCallProblem"));
  problem_->setTextFormat(Qt::PlainText);
  problem_->setWordWrap(true);

  auto* about = new QLabel(
      QStringLiteral("Decode only the tagged lines sent by this station (VESK-1, or VESK* for "
                     "any SSID); the others are still echoed and copied. Empty: every tagged "
                     "line is decoded."),
      this);
  about->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* form = new QFormLayout(this);
  form->addRow(about);
  form->addRow(QStringLiteral("Source &call:"), call_);
  form->addRow(problem_);
  form->addRow(buttons);
  // Wide enough for the explanation in three lines; the problem wraps below the field.
  setMinimumWidth(call_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 50);

  connect(buttons, &QDialogButtonBox::accepted, this, &SourceCallDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &SourceCallDialog::reject);
}

QString SourceCallDialog::Call() const { return call_->text().trimmed(); }

std::optional<CallPattern> SourceCallDialog::Pattern() const {
  // The message is dropped here, and a call that does not parse gives nothing, just as an empty
  // field does. Only after accept() has let the dialog close does nothing reliably mean "no call".
  std::string error;
  return Call().isEmpty() ? std::nullopt : ParseCallPattern(ToLocalBytes(Call()), error);
}

void SourceCallDialog::accept() {
  std::string error;
  // Returning without QDialog::accept() is what keeps the dialog open, with the focus back in the
  // field.
  if (!Call().isEmpty() && !ParseCallPattern(ToLocalBytes(Call()), error)) {
    problem_->setText(FromLocalBytes(error));
    call_->setAccessibleDescription(problem_->text());
    call_->setFocus();
    // Grown to show the whole problem, which wraps at the dialog's width.
    layout()->activate();
    // The layout was activated first so that this height counts the new message. The dialog only
    // grows, so a larger size chosen by the user stays.
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > height()) resize(width(), needed);
    return;
  }
  QDialog::accept();
}

}  // namespace vesk::ui

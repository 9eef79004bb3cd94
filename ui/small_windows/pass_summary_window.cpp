#include "ui/small_windows/pass_summary_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include "ui/look/twips_colours_fonts.h"

namespace vesk::ui {

PassSummaryWindow::PassSummaryWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      choiceLabel_(new QLabel(QStringLiteral("&Pass:"), this)),
      choice_(new QComboBox(this)),
      text_(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("PassSummary"));
  setWindowTitle(QStringLiteral("Pass Summary"));
  text_->setObjectName(QStringLiteral("PassSummaryText"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(CourierFont(9.75));
  text_->setAccessibleName(QStringLiteral("Pass summary"));
  choice_->setObjectName(QStringLiteral("PassSummaryChoice"));
  choice_->setAccessibleName(QStringLiteral("Pass"));
  choiceLabel_->setBuddy(choice_);
  auto* layout = new QVBoxLayout(this);
  auto* choiceRow = new QHBoxLayout;
  choiceRow->addWidget(choiceLabel_);
  choiceRow->addWidget(choice_);
  choiceRow->addStretch(1);
  layout->addLayout(choiceRow);
  layout->addWidget(text_);
  // A log of one pass has nothing to choose.
  choiceLabel_->hide();
  choice_->hide();
  connect(choice_, &QComboBox::activated, this, &PassSummaryWindow::PassChosen);
  // Wide enough for the channel lines, tall enough for a pass with times and five channels.
  const QFontMetrics metrics(text_->font());
  resize(metrics.horizontalAdvance(QString(96, u'x')), metrics.lineSpacing() * 12);
  for (const QKeySequence& keys :
       {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
    connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
  }
}

void PassSummaryWindow::ShowSummary(const QString& text, const QString& logName) {
  setWindowTitle(logName.isEmpty() ? QStringLiteral("Pass Summary")
                                   : QStringLiteral("Pass Summary \u2014 ") + logName);
  if (text == text_->toPlainText()) return;
  const int scrolled = text_->verticalScrollBar()->value();
  text_->setPlainText(text);
  text_->verticalScrollBar()->setValue(scrolled);
}

void PassSummaryWindow::ShowPasses(const QStringList& summaries, const QString& logName) {
  logName_ = logName;
  const int count = static_cast<int>(summaries.size());
  const int before = choice_->currentIndex();
  const bool newest = before < 0 || before + 1 >= choice_->count();
  summaries_ = summaries;
  if (choice_->count() != count) {
    choice_->clear();
    for (int i = 0; i < count; ++i)
      choice_->addItem(QStringLiteral("pass %1 of %2").arg(i + 1).arg(count));
  }
  const int shown = newest || before >= count ? count - 1 : before;
  choice_->setCurrentIndex(shown);
  choiceLabel_->setVisible(count > 1);
  choice_->setVisible(count > 1);
  ShowSummary(shown >= 0 ? summaries_[shown] : QString(), logName);
}

void PassSummaryWindow::PassChosen(int index) {
  if (index >= 0 && index < summaries_.size()) ShowSummary(summaries_[index], logName_);
}

QString PassSummaryWindow::Summary() const { return text_->toPlainText(); }

void PassSummaryWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  emit Shown(true);
}

void PassSummaryWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  emit Shown(false);
}

}  // namespace vesk::ui

/*
 * Shows a summary text in a read-only view inside a window of its own. ShowSummary sets the title
 * and text, and Summary reads the text back from the view, which holds the only copy. Shown is
 * emitted from the show and hide events, so closing the window by key or close box reports it too.
 */
#include "ui/small_windows/pass_summary_window.h"

#include <QKeySequence>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include "ui/look/twips_colours_fonts.h"

namespace vesk::ui {

PassSummaryWindow::PassSummaryWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), text_(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("PassSummary"));
  setWindowTitle(QStringLiteral("Pass Summary"));
  text_->setObjectName(QStringLiteral("PassSummaryText"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(CourierFont(9.75));
  text_->setAccessibleName(QStringLiteral("Pass summary"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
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
  // The title is already up to date here; leaving equal text alone also keeps the user's
  // selection.
  if (text == text_->toPlainText()) return;
  // Replacing the text resets the view, so the position is saved first; the scroll bar limits it
  // to its new range if the text got shorter.
  const int scrolled = text_->verticalScrollBar()->value();
  text_->setPlainText(text);
  text_->verticalScrollBar()->setValue(scrolled);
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

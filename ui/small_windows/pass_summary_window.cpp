#include "ui/small_windows/pass_summary_window.h"

#include <QPlainTextEdit>
#include <QScrollBar>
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
}

void PassSummaryWindow::ShowSummary(const QString& text) {
  if (text == text_->toPlainText()) return;
  const int scrolled = text_->verticalScrollBar()->value();
  text_->setPlainText(text);
  text_->verticalScrollBar()->setValue(scrolled);
}

QString PassSummaryWindow::Summary() const { return text_->toPlainText(); }

}  // namespace vesk::ui

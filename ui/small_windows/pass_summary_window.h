#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace vesk::ui {

// "Pass Summary": the figures of the pass so far (times, frames heard and missed, each
// channel's minimum, mean and maximum) in a small window of its own, which does not block the
// main window and is kept current by it. Esc and Ctrl+W close it.
class PassSummaryWindow : public QWidget {
  Q_OBJECT

 public:
  explicit PassSummaryWindow(QWidget* parent = nullptr);

  // Shows `text`, the summary's lines, of the log named `logName` (its file name; empty before
  // the first log); the view stays where the user scrolled it.
  void ShowSummary(const QString& text, const QString& logName);
  [[nodiscard]] QString Summary() const;

 signals:
  // The window has been shown or hidden.
  void Shown(bool shown);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QPlainTextEdit* text_;
};

}  // namespace vesk::ui

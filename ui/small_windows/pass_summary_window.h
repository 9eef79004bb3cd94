#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace vesk::ui {

// "Pass Summary": the figures of the pass so far (times, frames heard and missed, each
// channel's minimum, mean and maximum) in a small window of its own, which does not block the
// main window and is kept current by it.
class PassSummaryWindow : public QWidget {
  Q_OBJECT

 public:
  explicit PassSummaryWindow(QWidget* parent = nullptr);

  // Shows `text`, the summary's lines; the view stays where the user scrolled it.
  void ShowSummary(const QString& text);
  [[nodiscard]] QString Summary() const;

 private:
  QPlainTextEdit* text_;
};

}  // namespace vesk::ui

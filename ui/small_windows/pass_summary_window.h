#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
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
  // Shows the summaries of a run's passes, oldest first, with a choice of pass where there are
  // several ("pass 2 of 3"): the newest, or the one the user chose while it was not the newest.
  void ShowPasses(const QStringList& summaries);
  [[nodiscard]] QString Summary() const;

 private:
  void PassChosen(int index);

  QLabel* choiceLabel_;
  QComboBox* choice_;
  QPlainTextEdit* text_;
  QStringList summaries_;
};

}  // namespace vesk::ui

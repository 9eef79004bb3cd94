#pragma once

#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>

#include <cstdint>
#include <string_view>

namespace vesk::ui {

// The log pane: read-only plain text whose inserted pieces keep their own colour. The user can
// place the caret (and select) with the mouse and the keys; the next text goes in there.
class LogPane : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit LogPane(QWidget* parent = nullptr);

  // Inserts `text` at the caret and colours exactly the inserted characters with `colour`
  // (&H00BBGGRR); the caret then stands right after the text, with nothing selected. A
  // selection is not replaced: the text goes in at its start.
  void AppendLogText(const QString& text, std::uint32_t colour);
  // The same for log bytes, shown as Windows-1252 text.
  void AppendLogText(std::string_view bytes, std::uint32_t colour);

  // A run's echoes go in between these two calls as one edit, so the pane lays out its text
  // once per run rather than once per line; all of it is in the document when EndRun returns.
  // No window events may run in between.
  void BeginRun();
  void EndRun();

 private:
  void Insert(const QString& text, std::uint32_t colour);
  void Flush();

  QTextCursor cursor_;  // the caret during a run
  QString pending_;     // text of the run not yet inserted, all in formatColour_
  bool inRun_ = false;
  QTextCharFormat format_;
  std::uint32_t formatColour_ = 0xFFFFFFFF;  // no colour yet
};

}  // namespace vesk::ui

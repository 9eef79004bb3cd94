#pragma once

#include <QAbstractScrollArea>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::ui {

// The log pane: read-only text whose inserted pieces keep their own colour. It keeps the log's
// lines as their bytes and draws only the lines in view, so that a pass of a million lines
// costs little more memory than its text and no layout of lines that are not shown. The user
// places the caret (and selects) with the mouse; the next text goes in there. Ctrl+C copies
// the selection, Ctrl+A selects everything.
//
// Positions count characters from the start of the text, one for each line end.
class LogPane : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit LogPane(QWidget* parent = nullptr);

  // Inserts `bytes` (Windows-1252 text) at the caret and colours exactly the inserted
  // characters with `colour` (&H00BBGGRR); the caret then stands right after the text, with
  // nothing selected. A selection is not replaced: the text goes in at its start. LF, CR LF and
  // a lone CR each end a line.
  void AppendLogText(std::string_view bytes, std::uint32_t colour);

  // A run's echoes go in between these two calls and reach the text as one insertion, so a
  // long run costs one pass over the pane's lines. All of it is in the pane when EndRun
  // returns. No window events may run in between.
  void BeginRun();
  void EndRun();

  // Reading the pane back.
  [[nodiscard]] QString toPlainText() const;
  [[nodiscard]] qsizetype CaretPosition() const;
  [[nodiscard]] bool HasSelection() const;
  [[nodiscard]] QString SelectedText() const;
  // The colour of the character at `position`.
  [[nodiscard]] std::uint32_t ColourAt(qsizetype position) const;
  // Places the caret at `position`, selecting from `anchor` when one is given.
  void SetCaret(qsizetype position, qsizetype anchor = -1);
  // Where the character at `position` is drawn, in viewport coordinates (its centre).
  [[nodiscard]] QPoint PointOf(qsizetype position) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // A colour from character `begin` of its line on, up to the next change.
  struct ColourChange {
    std::uint32_t begin;
    std::uint32_t colour;
  };
  struct Line {
    std::string text;
    std::uint32_t colour = 0;           // from the first character on
    std::vector<ColourChange> changes;  // later colours, sorted; most lines have none
  };
  struct Place {
    std::size_t line = 0;
    std::size_t column = 0;
    friend bool operator==(const Place&, const Place&) = default;
    friend auto operator<=>(const Place&, const Place&) = default;
  };
  // The line the run's text goes on with.
  Line& Current();
  static void AppendColoured(Line& line, std::string_view text,
                             std::span<const ColourChange> colours);
  [[nodiscard]] static std::uint32_t ColourOf(const Line& line, std::size_t column);
  [[nodiscard]] qsizetype PositionOf(Place place) const;
  [[nodiscard]] Place PlaceOf(qsizetype position) const;
  [[nodiscard]] Place PlaceAt(const QPoint& point) const;
  [[nodiscard]] QString TextBetween(Place from, Place to) const;
  // Rows of wrapped text, and the first row of every line, after the text or the width change.
  void Relayout();
  void EnsureCaretVisible();
  [[nodiscard]] int Columns() const;
  [[nodiscard]] std::size_t LineOfRow(std::size_t row) const;

  std::vector<Line> lines_{1};
  std::vector<std::size_t> firstRow_;  // of each line, with the total at the end
  Place caret_;
  Place anchor_;
  bool inRun_ = false;
  Place at_;                 // where the run's text goes in
  Line tail_;                // what stood after it on its line
  std::vector<Line> added_;  // the run's lines after the first
  bool caretShown_ = false;
};

}  // namespace vesk::ui

#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/pane/pane_layout.h"
#include "ui/pane/pane_text.h"

class QAction;
class QProxyStyle;

namespace vesk::ui {

// The log pane: read-only text whose inserted pieces keep their own colour. It keeps the log's
// text in a PaneText (one buffer of bytes with the start of every line and the rare changes of
// colour) and draws only the rows in view, so that a pass of a million lines costs little more
// memory than its text and no layout of lines that are not shown. Long lines wrap at the pane's
// width (the PaneLayout's job, with the geometry of the characters on screen). The user places the
// caret (and selects) with the mouse; the next text goes in there. A drag held past the top or
// bottom edge scrolls, faster the farther out the pointer is.
//
// The pane takes the focus by Tab and by click; with it, the pane shows the caret and a frame in
// a shade of the highlight colour inside its border, without it neither. Keys scroll like a
// read-only text view, leaving the caret where it is: Ctrl+Home / Ctrl+End to the top / the end
// (the last row at the bottom of the view), Page Up / Page Down by the whole rows in view, Up /
// Down by a row. Left / Right move the caret by a character, as a click does, and bring it into
// view (with Shift they extend the selection). Ctrl+C copies the selection, Ctrl+A selects
// everything; the context menu offers both. Screen readers read it through the interface of
// ui/pane/pane_accessible.h, once InstallLogPaneAccessible has been called.
//
// Positions count characters from the start of the text, one for each line end.
class LogPane : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // Where a run's text goes in.
  enum class Insert {
    // At the caret (the start of a selection, which is not replaced). The caret then stands
    // right after the text, nothing selected, and the view shows it.
    kAtCaret,
    // After the last character, for following a log that is still being written, wherever the
    // user has clicked. The caret and the selection stay on the characters they were on (a
    // caret at the very end, nothing selected, moves along with the end); nothing else in the
    // pane changes. When the last row was in view before the text came, the view ends on the
    // new last row afterwards; otherwise it does not move (when the new lines bring the scroll
    // bar, the text wraps narrower and the top row's first character stays on top). It lays
    // out only the new lines, however many the pane holds: meant for a few lines, a few times
    // a second.
    kAtEnd,
  };

  // Pixels between the frame and the text.
  static constexpr int kTextMargin = PaneLayout::kTextMargin;
  // The width of the focus frame in pixels: within the text's margin at the top and the sides.
  static constexpr int kFocusFrameWidth = 2;
  // How often a drag held past an edge scrolls, in milliseconds.
  static constexpr int kDragScrollMs = 50;

  explicit LogPane(QWidget* parent = nullptr);
  ~LogPane() override;

  // Inserts `bytes` (Windows-1252 text) at the caret and colours exactly the inserted
  // characters with `colour` (&H00BBGGRR); the caret then stands right after the text, with
  // nothing selected. A selection is not replaced: the text goes in at its start. LF, CR LF and
  // a lone CR each end a line. Within a run, the text goes where the run puts it.
  void AppendLogText(std::string_view bytes, std::uint32_t colour);
  // AppendLogText(bytes, colour) and then AppendLogText("\n", colour), in one call: a run's
  // echo of a line.
  void AppendLogLine(std::string_view bytes, std::uint32_t colour);

  // A run's echoes go in between these two calls and reach the text as one insertion, so a
  // long run costs one pass over the text after the insertion (none when it goes in at the
  // end). All of it is in the pane when EndRun returns, and the caret's row is in view after a
  // run at the caret (also once the scroll bar's coming or going has changed the wrapping). No
  // window events may run in between.
  void BeginRun(Insert where = Insert::kAtCaret);
  void EndRun();

  // Reading the pane back.
  [[nodiscard]] QString toPlainText() const;
  [[nodiscard]] qsizetype CaretPosition() const;
  [[nodiscard]] bool HasSelection() const;
  [[nodiscard]] QString SelectedText() const;
  // The colour of the character at `position` (a line end: of the character before it).
  [[nodiscard]] std::uint32_t ColourAt(qsizetype position) const;
  // Places the caret at `position`, selecting from `anchor` when one is given.
  void SetCaret(qsizetype position, qsizetype anchor = -1);
  // Where the character at `position` is drawn, in viewport coordinates (its centre).
  [[nodiscard]] QPoint PointOf(qsizetype position) const;
  // Lines (one more than line ends) and wrapped rows of the text; whether its last row shows.
  [[nodiscard]] qsizetype LineCount() const;
  [[nodiscard]] qsizetype RowCount() const;
  [[nodiscard]] bool LastRowInView() const;
  // The text itself, for readers such as the pane's accessible interface.
  [[nodiscard]] const PaneText& Text() const { return text_; }
  // The other end of the selection: the caret's position when nothing is selected.
  [[nodiscard]] qsizetype AnchorPosition() const;
  // The cell of the character at `position`, in viewport coordinates.
  [[nodiscard]] QRect CharacterRect(qsizetype position) const;
  // The position a click at `point` (viewport coordinates) puts the caret at.
  [[nodiscard]] qsizetype PositionAt(const QPoint& point) const;
  // Scrolls as little as needed to bring the row of `position` into view.
  void ShowPosition(qsizetype position);

  // Copies the selection to the clipboard (nothing without one); selects all the text.
  void Copy() const;
  void SelectAll();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

  void timerEvent(QTimerEvent* event) override;

 private:
  [[nodiscard]] TextPlace PlaceOf(qsizetype position) const;
  [[nodiscard]] TextPlace PlaceAt(const QPointF& point) const;
  [[nodiscard]] std::size_t TopRow() const;
  [[nodiscard]] QString TextBetween(TextPlace from, TextPlace to) const;

  // The rows of every line at the viewport's width, and the scroll bar's range.
  void Layout();
  // After a change of the viewport's size: lays out again and keeps in view what was (the
  // caret, the last row, else the top row's first character).
  void Rewrap();
  void UpdateScrollRange();
  [[nodiscard]] int RowsInView() const;  // the last one possibly cut off
  [[nodiscard]] bool RowInView(std::size_t row) const;
  void ShowRow(std::size_t row);
  void ScrollToEnd();
  // After the caret or the selection changed: the copy action, the repaint, and readers.
  void SelectionChanged();
  void MoveCaret(TextPlace to, bool extend);
  // A drag past the top or bottom edge scrolls while the button is held there.
  void DragTo(const QPointF& point);
  void StopDragScroll();

  // The text, and its rows at the viewport's width.
  PaneText text_;
  PaneLayout layout_{text_};
  bool layoutPending_ = false;

  TextPlace caret_;
  TextPlace anchor_;
  bool caretShown_ = false;

  // A run in progress: where its text goes in, and what was in view.
  Insert where_ = Insert::kAtCaret;
  TextPlace at_;
  bool caretAtEnd_ = false;
  bool endWasInView_ = false;

  // A drag held past an edge: the timer that scrolls, and where the pointer is.
  QBasicTimer dragScroll_;
  QPointF dragPoint_;

  QAction* copyAction_ = nullptr;
  QAction* selectAllAction_ = nullptr;
  std::unique_ptr<QProxyStyle> barStyle_;
};

}  // namespace vesk::ui

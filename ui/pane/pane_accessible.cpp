/*
 * Lets screen readers read and steer the log pane through Qt's accessibility interfaces. Once the
 * factory is installed, Qt calls it with an object and gets an adapter back when that object is a
 * log pane. The adapter holds no text or caret of its own: it asks the pane at each call, and
 * moves the caret, the selection or the view through the pane's public methods. Offsets are the
 * pane's own positions, one for each line end, so they pass between the two without translation.
 * Queries by line all end in one helper that works on line numbers.
 */
#include "ui/pane/pane_accessible.h"

#include <QAccessibleWidget>
#include <QScrollBar>

#include <algorithm>

#include "ui/look/text_codec.h"
#include "ui/pane/log_pane.h"

namespace vesk::ui {
namespace {

class LogPaneAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit LogPaneAccessible(LogPane* pane) : QAccessibleWidget(pane, QAccessible::EditableText) {}

  // The cast matters because the result travels as a void pointer: with two base classes, the text
  // interface lies at a different address from the widget interface, and Qt reads the pointer back
  // as the former.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    // The role is that of editable text, so this flag is what tells a reader that typing changes
    // nothing.
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
  }

  // ---- Selection and caret ----

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !Pane()->HasSelection()) return;
    const qsizetype caret = Pane()->CaretPosition();
    const qsizetype anchor = Pane()->AnchorPosition();
    // The caret may stand before the anchor: caret 3 and anchor 9 give 3 to 9. std::minmax returns
    // references, so both values need to be named variables that outlive the call.
    const auto [from, to] = std::minmax(caret, anchor);
    *startOffset = static_cast<int>(from);
    *endOffset = static_cast<int>(to);
  }
  [[nodiscard]] int selectionCount() const override { return Pane()->HasSelection() ? 1 : 0; }
  // The pane has a single selection, so adding one replaces it.
  void addSelection(int startOffset, int endOffset) override {
    setSelection(0, startOffset, endOffset);
  }
  void removeSelection(int selectionIndex) override {
    // Without an anchor, SetCaret leaves nothing selected; the caret stays where it is.
    if (selectionIndex == 0) Pane()->SetCaret(Pane()->CaretPosition());
  }
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    // The end offset becomes the caret and the start offset the anchor.
    if (selectionIndex == 0) Pane()->SetCaret(endOffset, startOffset);
  }
  [[nodiscard]] int cursorPosition() const override {
    return static_cast<int>(Pane()->CaretPosition());
  }
  void setCursorPosition(int position) override { Pane()->SetCaret(position); }

  // ---- Text ----

  [[nodiscard]] QString text(int startOffset, int endOffset) const override {
    const PaneText& text = Pane()->Text();
    const auto from = static_cast<std::size_t>(std::max(startOffset, 0));
    const auto to = static_cast<std::size_t>(std::max(endOffset, startOffset));
    if (from >= to) return {};
    return FromWindows1252(text.BytesBetween(text.PlaceOf(from), text.PlaceOf(to)));
  }
  [[nodiscard]] int characterCount() const override {
    return static_cast<int>(Pane()->Text().Size());
  }

  // Lines (and paragraphs, which are the same here) are the log's lines with their line end, as
  // Qt's own text views give them; they are found in the pane's line table instead of in a copy
  // of all its text. Other boundaries are Qt's.
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                           int* endOffset) const override {
    if (!ByLine(type)) {
      return QAccessibleTextInterface::textBeforeOffset(offset, type, startOffset, endOffset);
    }
    const std::size_t line = Pane()->Text().PlaceOf(Offset(offset)).line;
    // The first line has none before it; -1 makes LineAt answer with no text and offsets of -1.
    return LineAt(line == 0 ? -1 : static_cast<qsizetype>(line) - 1, startOffset, endOffset);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                          int* endOffset) const override {
    if (!ByLine(type)) {
      return QAccessibleTextInterface::textAfterOffset(offset, type, startOffset, endOffset);
    }
    const PaneText& text = Pane()->Text();
    // Empty text must be answered first: sizes are unsigned, so the subtraction below would wrap
    // around at zero.
    if (text.Size() == 0) return LineAt(-1, startOffset, endOffset);
    // An offset at the very end counts as on the last character, as in Qt's text views.
    const std::size_t line = text.PlaceOf(std::min(Offset(offset), text.Size() - 1)).line;
    return LineAt(static_cast<qsizetype>(line) + 1, startOffset, endOffset);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                       int* endOffset) const override {
    if (!ByLine(type)) {
      return QAccessibleTextInterface::textAtOffset(offset, type, startOffset, endOffset);
    }
    const PaneText& text = Pane()->Text();
    // Here an offset at the very end is not moved back. In "ab" plus a line end, offset 3 is on
    // the empty second line, and the answer is no text with both offsets 3.
    if (text.Size() == 0) return LineAt(-1, startOffset, endOffset);
    return LineAt(static_cast<qsizetype>(text.PlaceOf(Offset(offset)).line), startOffset,
                  endOffset);
  }

  // ---- Geometry ----

  [[nodiscard]] QRect characterRect(int offset) const override {
    // The cell is in viewport coordinates and readers expect screen ones. Mapping goes through the
    // viewport, whose origin differs from the pane's by the frame.
    const QRect cell = Pane()->CharacterRect(offset);
    return QRect(Pane()->viewport()->mapToGlobal(cell.topLeft()), cell.size());
  }
  [[nodiscard]] int offsetAtPoint(const QPoint& point) const override {
    const QPoint at = Pane()->viewport()->mapFromGlobal(point);
    // A point outside the text area, such as one over the scroll bar, is on no character.
    if (!Pane()->viewport()->rect().contains(at)) return -1;
    return static_cast<int>(Pane()->PositionAt(at));
  }
  void scrollToSubstring(int startIndex, int endIndex) override {
    // The start is shown last, so that it is the end in view when the range is taller than the
    // viewport.
    Pane()->ShowPosition(endIndex);
    Pane()->ShowPosition(startIndex);
  }
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }

 private:
  // The cast holds because the constructor accepts nothing but a LogPane.
  [[nodiscard]] LogPane* Pane() const { return static_cast<LogPane*>(widget()); }

  [[nodiscard]] static bool ByLine(QAccessible::TextBoundaryType type) {
    return type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary;
  }

  // A reader's offset as a position: -1 stands for the end, -2 for the caret.
  [[nodiscard]] std::size_t Offset(int offset) const {
    if (offset == -1) return Pane()->Text().Size();
    if (offset == -2) return static_cast<std::size_t>(Pane()->CaretPosition());
    return static_cast<std::size_t>(std::max(offset, 0));
  }

  // Line `line` with its line end, and its start and end offsets; nothing (-1, -1) for a line
  // that is not there.
  QString LineAt(qsizetype line, int* startOffset, int* endOffset) const {
    const PaneText& text = Pane()->Text();
    *startOffset = *endOffset = -1;
    if (line < 0 || static_cast<std::size_t>(line) >= text.LineCount()) return {};
    const auto index = static_cast<std::size_t>(line);
    const TextPlace from{index, 0};
    const bool last = index + 1 == text.LineCount();
    // A line's range runs to the start of the next, which takes in its line end; the last line has
    // none and stops at its length. For "ab", a line end and "cd", the ranges are 0 to 3 and 3 to
    // 5.
    const TextPlace to = last ? TextPlace{index, text.LineLength(index)} : TextPlace{index + 1, 0};
    *startOffset = static_cast<int>(text.PositionOf(from));
    *endOffset = static_cast<int>(text.PositionOf(to));
    return FromWindows1252(text.BytesBetween(from, to));
  }
};

// A null result lets Qt go on to its other factories. The test is on the object, not the class
// name in the key, so classes derived from LogPane are served too.
QAccessibleInterface* LogPaneFactory(const QString& /*key*/, QObject* object) {
  auto* pane = qobject_cast<LogPane*>(object);
  return pane != nullptr ? new LogPaneAccessible(pane) : nullptr;
}

}  // namespace

void InstallLogPaneAccessible() {
  // The static's initialiser runs once, so repeated calls install a single factory.
  static const bool installed = [] {
    QAccessible::installFactory(&LogPaneFactory);
    return true;
  }();
  static_cast<void>(installed);
}

}  // namespace vesk::ui

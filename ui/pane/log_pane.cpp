#include "ui/pane/log_pane.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTimerEvent>

#include <algorithm>
#include <climits>
#include <cmath>

#include "ui/look/text_codec.h"
#include "ui/look/twips_colours_fonts.h"
#include "ui/pane/short_bar_style.h"

namespace vesk::ui {
namespace {

// The most characters of one run handed to screen readers with the news of their insertion.
constexpr qsizetype kLongestAnnouncedInsert = 1 << 16;

// Bytes the font draws one after the other at its own advance: printable ASCII. Other bytes
// (controls, tabs, and characters a fallback font may draw at another width) are drawn one by
// one at their columns.
bool DrawsAsOnePiece(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// `bytes` (without line ends) drawn from `x`, one column of `advance` each.
void DrawPiece(QPainter& painter, qreal x, int baseline, qreal advance, std::string_view bytes) {
  if (DrawsAsOnePiece(bytes)) {
    painter.drawText(QPointF(x, baseline),
                     QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return;
  }
  const QString text = FromWindows1252(bytes);
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!text[i].isPrint() || text[i].isSpace()) continue;
    painter.drawText(QPointF(x + static_cast<qreal>(i) * advance, baseline), QString(text[i]));
  }
}

}  // namespace

LogPane::LogPane(QWidget* parent) : QAbstractScrollArea(parent) {
  // By Tab as well as by click, so that the pane joins its window's tab order and its keys work
  // without the mouse.
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
          qOverload<>(&QWidget::update));

  copyAction_ = new QAction(QStringLiteral("Copy"), this);
  copyAction_->setObjectName(QStringLiteral("copyAction"));
  copyAction_->setShortcut(QKeySequence::Copy);
  copyAction_->setShortcutContext(Qt::WidgetShortcut);
  copyAction_->setShortcutVisibleInContextMenu(true);
  connect(copyAction_, &QAction::triggered, this, [this] { Copy(); });
  selectAllAction_ = new QAction(QStringLiteral("Select All"), this);
  selectAllAction_->setObjectName(QStringLiteral("selectAllAction"));
  selectAllAction_->setShortcut(QKeySequence::SelectAll);
  selectAllAction_->setShortcutContext(Qt::WidgetShortcut);
  selectAllAction_->setShortcutVisibleInContextMenu(true);
  connect(selectAllAction_, &QAction::triggered, this, [this] { SelectAll(); });
  copyAction_->setEnabled(false);

  // A style of the bar's own, on a fresh copy of the program's style.
  barStyle_ = std::make_unique<ShortBarStyle>(QStyleFactory::create(style()->name()));
  verticalScrollBar()->setStyle(barStyle_.get());

  layout_.Measure(font(), viewport());
  Layout();
}

LogPane::~LogPane() {
  // The bar goes after the pane's members: it must not keep a style that is gone.
  verticalScrollBar()->setStyle(nullptr);
}

// ---- Runs ----

void LogPane::BeginRun(Insert where) {
  if (text_.InSplice()) return;
  where_ = where;
  endWasInView_ = LastRowInView();
  const TextPlace end = text_.EndPlace();
  caretAtEnd_ = caret_ == end && anchor_ == end;
  at_ = where == Insert::kAtEnd ? end : std::min(caret_, anchor_);

  // The lines after the place keep their rows while the text store sets their text aside; the
  // line of the place is laid out again at EndRun.
  layout_.BeginSplice(at_.line);
  text_.BeginSplice(at_);
}

void LogPane::EndRun() {
  if (!text_.InSplice()) return;
  const TextPlace insertedEnd = text_.EndSplice();

  // The rows of the lines the run changed or added; the lines after them keep theirs.
  if (layoutPending_) {
    Layout();
  } else {
    layout_.EndSplice(at_.line, insertedEnd.line);
    UpdateScrollRange();
  }

  if (where_ == Insert::kAtCaret) {
    caret_ = anchor_ = insertedEnd;
    ShowRow(layout_.RowPlaceOf(caret_).row);
  } else {
    if (caretAtEnd_) caret_ = anchor_ = text_.EndPlace();
    if (endWasInView_) ScrollToEnd();
  }
  if (QAccessible::isActive()) {
    // Readers hear of the inserted characters, as a text edit tells them, when they are few
    // enough to hand over: a whole pass can be megabytes, which a reader asks for as it needs.
    const auto from = static_cast<qsizetype>(text_.PositionOf(at_));
    const auto to = static_cast<qsizetype>(text_.PositionOf(insertedEnd));
    if (to > from && to - from <= kLongestAnnouncedInsert) {
      QAccessibleTextInsertEvent inserted(this, static_cast<int>(from),
                                          TextBetween(at_, insertedEnd));
      QAccessible::updateAccessibility(&inserted);
    }
  }
  SelectionChanged();
  viewport()->update();
}

void LogPane::AppendLogText(std::string_view bytes, std::uint32_t colour) {
  if (!text_.InSplice()) {
    BeginRun();
    text_.Append(bytes, colour);
    EndRun();
    return;
  }
  text_.Append(bytes, colour);
}

void LogPane::AppendLogLine(std::string_view bytes, std::uint32_t colour) {
  if (!text_.InSplice()) {
    AppendLogText(bytes, colour);
    AppendLogText("\n", colour);
    return;
  }
  text_.AppendLine(bytes, colour);
}

// ---- The text ----

TextPlace LogPane::PlaceOf(qsizetype position) const {
  return text_.PlaceOf(static_cast<std::size_t>(std::max<qsizetype>(position, 0)));
}

QString LogPane::toPlainText() const { return TextBetween({0, 0}, text_.EndPlace()); }

qsizetype LogPane::CaretPosition() const {
  return static_cast<qsizetype>(text_.PositionOf(caret_));
}

qsizetype LogPane::AnchorPosition() const {
  return static_cast<qsizetype>(text_.PositionOf(anchor_));
}

bool LogPane::HasSelection() const { return caret_ != anchor_; }

QString LogPane::SelectedText() const {
  return TextBetween(std::min(caret_, anchor_), std::max(caret_, anchor_));
}

std::uint32_t LogPane::ColourAt(qsizetype position) const {
  return text_.ColourAt(PlaceOf(position));
}

void LogPane::SetCaret(qsizetype position, qsizetype anchor) {
  caret_ = PlaceOf(position);
  anchor_ = anchor < 0 ? caret_ : PlaceOf(anchor);
  SelectionChanged();
  viewport()->update();
}

QPoint LogPane::PointOf(qsizetype position) const {
  const PaneLayout::RowPlace place = layout_.RowPlaceOf(PlaceOf(position));
  const auto top = static_cast<qint64>(place.row) - verticalScrollBar()->value();
  const qreal x = kTextMargin + (static_cast<qreal>(place.column) + 0.5) * layout_.Advance();
  const int lineHeight = layout_.LineHeight();
  return {static_cast<int>(std::floor(x)),
          static_cast<int>(kTextMargin + top * lineHeight + lineHeight / 2)};
}

QRect LogPane::CharacterRect(qsizetype position) const {
  return layout_.CellOf(PlaceOf(position), TopRow()).toAlignedRect();
}

qsizetype LogPane::PositionAt(const QPoint& point) const {
  return static_cast<qsizetype>(text_.PositionOf(PlaceAt(point)));
}

void LogPane::ShowPosition(qsizetype position) {
  ShowRow(layout_.RowPlaceOf(PlaceOf(position)).row);
}

qsizetype LogPane::LineCount() const { return static_cast<qsizetype>(text_.LineCount()); }

qsizetype LogPane::RowCount() const { return static_cast<qsizetype>(layout_.RowCount()); }

bool LogPane::LastRowInView() const { return RowInView(layout_.RowCount() - 1); }

std::size_t LogPane::TopRow() const {
  return static_cast<std::size_t>(verticalScrollBar()->value());
}

TextPlace LogPane::PlaceAt(const QPointF& point) const { return layout_.PlaceAt(point, TopRow()); }

QString LogPane::TextBetween(TextPlace from, TextPlace to) const {
  return FromWindows1252(text_.BytesBetween(from, to));
}

void LogPane::Copy() const {
  if (HasSelection()) QApplication::clipboard()->setText(SelectedText());
}

void LogPane::SelectAll() {
  anchor_ = {0, 0};
  caret_ = text_.EndPlace();
  SelectionChanged();
  viewport()->update();
}

void LogPane::SelectionChanged() {
  copyAction_->setEnabled(HasSelection());
  if (!QAccessible::isActive()) return;
  const qsizetype caret = CaretPosition();
  const qsizetype anchor = AnchorPosition();
  QAccessibleTextCursorEvent moved(this, static_cast<int>(caret));
  QAccessible::updateAccessibility(&moved);
  const auto [from, to] = std::minmax(caret, anchor);
  QAccessibleTextSelectionEvent selected(this, static_cast<int>(from), static_cast<int>(to));
  QAccessible::updateAccessibility(&selected);
}

// ---- The layout ----

void LogPane::Layout() {
  if (text_.InSplice()) {
    layoutPending_ = true;
    return;
  }
  layoutPending_ = false;
  layout_.Wrap(viewport()->width());
  UpdateScrollRange();
}

void LogPane::Rewrap() {
  if (text_.InSplice()) {
    layoutPending_ = true;
    return;
  }
  // What is in view now, before the new size takes effect.
  const bool caretInView = RowInView(layout_.RowPlaceOf(caret_).row);
  const bool endInView = LastRowInView();
  const TextPlace top = layout_.StartOfRow(TopRow());
  Layout();
  verticalScrollBar()->setValue(static_cast<int>(layout_.RowPlaceOf(top).row));
  if (endInView) ScrollToEnd();
  if (caretInView) ShowRow(layout_.RowPlaceOf(caret_).row);
  viewport()->update();
}

int LogPane::RowsInView() const {
  // Rows of which the larger part shows: the pane is only about three rows high, and its last
  // row is cut off a little.
  const int lineHeight = layout_.LineHeight();
  return std::max(1, (viewport()->height() - 2 * kTextMargin + lineHeight / 2) / lineHeight);
}

void LogPane::UpdateScrollRange() {
  const int whole = std::max(1, (viewport()->height() - 2 * kTextMargin) / layout_.LineHeight());
  const auto rows = static_cast<qint64>(layout_.RowCount());
  QScrollBar* bar = verticalScrollBar();
  bar->setSingleStep(1);
  bar->setPageStep(whole);
  bar->setRange(0, static_cast<int>(std::clamp<qint64>(rows - whole, 0, INT_MAX)));
}

bool LogPane::RowInView(std::size_t row) const {
  const std::size_t top = TopRow();
  return row >= top && row < top + static_cast<std::size_t>(RowsInView());
}

void LogPane::ShowRow(std::size_t row) {
  QScrollBar* bar = verticalScrollBar();
  const auto top = static_cast<std::size_t>(bar->value());
  const auto inView = static_cast<std::size_t>(RowsInView());
  if (row < top) {
    bar->setValue(static_cast<int>(std::min<std::size_t>(row, INT_MAX)));
  } else if (row >= top + inView) {
    bar->setValue(static_cast<int>(std::min<std::size_t>(row - inView + 1, INT_MAX)));
  }
}

void LogPane::ScrollToEnd() {
  const std::size_t last = layout_.RowCount() - 1;
  const auto inView = static_cast<std::size_t>(RowsInView());
  verticalScrollBar()->setValue(
      static_cast<int>(std::min<std::size_t>(last + 1 - std::min(last + 1, inView), INT_MAX)));
}

// ---- Drawing ----

void LogPane::paintEvent(QPaintEvent* /*event*/) {
  if (text_.InSplice()) return;  // no window events run during a run; should one, it draws nothing
  QPainter painter(viewport());
  painter.setFont(font());
  const TextPlace selFrom = std::min(caret_, anchor_);
  const TextPlace selTo = std::max(caret_, anchor_);
  const QPalette& colours = palette();
  const PaneLayout::RowPlace caret = layout_.RowPlaceOf(caret_);
  const qreal advance = layout_.Advance();
  const int lineHeight = layout_.LineHeight();

  std::size_t row = TopRow();
  for (int y = kTextMargin; y < viewport()->height() && row < layout_.RowCount();
       y += lineHeight, ++row) {
    const std::size_t lineIndex = layout_.LineOfRow(row);
    const std::string_view line = text_.LineText(lineIndex);
    const std::size_t begin = (row - layout_.FirstRow(lineIndex)) * layout_.Columns();
    const std::size_t end = std::min(line.size(), begin + layout_.Columns());
    const int baseline = y + layout_.Ascent();
    auto xOf = [&](std::size_t column) { return layout_.X(column - begin); };
    // Selected characters on this row get the highlight behind them.
    QRectF selected;
    if (selFrom < TextPlace{lineIndex, end} && TextPlace{lineIndex, begin} < selTo) {
      const std::size_t a = selFrom.line == lineIndex ? std::max(selFrom.column, begin) : begin;
      const std::size_t b = selTo.line == lineIndex ? std::min(selTo.column, end) : end;
      if (b > a) {
        selected = QRectF(xOf(a), y, static_cast<qreal>(b - a) * advance, lineHeight);
        painter.fillRect(selected, colours.color(QPalette::Highlight));
      }
    }
    // Each run of one colour is drawn as one piece of text.
    if (begin < end) {
      const std::vector<PaneText::ColourRun>& changes = text_.Colours();
      const std::size_t start = text_.LineStart(lineIndex);
      std::size_t run = text_.ColourRunOf(start + begin);
      std::size_t from = begin;
      while (from < end) {
        std::size_t to = end;
        if (run + 1 < changes.size()) to = std::min(to, changes[run + 1].begin - start);
        painter.setPen(FromBgr(changes[run].colour));
        DrawPiece(painter, xOf(from), baseline, advance, line.substr(from, to - from));
        from = to;
        ++run;
      }
    }
    if (!selected.isEmpty()) {
      // The selected characters again, in the highlight's own text colour.
      painter.save();
      painter.setClipRect(selected);
      painter.setPen(colours.color(QPalette::HighlightedText));
      DrawPiece(painter, xOf(begin), baseline, advance, line.substr(begin, end - begin));
      painter.restore();
    }
    if (caretShown_ && caret.row == row) {
      painter.fillRect(QRectF(std::floor(layout_.X(caret.column)), y, 1, lineHeight),
                       colours.color(QPalette::Text));
    }
  }
  if (caretShown_) {
    // The focus frame, inside the border: the highlight's darker shade, as the style's focused
    // line edits have it, so that it stands apart from a selection.
    const QRect area = viewport()->rect();
    const QColor frame = colours.color(QPalette::Highlight).darker(125);
    const int w = kFocusFrameWidth;
    painter.fillRect(QRect(area.left(), area.top(), area.width(), w), frame);
    painter.fillRect(QRect(area.left(), area.bottom() - w + 1, area.width(), w), frame);
    painter.fillRect(QRect(area.left(), area.top(), w, area.height()), frame);
    painter.fillRect(QRect(area.right() - w + 1, area.top(), w, area.height()), frame);
  }
}

// ---- Events ----

void LogPane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Rewrap();
}

void LogPane::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    layout_.Measure(font(), viewport());
    Rewrap();
  }
}

void LogPane::mousePressEvent(QMouseEvent* event) {
  if (text_.InSplice() || event->button() != Qt::LeftButton) return;
  caret_ = PlaceAt(event->position());
  if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = caret_;
  SelectionChanged();
  viewport()->update();
}

void LogPane::mouseMoveEvent(QMouseEvent* event) {
  if (text_.InSplice() || !(event->buttons() & Qt::LeftButton)) return;
  DragTo(event->position());
}

void LogPane::mouseReleaseEvent(QMouseEvent* event) {
  dragScroll_.stop();
  event->accept();
}

void LogPane::DragTo(const QPointF& point) {
  dragPoint_ = point;
  const int height = viewport()->height();
  const bool outside = point.y() < 0 || point.y() >= height;
  if (!outside) {
    dragScroll_.stop();
  } else if (!dragScroll_.isActive()) {
    dragScroll_.start(kDragScrollMs, this);
  }
  // Past an edge, the selection ends on the edge's row; the scrolling brings the next ones.
  caret_ = PlaceAt(QPointF(point.x(), std::clamp<qreal>(point.y(), 0, std::max(0, height - 1))));
  SelectionChanged();
  viewport()->update();
}

void LogPane::timerEvent(QTimerEvent* event) {
  if (event->timerId() != dragScroll_.timerId()) {
    QAbstractScrollArea::timerEvent(event);
    return;
  }
  if (text_.InSplice()) return;
  // A row per tick just past the edge, one more for every row's height farther out.
  const qreal y = dragPoint_.y();
  const qreal past = y < 0 ? -y : y - viewport()->height();
  const int rows = 1 + static_cast<int>(std::min<qreal>(past / layout_.LineHeight(), 20));
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(bar->value() + (y < 0 ? -rows : rows));
  DragTo(dragPoint_);
}

void LogPane::MoveCaret(TextPlace to, bool extend) {
  caret_ = to;
  if (!extend) anchor_ = caret_;
  ShowRow(layout_.RowPlaceOf(caret_).row);
  SelectionChanged();
  viewport()->update();
}

void LogPane::keyPressEvent(QKeyEvent* event) {
  QScrollBar* bar = verticalScrollBar();
  const bool left = event->matches(QKeySequence::MoveToPreviousChar) ||
                    event->matches(QKeySequence::SelectPreviousChar);
  const bool right =
      event->matches(QKeySequence::MoveToNextChar) || event->matches(QKeySequence::SelectNextChar);
  if (event->matches(QKeySequence::Copy)) {
    Copy();
  } else if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
  } else if (event->matches(QKeySequence::MoveToStartOfDocument)) {
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
  } else if (event->matches(QKeySequence::MoveToEndOfDocument)) {
    ScrollToEnd();
  } else if (event->matches(QKeySequence::MoveToPreviousPage)) {
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  } else if (event->matches(QKeySequence::MoveToNextPage)) {
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  } else if (event->matches(QKeySequence::MoveToPreviousLine)) {
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  } else if (event->matches(QKeySequence::MoveToNextLine)) {
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  } else if ((left || right) && !text_.InSplice()) {
    // Left / Right move the caret by a character; without Shift, a selection gives way to
    // the caret at its start or end.
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    TextPlace to = caret_;
    if (!extend && HasSelection()) {
      to = left ? std::min(caret_, anchor_) : std::max(caret_, anchor_);
    } else if (left) {
      if (to.column > 0) {
        --to.column;
      } else if (to.line > 0) {
        --to.line;
        to.column = text_.LineLength(to.line);
      }
    } else if (to.column < text_.LineLength(to.line)) {
      ++to.column;
    } else if (to.line + 1 < text_.LineCount()) {
      ++to.line;
      to.column = 0;
    }
    MoveCaret(to, extend);
  } else {
    QAbstractScrollArea::keyPressEvent(event);
  }
}

void LogPane::contextMenuEvent(QContextMenuEvent* event) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("logPaneMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  SelectionChanged();
  menu->addAction(copyAction_);
  menu->addAction(selectAllAction_);
  menu->popup(event->globalPos());
}

void LogPane::focusInEvent(QFocusEvent* event) {
  caretShown_ = true;
  viewport()->update();
  QAbstractScrollArea::focusInEvent(event);
}

void LogPane::focusOutEvent(QFocusEvent* event) {
  dragScroll_.stop();
  caretShown_ = false;
  viewport()->update();
  QAbstractScrollArea::focusOutEvent(event);
}

}  // namespace vesk::ui

#include "ui/log_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

#include "ui/text_codec.h"
#include "ui/twips_colours_fonts.h"

namespace vesk::ui {
namespace {

constexpr int kMargin = 3;  // pixels between the frame and the text

}  // namespace

LogPane::LogPane(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::ClickFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
          qOverload<>(&QWidget::update));
  Relayout();
}

void LogPane::BeginRun() {
  if (inRun_) return;
  inRun_ = true;
  // The text goes in at the start of the selection; what follows it on its line is set aside
  // and joins the end of the last inserted line at EndRun, keeping its colours.
  at_ = std::min(caret_, anchor_);
  Line& line = lines_[at_.line];
  tail_ = Line{line.text.substr(at_.column), ColourOf(line, at_.column), {}};
  for (const ColourChange& change : line.changes) {
    if (change.begin > at_.column) {
      tail_.changes.push_back(
          {static_cast<std::uint32_t>(change.begin - at_.column), change.colour});
    }
  }
  line.text.resize(at_.column);
  std::erase_if(line.changes, [this](const ColourChange& c) { return c.begin >= at_.column; });
  added_.clear();
}

void LogPane::EndRun() {
  if (!inRun_) return;
  inRun_ = false;
  Line& current = Current();
  caret_ = anchor_ = {at_.line + added_.size(), current.text.size()};
  std::vector<ColourChange> tailColours = {{0, tail_.colour}};
  tailColours.insert(tailColours.end(), tail_.changes.begin(), tail_.changes.end());
  AppendColoured(current, tail_.text, tailColours);
  // The run's own lines go in with one insertion, however many there are.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at_.line) + 1,
                std::make_move_iterator(added_.begin()), std::make_move_iterator(added_.end()));
  added_.clear();
  tail_ = {};
  Relayout();
  EnsureCaretVisible();
  viewport()->update();
}

void LogPane::AppendLogText(std::string_view bytes, std::uint32_t colour) {
  if (!inRun_) {
    BeginRun();
    AppendLogText(bytes, colour);
    EndRun();
    return;
  }
  const ColourChange whole[] = {{0, colour}};
  if (std::memchr(bytes.data(), '\n', bytes.size()) == nullptr &&
      std::memchr(bytes.data(), '\r', bytes.size()) == nullptr) {
    AppendColoured(Current(), bytes, whole);  // the usual piece: a line without its end
    return;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n' && bytes[i] != '\r') continue;
    AppendColoured(Current(), bytes.substr(start, i - start), whole);
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
    added_.emplace_back();
  }
  AppendColoured(Current(), bytes.substr(start), whole);
}

LogPane::Line& LogPane::Current() { return added_.empty() ? lines_[at_.line] : added_.back(); }

void LogPane::AppendColoured(Line& line, std::string_view text,
                             std::span<const ColourChange> colours) {
  if (text.empty()) return;
  const auto base = static_cast<std::uint32_t>(line.text.size());
  for (const ColourChange& change : colours) {
    if (change.begin >= text.size()) break;
    const std::uint32_t begin = base + change.begin;
    if (begin == 0) {
      line.colour = change.colour;
    } else if ((line.changes.empty() ? line.colour : line.changes.back().colour) != change.colour) {
      line.changes.push_back({begin, change.colour});
    }
  }
  line.text.append(text);
}

std::uint32_t LogPane::ColourOf(const Line& line, std::size_t column) {
  std::uint32_t colour = line.colour;
  for (const ColourChange& change : line.changes) {
    if (change.begin > column) break;
    colour = change.colour;
  }
  return colour;
}

QString LogPane::toPlainText() const {
  return TextBetween({0, 0}, {lines_.size() - 1, lines_.back().text.size()});
}

qsizetype LogPane::CaretPosition() const { return PositionOf(caret_); }

bool LogPane::HasSelection() const { return caret_ != anchor_; }

QString LogPane::SelectedText() const {
  return TextBetween(std::min(caret_, anchor_), std::max(caret_, anchor_));
}

std::uint32_t LogPane::ColourAt(qsizetype position) const {
  const Place place = PlaceOf(position);
  return ColourOf(lines_[place.line], place.column);
}

void LogPane::SetCaret(qsizetype position, qsizetype anchor) {
  caret_ = PlaceOf(position);
  anchor_ = anchor < 0 ? caret_ : PlaceOf(anchor);
  viewport()->update();
}

QPoint LogPane::PointOf(qsizetype position) const {
  const Place place = PlaceOf(position);
  const QFontMetrics metrics(font());
  const auto columns = static_cast<std::size_t>(Columns());
  const std::size_t row = firstRow_[place.line] + place.column / columns;
  const auto top = static_cast<int>(row) - verticalScrollBar()->value();
  const int x = kMargin + static_cast<int>(place.column % columns) *
                              metrics.horizontalAdvance(QLatin1Char('M'));
  return {x + metrics.horizontalAdvance(QLatin1Char('M')) / 2,
          kMargin + top * metrics.lineSpacing() + metrics.lineSpacing() / 2};
}

qsizetype LogPane::PositionOf(Place place) const {
  qsizetype position = 0;
  for (std::size_t i = 0; i < place.line; ++i) {
    position += static_cast<qsizetype>(lines_[i].text.size()) + 1;
  }
  return position + static_cast<qsizetype>(place.column);
}

LogPane::Place LogPane::PlaceOf(qsizetype position) const {
  Place place;
  qsizetype left = std::max<qsizetype>(position, 0);
  while (place.line + 1 < lines_.size() &&
         left > static_cast<qsizetype>(lines_[place.line].text.size())) {
    left -= static_cast<qsizetype>(lines_[place.line].text.size()) + 1;
    ++place.line;
  }
  place.column = std::min(static_cast<std::size_t>(left), lines_[place.line].text.size());
  return place;
}

LogPane::Place LogPane::PlaceAt(const QPoint& point) const {
  const QFontMetrics metrics(font());
  const int rowOnScreen = std::max(0, (point.y() - kMargin) / metrics.lineSpacing());
  const std::size_t row = std::min(
      static_cast<std::size_t>(verticalScrollBar()->value() + rowOnScreen), firstRow_.back() - 1);
  const std::size_t line = LineOfRow(row);
  const int charWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
  const int column = std::clamp((point.x() - kMargin + charWidth / 2) / charWidth, 0, Columns());
  const std::size_t offset = (row - firstRow_[line]) * static_cast<std::size_t>(Columns()) +
                             static_cast<std::size_t>(column);
  return {line, std::min(offset, lines_[line].text.size())};
}

QString LogPane::TextBetween(Place from, Place to) const {
  std::string bytes;
  for (std::size_t line = from.line; line <= to.line; ++line) {
    const std::string& text = lines_[line].text;
    const std::size_t begin = line == from.line ? from.column : 0;
    const std::size_t end = line == to.line ? to.column : text.size();
    bytes.append(text, begin, end - begin);
    if (line != to.line) bytes += '\n';
  }
  return FromWindows1252(bytes);
}

int LogPane::Columns() const {
  const int charWidth = std::max(1, QFontMetrics(font()).horizontalAdvance(QLatin1Char('M')));
  return std::max(1, (viewport()->width() - 2 * kMargin) / charWidth);
}

std::size_t LogPane::LineOfRow(std::size_t row) const {
  const auto found = std::upper_bound(firstRow_.begin(), firstRow_.end() - 1, row);
  return static_cast<std::size_t>(found - firstRow_.begin()) - 1;
}

void LogPane::Relayout() {
  const auto columns = static_cast<std::size_t>(Columns());
  firstRow_.resize(lines_.size() + 1);
  std::size_t row = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    firstRow_[i] = row;
    row += std::max<std::size_t>(1, (lines_[i].text.size() + columns - 1) / columns);
  }
  firstRow_.back() = row;
  const int visible =
      std::max(1, (viewport()->height() - 2 * kMargin) / QFontMetrics(font()).lineSpacing());
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(visible);
  bar->setRange(0, std::max(0, static_cast<int>(row) - visible));
}

void LogPane::EnsureCaretVisible() {
  const auto columns = static_cast<std::size_t>(Columns());
  const auto row = static_cast<int>(firstRow_[caret_.line] + caret_.column / columns);
  // Rows in view, the last one possibly cut off: the pane is only about three rows high, and a
  // caret on the last row should leave the rows above it in view.
  const int lineHeight = QFontMetrics(font()).lineSpacing();
  const int inView =
      std::max(1, (viewport()->height() - 2 * kMargin + lineHeight - 1) / lineHeight);
  QScrollBar* bar = verticalScrollBar();
  if (row < bar->value()) bar->setValue(row);
  if (row >= bar->value() + inView) bar->setValue(row - inView + 1);
}

void LogPane::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(viewport());
  painter.setFont(font());
  const QFontMetrics metrics(font());
  const int lineHeight = metrics.lineSpacing();
  const int charWidth = metrics.horizontalAdvance(QLatin1Char('M'));
  const auto columns = static_cast<std::size_t>(Columns());
  const Place selFrom = std::min(caret_, anchor_);
  const Place selTo = std::max(caret_, anchor_);
  const QPalette& colours = palette();

  std::size_t row = static_cast<std::size_t>(verticalScrollBar()->value());
  for (int y = kMargin; y < viewport()->height() && row < firstRow_.back();
       y += lineHeight, ++row) {
    const std::size_t lineIndex = LineOfRow(row);
    const Line& line = lines_[lineIndex];
    const std::size_t begin = (row - firstRow_[lineIndex]) * columns;
    const std::size_t end = std::min(line.text.size(), begin + columns);
    // Selected characters on this row get the highlight behind them.
    const Place rowFrom{lineIndex, begin};
    const Place rowTo{lineIndex, end};
    QRect selected;
    if (selFrom != selTo && selFrom < rowTo && rowFrom < selTo) {
      const std::size_t a = selFrom.line == lineIndex ? std::max(selFrom.column, begin) : begin;
      const std::size_t b = selTo.line == lineIndex ? std::min(selTo.column, end) : end;
      selected = QRect(kMargin + static_cast<int>(a - begin) * charWidth, y,
                       static_cast<int>(b - a) * charWidth, lineHeight);
      painter.fillRect(selected, colours.color(QPalette::Highlight));
    }
    // Each run of one colour is drawn as one piece of text.
    std::size_t from = begin;
    while (from < end) {
      std::uint32_t colour = line.colour;
      std::size_t to = end;
      for (const ColourChange& change : line.changes) {
        if (change.begin <= from) {
          colour = change.colour;
        } else {
          to = std::min<std::size_t>(to, change.begin);
          break;
        }
      }
      painter.setPen(FromBgr(colour));
      painter.drawText(kMargin + static_cast<int>(from - begin) * charWidth, y + metrics.ascent(),
                       FromWindows1252(std::string_view(line.text).substr(from, to - from)));
      from = to;
    }
    if (!selected.isEmpty()) {
      // The selected characters again, in the highlight's own text colour.
      painter.save();
      painter.setClipRect(selected);
      painter.setPen(colours.color(QPalette::HighlightedText));
      painter.drawText(kMargin, y + metrics.ascent(),
                       FromWindows1252(std::string_view(line.text).substr(begin, end - begin)));
      painter.restore();
    }
    if (caretShown_ && caret_.line == lineIndex && caret_.column >= begin &&
        (caret_.column < end || caret_.column == line.text.size())) {
      const int x = kMargin + static_cast<int>(caret_.column - begin) * charWidth;
      painter.fillRect(x, y, 1, lineHeight, colours.color(QPalette::Text));
    }
  }
}

void LogPane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Relayout();
}

void LogPane::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) Relayout();
}

void LogPane::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  caret_ = PlaceAt(event->position().toPoint());
  if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = caret_;
  viewport()->update();
}

void LogPane::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  caret_ = PlaceAt(event->position().toPoint());
  viewport()->update();
}

void LogPane::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void LogPane::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    if (HasSelection()) QApplication::clipboard()->setText(SelectedText());
  } else if (event->matches(QKeySequence::SelectAll)) {
    anchor_ = {0, 0};
    caret_ = {lines_.size() - 1, lines_.back().text.size()};
    viewport()->update();
  } else {
    QAbstractScrollArea::keyPressEvent(event);
  }
}

void LogPane::focusInEvent(QFocusEvent* event) {
  caretShown_ = true;
  viewport()->update();
  QAbstractScrollArea::focusInEvent(event);
}

void LogPane::focusOutEvent(QFocusEvent* event) {
  caretShown_ = false;
  viewport()->update();
  QAbstractScrollArea::focusOutEvent(event);
}

}  // namespace vesk::ui

/*
 * Shows a log as rows of equally wide columns, wrapped at the pane's width, with a caret, a
 * selection and coloured text. The bytes lie in one string without line ends; lineStart_ and
 * firstRow_ index it by line and by screen row, each with a closing entry after the last line, and
 * colours_ lists the offsets where the colour changes. Text is added in runs: BeginRun cuts off
 * what follows the insertion place, AppendLogText appends, EndRun joins the rest again. The tables
 * lack their closing entries in between, so layout, painting and mouse input are held off during a
 * run.
 */
#include "ui/log_pane.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "ui/text_codec.h"
#include "ui/twips_colours_fonts.h"

namespace vesk::ui {
namespace {

// Bytes the font draws one after the other at its own advance: printable ASCII. Other bytes
// (controls, tabs, and characters a fallback font may draw at another width) are drawn one by
// one at their columns.
bool DrawsAsOnePiece(std::string_view bytes) {
  // Bytes from 0x80 up fail whether char is signed (they are negative) or unsigned (they exceed
  // 0x7F).
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// `bytes` (without line ends) drawn from `x`, one column of `advance` each.
void DrawPiece(QPainter& painter, qreal x, int baseline, qreal advance, std::string_view bytes) {
  if (DrawsAsOnePiece(bytes)) {
    painter.drawText(QPointF(x, baseline),
                     QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return;
  }
  // Character i is drawn at column i, which needs one character per byte from the decoding. A tab
  // or a control takes one column and leaves it blank.
  const QString text = FromWindows1252(bytes);
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!text[i].isPrint() || text[i].isSpace()) continue;
    painter.drawText(QPointF(x + static_cast<qreal>(i) * advance, baseline), QString(text[i]));
  }
}

// The pane's vertical scroll bar. In the window the pane is three rows high, and the style's two
// arrow buttons with its least thumb length (26 pixels in Fusion) fill all of such a bar: the
// thumb covers the groove and cannot move. A bar too short for them gets smaller buttons and a
// square thumb, which then has room to be dragged; a long bar is the style's own.
class ShortBarStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  // Worked example with an extent of 16 and a least thumb of 26: bars from 84 pixels up are left
  // to the base style. At 48 pixels thumbMin is 16, each button (48 - 32) / 2 = 8 and the groove
  // 32. With a range of 7 and a page of 3 the thumb would be 3 * 32 / 10 = 9, is raised to 16, and
  // has 16 pixels to travel.
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || bar == nullptr || bar->orientation != Qt::Vertical) {
      return QProxyStyle::subControlRect(control, option, part, widget);
    }
    const int width = bar->rect.width();
    const int length = bar->rect.height();
    const int extent = pixelMetric(PM_ScrollBarExtent, option, widget);
    const int leastThumb = pixelMetric(PM_ScrollBarSliderMin, option, widget);
    if (length >= 2 * extent + 2 * leastThumb) {
      return QProxyStyle::subControlRect(control, option, part, widget);
    }
    const int thumbMin = std::min(extent, length / 3);
    const int button = std::clamp((length - 2 * thumbMin) / 2, 0, extent);
    const int groove = length - 2 * button;
    int thumb = groove;
    if (bar->maximum != bar->minimum) {
      // 64 bits, because the range and the product with the groove can exceed an int in a long
      // log.
      const qint64 range = qint64{bar->maximum} - bar->minimum;
      thumb = static_cast<int>(
          std::clamp<qint64>(qint64{bar->pageStep} * groove / (range + bar->pageStep),
                             std::min(thumbMin, groove), groove));
    }
    // The position is measured from the top of the bar, so the upper button's height is added.
    const int at = button + sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                    groove - thumb, bar->upsideDown);
    // The two buttons, the two page areas and the thumb together fill the bar without gap or
    // overlap; a change to one height has to be matched in its neighbour.
    QRect rect;
    switch (part) {
      case SC_ScrollBarSubLine:
        rect = QRect(0, 0, width, button);
        break;
      case SC_ScrollBarAddLine:
        rect = QRect(0, length - button, width, button);
        break;
      case SC_ScrollBarGroove:
        rect = QRect(0, button, width, groove);
        break;
      case SC_ScrollBarSlider:
        rect = QRect(0, at, width, thumb);
        break;
      case SC_ScrollBarSubPage:
        rect = QRect(0, button, width, at - button);
        break;
      case SC_ScrollBarAddPage:
        rect = QRect(0, at + thumb, width, length - button - at - thumb);
        break;
      default:
        return QProxyStyle::subControlRect(control, option, part, widget);
    }
    return visualRect(bar->direction, bar->rect, rect);
  }
};

}  // namespace

LogPane::LogPane(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::ClickFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  // Painting starts at the row given by the bar's value, so each change of the value needs a
  // repaint.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
          qOverload<>(&QWidget::update));

  copyAction_ = new QAction(QStringLiteral("Copy"), this);
  copyAction_->setObjectName(QStringLiteral("copyAction"));
  copyAction_->setShortcut(QKeySequence::Copy);
  // The keys themselves are answered in keyPressEvent; the shortcuts set here give the menu
  // entries their key texts.
  copyAction_->setShortcutContext(Qt::WidgetShortcut);
  copyAction_->setShortcutVisibleInContextMenu(true);
  connect(copyAction_, &QAction::triggered, this, [this] { Copy(); });
  selectAllAction_ = new QAction(QStringLiteral("Select All"), this);
  selectAllAction_->setObjectName(QStringLiteral("selectAllAction"));
  selectAllAction_->setShortcut(QKeySequence::SelectAll);
  selectAllAction_->setShortcutContext(Qt::WidgetShortcut);
  selectAllAction_->setShortcutVisibleInContextMenu(true);
  connect(selectAllAction_, &QAction::triggered, this, [this] { SelectAll(); });
  // Needs copyAction_ to exist; with nothing selected yet, it starts out disabled.
  SelectionChanged();

  // A style of the bar's own, on a fresh copy of the program's style.
  barStyle_ = std::make_unique<ShortBarStyle>(QStyleFactory::create(style()->name()));
  // setStyle leaves the ownership with barStyle_, while the proxy owns the base style it was
  // given. That is why the base has to be a new style and not the program's own.
  verticalScrollBar()->setStyle(barStyle_.get());

  // Layout divides by the advance and the line height that Measure sets, so this order is needed.
  Measure();
  Layout();
}

LogPane::~LogPane() {
  // The bar goes after the pane's members: it must not keep a style that is gone.
  verticalScrollBar()->setStyle(nullptr);
}

// ---- Runs ----

void LogPane::BeginRun(Insert where) {
  // A second call inside a run changes nothing; the first call's place stays in force.
  if (inRun_) return;
  where_ = where;
  // Whether the view and the caret were at the end must be noted now, while the tables are whole;
  // EndRun acts on it. With a selection, the text goes in before its start and the selected text
  // stays.
  endWasInView_ = LastRowInView();
  const Place end = EndPlace();
  caretAtEnd_ = caret_ == end && anchor_ == end;
  at_ = where == Insert::kAtEnd ? end : std::min(caret_, anchor_);

  // What stands after the place is set aside and joins the end of the inserted text at EndRun,
  // keeping its colours; the run's text is appended in between. At the end, nothing is.
  const std::size_t lines = LineCount();
  const std::size_t offset = lineStart_[at_.line] + at_.column;
  tailText_.assign(text_, offset);
  text_.resize(offset);
  tailStarts_.clear();
  tailRows_.clear();
  for (std::size_t i = at_.line + 1; i < lines; ++i) tailStarts_.push_back(lineStart_[i] - offset);
  // Rows are kept relative to the first line after the cut, with the closing entry included. A cut
  // on the last line leaves tailRows_ empty, which EndRun tests for.
  if (at_.line + 1 < lines) {
    for (std::size_t i = at_.line + 1; i <= lines; ++i) {
      tailRows_.push_back(firstRow_[i] - firstRow_[at_.line + 1]);
    }
  }
  lineStart_.resize(at_.line + 1);
  firstRow_.resize(at_.line + 1);
  tailColours_.clear();
  const auto first =
      std::lower_bound(colours_.begin(), colours_.end(), offset,
                       [](const ColourRun& run, std::size_t at) { return run.begin < at; });
  // A cut inside a colour run leaves the tail without an entry at its start, so one is made. With
  // red from 0 and blue from 4, a cut at 2 gives the tail red from 0 and blue from 2. The colour
  // must be looked up before the erase below.
  if (!tailText_.empty()) {
    if (first == colours_.end() || first->begin > offset) {
      tailColours_.push_back({0, ColourOfByte(offset)});
    }
    for (auto run = first; run != colours_.end(); ++run) {
      tailColours_.push_back({run->begin - offset, run->colour});
    }
  }
  colours_.erase(first, colours_.end());
  inRun_ = true;
}

void LogPane::EndRun() {
  if (!inRun_) return;
  // Cleared before anything else, because Layout only marks itself as pending while a run is on.
  inRun_ = false;
  // Continuing the example from BeginRun: after "X", a line end and "Y" the text is "aXY" with
  // starts 0 and 2. The tail makes it "aXYbcdef", its line starts at 3 + 2 = 5 and the closing
  // entry is 8, which gives the lines "aX", "Ybc" and "def".
  const std::size_t insertedEnd = text_.size();
  const std::size_t lastLine = lineStart_.size() - 1;  // the line the inserted text ends on
  text_.append(tailText_);
  for (const std::size_t start : tailStarts_) lineStart_.push_back(insertedEnd + start);
  lineStart_.push_back(text_.size());
  for (const ColourRun& run : tailColours_) {
    // A tail that goes on in the colour of the inserted text needs no entry, so neighbouring runs
    // always differ in colour.
    if (colours_.empty() || colours_.back().colour != run.colour) {
      colours_.push_back({insertedEnd + run.begin, run.colour});
    }
  }

  // The rows of the lines the run changed or added; the lines after them keep theirs.
  if (layoutPending_) {
    Layout();
  } else {
    // The row of the line cut into is still right, since nothing before it changed. RowsOf needs
    // the line starts restored above, the closing one included.
    std::size_t row = firstRow_[at_.line];
    firstRow_.resize(at_.line);
    for (std::size_t i = at_.line; i <= lastLine; ++i) {
      firstRow_.push_back(row);
      row += RowsOf(LineLength(i));
    }
    // Without lines after the cut, the closing row count is written here; otherwise it is the last
    // of the tail rows. Tail rows 0, 2, 3 after row 5 become 5, 7, 8.
    if (tailRows_.empty()) firstRow_.push_back(row);
    for (const std::size_t tailRow : tailRows_) firstRow_.push_back(row + tailRow);
    UpdateScrollRange();
  }
  // Swapping with an empty object gives the memory back; clear() would keep the room of a long
  // tail.
  std::string().swap(tailText_);
  std::vector<std::size_t>().swap(tailStarts_);
  std::vector<std::size_t>().swap(tailRows_);
  std::vector<ColourRun>().swap(tailColours_);

  // Text inserted at the caret leaves the caret behind it and in view. Text added at the end moves
  // the caret and the view only if they were at the end before, so a reader further up is not
  // disturbed.
  if (where_ == Insert::kAtCaret) {
    caret_ = anchor_ = {lastLine, insertedEnd - lineStart_[lastLine]};
    ShowRow(RowPlaceOf(caret_).row);
  } else {
    if (caretAtEnd_) caret_ = anchor_ = EndPlace();
    if (endWasInView_) ScrollToEnd();
  }
  SelectionChanged();
  viewport()->update();
}

// Outside a run, the call makes a run of its own at the end of the text. Inside one, the text goes
// to the run's place.
void LogPane::AppendLogText(std::string_view bytes, std::uint32_t colour) {
  if (!inRun_) {
    BeginRun();
    AppendLogText(bytes, colour);
    EndRun();
    return;
  }
  if (std::memchr(bytes.data(), '\n', bytes.size()) == nullptr &&
      std::memchr(bytes.data(), '\r', bytes.size()) == nullptr) {
    AppendBytes(bytes, colour);  // the usual piece: a line without its end
    return;
  }
  // "ab\r\ncd" appends "ab", opens a line and appends "cd". The line ends themselves are not
  // stored, only the start of the next line.
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n' && bytes[i] != '\r') continue;
    AppendBytes(bytes.substr(start, i - start), colour);
    // Steps over the second half of a CR LF pair, which would otherwise open an empty line.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
    lineStart_.push_back(text_.size());
  }
  AppendBytes(bytes.substr(start), colour);
}

void LogPane::AppendBytes(std::string_view bytes, std::uint32_t colour) {
  if (bytes.empty()) return;
  // An entry is made only where the colour changes and only for a piece with bytes, so the
  // entries' offsets strictly rise, as the binary searches need.
  if (colours_.empty() || colours_.back().colour != colour) {
    colours_.push_back({text_.size(), colour});
  }
  text_.append(bytes);
}

// ---- The text ----

std::size_t LogPane::LineLength(std::size_t line) const {
  // Needs the entry after the line, so during a run it does not work for the line being written.
  return lineStart_[line + 1] - lineStart_[line];
}

// A view into text_: it is no longer valid once text is added or cut.
std::string_view LogPane::LineText(std::size_t line) const {
  return std::string_view(text_).substr(lineStart_[line], LineLength(line));
}

std::size_t LogPane::ColourRunOf(std::size_t offset) const {
  // Finds the first run that begins after the offset; the one before it covers the byte. With runs
  // from 0, 4 and 9, offset 4 belongs to run 1.
  const auto after =
      std::upper_bound(colours_.begin(), colours_.end(), offset,
                       [](std::size_t at, const ColourRun& run) { return at < run.begin; });
  return after == colours_.begin() ? 0 : static_cast<std::size_t>(after - colours_.begin()) - 1;
}

std::uint32_t LogPane::ColourOfByte(std::size_t offset) const {
  return colours_.empty() ? 0 : colours_[ColourRunOf(offset)].colour;
}

LogPane::Place LogPane::EndPlace() const {
  const std::size_t last = LineCount() - 1;
  return {last, LineLength(last)};
}

QString LogPane::toPlainText() const { return TextBetween({0, 0}, EndPlace()); }

qsizetype LogPane::CaretPosition() const { return PositionOf(caret_); }

bool LogPane::HasSelection() const { return caret_ != anchor_; }

QString LogPane::SelectedText() const {
  return TextBetween(std::min(caret_, anchor_), std::max(caret_, anchor_));
}

std::uint32_t LogPane::ColourAt(qsizetype position) const {
  const Place place = PlaceOf(position);
  std::size_t offset = lineStart_[place.line] + place.column;
  // With no line ends stored, the offset at a line's end is already the next line's first byte;
  // one step back takes the colour of the line's own last character.
  if (place.column > 0 && place.column == LineLength(place.line)) --offset;  // a line end
  return ColourOfByte(offset);
}

void LogPane::SetCaret(qsizetype position, qsizetype anchor) {
  caret_ = PlaceOf(position);
  // A negative anchor means no selection.
  anchor_ = anchor < 0 ? caret_ : PlaceOf(anchor);
  SelectionChanged();
  viewport()->update();
}

QPoint LogPane::PointOf(qsizetype position) const {
  const RowPlace place = RowPlaceOf(PlaceOf(position));
  // The bar's value is the top row on screen, so a row scrolled out above gives a negative number
  // and a point outside the viewport.
  const auto top = static_cast<qint64>(place.row) - verticalScrollBar()->value();
  const qreal x = kTextMargin + (static_cast<qreal>(place.column) + 0.5) * advance_;
  return {static_cast<int>(std::floor(x)),
          static_cast<int>(kTextMargin + top * lineHeight_ + lineHeight_ / 2)};
}

qsizetype LogPane::LineCount() const { return static_cast<qsizetype>(lineStart_.size()) - 1; }

qsizetype LogPane::RowCount() const { return static_cast<qsizetype>(firstRow_.back()); }

bool LogPane::LastRowInView() const { return RowInView(firstRow_.back() - 1); }

qsizetype LogPane::PositionOf(Place place) const {
  return static_cast<qsizetype>(lineStart_[place.line] + place.line + place.column);
}

LogPane::Place LogPane::PlaceOf(qsizetype position) const {
  // Line i starts at position lineStart_[i] + i: the last line starting at or before it.
  const auto at = static_cast<std::size_t>(std::max<qsizetype>(position, 0));
  std::size_t low = 0;
  std::size_t high = static_cast<std::size_t>(LineCount()) - 1;
  while (low < high) {
    // Rounding up makes `low = middle` move forward each time; rounded down, low 0 and high 1
    // would give middle 0 and the loop could go on forever.
    const std::size_t middle = low + (high - low + 1) / 2;
    if (lineStart_[middle] + middle <= at) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  // A position past the end gives the end of the last line.
  return {low, std::min(at - (lineStart_[low] + low), LineLength(low))};
}

LogPane::Place LogPane::PlaceAt(const QPointF& point) const {
  const auto rowOnScreen =
      static_cast<std::size_t>(std::max(0.0, std::floor((point.y() - kTextMargin) / lineHeight_)));
  // A point below the text counts as being on the last row, one above the viewport as on the top
  // row.
  const std::size_t row = std::min(
      static_cast<std::size_t>(verticalScrollBar()->value()) + rowOnScreen, firstRow_.back() - 1);
  const std::size_t line = LineOfRow(row);
  // Rounds to the nearest gap between characters: 2.6 columns give 3, so a click on the right half
  // of a character puts the caret behind it.
  const qreal column = std::floor((point.x() - kTextMargin) / advance_ + 0.5);
  const auto onRow =
      static_cast<std::size_t>(std::clamp(column, 0.0, static_cast<qreal>(columns_)));
  const std::size_t offset = (row - firstRow_[line]) * columns_ + onRow;
  return {line, std::min(offset, LineLength(line))};
}

LogPane::RowPlace LogPane::RowPlaceOf(Place place) const {
  // A line end right at the wrap width stands at the end of the line's last row.
  const std::size_t rowInLine =
      std::min(place.column / columns_, RowsOf(LineLength(place.line)) - 1);
  // With 10 columns and a line of 20 bytes, column 20 gives row 1, column 10, and not a third row
  // that does not exist.
  return {firstRow_[place.line] + rowInLine, place.column - rowInLine * columns_};
}

QString LogPane::TextBetween(Place from, Place to) const {
  std::string bytes;
  // The bytes of both ends' range plus one for each line end put in between. `from` must not lie
  // after `to`, as the unsigned difference would wrap.
  bytes.reserve(lineStart_[to.line] + to.column - lineStart_[from.line] - from.column +
                (to.line - from.line));
  for (std::size_t line = from.line; line <= to.line; ++line) {
    const std::string_view text = LineText(line);
    const std::size_t begin = line == from.line ? from.column : 0;
    const std::size_t end = line == to.line ? to.column : text.size();
    bytes.append(text.substr(begin, end - begin));
    if (line != to.line) bytes += '\n';
  }
  return FromWindows1252(bytes);
}

void LogPane::Copy() const {
  // Without a selection the clipboard keeps what it has.
  if (HasSelection()) QApplication::clipboard()->setText(SelectedText());
}

void LogPane::SelectAll() {
  anchor_ = {0, 0};
  caret_ = EndPlace();
  SelectionChanged();
  viewport()->update();
}

// Has to follow each change of the caret or the anchor, or the Copy entry would show the wrong
// state.
void LogPane::SelectionChanged() { copyAction_->setEnabled(HasSelection()); }

// ---- The layout ----

void LogPane::Measure() {
  const QFontMetricsF metrics(font(), viewport());
  // The width of one letter stands for all columns, which suits a font of fixed width. Both
  // measures are at least 1 because they are divided by.
  advance_ = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
  const QFontMetrics whole(font(), viewport());
  lineHeight_ = std::max(1, whole.lineSpacing());
  ascent_ = whole.ascent();
}

std::size_t LogPane::RowsOf(std::size_t length) const {
  // Rounds up, and an empty line still takes a row: with 10 columns, lengths 0 and 10 take one
  // row, 11 takes two.
  return std::max<std::size_t>(1, (length + columns_ - 1) / columns_);
}

std::size_t LogPane::LineOfRow(std::size_t row) const {
  const auto found = std::upper_bound(firstRow_.begin(), firstRow_.end() - 1, row);
  return static_cast<std::size_t>(found - firstRow_.begin()) - 1;
}

void LogPane::Layout() {
  if (inRun_) {
    layoutPending_ = true;
    return;
  }
  layoutPending_ = false;
  // A small allowance, so that a width of exactly n characters holds n.
  const qreal width = (viewport()->width() - 2 * kTextMargin) / advance_ + 1e-6;
  // At least one column, however narrow the pane, since RowsOf divides by it.
  columns_ = static_cast<std::size_t>(std::max<qreal>(1, std::floor(width)));
  const std::size_t lines = static_cast<std::size_t>(LineCount());
  firstRow_.resize(lines + 1);
  std::size_t row = 0;
  for (std::size_t i = 0; i < lines; ++i) {
    firstRow_[i] = row;
    row += RowsOf(LineLength(i));
  }
  firstRow_[lines] = row;
  UpdateScrollRange();
}

void LogPane::Rewrap() {
  if (inRun_) {
    layoutPending_ = true;
    return;
  }
  // What is in view now, before the new size takes effect.
  const bool caretInView = RowInView(RowPlaceOf(caret_).row);
  const bool endInView = LastRowInView();
  const auto topRow = static_cast<std::size_t>(verticalScrollBar()->value());
  const std::size_t topLine = LineOfRow(topRow);
  // The top of the view is remembered as a place in the text, as row numbers change with the
  // width. With 10 columns, the second row of a line begins at column 10; at 20 columns that place
  // is on the line's first row.
  const Place top{topLine, (topRow - firstRow_[topLine]) * columns_};
  Layout();
  // The later steps win: the old top is restored first, the end overrides it if it was in view,
  // and a caret that was in view has the last word.
  verticalScrollBar()->setValue(static_cast<int>(RowPlaceOf(top).row));
  if (endInView) ScrollToEnd();
  if (caretInView) ShowRow(RowPlaceOf(caret_).row);
  viewport()->update();
}

// Adding half a row before the division counts the last row once half of it shows: with rows of 16
// pixels, 40 pixels give 48 / 16 = 3 and 39 give 2.
int LogPane::RowsInView() const {
  // Rows of which the larger part shows: the pane is only about three rows high, and its last
  // row is cut off a little.
  return std::max(1, (viewport()->height() - 2 * kTextMargin + lineHeight_ / 2) / lineHeight_);
}

void LogPane::UpdateScrollRange() {
  // Only whole rows count here, unlike in RowsInView, so that the bar can bring the last row fully
  // into view: 10 rows with 2 whole ones shown give a maximum of 8.
  const int whole = std::max(1, (viewport()->height() - 2 * kTextMargin) / lineHeight_);
  const auto rows = static_cast<qint64>(firstRow_.back());
  QScrollBar* bar = verticalScrollBar();
  bar->setSingleStep(1);
  bar->setPageStep(whole);
  bar->setRange(0, static_cast<int>(std::clamp<qint64>(rows - whole, 0, INT_MAX)));
}

bool LogPane::RowInView(std::size_t row) const {
  const auto top = static_cast<std::size_t>(verticalScrollBar()->value());
  return row >= top && row < top + static_cast<std::size_t>(RowsInView());
}

// Scrolls as little as possible and not at all for a row in view. With 3 rows in view at the top,
// row 10 sets the bar to 8, so rows 8 to 10 show.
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
  const std::size_t last = firstRow_.back() - 1;
  const auto inView = static_cast<std::size_t>(RowsInView());
  // The inner minimum keeps the unsigned difference from wrapping: 10 rows with 3 in view give 7,
  // 2 rows give 0.
  verticalScrollBar()->setValue(
      static_cast<int>(std::min<std::size_t>(last + 1 - std::min(last + 1, inView), INT_MAX)));
}

// ---- Drawing ----

void LogPane::paintEvent(QPaintEvent* /*event*/) {
  if (inRun_) return;  // no window events run during a run; should one, it draws nothing
  QPainter painter(viewport());
  painter.setFont(font());
  const Place selFrom = std::min(caret_, anchor_);
  const Place selTo = std::max(caret_, anchor_);
  const QPalette& colours = palette();
  const RowPlace caret = RowPlaceOf(caret_);

  auto row = static_cast<std::size_t>(verticalScrollBar()->value());
  for (int y = kTextMargin; y < viewport()->height() && row < firstRow_.back();
       y += lineHeight_, ++row) {
    const std::size_t lineIndex = LineOfRow(row);
    const std::string_view line = LineText(lineIndex);
    // The part of the line that this screen row shows, as columns of the line; an empty line gives
    // an empty part.
    const std::size_t begin = (row - firstRow_[lineIndex]) * columns_;
    const std::size_t end = std::min(line.size(), begin + columns_);
    const int baseline = y + ascent_;
    // Takes a column of the line, which must not lie before `begin`, as the difference is
    // unsigned.
    auto xOf = [&](std::size_t column) {
      return kTextMargin + static_cast<qreal>(column - begin) * advance_;
    };
    // Selected characters on this row get the highlight behind them.
    QRectF selected;
    if (selFrom < Place{lineIndex, end} && Place{lineIndex, begin} < selTo) {
      // A selection that comes from an earlier line starts at the row's begin, and one that goes
      // on to a later line runs to its end. On a row from column 10 to 20, a selection from 15 to
      // 25 gives 15 to 20.
      const std::size_t a = selFrom.line == lineIndex ? std::max(selFrom.column, begin) : begin;
      const std::size_t b = selTo.line == lineIndex ? std::min(selTo.column, end) : end;
      if (b > a) {
        selected = QRectF(xOf(a), y, static_cast<qreal>(b - a) * advance_, lineHeight_);
        painter.fillRect(selected, colours.color(QPalette::Highlight));
      }
    }
    // Each run of one colour is drawn as one piece of text.
    if (begin < end) {
      const std::size_t start = lineStart_[lineIndex];
      // Searched for once per row; after that the runs are simply stepped through in order.
      std::size_t run = ColourRunOf(start + begin);
      std::size_t from = begin;
      while (from < end) {
        std::size_t to = end;
        // Run offsets count from the start of the text, so the line's start is taken off. For a
        // line at 100 with runs from 100 and 104, a row of 10 columns is drawn as 0 to 4 and 4 to
        // 10.
        if (run + 1 < colours_.size()) to = std::min(to, colours_[run + 1].begin - start);
        painter.setPen(FromBgr(colours_[run].colour));
        DrawPiece(painter, xOf(from), baseline, advance_, line.substr(from, to - from));
        from = to;
        ++run;
      }
    }
    if (!selected.isEmpty()) {
      // The selected characters again, in the highlight's own text colour.
      painter.save();
      painter.setClipRect(selected);
      painter.setPen(colours.color(QPalette::HighlightedText));
      // The whole row is drawn again under the clip, so the characters land exactly where the
      // first drawing put them.
      DrawPiece(painter, xOf(begin), baseline, advance_, line.substr(begin, end - begin));
      painter.restore();
    }
    // Drawn last, so that neither text nor highlight covers the caret.
    if (caretShown_ && caret.row == row) {
      painter.fillRect(QRectF(std::floor(kTextMargin + static_cast<qreal>(caret.column) * advance_),
                              y, 1, lineHeight_),
                       colours.color(QPalette::Text));
    }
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
    // The new advance has to be known before the rows are counted again.
    Measure();
    Rewrap();
  }
}

void LogPane::mousePressEvent(QMouseEvent* event) {
  if (inRun_ || event->button() != Qt::LeftButton) return;
  caret_ = PlaceAt(event->position());
  // With Shift the anchor stays, so the click extends the selection.
  if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = caret_;
  SelectionChanged();
  viewport()->update();
}

void LogPane::mouseMoveEvent(QMouseEvent* event) {
  if (inRun_ || !(event->buttons() & Qt::LeftButton)) return;
  // Only the caret follows the mouse; the anchor from the press stays as the other end of the
  // selection.
  caret_ = PlaceAt(event->position());
  SelectionChanged();
  viewport()->update();
}

void LogPane::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

// Unlike a mouse click, a move by key scrolls the caret's row into view.
void LogPane::MoveCaret(Place to, bool extend) {
  caret_ = to;
  if (!extend) anchor_ = caret_;
  ShowRow(RowPlaceOf(caret_).row);
  SelectionChanged();
  viewport()->update();
}

void LogPane::keyPressEvent(QKeyEvent* event) {
  QScrollBar* bar = verticalScrollBar();
  const bool left = event->matches(QKeySequence::MoveToPreviousChar) ||
                    event->matches(QKeySequence::SelectPreviousChar);
  const bool right =
      event->matches(QKeySequence::MoveToNextChar) || event->matches(QKeySequence::SelectNextChar);
  // The line, page and document keys scroll the view and leave the caret where it is; only Left
  // and Right move it, and not during a run.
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
  } else if ((left || right) && !inRun_) {
    // Left / Right move the caret by a character; without Shift, a selection gives way to
    // the caret at its start or end.
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    Place to = caret_;
    if (!extend && HasSelection()) {
      to = left ? std::min(caret_, anchor_) : std::max(caret_, anchor_);
    } else if (left) {
      // At a line's start Left goes to the end of the line before, and Right at a line's end to
      // the start of the next. At either end of the text the caret stays.
      if (to.column > 0) {
        --to.column;
      } else if (to.line > 0) {
        --to.line;
        to.column = LineLength(to.line);
      }
    } else if (to.column < LineLength(to.line)) {
      ++to.column;
    } else if (to.line + 1 < static_cast<std::size_t>(LineCount())) {
      ++to.line;
      to.column = 0;
    }
    MoveCaret(to, extend);
  } else {
    // Keys not used here go to the base class.
    QAbstractScrollArea::keyPressEvent(event);
  }
}

void LogPane::contextMenuEvent(QContextMenuEvent* event) {
  // popup() returns at once, so the menu must outlive this handler and deletes itself on closing.
  // The actions belong to the pane and remain.
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("logPaneMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  SelectionChanged();
  menu->addAction(copyAction_);
  menu->addAction(selectAllAction_);
  menu->popup(event->globalPos());
}

void LogPane::focusInEvent(QFocusEvent* event) {
  // The caret is drawn only while the pane has the focus.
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

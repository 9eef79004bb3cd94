// AppendLogText: text goes in at the caret, only the inserted characters take the colour, and
// the caret ends right after them. Runs at the end for following a log; the view after a run and
// during a drag past an edge; characters measured as drawn; keys, focus, context menu, scroll bar;
// what a screen reader reads.
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ui/look/twips_colours_fonts.h"
#include "ui/pane/log_pane.h"
#include "ui/pane/pane_accessible.h"

namespace vesk::ui {
namespace {

std::uint32_t ColourAt(const LogPane& pane, qsizetype position) { return pane.ColourAt(position); }

void SetCaret(LogPane& pane, qsizetype position, qsizetype anchor = -1) {
  pane.SetCaret(position, anchor);
}

// The pane as the window has it: 537 x 49 pixels (three rows) in the layout's Courier, shown.
void ShowAsInTheWindow(LogPane& pane) {
  pane.setFont(CourierFont(9.75));
  pane.resize(537, 49);
  pane.show();
  QVERIFY(QTest::qWaitForWindowExposed(&pane));
}

// Where the font draws the left edge of character `n` of a row that starts with `row`, in
// viewport coordinates: the font's own advances, independent of the pane.
double DrawnX(const LogPane& pane, const QString& row, qsizetype n) {
  return LogPane::kTextMargin + QFontMetricsF(pane.font()).horizontalAdvance(row.left(n));
}

// Lets the pane settle: the scroll bar's coming or going, and the new wrapping it brings,
// arrive as posted events.
void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

bool InView(const LogPane& pane, qsizetype position) {
  const int y = pane.PointOf(position).y();
  return y >= 0 && y < pane.viewport()->height();
}

bool CaretInView(const LogPane& pane) {
  return pane.viewport()->rect().contains(pane.PointOf(pane.CaretPosition()));
}

// `count` lines of `length` characters, each with its line end, as the window echoes them:
// one run.
void EchoLines(LogPane& pane, int count, int length,
               LogPane::Insert where = LogPane::Insert::kAtCaret) {
  pane.BeginRun(where);
  for (int i = 0; i < count; ++i) {
    std::string line = std::to_string(i) + ' ';
    line.resize(static_cast<std::size_t>(length), 'x');
    pane.AppendLogText(line, kBlue);
    pane.AppendLogText("\n", kBlue);
  }
  pane.EndRun();
}

// The state of the vertical scroll bar as the bar itself hands it to its style.
QStyleOptionSlider BarOption(const QScrollBar& bar) {
  QStyleOptionSlider option;
  option.initFrom(&bar);
  option.subControls = QStyle::SC_All;
  option.orientation = bar.orientation();
  option.minimum = bar.minimum();
  option.maximum = bar.maximum();
  option.sliderPosition = bar.sliderPosition();
  option.sliderValue = bar.value();
  option.singleStep = bar.singleStep();
  option.pageStep = bar.pageStep();
  return option;
}

QRect SliderRect(const QScrollBar& bar) {
  const QStyleOptionSlider option = BarOption(bar);
  return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                     &bar);
}

}  // namespace

class LogPaneTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallLogPaneAccessible(); }

  void successiveCallsAppendInOrder() {
    LogPane pane;
    pane.AppendLogText(std::string_view("first"), kBlue);
    pane.AppendLogText(std::string_view("\nsecond\n"), kRed);
    QCOMPARE(pane.toPlainText(), QStringLiteral("first\nsecond\n"));
    QCOMPARE(pane.CaretPosition(), 13);
    QVERIFY(!pane.HasSelection());
    QCOMPARE(ColourAt(pane, 0), kBlue);
    QCOMPARE(ColourAt(pane, 4), kBlue);
    QCOMPARE(ColourAt(pane, 6), kRed);
  }

  void insertsAtAMovedCaretAndKeepsOldColours() {
    LogPane pane;
    pane.AppendLogText(std::string_view("abcdef"), kBlue);
    SetCaret(pane, 3);
    pane.AppendLogText(std::string_view("XY"), kRed);
    QCOMPARE(pane.toPlainText(), QStringLiteral("abcXYdef"));
    QCOMPARE(pane.CaretPosition(), 5);
    const std::uint32_t expected[] = {kBlue, kBlue, kBlue, kRed, kRed, kBlue, kBlue, kBlue};
    for (int i = 0; i < 8; ++i) QCOMPARE(ColourAt(pane, i), expected[i]);
  }

  // The text goes in at the start of a selection, which stays in the text.
  void selectionIsNotReplaced() {
    LogPane pane;
    pane.AppendLogText(std::string_view("abcdef"), kBlue);
    SetCaret(pane, 1, 4);  // "bcd" selected from right to left
    pane.AppendLogText(std::string_view("X"), kRed);
    QCOMPARE(pane.toPlainText(), QStringLiteral("aXbcdef"));
    QCOMPARE(pane.CaretPosition(), 2);
    QVERIFY(!pane.HasSelection());
  }

  // A CR LF ends one line, like an LF: the caret position counts it once.
  void caretFollowsTheDocumentNotTheString() {
    LogPane pane;
    pane.AppendLogText(std::string_view("a\r\nb"), kBlue);
    pane.AppendLogText(std::string_view("c"), kRed);
    QCOMPARE(pane.toPlainText(), QStringLiteral("a\nbc"));
    QCOMPARE(ColourAt(pane, 3), kRed);
  }

  // A run's edit gives the same text, colours and caret as single calls.
  void runEditMatchesSingleCalls() {
    LogPane single;
    LogPane run;
    for (LogPane* pane : {&single, &run}) {
      pane->AppendLogText(std::string_view("old\n"), kWhite);
      SetCaret(*pane, 0);
    }
    const std::string_view pieces[] = {"one\n", "two\n", "three\n"};
    const std::uint32_t colours[] = {kBlue, kBlue, kRed};
    for (int i = 0; i < 3; ++i) single.AppendLogText(pieces[i], colours[i]);
    run.BeginRun();
    for (int i = 0; i < 3; ++i) run.AppendLogText(pieces[i], colours[i]);
    run.EndRun();
    QCOMPARE(run.toPlainText(), single.toPlainText());
    QCOMPARE(run.toPlainText(), QStringLiteral("one\ntwo\nthree\nold\n"));
    QCOMPARE(run.CaretPosition(), single.CaretPosition());
    for (int i = 0; i < run.toPlainText().size(); ++i) {
      QCOMPARE(ColourAt(run, i), ColourAt(single, i));
    }
  }

  // Long lines wrap; a click lands on the character drawn there, on whichever row.
  void clickPlacesTheCaretOnWrappedRows() {
    LogPane pane;
    pane.resize(120, 90);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.AppendLogText(std::string_view("0123456789012345678901234567890123456789\nnext"), kBlue);
    for (const qsizetype position : {qsizetype{0}, qsizetype{25}, qsizetype{39}, qsizetype{42}}) {
      pane.verticalScrollBar()->setValue(0);
      QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, pane.PointOf(position) - QPoint(1, 0));
      QCOMPARE(pane.CaretPosition(), position);
    }
  }

  // A run that makes the scroll bar appear: the lines then wrap narrower, and the caret after
  // the run must still be in view once the pane has settled (it used to show lines 49-50).
  // Lines of 67 characters fit the pane's width without the bar and wrap with it.
  void caretInViewAfterARunOfManyLines() {
    for (const int length : {65, 67}) {
      LogPane pane;
      ShowAsInTheWindow(pane);
      EchoLines(pane, 100, length);
      Settle();
      QVERIFY(pane.verticalScrollBar()->isVisible());
      if (length == 67) QCOMPARE(pane.RowCount(), 201);
      QVERIFY(CaretInView(pane));
      QVERIFY(InView(pane, pane.CaretPosition() - 1));  // the end of the last line
      QVERIFY(pane.LastRowInView());
    }
  }

  // When the width changes, a caret in view stays in view; otherwise the first character of
  // the top row stays on top.
  void viewKeptWhenTheWidthChanges() {
    LogPane pane;
    ShowAsInTheWindow(pane);
    EchoLines(pane, 100, 67);
    SetCaret(pane, 0);
    pane.verticalScrollBar()->setValue(0);
    EchoLines(pane, 10, 67);  // the caret after the tenth line, on the view's last row
    Settle();
    const qsizetype caret = pane.CaretPosition();
    for (const int width : {200, 537, 900, 537}) {
      pane.resize(width, 49);
      Settle();
      QCOMPARE(pane.CaretPosition(), caret);
      QVERIFY(CaretInView(pane));
    }
    // The caret out of view: line 30 on top stays on top.
    const qsizetype line30 = 30 * 68;
    const int lineHeight = QFontMetrics(pane.font()).lineSpacing();
    QScrollBar* bar = pane.verticalScrollBar();
    bar->setValue(bar->value() + (pane.PointOf(line30).y() - LogPane::kTextMargin) / lineHeight);
    QVERIFY(!CaretInView(pane));
    const int top = pane.PointOf(line30).y();
    QVERIFY(top >= LogPane::kTextMargin && top < LogPane::kTextMargin + lineHeight);
    for (const int width : {200, 900, 537}) {
      pane.resize(width, 49);
      Settle();
      QCOMPARE(pane.PointOf(line30).y(), top);
    }
  }

  // The same with one line of a megabyte: the view ends on the caret after it, and on the
  // line's end when the caret stays on it.
  void caretInViewAfterAMegabyteLine() {
    for (const bool lineEnd : {true, false}) {
      LogPane pane;
      ShowAsInTheWindow(pane);
      pane.BeginRun();
      pane.AppendLogText(std::string(1 << 20, 'y'), kBlue);
      if (lineEnd) pane.AppendLogText("\n", kBlue);
      pane.EndRun();
      Settle();
      QVERIFY(CaretInView(pane));
      QVERIFY(InView(pane, (1 << 20) - 1));  // the line's last character
    }
  }

  // A click at the drawn place of a character far along a line puts the caret before it:
  // the pane measures characters as the font draws them (not in whole pixels).
  void clickLandsOnTheDrawnCharacterFarAlongALine() {
    LogPane pane;
    ShowAsInTheWindow(pane);
    const QString text =
        QStringLiteral("2026-03-14 10:00:01 [RX] VESK>APRS,ARISS,qAR,RXTLM-1,TCPIP");
    pane.AppendLogText(text.toStdString(), kBlue);
    const double advance = QFontMetricsF(pane.font()).horizontalAdvance(QLatin1Char('M'));
    for (const qsizetype n : {qsizetype{5}, qsizetype{30}, qsizetype{50}, qsizetype{57}}) {
      const QPointF at(DrawnX(pane, text, n) + advance / 4, pane.PointOf(0).y());
      QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, at.toPoint());
      QCOMPARE(pane.CaretPosition(), n);
    }
  }

  // A selection dragged with the mouse copies exactly the characters drawn under its
  // highlight.
  void draggedSelectionCopiesWhatIsHighlighted() {
    LogPane pane;
    ShowAsInTheWindow(pane);
    const QString text =
        QStringLiteral("2026-03-14 10:00:01 [RX] VESK>APRS,ARISS,qAR,RXTLM-1,TCPIP*");
    pane.AppendLogText(text.toStdString(), kBlue);
    const int y = pane.PointOf(0).y();
    const qsizetype last = text.indexOf(QLatin1Char('*'));  // up to "TCPIP"
    QTest::mousePress(pane.viewport(), Qt::LeftButton, {},
                      QPoint(qRound(DrawnX(pane, text, 0)), y));
    QTest::mouseMove(pane.viewport(), QPoint(qRound(DrawnX(pane, text, last)), y));
    QTest::mouseRelease(pane.viewport(), Qt::LeftButton, {},
                        QPoint(qRound(DrawnX(pane, text, last)), y));
    QCOMPARE(pane.SelectedText(), text.left(last));

    // The highlight as drawn, on the row's middle line of pixels.
    const QImage image = pane.viewport()->grab().toImage();
    const QRgb highlight = pane.palette().color(QPalette::Highlight).rgb();
    int left = image.width();
    int right = -1;
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != highlight) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
    QVERIFY(right >= left);
    // The characters whose middle the highlight covers.
    QString under;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const double middle = (DrawnX(pane, text, i) + DrawnX(pane, text, i + 1)) / 2;
      if (middle >= left && middle <= right + 1) under += text[i];
    }
    QCOMPARE(pane.SelectedText(), under);
    QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), under);
    QVERIFY(under.endsWith(QStringLiteral("RXTLM-1,TCPIP")));
  }

  // A run at the caret ends with the caret's row in view wherever the user had scrolled to, as
  // a rich-text control scrolls to its caret after an insert.
  void runAtTheCaretShowsItsRowWhereverTheViewWas_data() {
    QTest::addColumn<int>("caret");  // before the run; -1: the end
    QTest::addColumn<int>("top");    // the first row in view before the run; -1: the end
    QTest::newRow("caret at the end, scrolled to the top") << -1 << 0;
    QTest::newRow("caret at the end, scrolled up a little") << -1 << 90;
    QTest::newRow("caret at the top, view at the end") << 0 << -1;
    QTest::newRow("caret in the middle, scrolled to the top") << 50 * 21 + 3 << 0;
  }

  void runAtTheCaretShowsItsRowWhereverTheViewWas() {
    QFETCH(int, caret);
    QFETCH(int, top);
    LogPane pane;
    ShowAsInTheWindow(pane);
    EchoLines(pane, 100, 20);
    Settle();
    if (caret >= 0) SetCaret(pane, caret);
    QScrollBar* bar = pane.verticalScrollBar();
    bar->setValue(top >= 0 ? top : bar->maximum());
    QVERIFY(!CaretInView(pane));
    EchoLines(pane, 3, 20);
    QVERIFY(CaretInView(pane));
    Settle();
    QVERIFY(CaretInView(pane));
  }

  // A drag held past the bottom or top edge scrolls on by itself, the selection growing with
  // it, and stops when the button is let go.
  void dragPastAnEdgeScrolls_data() {
    QTest::addColumn<int>("past");  // pixels below the bottom edge (negative: above the top)
    QTest::newRow("below the bottom") << 10;
    QTest::newRow("above the top") << -10;
  }

  void dragPastAnEdgeScrolls() {
    QFETCH(int, past);
    LogPane pane;
    ShowAsInTheWindow(pane);
    EchoLines(pane, 100, 20);
    Settle();
    QScrollBar* bar = pane.verticalScrollBar();
    bar->setValue(50);
    const qsizetype start = 51 * 21 + 4;  // on the view's second row
    QTest::mousePress(pane.viewport(), Qt::LeftButton, {}, pane.PointOf(start));
    const int y = past > 0 ? pane.viewport()->height() + past : past;
    const QPoint outside(pane.PointOf(start).x(), y);
    QTest::mouseMove(pane.viewport(), outside);
    QTRY_VERIFY(past > 0 ? bar->value() >= 55 : bar->value() <= 45);
    QVERIFY(CaretInView(pane));
    QCOMPARE(pane.CaretPosition() > start, past > 0);
    QCOMPARE(pane.SelectedText().size(), std::abs(pane.CaretPosition() - start));

    QTest::mouseRelease(pane.viewport(), Qt::LeftButton, {}, outside);
    QSignalSpy scrolled(bar, &QScrollBar::valueChanged);
    QVERIFY(!scrolled.wait(4 * LogPane::kDragScrollMs));
  }

  // ---- Focus and screen readers ----

  // Tab and a click give the pane the focus; it then shows a frame, and without the focus it
  // looks as it did before it ever had it.
  void takesTheFocusByTabAndByClickAndShowsIt() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    auto* pane = new LogPane(&window);
    auto* after = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(pane);
    layout->addWidget(after);
    pane->AppendLogText("VESK one\nVESK two\n", kBlue);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(pane->focusPolicy() & Qt::TabFocus);
    before->setFocus();
    QTRY_VERIFY(before->hasFocus());
    const QImage unfocused = pane->grab().toImage();

    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(pane->hasFocus());
    const QImage focused = pane->grab().toImage();
    QVERIFY(focused != unfocused);
    // The frame: the viewport's edge, beside the text, is no longer the background.
    const QPoint edge = pane->viewport()->mapTo(pane, QPoint(0, pane->viewport()->height() / 2));
    QCOMPARE(unfocused.pixel(edge), pane->palette().color(QPalette::Base).rgb());
    QVERIFY(focused.pixel(edge) != unfocused.pixel(edge));

    QTest::keyClick(pane, Qt::Key_Tab);
    QTRY_VERIFY(after->hasFocus());
    QCOMPARE(pane->grab().toImage(), unfocused);

    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, pane->PointOf(2));
    QTRY_VERIFY(pane->hasFocus());
    QCOMPARE(pane->CaretPosition(), 2);
  }

  // A screen reader finds read-only text and reads the echoed lines (as Windows-1252), the
  // caret and the selection through the text interface.
  void screenReaderReadsLinesCaretAndSelection() {
    LogPane pane;
    ShowAsInTheWindow(pane);
    pane.AppendLogText("VESK one\nVESK \xB0two\n", kBlue);
    QAccessibleInterface* pane11y = QAccessible::queryAccessibleInterface(&pane);
    QVERIFY(pane11y != nullptr);
    QCOMPARE(pane11y->role(), QAccessible::EditableText);
    QVERIFY(pane11y->state().readOnly);
    QVERIFY(pane11y->state().multiLine);
    QAccessibleTextInterface* text = pane11y->textInterface();
    QVERIFY(text != nullptr);

    const QString all = QStringLiteral("VESK one\nVESK \u00B0two\n");
    QCOMPARE(text->characterCount(), all.size());
    QCOMPARE(text->text(0, text->characterCount()), all);
    QCOMPARE(text->text(5, 15), QStringLiteral("one\nVESK \u00B0"));
    QCOMPARE(text->cursorPosition(), all.size());
    QCOMPARE(text->selectionCount(), 0);

    pane.SetCaret(5, 8);
    QCOMPARE(text->cursorPosition(), 5);
    QCOMPARE(text->selectionCount(), 1);
    int from = -1;
    int to = -1;
    text->selection(0, &from, &to);
    QCOMPARE(QPair(from, to), QPair(5, 8));
    text->setSelection(0, 9, 13);
    QCOMPARE(pane.SelectedText(), QStringLiteral("VESK"));
    text->setCursorPosition(3);
    QCOMPARE(pane.CaretPosition(), 3);
    QVERIFY(!pane.HasSelection());

    // A character's place on the screen leads back to it.
    const QRect cell = text->characterRect(12);
    QCOMPARE(text->offsetAtPoint(QPoint(cell.left() + 1, cell.center().y())), 12);
  }

  // Lines as a reader asks for them: each with its line end, the one before and after.
  void screenReaderReadsByLine_data() {
    QTest::addColumn<int>("ask");  // 0: at, -1: before, 1: after
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    const QString one = QStringLiteral("VESK one\n");
    const QString two = QStringLiteral("VESK \u00B0two\n");
    QTest::newRow("at the start") << 0 << 0 << one << 0 << 9;
    QTest::newRow("at a line end") << 0 << 8 << one << 0 << 9;
    QTest::newRow("at the second line") << 0 << 12 << two << 9 << 19;
    QTest::newRow("at the very end") << 0 << 19 << QString() << 19 << 19;
    QTest::newRow("at the end, by -1") << 0 << -1 << QString() << 19 << 19;
    QTest::newRow("before the second") << -1 << 12 << one << 0 << 9;
    QTest::newRow("before the first") << -1 << 3 << QString() << -1 << -1;
    QTest::newRow("after the first") << 1 << 3 << two << 9 << 19;
    QTest::newRow("after the second") << 1 << 12 << QString() << 19 << 19;
  }

  void screenReaderReadsByLine() {
    QFETCH(int, ask);
    QFETCH(int, offset);
    QFETCH(QString, line);
    QFETCH(int, start);
    QFETCH(int, end);
    LogPane pane;
    pane.AppendLogText("VESK one\nVESK \xB0two\n", kBlue);
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&pane)->textInterface();
    int from = -2;
    int to = -2;
    const auto boundary = QAccessible::LineBoundary;
    const QString got = ask == 0  ? text->textAtOffset(offset, boundary, &from, &to)
                        : ask < 0 ? text->textBeforeOffset(offset, boundary, &from, &to)
                                  : text->textAfterOffset(offset, boundary, &from, &to);
    QCOMPARE(got, line);
    QCOMPARE(QPair(from, to), QPair(start, end));
  }

  // ---- Following a log: runs at the end ----

  // The last row in view before: the view ends on the new last row, and a caret at the end
  // moves along.
  void followScrollsWhenTheEndWasInView() {
    LogPane pane;
    ShowAsInTheWindow(pane);
    EchoLines(pane, 100, 40);
    Settle();
    QVERIFY(pane.LastRowInView());
    const QString before = pane.toPlainText();
    EchoLines(pane, 5, 40, LogPane::Insert::kAtEnd);
    QCOMPARE(pane.LineCount(), 106);
    QVERIFY(pane.toPlainText().startsWith(before));
    QCOMPARE(pane.CaretPosition(), pane.toPlainText().size());
    QVERIFY(!pane.HasSelection());
    QVERIFY(pane.LastRowInView());
    QVERIFY(InView(pane, pane.CaretPosition() - 1));       // the end of the new last line
    QCOMPARE(pane.verticalScrollBar()->value(), 106 - 3);  // three rows show, the last cut off
  }

  // The same when the user's caret is elsewhere: it stays, the view follows the end.
  // Here the scroll bar comes with the new lines, and they wrap narrower.
  void followScrollsButLeavesACaretElsewhere() {
    LogPane pane;
    ShowAsInTheWindow(pane);
    pane.AppendLogText("first\n", kBlue);
    SetCaret(pane, 3);
    QVERIFY(pane.LastRowInView());
    EchoLines(pane, 5, 67, LogPane::Insert::kAtEnd);
    Settle();
    QVERIFY(pane.verticalScrollBar()->isVisible());
    QCOMPARE(pane.RowCount(), 1 + 5 * 2 + 1);
    QCOMPARE(pane.CaretPosition(), 3);
    QVERIFY(pane.LastRowInView());
    QCOMPARE(pane.toPlainText().mid(6, 3), QStringLiteral("0 x"));  // at the end
  }

  // The last row out of view (the user scrolled up): the view does not move, and the caret and
  // the selection stay on their characters; the next run at the caret still goes there.
  void followKeepsTheViewAndTheSelectionWhenScrolledAway() {
    LogPane pane;
    ShowAsInTheWindow(pane);
    EchoLines(pane, 100, 40);
    pane.AppendLogText("tail", kRed);  // a last line without its end
    pane.verticalScrollBar()->setValue(10);
    SetCaret(pane, 41 * 12 + 2, 41 * 11);
    const QString selected = pane.SelectedText();
    const QString before = pane.toPlainText();
    std::vector<std::uint32_t> colours;
    for (qsizetype i = 0; i < before.size(); ++i) colours.push_back(ColourAt(pane, i));
    QVERIFY(!pane.LastRowInView());

    EchoLines(pane, 5, 40, LogPane::Insert::kAtEnd);
    QCOMPARE(pane.verticalScrollBar()->value(), 10);
    QCOMPARE(pane.CaretPosition(), 41 * 12 + 2);
    QCOMPARE(pane.SelectedText(), selected);
    const QString after = pane.toPlainText();
    QCOMPARE(after.left(before.size()), before);
    QCOMPARE(after.mid(before.size(), 5), QStringLiteral("0 xxx"));  // joins the last line
    for (qsizetype i = 0; i < before.size(); ++i) QCOMPARE(ColourAt(pane, i), colours[i]);
    QCOMPARE(ColourAt(pane, before.size()), kBlue);

    SetCaret(pane, 41 * 2);
    pane.AppendLogText("here\n", kRed);
    QCOMPARE(pane.toPlainText().mid(41 * 2, 5), QStringLiteral("here\n"));
  }

  // A selection up to the very end keeps its characters; it does not grow with the end.
  void followLeavesASelectionToTheEnd() {
    LogPane pane;
    EchoLines(pane, 3, 10);
    const qsizetype end = pane.toPlainText().size();
    SetCaret(pane, end, 5);
    EchoLines(pane, 2, 10, LogPane::Insert::kAtEnd);
    QCOMPARE(pane.CaretPosition(), end);
    QCOMPARE(pane.SelectedText(), pane.toPlainText().mid(5, end - 5));
  }

  // Runs at the caret and at the end, of pieces with and without line ends, in colours: the
  // text, colours, caret and rows match a plain model and a pane filled in one go.
  void splicesMatchAModel() {
    std::mt19937 random(7);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // The pane starts with its scroll bar, so that its width stays and the runs' rows are
    // laid out only as each run adds them.
    LogPane pane;
    ShowAsInTheWindow(pane);
    EchoLines(pane, 20, 30);
    Settle();
    QVERIFY(pane.verticalScrollBar()->isVisible());
    std::string model = pane.toPlainText().toStdString();  // line ends as '\n'
    std::vector<std::uint32_t> colours(model.size(), kBlue);
    const std::uint32_t palette[] = {kBlue, kRed, kGreen};
    qsizetype caret = pane.CaretPosition();
    for (int run = 0; run < 60; ++run) {
      const bool atEnd = pick(3) == 0;
      if (!atEnd && pick(2) == 0) {
        caret = pick(static_cast<int>(model.size()) + 1);
        SetCaret(pane, caret);
      }
      const qsizetype oldCaret = caret;
      auto at = static_cast<std::size_t>(atEnd ? static_cast<qsizetype>(model.size()) : caret);
      const bool caretAtEnd = caret == static_cast<qsizetype>(model.size());
      pane.BeginRun(atEnd ? LogPane::Insert::kAtEnd : LogPane::Insert::kAtCaret);
      for (int piece = pick(4); piece >= 0; --piece) {
        std::string bytes;
        for (int n = pick(150); n > 0; --n) {
          const int kind = pick(20);
          bytes += kind == 0 ? '\n' : kind == 1 ? '\r' : static_cast<char>('a' + pick(26));
        }
        if (pick(4) == 0) bytes += "\r\n";
        const std::uint32_t colour = palette[pick(3)];
        pane.AppendLogText(bytes, colour);
        std::string chars;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
          chars += bytes[i] == '\r' ? '\n' : bytes[i];
        }
        model.insert(at, chars);
        colours.insert(colours.begin() + static_cast<std::ptrdiff_t>(at), chars.size(), colour);
        at += chars.size();
      }
      pane.EndRun();
      if (!atEnd || caretAtEnd) caret = static_cast<qsizetype>(at);
      if (atEnd && !caretAtEnd) caret = oldCaret;
      QCOMPARE(pane.CaretPosition(), caret);
    }
    QCOMPARE(pane.toPlainText(), QString::fromLatin1(model));
    const qsizetype rows = pane.RowCount();
    for (std::size_t i = 0; i < model.size(); ++i) {
      if (model[i] == '\n') continue;  // a line end has the colour of the character before it
      QCOMPARE(ColourAt(pane, static_cast<qsizetype>(i)), colours[i]);
    }
    LogPane whole;
    ShowAsInTheWindow(whole);
    whole.AppendLogText(model, kBlue);
    Settle();
    QCOMPARE(rows, whole.RowCount());
    pane.verticalScrollBar()->setValue(0);
    whole.verticalScrollBar()->setValue(0);
    for (qsizetype i = 0; i < static_cast<qsizetype>(model.size()); i += 7) {
      QCOMPARE(pane.PointOf(i), whole.PointOf(i));
    }
  }

  // ---- Keys ----

  void keysScroll_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("top");    // the first row in view afterwards, from row 50
    QTest::addColumn<int>("caret");  // the caret afterwards, from 50 * 21 + 5
    QTest::addColumn<int>("anchor");
    const int caret = 50 * 21 + 5;
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    QTest::newRow("Ctrl+Home") << int{Qt::Key_Home} << ctrl << 0 << caret << caret;
    QTest::newRow("Ctrl+End") << int{Qt::Key_End} << ctrl << 101 - 3 << caret << caret;
    QTest::newRow("Page Up") << int{Qt::Key_PageUp} << 0 << 48 << caret << caret;
    QTest::newRow("Page Down") << int{Qt::Key_PageDown} << 0 << 52 << caret << caret;
    QTest::newRow("Up") << int{Qt::Key_Up} << 0 << 49 << caret << caret;
    QTest::newRow("Down") << int{Qt::Key_Down} << 0 << 51 << caret << caret;
    QTest::newRow("Left") << int{Qt::Key_Left} << 0 << 50 << caret - 1 << caret - 1;
    QTest::newRow("Right") << int{Qt::Key_Right} << 0 << 50 << caret + 1 << caret + 1;
    QTest::newRow("Shift+Left") << int{Qt::Key_Left} << shift << 50 << caret - 1 << caret;
    QTest::newRow("Shift+Right") << int{Qt::Key_Right} << shift << 50 << caret + 1 << caret;
  }

  void keysScroll() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, top);
    QFETCH(int, caret);
    QFETCH(int, anchor);
    LogPane pane;
    ShowAsInTheWindow(pane);
    EchoLines(pane, 100, 20);  // 101 rows, two whole ones and a third cut off in view
    pane.verticalScrollBar()->setValue(50);
    SetCaret(pane, 50 * 21 + 5);
    QTest::keyClick(&pane, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(pane.verticalScrollBar()->value(), top);
    QCOMPARE(pane.CaretPosition(), caret);
    QCOMPARE(pane.SelectedText().size(), std::abs(caret - anchor));
  }

  // Left at a line's start goes to the end of the line before; a selection gives way to its
  // start (Left) or end (Right).
  void leftAndRightAcrossLinesAndSelections() {
    LogPane pane;
    pane.AppendLogText("abc\ndef", kBlue);
    SetCaret(pane, 4);
    QTest::keyClick(&pane, Qt::Key_Left);
    QCOMPARE(pane.CaretPosition(), 3);
    QTest::keyClick(&pane, Qt::Key_Right);
    QCOMPARE(pane.CaretPosition(), 4);
    SetCaret(pane, 5, 1);
    QTest::keyClick(&pane, Qt::Key_Left);
    QCOMPARE(pane.CaretPosition(), 1);
    QVERIFY(!pane.HasSelection());
    SetCaret(pane, 1, 5);
    QTest::keyClick(&pane, Qt::Key_Right);
    QCOMPARE(pane.CaretPosition(), 5);
    SetCaret(pane, 7);
    QTest::keyClick(&pane, Qt::Key_Right);
    QCOMPARE(pane.CaretPosition(), 7);
  }

  // ---- Context menu ----

  void contextMenuCopiesAndSelectsAll() {
    LogPane pane;
    ShowAsInTheWindow(pane);
    pane.AppendLogText("alpha\nbeta\n", kBlue);
    auto* copy = pane.findChild<QAction*>(QStringLiteral("copyAction"));
    auto* selectAll = pane.findChild<QAction*>(QStringLiteral("selectAllAction"));
    QVERIFY(copy != nullptr && selectAll != nullptr);

    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                            pane.viewport()->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(pane.viewport(), &event);
    auto* menu = pane.findChild<QMenu*>(QStringLiteral("logPaneMenu"));
    QVERIFY(menu != nullptr);
    QVERIFY(menu->isVisible());
    QStringList texts;
    for (const QAction* action : menu->actions()) texts << action->text();
    QCOMPARE(texts, QStringList({"Copy", "Select All"}));
    QVERIFY(!copy->isEnabled());  // nothing selected
    QVERIFY(selectAll->isEnabled());
    menu->close();

    SetCaret(pane, 1, 4);
    QVERIFY(copy->isEnabled());
    QGuiApplication::clipboard()->clear();
    copy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("lph"));
    selectAll->trigger();
    QCOMPARE(pane.SelectedText(), QStringLiteral("alpha\nbeta\n"));
    copy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("alpha\nbeta\n"));
  }

  // ---- Scroll bar ----

  // In the three-row pane the bar's thumb has a size, room to move, and can be dragged.
  void scrollBarThumbCanBeDragged() {
    LogPane pane;
    ShowAsInTheWindow(pane);
    EchoLines(pane, 100, 20);
    Settle();
    QScrollBar* bar = pane.verticalScrollBar();
    QVERIFY(bar->isVisible());
    bar->setValue(0);
    const QRect slider = SliderRect(*bar);
    const QStyleOptionSlider option = BarOption(*bar);
    const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                      QStyle::SC_ScrollBarGroove, bar);
    QVERIFY2(slider.height() >= 12 && slider.width() >= 12,
             qPrintable(QStringLiteral("slider %1x%2").arg(slider.width()).arg(slider.height())));
    QVERIFY(bar->rect().contains(slider));
    QVERIFY(groove.contains(slider));
    QVERIFY(groove.height() >= slider.height() + 10);  // room to move
    QCOMPARE(
        bar->style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, slider.center(), bar),
        QStyle::SC_ScrollBarSlider);

    // Dragged to the bottom of the groove and back to the top.
    const QPoint grab = slider.center();
    QTest::mousePress(bar, Qt::LeftButton, {}, grab);
    QTest::mouseMove(bar, grab + QPoint(0, groove.height()));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, grab + QPoint(0, groove.height()));
    QCOMPARE(bar->value(), bar->maximum());
    const QRect down = SliderRect(*bar);
    QVERIFY(down.top() > slider.top());
    QTest::mousePress(bar, Qt::LeftButton, {}, down.center());
    QTest::mouseMove(bar, down.center() - QPoint(0, down.height() / 2 + 4));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, down.center() - QPoint(0, down.height() / 2 + 4));
    QVERIFY(bar->value() > 0 && bar->value() < bar->maximum());
    QTest::mousePress(bar, Qt::LeftButton, {}, SliderRect(*bar).center());
    QTest::mouseMove(bar, QPoint(grab.x(), 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(grab.x(), 0));
    QCOMPARE(bar->value(), 0);
  }

  void selectionReadsAndCopiesAsText() {
    LogPane pane;
    pane.AppendLogText(std::string_view("abc\nd\xB0"
                                        "f"),
                       kBlue);
    SetCaret(pane, 1, 6);
    QCOMPARE(pane.SelectedText(), QStringLiteral("bc\nd\u00B0"));
    QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("bc\nd\u00B0"));
    QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(pane.SelectedText(), pane.toPlainText());
  }

  void bytesShowAsWindows1252() {
    LogPane pane;
    pane.AppendLogText(std::string_view("\x80 \xB0"
                                        "C <b>&amp;</b>"),
                       kBlue);
    QCOMPARE(pane.toPlainText(), QStringLiteral("\u20AC \u00B0C <b>&amp;</b>"));
  }
};

}  // namespace vesk::ui

QTEST_MAIN(vesk::ui::LogPaneTest)
#include "log_pane_test.moc"

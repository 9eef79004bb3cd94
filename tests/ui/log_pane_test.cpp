// AppendLogText: text goes in at the caret, only the inserted characters take the colour, and
// the caret ends right after them.
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>

#include <string_view>

#include "ui/log_pane.h"
#include "ui/twips_colours_fonts.h"

namespace vesk::ui {
namespace {

std::uint32_t ColourAt(const LogPane& pane, qsizetype position) { return pane.ColourAt(position); }

void SetCaret(LogPane& pane, qsizetype position, qsizetype anchor = -1) {
  pane.SetCaret(position, anchor);
}

}  // namespace

class LogPaneTest : public QObject {
  Q_OBJECT

 private slots:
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

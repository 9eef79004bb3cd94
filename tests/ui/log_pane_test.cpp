// AppendLogText: text goes in at the caret, only the inserted characters take the colour, and
// the caret ends right after them.
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <string_view>

#include "ui/log_pane.h"
#include "ui/look.h"

namespace vesk::ui {
namespace {

// The colour of the character at `position`.
std::uint32_t ColourAt(const LogPane& pane, int position) {
  QTextCursor cursor(pane.document());
  cursor.setPosition(position);
  cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
  return ToBgr(cursor.charFormat().foreground().color());
}

void SetCaret(LogPane& pane, int position, int anchor = -1) {
  QTextCursor cursor = pane.textCursor();
  cursor.setPosition(anchor < 0 ? position : anchor);
  if (anchor >= 0) cursor.setPosition(position, QTextCursor::KeepAnchor);
  pane.setTextCursor(cursor);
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
    QCOMPARE(pane.textCursor().position(), 13);
    QVERIFY(!pane.textCursor().hasSelection());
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
    QCOMPARE(pane.textCursor().position(), 5);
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
    QCOMPARE(pane.textCursor().position(), 2);
    QVERIFY(!pane.textCursor().hasSelection());
  }

  // A CR LF becomes one block separator, so the caret position comes from the document, not
  // from the length of the string.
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
    QCOMPARE(run.textCursor().position(), single.textCursor().position());
    for (int i = 0; i < run.toPlainText().size(); ++i) {
      QCOMPARE(ColourAt(run, i), ColourAt(single, i));
    }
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

// The small conversions of the window code: log bytes to text, the dialog's filter, the
// regional decimal mark and the layout's colours.
#include <QLocale>
#include <QTest>

#include <string>

#include "ui/look/text_codec.h"
#include "ui/look/twips_colours_fonts.h"
#include "ui/platform/platform.h"

namespace vesk::ui {

// Checks pure conversions by comparing fixed inputs with literal results, so no window is opened.
// The byte decoding is table-driven: Qt Test runs the test once for each row of the function with
// the `_data` suffix, and a failure names its row. The other tests state their cases inline and
// stop at the first mismatch.
class PiecesTest : public QObject {
  Q_OBJECT

 private slots:
  void windows1252_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("T#123,<b>") << QStringLiteral("T#123,<b>");
    QTest::newRow("euro and quotes")
        << QByteArray("\x80\x93\x94\x99") << QStringLiteral("\u20AC\u201C\u201D\u2122");
    // Windows-1252 assigns these five bytes no character; each becomes the code point of the same
    // number, so no byte is lost or replaced.
    QTest::newRow("undefined bytes stay C1")
        << QByteArray("\x81\x8D\x8F\x90\x9D") << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
    QTest::newRow("last of the table") << QByteArray("\x9F") << QStringLiteral("\u0178");
    QTest::newRow("latin-1 half") << QByteArray("\xA0\xB0\xE9\xFF")
                                  << QStringLiteral("\u00A0\u00B0\u00E9\u00FF");
    // The explicit length of 4 keeps the NUL and what follows; without it both literals would end
    // after "a".
    QTest::newRow("nul and controls")
        << QByteArray("a\0b\x1F", 4) << QString::fromUtf16(u"a\0b\x1F", 4);
  }
  void windows1252() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(FromWindows1252(std::string_view(bytes.constData(), bytes.size())), text);
  }

  void nameFiltersForQt() {
    // Labels and patterns alternate between the bars. A label that already shows its pattern
    // doesn't get it twice, and `*.*` becomes `*`.
    QCOMPARE(QtNameFilters(QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*")),
             QStringList({QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*)")}));
    // A label without a pattern in it gets one appended; the unpaired "Rest" is dropped.
    QCOMPARE(QtNameFilters(QStringLiteral("Logs|*.log|Rest")), QStringList({"Logs (*.log)"}));
  }

  void decimalMarkFromLocale() {
    QCOMPARE(DecimalMarkOf(QLocale(QLocale::English, QLocale::UnitedStates)), '.');
    QCOMPARE(DecimalMarkOf(QLocale(QLocale::German, QLocale::Germany)), ',');
    // The Arabic decimal separator is no Latin-1 character.
    QCOMPARE(DecimalMarkOf(QLocale(QLocale::Arabic, QLocale::Egypt)), '.');
  }

  void coloursAndTwips() {
    // Red and blue differ here, so swapping the two channels would fail.
    QCOMPARE(FromBgr(kLightYellow), QColor(255, 255, 192));
    QCOMPARE(FromBgr(kBlue), QColor(0, 0, 255));
    QCOMPARE(ToBgr(QColor(255, 0, 0)), kRed);
    // Fifteen twips make one pixel: 120 / 15 = 8 and 9495 / 15 = 633.
    QCOMPARE(TwipsRect(120, 2880, 9495, 4335), QRect(8, 192, 633, 289));
    QCOMPARE(QSize(Px(9720), Px(8520)), QSize(648, 568));
  }
};

}  // namespace vesk::ui

QTEST_MAIN(vesk::ui::PiecesTest)
#include "pieces_test.moc"

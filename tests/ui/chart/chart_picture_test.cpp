// The chart saved as a picture: a PNG at twice the chart group's pixels that shows the line
// where the data is, and an SVG that is well-formed.
#include <QChart>
#include <QChartView>
#include <QGroupBox>
#include <QImage>
#include <QLineSeries>
#include <QXmlStreamReader>

#include "tests/ui/ui_test_support.h"
#include "ui/chart/chart_picture.h"
#include "ui/chart/chart_widget.h"

namespace vesk::ui {

// Checks that saving a chart group writes a file matching what the window shows. Apart from the
// extension table, the tests open a window of their own, take the group box "Frame1" from it and
// pass that to SaveChartPicture with a path in a temporary directory. The written file is then
// read back, as an image or as XML, and compared with the live widgets, so window and directory
// must outlive the checks.
class ChartPictureTest : public QObject {
  Q_OBJECT

 private slots:
  void formatComesFromTheExtension_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("format");  // -1: none
    QTest::newRow("png") << "pass-channel1.png" << int(PictureFormat::kPng);
    QTest::newRow("upper case") << "PASS.SVG" << int(PictureFormat::kSvg);
    QTest::newRow("jpeg") << "pass.jpg" << -1;
    QTest::newRow("none") << "pass" << -1;
  }
  void formatComesFromTheExtension() {
    QFETCH(QString, path);
    QFETCH(int, format);
    const std::optional<PictureFormat> got = PictureFormatOf(path);
    // The optional is flattened to an int, with -1 for no format, so that one column covers both
    // outcomes: "pass.jpg" must give -1.
    QCOMPARE(got ? int(*got) : -1, format);
  }

  // Two frames, low then high: the line climbs from the left to the right of the plot.
  void thePngShowsTheLineWhereTheDataIs() {
    QTemporaryDir dir;
    test::Window w;
    // The two frames differ only in sequence number and first value, 110 then 130, which gives the
    // line its slope.
    w.Open(test::WriteLog(
        dir, "pass.txt",
        {"VESK T#001,110,040,030,010,100,10100000", "VESK T#002,130,040,030,010,100,10100000"}));
    auto* chart = w.Find<ChartWidget>("MSChart1");
    chart->Redraw();
    auto* group = w.Find<QGroupBox>("Frame1");
    QString error;
    const QString path = dir.filePath("pass-channel1.png");
    QVERIFY2(SaveChartPicture(*group, QString(), path, PictureFormat::kPng, error),
             qPrintable(error));
    const QImage image(path);
    QCOMPARE(image.size(), group->size() * 2);
    // Twice 617 by 265, the chart's own size, is 1234 by 530; the group around it can't be
    // smaller.
    QVERIFY(image.width() >= 1234 && image.height() >= 530);

    // The middle of the segment between the two points, in the picture's pixels.
    QChart* plot = chart->chart();
    auto* series = qobject_cast<QLineSeries*>(plot->series().first());
    const QList<QPointF> points = chart->DrawnPoints();
    QCOMPARE(points.size(), 2);
    // The line between two points is straight, so the mean of their mapped positions lies on it.
    const QPointF middle =
        (plot->mapToPosition(points[0], series) + plot->mapToPosition(points[1], series)) / 2;
    const QPoint inGroup = chart->viewport()->mapTo(group, middle.toPoint());
    const QColor line = series->pen().color();
    // Looks for the line's colour in a 7 by 7 square around the doubled position: (100, 50) scans
    // x 197 to 203 and y 97 to 103. The slack of 3 pixels and a summed channel difference below 60
    // absorbs rounding and smoothed edges.
    auto near = [&](QPoint at) {
      for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
          const QColor c = image.pixelColor(at.x() * 2 + dx, at.y() * 2 + dy);
          if (std::abs(c.red() - line.red()) + std::abs(c.green() - line.green()) +
                  std::abs(c.blue() - line.blue()) <
              60) {
            return true;
          }
        }
      }
      return false;
    };
    QVERIFY(near(inGroup));
    // Well away from the line, above its middle, the plot is empty.
    QVERIFY(!near(inGroup - QPoint(0, 40)));
  }

  void theSvgIsWellFormed() {
    QTemporaryDir dir;
    test::Window w;
    w.Open(test::WriteLog(dir, "pass.txt", test::ThreeFrames()));
    QString error;
    const QString path = dir.filePath("chart.svg");
    const QString caption = QStringLiteral("Channel #1   Bus Voltage           Unit: V");
    QVERIFY(
        SaveChartPicture(*w.Find<QGroupBox>("Frame1"), caption, path, PictureFormat::kSvg, error));
    QXmlStreamReader xml(test::ReadAll(path));
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.name().toString(), QStringLiteral("svg"));
    QString title;
    // Reads on after the title is found, because hasError() covers only what has been parsed; a
    // parse error also ends the loop.
    while (!xml.atEnd()) {
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"title") {
        title = xml.readElementText();
      }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(title, caption);
  }

  // The directory "no/such" doesn't exist in the new temporary directory, so the file can't be
  // created.
  void anUnwritablePathSaysWhy() {
    QTemporaryDir dir;
    test::Window w;
    QString error;
    QVERIFY(!SaveChartPicture(*w.Find<QGroupBox>("Frame1"), QString(),
                              dir.filePath("no/such/chart.png"), PictureFormat::kPng, error));
    QVERIFY(!error.isEmpty());
  }
};

}  // namespace vesk::ui

QTEST_MAIN(vesk::ui::ChartPictureTest)
#include "chart_picture_test.moc"

// The information window: its load step, the two addresses handed to the desktop by mouse and
// by keyboard, unloading and loading afresh, and the program running on while any window is
// open.
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "report/maker.h"
#include "tests/ui/ui_test_support.h"
#include "ui/small_windows/form2.h"

namespace vesk::ui::test {

// The slots that need the window open it with ShowForm2 on a local FakeShell, or with the main
// window's MnuInfo action, then get it back from OpenForm2 and read its controls by object name.
// Whatever the window opens is appended to the fake shell's list, so comparing the whole list
// checks the order and that nothing extra was opened. The open window outlasts a slot, so cleanup
// closes it before the next one starts.
class Form2Test : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this after each test function and each data row, failed ones included.
  void cleanup() {
    if (QWidget* form = OpenForm2()) form->close();
    // The window may go only once events run, so this waits for it; otherwise the next slot could
    // find the old one.
    QTRY_VERIFY(!OpenForm2());
  }

  void loadWritesTheVersionLineAndTheMaker() {
    FakeShell shell;
    ShowForm2(shell);
    QWidget* form = OpenForm2();
    QVERIFY(form);
    QCOMPARE(form->findChild<QLabel*>("Label2")->text(),
             QStringLiteral("Version 1.2 beta    (08.01.2007)"));
    QCOMPARE(form->findChild<QLabel*>("Label2")->parentWidget()->objectName(), "Frame1");
    QVERIFY(form->findChild<QGroupBox*>("Frame1")->title().isEmpty());
    QCOMPARE(form->findChild<QLabel*>("Label1")->text(), QStringLiteral("VESK Telemetry Decoder"));
    QCOMPARE(form->findChild<QLabel*>("Label3")->text(), QString::fromUtf8(maker::kCreditLine));
    QCOMPARE(form->findChild<QLabel*>("Label4")->text(), QString::fromUtf8(maker::kHomepage));
    QCOMPARE(form->findChild<QLabel*>("Label5")->text(), QString::fromUtf8(maker::kEmail));
    QCOMPARE(form->findChild<QLabel*>("Label6")->text(), QStringLiteral("Homepage:"));
    QCOMPARE(form->findChild<QLabel*>("Label7")->text(), QStringLiteral("e-mail:"));
    QCOMPARE(form->findChild<QPushButton*>("Command1")->text(), QStringLiteral("Ok"));
    QVERIFY(!form->findChild<QLabel*>("Picture1")->pixmap().isNull());
    QVERIFY(!form->windowIcon().isNull());
    QCOMPARE(form->windowTitle(), QStringLiteral(" Info"));
    QVERIFY(!form->parentWidget());
    QVERIFY(!(form->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form->size(), QSize(382, 200));
    // The application has no focus widget until a window is active; the form's own focusWidget()
    // then names the control that will get the focus.
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                         : form->focusWidget()->objectName(),
             QStringLiteral("Command1"));
  }

  void addressLabelsHandTheirAddressesOver() {
    FakeShell shell;
    ShowForm2(shell);
    QWidget* form = OpenForm2();
    QTest::mouseClick(form->findChild<QLabel*>("Label4"), Qt::LeftButton);
    QTest::mouseClick(form->findChild<QLabel*>("Label5"), Qt::LeftButton);
    // The label shows the bare e-mail address; "mailto:" is added on opening.
    QCOMPARE(shell.opened, QStringList({QString::fromUtf8(maker::kHomepage),
                                        "mailto:" + QString::fromUtf8(maker::kEmail)}));
  }

  // Tab goes from "Ok" to each address in the layout's order and round again; a focused address
  // shows a focus frame, and Return opens it without closing the window, which Return on "Ok"
  // does.
  void keyboardReachesAndOpensEachAddress() {
    FakeShell shell;
    ShowForm2(shell);
    // The QPointer turns null when the window is destroyed, which the end of this test waits for.
    QPointer<QWidget> form = OpenForm2();
    QVERIFY(QTest::qWaitForWindowActive(form));
    auto* homeLink = form->findChild<QLabel*>("Label4");
    // Taken while "Ok" has the focus, as the picture to compare with once the label is focused.
    const QImage unfocused = homeLink->grab().toImage();
    const QString home = QString::fromUtf8(maker::kHomepage);
    const QString mail = "mailto:" + QString::fromUtf8(maker::kEmail);
    struct Step {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      const char* focus;
      // Everything opened so far, not just by this step, so a Tab row also proves that moving the
      // focus opens nothing.
      QStringList opened;
    };
    // The last row must end on Label4, since the picture comparison after the loop needs it
    // focused.
    const Step steps[] = {
        {Qt::Key_Tab, Qt::NoModifier, "Label4", {}},
        {Qt::Key_Return, Qt::NoModifier, "Label4", {home}},
        {Qt::Key_Tab, Qt::NoModifier, "Label5", {home}},
        {Qt::Key_Enter, Qt::KeypadModifier, "Label5", {home, mail}},
        {Qt::Key_Tab, Qt::NoModifier, "Command1", {home, mail}},
        {Qt::Key_Backtab, Qt::ShiftModifier, "Label5", {home, mail}},
        {Qt::Key_Backtab, Qt::ShiftModifier, "Label4", {home, mail}},
    };
    for (const Step& step : steps) {
      QTest::keyClick(form->focusWidget(), step.key, step.modifiers);
      QCOMPARE(form->focusWidget()->objectName(), QLatin1String(step.focus));
      QCOMPARE(shell.opened, step.opened);
    }
    QVERIFY(homeLink->grab().toImage() != unfocused);

    // From Label4 the first Tab reaches Label5 and the second "Ok".
    QTest::keyClick(form->focusWidget(), Qt::Key_Tab);
    QTest::keyClick(form->focusWidget(), Qt::Key_Tab);
    QCOMPARE(form->focusWidget()->objectName(), QStringLiteral("Command1"));
    QTest::keyClick(form->focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!form);
    QCOMPARE(shell.opened.size(), 2);
  }

  // "Ok" is drawn, and reported, as the window's default button.
  void okIsTheDefaultButton() {
    FakeShell shell;
    ShowForm2(shell);
    auto* ok = OpenForm2()->findChild<QPushButton*>("Command1");
    QVERIFY(ok->isDefault());
    QVERIFY(QAccessible::queryAccessibleInterface(ok)->state().defaultButton);
    const QImage drawn = ok->grab().toImage();
    // Only the default flag differs between the two pictures, so a difference shows that the flag
    // is drawn.
    ok->setDefault(false);
    QVERIFY(ok->grab().toImage() != drawn);
  }

  void openAddressTrimsBlanksOnly_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("handed");
    QTest::newRow("blanks") << "  https://vesk.example.org  "
                            << "https://vesk.example.org";
    QTest::newRow("none") << "https://vesk.example.org"
                          << "https://vesk.example.org";
    QTest::newRow("tab kept") << "\thttps://x "
                              << "\thttps://x";
  }
  void openAddressTrimsBlanksOnly() {
    QFETCH(QString, address);
    QFETCH(QString, handed);
    FakeShell shell;
    OpenAddress(shell, address);
    // The mail address keeps its blanks: " a@b " becomes "mailto: a@b ", while OpenAddress cuts
    // those at both ends.
    SendMailTo(shell, QStringLiteral(" a@b "));
    QCOMPARE(shell.opened, QStringList({handed, "mailto: a@b "}));
  }

  void okUnloadsAndTheNextInfoLoadsAfresh() {
    Window w;
    w.Action("MnuInfo")->trigger();
    QPointer<QWidget> first = OpenForm2();
    QVERIFY(first);
    // Marks this instance, so that a reused window would show "scribbled" instead of the version
    // line later on.
    first->findChild<QLabel*>("Label2")->setText("scribbled");
    // Qt Test fails a function whose ignored message never comes, so this slot needs a platform
    // plugin that gives this warning.
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    w.Action("MnuInfo")->trigger();
    QCOMPARE(OpenForm2(), first.data());  // already open: brought forward, not loaded again

    QTest::mouseClick(first->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    QTRY_VERIFY(!first);
    QVERIFY(!OpenForm2());

    w.Action("MnuInfo")->trigger();
    QVERIFY(OpenForm2());
    QCOMPARE(OpenForm2()->findChild<QLabel*>("Label2")->text(),
             QStringLiteral("Version 1.2 beta    (08.01.2007)"));
    QTest::mouseClick(OpenForm2()->findChild<QLabel*>("Label4"), Qt::LeftButton);
    QCOMPARE(w.shell.opened, QStringList({QString::fromUtf8(maker::kHomepage)}));
  }

  void programEndsOnlyWhenNoWindowIsLeft() {
    // Qt tells "last window closed" only inside its event loop, so the closes run from there.
    Window w;
    w.form->show();
    w.Action("MnuInfo")->trigger();
    QSignalSpy last(qApp, &QGuiApplication::lastWindowClosed);
    // Closing the last window must not end the loop by itself; the innermost timer does so after
    // the signal had its turn.
    QApplication::setQuitOnLastWindowClosed(false);
    // Each zero timer puts the next step into a later turn of the loop, after the close before it
    // has been handled.
    QTimer::singleShot(0, [&] {
      w.form->close();
      QTimer::singleShot(0, [&] {
        QCOMPARE(last.count(), 0);  // the information window keeps the program running
        OpenForm2()->close();
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
      });
    });
    QCoreApplication::exec();
    QCOMPARE(last.count(), 1);
  }
};

}  // namespace vesk::ui::test

// Form2Test is declared in this source file, so its moc output is included below.
QTEST_MAIN(vesk::ui::test::Form2Test)
#include "form2_test.moc"

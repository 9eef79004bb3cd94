// What a screen reader is told about the controls Qt's own accessibility cannot describe: the
// frame selector by its name and its entry, the information window as a dialog with two links,
// the rule lines as separators, and a name on every control that takes the focus.
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "report/maker.h"
#include "tests/ui/ui_test_support.h"
#include "ui/small_windows/form2.h"
#include "ui/window/accessibility.h"

namespace vesk::ui::test {
namespace {

QAccessibleInterface* Interface(QObject* object) {
  return object != nullptr ? QAccessible::queryAccessibleInterface(object) : nullptr;
}

// The control named `name` in the main window, else in the information window (the names of
// the rows below are each in one of them only).
QWidget* Control(const Window& w, const QString& name) {
  if (name == QLatin1String("Form2")) return OpenForm2();
  if (QWidget* control = w.Find(name)) return control;
  return OpenForm2()->findChild<QWidget*>(name);
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallAccessibility(); }

  void cleanup() {
    if (QWidget* form = OpenForm2()) form->close();
    QTRY_VERIFY(!OpenForm2());
  }

  void eachControlIsReadAsWhatItIs_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    const QString homepage = QString::fromUtf8(maker::kHomepage);
    const QString email = QString::fromUtf8(maker::kEmail);
    // On Linux Qt reads a combo box's entry as its name; here the name stays.
    QTest::newRow("frame selector") << "Combo1" << QAccessible::ComboBox << "Frame"
                                    << "T#010";
    QTest::newRow("top rule") << "Line1" << QAccessible::Separator << ""
                              << "";
    QTest::newRow("rule under the selector") << "Line2" << QAccessible::Separator << ""
                                             << "";
    QTest::newRow("information window") << "Form2" << QAccessible::Dialog << " Info"
                                        << "";
    QTest::newRow("home page") << "Label4" << QAccessible::Link << homepage << homepage;
    QTest::newRow("e-mail") << "Label5" << QAccessible::Link << email << "mailto:" + email;
    QTest::newRow("Qt's own button") << "Command1" << QAccessible::Button << "Ok"
                                     << "";
  }
  void eachControlIsReadAsWhatItIs() {
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QTemporaryDir dir;
    Window w;
    w.Open(WriteLog(dir, "pass.txt", ThreeFrames()));
    w.Action("MnuInfo")->trigger();
    QAccessibleInterface* node = Interface(Control(w, control));
    QVERIFY(node);
    QCOMPARE(node->role(), role);
    QCOMPARE(node->text(QAccessible::Name), name);
    QCOMPARE(node->text(QAccessible::Value), value);
  }

  // The value follows the entry shown; the one child is the list of entries, which the menu
  // action drops down.
  void frameSelectorValueIsTheEntryShown() {
    QTemporaryDir dir;
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    auto* combo = w.Find<QComboBox>("Combo1");
    QAccessibleInterface* node = Interface(combo);
    QCOMPARE(node->text(QAccessible::Value), QString());  // no run yet
    w.Open(WriteLog(dir, "pass.txt", ThreeFrames()));
    w.form->SelectFrameEntry(2);
    QCOMPARE(node->text(QAccessible::Value), QStringLiteral("T#007"));
    QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Frame"));
    // The Linux accessibility bus carries the value as the selector's text.
    QAccessibleTextInterface* text = node->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("T#007"));

    QCOMPARE(node->childCount(), 1);
    QAccessibleInterface* list = node->child(0);
    QCOMPARE(list->object(), combo->view());
    QCOMPARE(node->indexOfChild(list), 0);
    QVERIFY(node->state().collapsed);
    node->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(combo->view()->isVisible());
    QVERIFY(node->state().expanded);
    combo->hidePopup();
  }

  // Pressing a link opens what it names, as a click does, and says so in the action's words.
  void linksOpenTheirTargetWhenPressed() {
    Window w;
    w.Action("MnuInfo")->trigger();
    const QString press = QAccessibleActionInterface::pressAction();
    QStringList described;
    for (const char* name : {"Label4", "Label5"}) {
      QAccessibleInterface* link = Interface(OpenForm2()->findChild<QWidget*>(name));
      QVERIFY(link->state().focusable);
      QVERIFY(link->actionInterface()->actionNames().contains(press));
      described << link->actionInterface()->localizedActionDescription(press);
      link->actionInterface()->doAction(press);
    }
    const QString homepage = QString::fromUtf8(maker::kHomepage);
    const QString mail = "mailto:" + QString::fromUtf8(maker::kEmail);
    QCOMPARE(w.shell.opened, QStringList({homepage, mail}));
    QCOMPARE(described, QStringList({"Opens " + homepage, "Opens " + mail}));
  }

  // Every widget that can take the focus, shown or not (the selector's drop-down list), has a
  // name to be read by; also a part that hands its focus on to its whole (the chart's view),
  // which a screen reader is told is focused too.
  void noFocusableWidgetWithoutAName_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("main window") << "Form1";
    QTest::newRow("information window") << "Form2";
  }
  void noFocusableWidgetWithoutAName() {
    QFETCH(QString, window);
    Window w;
    w.form->show();
    w.Action("MnuInfo")->trigger();
    QWidget* top = window == QLatin1String("Form2") ? OpenForm2() : w.form.get();
    QStringList unnamed;
    int focusable = 0;
    for (QWidget* widget : top->findChildren<QWidget*>()) {
      if (widget->focusPolicy() == Qt::NoFocus) continue;
      ++focusable;
      if (Interface(widget)->text(QAccessible::Name).trimmed().isEmpty()) {
        unnamed << widget->objectName() + u' ' + widget->metaObject()->className();
      }
    }
    QVERIFY(focusable >= 3);
    QCOMPARE(unnamed.join(QStringLiteral(", ")), QString());
  }
};

}  // namespace vesk::ui::test

QTEST_MAIN(vesk::ui::test::AccessibilityTest)
#include "accessibility_test.moc"

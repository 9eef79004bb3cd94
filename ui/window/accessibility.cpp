#include "ui/window/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFrame>
#include <QLatin1StringView>
#include <QRegularExpression>

#include "ui/pane/pane_accessible.h"
#include "ui/small_windows/form2.h"
#include "ui/small_windows/pass_summary_window.h"

namespace vesk::ui {
namespace {

// The frame selector: named by its accessible name (or "Frame"), its value is the entry shown.
// The Linux accessibility bus carries no value text, so the entry is also its text, read-only,
// as an editable combo box offers its line. Opening it shows the list of entries, which is its
// one child as in Qt's own combo box.
class FrameSelectorInterface : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit FrameSelectorInterface(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString name = widget()->accessibleName();
      return name.isEmpty() ? QStringLiteral("Frame") : name;
    }
    if (t == QAccessible::Value) return Entry();
    return QAccessibleWidget::text(t);
  }

  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child != nullptr && child->object() == box()->view() ? 0 : -1;
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = box()->view()->isVisible();
    state.collapsed = !state.expanded;
    return state;
  }

  QStringList actionNames() const override {
    return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action == showMenuAction()) {
      box()->showPopup();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }

  // The entry as read-only text: no caret to move, nothing to select.
  QString text(int startOffset, int endOffset) const override {
    return Entry().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return static_cast<int>(Entry().size()); }
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int /*position*/) override {}
  int selectionCount() const override { return 0; }
  void selection(int /*selectionIndex*/, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = 0;
  }
  void addSelection(int /*startOffset*/, int /*endOffset*/) override {}
  void removeSelection(int /*selectionIndex*/) override {}
  void setSelection(int /*selectionIndex*/, int /*startOffset*/, int /*endOffset*/) override {}
  QRect characterRect(int /*offset*/) const override { return {}; }
  int offsetAtPoint(const QPoint& /*point*/) const override { return -1; }
  void scrollToSubstring(int /*startIndex*/, int /*endIndex*/) override {}
  QString attributes(int /*offset*/, int* startOffset, int* endOffset) const override {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
  }

 private:
  QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
  QString Entry() const { return box()->currentText(); }
};

// An address of the information window: a link whose value is what it opens; pressing it opens
// that, as a click does.
class AddressLinkInterface : public QAccessibleWidget {
 public:
  explicit AddressLinkInterface(AddressLink* link) : QAccessibleWidget(link, QAccessible::Link) {}

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return widget()->accessibleName().isEmpty() ? link()->text() : widget()->accessibleName();
      case QAccessible::Value:
        return link()->Target();
      default:
        return QAccessibleWidget::text(t);
    }
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.linked = true;
    return state;
  }

  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  QString localizedActionDescription(const QString& action) const override {
    if (action == pressAction()) return QStringLiteral("Opens ") + link()->Target();
    return QAccessibleWidget::localizedActionDescription(action);
  }
  void doAction(const QString& action) override {
    if (action == pressAction()) {
      link()->Open();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }

 private:
  AddressLink* link() const { return static_cast<AddressLink*>(widget()); }
};

// A rule line of the layout: a plain frame named "Line" and a number, as the layout names its
// lines.
bool IsRuleLine(const QObject* object) {
  static const QRegularExpression name(QStringLiteral("^Line[0-9]+$"));
  return name.match(object->objectName()).hasMatch();
}

// Called for each class of an object, most derived first, before Qt's own interfaces; answers
// only for the controls above and leaves the rest to Qt.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (auto* link = qobject_cast<AddressLink*>(object)) return new AddressLinkInterface(link);
  if (className == QLatin1StringView("QComboBox") &&
      object->objectName() == QLatin1StringView("Combo1")) {
    return new FrameSelectorInterface(static_cast<QComboBox*>(object));
  }
  if (className == QLatin1StringView("QFrame") && IsRuleLine(object)) {
    return new QAccessibleWidget(widget, QAccessible::Separator);
  }
  if (className == QLatin1StringView("QWidget") && widget->isWindow() &&
      object->objectName() == QLatin1StringView("Form2")) {
    return new QAccessibleWidget(widget, QAccessible::Dialog);
  }
  // A plain widget is a filler to a screen reader, even where it is a window of its own.
  if (qobject_cast<PassSummaryWindow*>(object) != nullptr && widget->isWindow()) {
    return new QAccessibleWidget(widget, QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    InstallLogPaneAccessible();
    return true;
  }();
  (void)installed;
}

}  // namespace vesk::ui

#include "ui/form2.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "ui/look.h"

namespace vesk::ui {
namespace {

QPointer<QWidget>& Current() {
  static QPointer<QWidget> form;
  return form;
}

// The information window's frame: caption, fixed size, no minimize or maximize button. Its
// controls are not built yet.
QWidget* CreateForm2() {
  auto* form = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  form->setObjectName(QStringLiteral("Form2"));
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->setWindowTitle(QStringLiteral(" Info"));
  form->setFont(WindowFont());
  form->setFixedSize(Px(5730), Px(3000));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
  }
  return form;
}

}  // namespace

void ShowForm2() {
  QPointer<QWidget>& form = Current();
  if (!form) {
    form = CreateForm2();
    form->show();
    return;
  }
  form->show();
  form->raise();
  form->activateWindow();
}

QWidget* OpenForm2() { return Current().data(); }

}  // namespace vesk::ui

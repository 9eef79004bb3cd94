#include <QApplication>
#include <QLocale>
#include <QStyleFactory>

#include "core/program_data.h"
#include "ui/form1.h"
#include "ui/platform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // One style everywhere, so that the layout's colours show as set.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  vesk::Program().decimalMark = vesk::ui::DecimalMarkOf(QLocale::system());

  vesk::ui::Form1 form(vesk::ui::QtPlatform());
  form.CentreOnScreen();
  form.show();
  return QApplication::exec();
}

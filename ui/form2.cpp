#include "ui/form2.h"

#include <QApplication>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

#include <functional>

#include "core/version.h"
#include "report/maker.h"
#include "ui/pictures.h"
#include "ui/place.h"
#include "ui/twips_colours_fonts.h"

namespace vesk::ui {
namespace {

// A label that reports a click of the left mouse button.
class ClickLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> clicked;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        clicked) {
      clicked();
    }
    QLabel::mouseReleaseEvent(event);
  }
};

// Widens a label whose text does not fit its layout width, which happens where the layout's
// font is missing and the fallback font is wider; its left edge stays where the layout puts it.
void FitWidth(QLabel* label) {
  const int needed = label->sizeHint().width();
  if (needed > label->width()) label->resize(needed, label->height());
}

// A plain label widened to its text where needed.
QLabel* Label(QWidget* parent, const char* name, const QRect& rect, const QString& text,
              const QFont& font = WindowFont()) {
  QLabel* label = PlainLabel(parent, QLatin1String(name), rect, text, font);
  FitWidth(label);
  return label;
}

// An address label: blue, underlined, and a click hands the address on.
ClickLabel* AddressLabel(QWidget* parent, const char* name, const QRect& rect,
                         const QString& address, std::function<void()> onClick) {
  auto* label = Place(new ClickLabel(parent), QLatin1String(name), rect);
  label->setTextFormat(Qt::PlainText);
  QFont font = WindowFont();
  font.setUnderline(true);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, FromBgr(kBlue));
  label->setPalette(palette);
  label->setCursor(Qt::PointingHandCursor);
  label->setText(address);
  FitWidth(label);
  label->clicked = std::move(onClick);
  return label;
}

QPointer<QWidget>& Current() {
  static QPointer<QWidget> form;
  return form;
}

// Builds the window and runs its load step (the version line).
QWidget* LoadForm2(ShellOpen& shell) {
  auto* form = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  form->setObjectName(QStringLiteral("Form2"));
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->setWindowTitle(QStringLiteral(" Info"));
  form->setWindowIcon(PictureIcon(QStringLiteral("info")));
  form->setFont(WindowFont());
  form->setFixedSize(Px(5730), Px(3000));

  auto* frame1 =
      Place(new QGroupBox(form), QStringLiteral("Frame1"), TwipsRect(240, 1320, 3495, 615));
  QLabel* label2 = Label(frame1, "Label2", TwipsRect(360, 240, 2895, 255), VersionLine());
  label2->setAlignment(Qt::AlignCenter);
  auto* command1 = Place(new QPushButton(QStringLiteral("Ok"), form), QStringLiteral("Command1"),
                         TwipsRect(4440, 2400, 1215, 375));
  command1->setFont(WindowFont());
  QObject::connect(command1, &QPushButton::clicked, form, &QWidget::close);
  // Return and Escape close it as "Ok" does, as in any message window.
  for (const QKeySequence& key :
       {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Escape)}) {
    QObject::connect(new QShortcut(key, form), &QShortcut::activated, form, &QWidget::close);
  }

  auto* picture1 =
      Place(new QLabel(form), QStringLiteral("Picture1"), TwipsRect(3840, 120, 1800, 1575));
  const QPixmap logo = Picture(QStringLiteral("logo"));
  picture1->setPixmap(logo);
  if (!logo.isNull()) picture1->resize(logo.size());  // sizes itself to its picture

  QLabel* label1 = Label(form, "Label1", TwipsRect(120, 120, 3375, 375),
                         QStringLiteral("VESK Telemetry Decoder"), SansFont(12, true));
  QLabel* label3 =
      Label(form, "Label3", TwipsRect(120, 600, 3015, 255), QString::fromUtf8(maker::kCreditLine));
  const QString homepage = QString::fromUtf8(maker::kHomepage);
  const QString email = QString::fromUtf8(maker::kEmail);
  QLabel* label4 = AddressLabel(form, "Label4", TwipsRect(1080, 2160, 1815, 255), homepage,
                                [&shell, homepage] { OpenAddress(shell, homepage); });
  QLabel* label5 = AddressLabel(form, "Label5", TwipsRect(1080, 2520, 1815, 255), email,
                                [&shell, email] { SendMailTo(shell, email); });
  QLabel* label6 =
      Label(form, "Label6", TwipsRect(120, 2160, 855, 255), QStringLiteral("Homepage:"));
  QLabel* label7 = Label(form, "Label7", TwipsRect(120, 2520, 615, 255), QStringLiteral("e-mail:"));
  QLabel* label8 = Label(form, "Label8", TwipsRect(120, 960, 735, 255),
                         QString::fromUtf8(maker::kSignature), WindowFont(true));
  QPalette black = label8->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  label8->setPalette(black);

  // Only the button takes the focus; the chain keeps the layout's order for the rest.
  QWidget* const order[] = {frame1, label2, command1, picture1, label1, label3,
                            label4, label5, label6,   label7,   label8};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    QWidget::setTabOrder(order[i], order[i + 1]);
  }
  command1->setFocus();
  return form;
}

// Centres `form` on the main window when one is shown, otherwise on the screen.
void Centre(QWidget* form) {
  QRect area;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != form && window->isVisible() && window->objectName() == QLatin1String("Form1")) {
      area = window->frameGeometry();
    }
  }
  if (area.isNull()) {
    if (const QScreen* screen = form->screen()) area = screen->availableGeometry();
  }
  form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
}

}  // namespace

void OpenAddress(ShellOpen& shell, const QString& address) {
  // Blanks only: a tab or line end is not trimmed away.
  qsizetype begin = 0;
  qsizetype end = address.size();
  while (begin < end && address[begin] == QLatin1Char(' ')) ++begin;
  while (end > begin && address[end - 1] == QLatin1Char(' ')) --end;
  shell.Open(address.mid(begin, end - begin));
}

void SendMailTo(ShellOpen& shell, const QString& address) {
  shell.Open(QStringLiteral("mailto:") + address);
}

QString VersionLine() {
  return QStringLiteral("Version ") + QString::fromUtf8(version::kText) + QStringLiteral("    (") +
         QString::fromUtf8(version::kReleaseDate) + QStringLiteral(")");
}

void ShowForm2(ShellOpen& shell) {
  QPointer<QWidget>& form = Current();
  if (form) {
    form->raise();  // already open: brought to the front
    form->activateWindow();
    return;
  }
  form = LoadForm2(shell);
  Centre(form);
  form->show();
}

QWidget* OpenForm2() { return Current().data(); }

}  // namespace vesk::ui

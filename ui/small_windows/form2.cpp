#include "ui/small_windows/form2.h"

#include <QApplication>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QWidget>

#include <utility>

#include "core/version.h"
#include "report/maker.h"
#include "ui/look/pictures.h"
#include "ui/look/place.h"
#include "ui/look/twips_colours_fonts.h"

namespace vesk::ui {
namespace {

// Return (or Enter on the keypad), the key that opens a focused link.
bool IsOpenKey(const QKeyEvent* key) {
  return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
         (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The address as `OpenAddress` hands it over: blanks only are removed at both ends, a tab or
// line end is kept.
QString Trimmed(const QString& address) {
  qsizetype begin = 0;
  qsizetype end = address.size();
  while (begin < end && address[begin] == QLatin1Char(' ')) ++begin;
  while (end > begin && address[end - 1] == QLatin1Char(' ')) --end;
  return address.mid(begin, end - begin);
}

QString MailTo(const QString& address) { return QStringLiteral("mailto:") + address; }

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

// An address label at its place in the layout, widened to its text where needed.
AddressLink* AddressLabel(QWidget* parent, const char* name, const QRect& rect,
                          const QString& address, const QString& target, ShellOpen& shell) {
  auto* link = Place(new AddressLink(address, target, shell, parent), QLatin1String(name), rect);
  FitWidth(link);
  return link;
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
  // Drawn as the default button: Return closes the window as "Ok" does.
  command1->setDefault(true);
  QObject::connect(command1, &QPushButton::clicked, form, &QWidget::close);
  // Return and Escape close it as "Ok" does, as in any message window; a focused address
  // keeps Return for itself.
  for (const QKeySequence& key :
       {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Escape)}) {
    QObject::connect(new QShortcut(key, form), &QShortcut::activated, form, &QWidget::close);
  }

  auto* picture1 =
      Place(new QLabel(form), QStringLiteral("Picture1"), TwipsRect(3840, 120, 1800, 1575));
  const QPixmap logo = Picture(QStringLiteral("logo"));
  picture1->setPixmap(logo);
  picture1->setAccessibleName(QStringLiteral("VESK logo"));
  if (!logo.isNull()) picture1->resize(logo.size());  // sizes itself to its picture

  QLabel* label1 = Label(form, "Label1", TwipsRect(120, 120, 3375, 375),
                         QStringLiteral("VESK Telemetry Decoder"), SansFont(12, true));
  QLabel* label3 =
      Label(form, "Label3", TwipsRect(120, 600, 3015, 255), QString::fromUtf8(maker::kCreditLine));
  const QString homepage = QString::fromUtf8(maker::kHomepage);
  const QString email = QString::fromUtf8(maker::kEmail);
  // A click on the home page is OpenAddress of it, one on the e-mail address SendMailTo.
  QLabel* label4 = AddressLabel(form, "Label4", TwipsRect(1080, 2160, 1815, 255), homepage,
                                Trimmed(homepage), shell);
  QLabel* label5 =
      AddressLabel(form, "Label5", TwipsRect(1080, 2520, 1815, 255), email, MailTo(email), shell);
  QLabel* label6 =
      Label(form, "Label6", TwipsRect(120, 2160, 855, 255), QStringLiteral("Homepage:"));
  QLabel* label7 = Label(form, "Label7", TwipsRect(120, 2520, 615, 255), QStringLiteral("e-mail:"));
  QLabel* label8 = Label(form, "Label8", TwipsRect(120, 960, 735, 255),
                         QString::fromUtf8(maker::kSignature), WindowFont(true));
  QPalette black = label8->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  label8->setPalette(black);

  // The button and the two addresses take the focus, in the layout's order.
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

AddressLink::AddressLink(const QString& address, QString target, ShellOpen& shell, QWidget* parent)
    : QLabel(parent), target_(std::move(target)), shell_(shell) {
  setTextFormat(Qt::PlainText);
  QFont font = WindowFont();
  font.setUnderline(true);
  setFont(font);
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, FromBgr(kBlue));
  setPalette(palette);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setText(address);
}

bool AddressLink::event(QEvent* event) {
  // Return reaches the link before the window's shortcut that closes it.
  if (event->type() == QEvent::ShortcutOverride && IsOpenKey(static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return QLabel::event(event);
}

void AddressLink::keyPressEvent(QKeyEvent* event) {
  if (IsOpenKey(event)) {
    Open();
    event->accept();
    return;
  }
  QLabel::keyPressEvent(event);
}

void AddressLink::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Open();
  QLabel::mouseReleaseEvent(event);
}

void AddressLink::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QStylePainter painter(this);
  QStyleOptionFocusRect option;
  option.initFrom(this);
  option.backgroundColor = palette().color(QPalette::Window);
  painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

void OpenAddress(ShellOpen& shell, const QString& address) { shell.Open(Trimmed(address)); }

void SendMailTo(ShellOpen& shell, const QString& address) { shell.Open(MailTo(address)); }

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

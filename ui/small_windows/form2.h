#pragma once

#include <QLabel>
#include <QString>

#include "ui/platform/platform.h"

class QWidget;

namespace vesk::ui {

// An address on the information window: blue and underlined, it takes the focus by Tab and by
// click, shows it has it with a focus frame, and a click or Return hands its target to the
// desktop. The accessibility layer reads it as a link to that target.
class AddressLink : public QLabel {
  Q_OBJECT

 public:
  // Shows `address`; opening hands `target` (the address as the desktop gets it) to `shell`,
  // which must outlive the link.
  AddressLink(const QString& address, QString target, ShellOpen& shell, QWidget* parent);

  [[nodiscard]] const QString& Target() const { return target_; }
  void Open() { shell_.Open(target_); }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString target_;
  ShellOpen& shell_;
};

// Opens `address`, with blanks removed at both ends, with the default program.
void OpenAddress(ShellOpen& shell, const QString& address);
// Writes a mail to `address`: hands "mailto:" followed by the address to the default program.
void SendMailTo(ShellOpen& shell, const QString& address);

// The version line of the information window: 'Version 1.2 beta    (08.01.2007)'.
[[nodiscard]] QString VersionLine();

// Shows the information window without an owner and without blocking; brings it to the front
// when it is already open. "Ok" and the close box destroy it, so the next call loads a fresh
// one. Its address labels hand their addresses to `shell`, which must outlive the window.
void ShowForm2(ShellOpen& shell);

// The information window while it is open, otherwise nullptr.
[[nodiscard]] QWidget* OpenForm2();

}  // namespace vesk::ui

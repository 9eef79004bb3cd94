#pragma once

#include <QString>

#include "ui/platform.h"

class QWidget;

namespace vesk::ui {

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

#pragma once

namespace vesk::ui {

// Makes every LogPane readable by screen readers: its accessible interface is a read-only,
// multi-line editable text with Qt's text interface (the characters as shown, their lines, the
// caret and the selection). Positions are the pane's own: one character per byte of the log
// and one per line end. Installs the interface's factory once; later calls do nothing.
void InstallLogPaneAccessible();

}  // namespace vesk::ui

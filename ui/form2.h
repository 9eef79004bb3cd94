#pragma once

class QWidget;

namespace vesk::ui {

// Shows the information window without an owner and without blocking; brings it to the front
// when it is already open. Closing it destroys it, so the next call shows a fresh one.
void ShowForm2();

// The information window while it is open, otherwise nullptr.
[[nodiscard]] QWidget* OpenForm2();

}  // namespace vesk::ui

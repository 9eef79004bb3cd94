#pragma once

namespace vesk::ui {

// Teaches the accessibility layer what Qt's own interfaces get wrong or cannot know about our
// controls: the frame selector is read by its name, then its entry (Qt's combo box reads the
// entry as its name on Linux); the information window is a dialog; its addresses are links
// to what they open; the layout's rule lines are separators; the log pane reads its text (see
// InstallLogPaneAccessible). Call it once, before any window
// is built; calling it again changes nothing.
void InstallAccessibility();

}  // namespace vesk::ui

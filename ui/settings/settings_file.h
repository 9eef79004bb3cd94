#pragma once

#include <memory>

class QSettings;

namespace vesk::ui {

// The program's one settings file: "vesk-decoder.ini" in the user's configuration folder
// ($XDG_CONFIG_HOME/vesk-decoder/, else ~/.config/vesk-decoder/), in INI form. The design keeps
// no settings; the few the later additions need are kept here, each under a group of its own
// ("archive/keep", ...). A QSettings writes its changes when it is destroyed.
[[nodiscard]] std::unique_ptr<QSettings> OpenSettingsFile();

}  // namespace vesk::ui

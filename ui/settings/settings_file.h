#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace vesk::ui {

// The program's settings file, "vesk-decoder/vesk-decoder.conf" in the user's configuration
// folder ($XDG_CONFIG_HOME, by default ~/.config), as the environment names it now.
[[nodiscard]] QString SettingsFilePath();

// That file in INI form. The design keeps no settings; the few that the later additions need
// are kept here, each under a group of its own ("archive/keep", ...).
[[nodiscard]] std::unique_ptr<QSettings> OpenSettingsFile();

}  // namespace vesk::ui

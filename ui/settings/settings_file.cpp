#include "ui/settings/settings_file.h"

#include <QSettings>

namespace vesk::ui {

std::unique_ptr<QSettings> OpenSettingsFile() {
  // Named here rather than by the application's name, so that the tests' programs and the
  // window program read the same keys from the folder their XDG_CONFIG_HOME names.
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     QStringLiteral("vesk-decoder"),
                                     QStringLiteral("vesk-decoder"));
}

}  // namespace vesk::ui

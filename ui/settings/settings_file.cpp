/*
 * Works out the settings path afresh on each call and opens it as a QSettings object that the
 * caller owns.
 */
#include "ui/settings/settings_file.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace vesk::ui {

QString SettingsFilePath() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir(folder).filePath(QStringLiteral("vesk-decoder/vesk-decoder.conf"));
}

std::unique_ptr<QSettings> OpenSettingsFile() {
  return std::make_unique<QSettings>(SettingsFilePath(), QSettings::IniFormat);
}

}  // namespace vesk::ui

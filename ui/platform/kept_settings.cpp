/*
 * Reads and writes the window's remembered values through one QSettings object, which exists only
 * when a path was given. Without it, reads return the fallback and writes do nothing, so callers
 * need no separate case.
 */
#include "ui/platform/kept_settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace vesk::ui {
namespace {

// The names in the file, grouped by the part of the window they belong to.
QString Name(KeptSettings::Key key) {
  // These strings are the file's format: changing one leaves a value already kept under the old
  // name unread.
  switch (key) {
    case KeptSettings::Key::kListenSource:
      return QStringLiteral("listen/source");
    case KeptSettings::Key::kListenAddress:
      return QStringLiteral("listen/address");
    case KeptSettings::Key::kListenBaud:
      return QStringLiteral("listen/baud");
    case KeptSettings::Key::kListenServer:
      return QStringLiteral("listen/server");
    case KeptSettings::Key::kListenCall:
      return QStringLiteral("listen/call");
    case KeptSettings::Key::kListenFilter:
      return QStringLiteral("listen/filter");
    case KeptSettings::Key::kListenLog:
      return QStringLiteral("listen/log");
    case KeptSettings::Key::kSourceCall:
      return QStringLiteral("decoding/sourceCall");
    case KeptSettings::Key::kLogFolder:
      return QStringLiteral("open/folder");
  }
  return {};
}

}  // namespace

KeptSettings::KeptSettings(const QString& path) {
  if (!path.isEmpty()) file_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

// Defined here because deleting the QSettings needs its full type, which the header only declares.
KeptSettings::~KeptSettings() = default;

QString KeptSettings::UserFilePath() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir(folder).filePath(QStringLiteral("vesk-decoder/vesk-decoder.conf"));
}

QString KeptSettings::Text(Key key, const QString& fallback) const {
  if (!file_) return fallback;
  return file_->value(Name(key), fallback).toString();
}

bool KeptSettings::Flag(Key key, bool fallback) const {
  if (!file_) return fallback;
  // An INI file holds text; toBool reads an empty text, 0 and false as false, and other text as
  // true.
  return file_->value(Name(key), fallback).toBool();
}

void KeptSettings::SetText(Key key, const QString& value) {
  if (!file_) return;
  file_->setValue(Name(key), value);
  // Without this, QSettings would write the value later, from the event loop or its destructor.
  file_->sync();
}

void KeptSettings::SetFlag(Key key, bool value) {
  if (!file_) return;
  file_->setValue(Name(key), value);
  file_->sync();
}

KeptSettings& NothingKept() {
  static KeptSettings none{QString()};
  return none;
}

}  // namespace vesk::ui

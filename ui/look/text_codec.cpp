/*
 * Turns log bytes into text one character per byte, and paths both ways through Qt's file-name
 * encoding.
 */
#include "ui/look/text_codec.h"

#include <QFile>

#include "core/code_page.h"

namespace vesk::ui {

QString FromWindows1252(std::string_view bytes) {
  // Left uninitialised because the loop below writes exactly one character per byte.
  QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (const char c : bytes) *out++ = QChar(Windows1252Char(c));
  return text;
}

QString FromLocalBytes(std::string_view bytes) {
  return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string ToLocalBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace vesk::ui

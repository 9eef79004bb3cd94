#pragma once

#include <QString>

#include <memory>

class QSettings;

namespace vesk::ui {

// What the window remembers from one start to the next, in one settings file. The side-file
// switches and Follow Log are not among it: they start as they always do. Every key the
// program keeps is named here, so that the file's contents are seen in one place.
class KeptSettings {
 public:
  enum class Key {
    kListenSource,   // the Listen dialog's source: "tnc" or "aprs-is"
    kListenAddress,  // its TNC address, or the one given with --kiss
    kListenBaud,     // its baud rate
    kListenServer,   // its APRS-IS server, or the one given with --aprs-is
    kListenCall,     // the call to log in to the server with
    kListenFilter,   // the server's filter
    kListenLog,      // its LOG
    kSourceCall,     // the source call filter; empty: every tagged line is decoded
    kLogFolder,      // the folder of the log opened last, where the open dialog starts
  };

  // The settings in the file at `path`, which need not exist yet; with an empty path nothing is
  // kept (every value reads as its fallback, and setting one changes nothing).
  explicit KeptSettings(const QString& path);
  ~KeptSettings();
  KeptSettings(const KeptSettings&) = delete;
  KeptSettings& operator=(const KeptSettings&) = delete;

  // The program's settings file, "vesk-decoder/vesk-decoder.conf" in the user's configuration
  // folder ($XDG_CONFIG_HOME, by default ~/.config), as the environment names it now.
  [[nodiscard]] static QString UserFilePath();

  // The value kept under `key`, or `fallback` when none is.
  [[nodiscard]] QString Text(Key key, const QString& fallback = {}) const;
  [[nodiscard]] bool Flag(Key key, bool fallback) const;
  // Keeps `value` under `key`, written to the file at once, so that a program that is killed
  // later keeps it too.
  void SetText(Key key, const QString& value);
  void SetFlag(Key key, bool value);

 private:
  std::unique_ptr<QSettings> file_;
};

// Settings that keep nothing, for a window that must leave no trace (a chart saved from the
// command line).
[[nodiscard]] KeptSettings& NothingKept();

}  // namespace vesk::ui

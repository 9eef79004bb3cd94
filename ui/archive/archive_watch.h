#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace vesk {
class ArchiveListener;
}  // namespace vesk

namespace vesk::ui {

// Watches a shared archive for other writers' stored transactions: a listening connection,
// opened on a thread of its own (the connect blocks on the host name's lookup) and then read
// from the window's thread whenever its descriptor has data. A lost or refused connection is
// opened again a little later. An SQLite file has no one to announce to: nothing is watched.
class ArchiveWatch : public QObject {
  Q_OBJECT

 public:
  explicit ArchiveWatch(QObject* parent = nullptr);
  ~ArchiveWatch() override;
  ArchiveWatch(const ArchiveWatch&) = delete;
  ArchiveWatch& operator=(const ArchiveWatch&) = delete;

  // Watches `archive` from here on: a PostgreSQL URI is listened to, anything else stops the
  // watch.
  void SetArchive(const QString& archive);
  // Whether the listening connection is up.
  [[nodiscard]] bool Listening() const { return listener_ != nullptr; }

 signals:
  // Another writer stored a transaction, or the connection is up again after missing some:
  // what the archive holds may have changed.
  void Changed();

 private:
  void Open();
  void Opened(std::unique_ptr<ArchiveListener> listener);
  void Read();
  void Drop();

  QString archive_;
  std::uint64_t generation_ = 0;  // the SetArchive an opening belongs to
  bool opening_ = false;
  std::unique_ptr<ArchiveListener> listener_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer* retry_;
};

}  // namespace vesk::ui

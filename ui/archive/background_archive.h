#pragma once

#include <QObject>
#include <QString>
#include <QThread>

#include <cstddef>
#include <vector>

#include "archive/archive_row.h"
#include "archive/server_writer.h"

namespace vesk::ui {

// The window's archive writer, off the window's thread: a worker thread owns the archive's
// connection and its ArchiveWriter, and takes the rows of runs through its event queue, so that
// a busy or slow archive delays only the archive, never the window or the run. Rows are handed
// over at each commit (and in batches as they come); the file is opened with the first run and
// held open while it works. A file that cannot be opened or written is told by Failed, once per
// run; the run goes on without it, and the next run tries the file again.
//
// An archive on a server is written through a ServerWriter, whose own thread makes the
// connection and makes it again after each failure: while the server is away the frames wait
// in memory, in order (at most `mostWaiting`; past that the newest are not kept), and are
// stored once it is back. ServerStatus tells how that stands.
class BackgroundArchive : public QObject, public ArchiveRowSink {
  Q_OBJECT

 public:
  explicit BackgroundArchive(QObject* parent = nullptr,
                             std::size_t mostWaiting = kMostWaitingFrames);
  // Stores the rows taken since the last commit, and waits until every row handed over has been
  // stored (a server's: until then, or until one more attempt failed).
  ~BackgroundArchive() override;
  BackgroundArchive(const BackgroundArchive&) = delete;
  BackgroundArchive& operator=(const BackgroundArchive&) = delete;

  // The archive the runs from here on store into; the one open is closed once what it was
  // handed is stored.
  void SetFile(const QString& path);
  [[nodiscard]] const QString& File() const { return path_; }

  void StartRun() override;
  void Add(ArchiveRow row) override;
  void Commit() override;

  // Waits until every row handed over so far has been stored, for tests and the program's end;
  // with a server that is away, until one more attempt to store them failed.
  void Drain();

 signals:
  // The rows of a commit are stored: the arrivals new to the archive and those it held already,
  // over the run so far.
  void Stored(quint64 stored, quint64 alreadyKept);
  // The archive `path` could not be opened or written; the run's frames from here on are not
  // archived.
  void Failed(const QString& path, const QString& reason);
  // How the server's archive `path` stands, whenever that changes and when a run starts:
  // `told` is what the status line tells ("REASON; 12 frames wait for the server", "the server
  // is back; 12 frames wait to be archived", "3 frames not archived: the server is away"),
  // empty while the server takes the frames and none of the run's was left out.
  void ServerStatus(const QString& path, const QString& told);

 private:
  class Worker;
  void HandOver();

  QString path_;
  QThread thread_;
  Worker* worker_;
  std::vector<ArchiveRow> pending_;
  bool uncommitted_ = false;  // rows taken since the last commit
};

}  // namespace vesk::ui

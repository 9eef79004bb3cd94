#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/merged_passes.h"

class QThread;

namespace vesk::ui {

// What a refill asks of the archive: the stations it holds and the passes of `query`, each
// station's own or merged over all stations. Merged with a station chosen, the merged passes
// of all stations in which that station heard a frame.
struct ArchiveAsk {
  std::string archive;
  ArchiveQuery query;
  bool merged = false;
  std::uint64_t choice = 0;  // the asker's own mark, handed back with the answer
};

// What the archive answered.
struct ArchiveAnswer {
  bool read = false;
  std::string error;  // why, when not read
  std::vector<std::string> stations;
  // Oldest first. Merged: each merged pass's figures, its station the number of stations that
  // heard a frame of it, as --passes --merged lists them.
  std::vector<PassFigures> passes;
  // Merged: each pass's stations' shares, by name; else empty.
  std::vector<std::vector<StationShare>> shares;
};

// Opens the archive for reading: nullptr with the reason in `error` when it cannot. Called on
// the reader's thread.
using ArchiveOpener =
    std::function<std::unique_ptr<ArchiveStore>(const std::string& archive, std::string& error)>;

// Reads the archive off the window's thread: a worker thread owns the read connection (libpq's
// connect blocks on the host name's lookup), opens it, runs each read's queries and hands the
// answer back through Answered. A read asked while one runs waits for it, and only the newest
// waiting read runs. A connection lost since the last read is opened again at once.
class ArchiveReader : public QObject {
  Q_OBJECT

 public:
  // `open` opens the store (OpenArchive for reading when not given).
  explicit ArchiveReader(ArchiveOpener open = {}, QObject* parent = nullptr);
  // A read still running is not waited for: its thread ends on its own once the read is done.
  ~ArchiveReader() override;
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  void Read(ArchiveAsk ask);
  // Whether a read runs (and maybe another waits).
  [[nodiscard]] bool Busy() const { return running_; }

 signals:
  // The answer to `ask`; Busy() tells whether a newer read runs already.
  void Answered(const vesk::ui::ArchiveAsk& ask, const vesk::ui::ArchiveAnswer& answer);

 private:
  void Start(ArchiveAsk ask);
  void Done(const ArchiveAsk& ask, const ArchiveAnswer& answer);

  QThread* thread_;
  QObject* worker_;
  bool running_ = false;
  std::optional<ArchiveAsk> waiting_;
};

}  // namespace vesk::ui

#include "ui/archive/background_archive.h"

#include <QMetaObject>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "archive/archive.h"
#include "archive/archive_open.h"
#include "archive/postgres_module.h"
#include "ui/look/text_codec.h"

namespace vesk::ui {
namespace {

// Rows are handed to the worker in batches of this many, so that a long run's frames do not
// wait for its end in the window's memory.
constexpr std::size_t kHandOverRows = 2000;

QString Frames(std::uint64_t count, const char* one, const char* many) {
  return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

// What the status line tells of a server's archive, in the batch tool's words; empty while
// the server takes the frames and none was left out. `toldAway`: the server was told away,
// and frames have waited since.
QString ServerText(const ServerWriter::Status& status, bool toldAway) {
  QStringList told;
  if (status.away) {
    // A server's message goes on with indented hints on lines of their own: the status line
    // tells its first line.
    told << FromLocalBytes(status.reason.substr(0, status.reason.find('\n')));
    if (status.waiting > 0) {
      told << Frames(status.waiting, "frame waits", "frames wait") +
                  QStringLiteral(" for the server");
    }
  } else if (toldAway && status.waiting > 0) {
    told << QStringLiteral("the server is back")
         << Frames(status.waiting, "frame waits", "frames wait") +
                QStringLiteral(" to be archived");
  }
  if (status.notKept > 0) {
    told << Frames(status.notKept, "frame", "frames") +
                QStringLiteral(" not archived: the server is away");
  }
  return told.join(u"; ");
}

}  // namespace

// Lives on the archive's thread; every call comes through that thread's event queue, in order.
class BackgroundArchive::Worker : public QObject {
 public:
  Worker(BackgroundArchive& owner, std::size_t mostWaiting)
      : owner_(owner), mostWaiting_(mostWaiting) {}

  void SetFile(const std::string& path) {
    Close();
    path_ = path;
    failed_ = false;
  }

  void StartRun() {
    failed_ = false;
    if (!Ready()) return;
    if (!server_) {
      writer_->StartRun();
      return;
    }
    server_->StartRun();
    storedTold_ = {};
    // The new run's status line tells afresh what still waits from the runs before.
    Report(true);
  }

  void Add(std::vector<ArchiveRow>& rows) {
    if (!Ready()) return;
    ArchiveRowSink& sink = server_ ? static_cast<ArchiveRowSink&>(*server_) : *writer_;
    for (ArchiveRow& row : rows) sink.Add(std::move(row));
    if (writer_) Check();
  }

  void Commit() {
    if (!Ready()) return;
    if (server_) {
      server_->Commit();
      Report();
      return;
    }
    writer_->Commit();
    if (!Check()) return;
    const StoreCounts counts = writer_->Counts();
    QMetaObject::invokeMethod(&owner_, [owner = &owner_, counts] {
      emit owner->Stored(counts.stored, counts.alreadyKept);
    });
  }

  // A file's rows are stored by Commit; a server's are waited for here.
  void Drain() {
    if (!server_) return;
    server_->Drain();
    Report();
  }

  // Closes the archive open: a server's frames get one more attempt, and what still waits
  // after it is told as not archived.
  void Close() {
    if (server_) {
      server_->Drain();
      // What still waits is given up with the writer, and told so; without a frame given up
      // or left out, the server is no longer told away.
      ServerWriter::Status status = server_->Current();
      status.notKept += status.waiting;
      status.waiting = 0;
      if (status.notKept == 0) status.away = false;
      Tell(status, false);
      server_.reset();
    }
    writer_.reset();
    store_.reset();
    told_.clear();
    toldAway_ = false;
    storedTold_ = {};
  }

 private:
  // Whether a writer takes rows: the file opened when none is open, once a file has been named
  // again (Archive Settings while a run follows) or a run starts; not again in the run after a
  // failure.
  bool Ready() { return writer_ || server_ || (!failed_ && Open()); }

  bool Open() {
    std::string error;
    if (IsPostgresUri(path_)) {
      if (const std::optional<std::string> problem = PostgresUriProblem(path_)) {
        Fail(*problem);
        return false;
      }
      // Connecting is the server writer's, on its own thread, as often as it fails.
      server_ = std::make_unique<ServerWriter>(
          [uri = path_](std::string& why) { return OpenPostgresStore(uri, false, why); },
          std::chrono::milliseconds(1000), mostWaiting_);
      server_->OnSettled([this] { QMetaObject::invokeMethod(this, [this] { Report(); }); });
      return true;
    }
    // The default place's folder may not exist yet.
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    store_ = OpenArchive(path_, ArchiveMode::kWrite, error);
    if (!store_) {
      Fail(error);
      return false;
    }
    writer_ = std::make_unique<ArchiveWriter>(*store_);
    return true;
  }

  // False once the writer has failed: it is dropped, and the next run opens the file again.
  bool Check() {
    if (writer_->Error().empty()) return true;
    Fail(writer_->Error() + "; the frames from here on are not archived");
    writer_.reset();
    store_.reset();
    return false;
  }

  void Fail(const std::string& reason) {
    if (failed_) return;
    failed_ = true;
    QMetaObject::invokeMethod(
        &owner_, [owner = &owner_, path = FromLocalBytes(path_), why = FromLocalBytes(reason)] {
          emit owner->Failed(path, why);
        });
  }

  // Tells how the server stands when that changed (`always`: also when not), and that the
  // run's frames are stored once nothing waits.
  void Report(bool always = false) {
    if (!server_) return;
    const ServerWriter::Status status = server_->Current();
    Tell(status, always);
    const StoreCounts counts = status.counts;
    if (status.waiting > 0 ||
        (counts.stored == storedTold_.stored && counts.alreadyKept == storedTold_.alreadyKept)) {
      return;
    }
    storedTold_ = counts;
    QMetaObject::invokeMethod(&owner_, [owner = &owner_, counts] {
      emit owner->Stored(counts.stored, counts.alreadyKept);
    });
  }

  void Tell(const ServerWriter::Status& status, bool always) {
    const QString told = ServerText(status, toldAway_);
    toldAway_ = status.away || (toldAway_ && status.waiting > 0);
    if (told == told_ && !always) return;
    told_ = told;
    QMetaObject::invokeMethod(&owner_, [owner = &owner_, path = FromLocalBytes(path_), told] {
      emit owner->ServerStatus(path, told);
    });
  }

  BackgroundArchive& owner_;
  std::size_t mostWaiting_;
  std::string path_;
  std::unique_ptr<ArchiveStore> store_;
  std::unique_ptr<ArchiveWriter> writer_;
  std::unique_ptr<ServerWriter> server_;  // instead of the two above, for a server
  bool failed_ = false;
  QString told_;            // the server's status as last told
  bool toldAway_ = false;   // that told the server away, and frames still wait
  StoreCounts storedTold_;  // the run's counts as last told by Stored
};

BackgroundArchive::BackgroundArchive(QObject* parent, std::size_t mostWaiting)
    : QObject(parent), worker_(new Worker(*this, mostWaiting)) {
  thread_.setObjectName(QStringLiteral("archive"));
  worker_->moveToThread(&thread_);
  thread_.start();
}

BackgroundArchive::~BackgroundArchive() {
  // A run cut short by the program's end keeps what it brought so far.
  if (uncommitted_) Commit();
  QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->Close(); });
  // Quit as the queue's last call, so that every call before it still runs.
  QMetaObject::invokeMethod(worker_, [this] { thread_.quit(); });
  thread_.wait();
  delete worker_;
}

void BackgroundArchive::SetFile(const QString& path) {
  HandOver();
  path_ = path;
  QMetaObject::invokeMethod(
      worker_, [worker = worker_, file = ToLocalBytes(path)] { worker->SetFile(file); });
}

void BackgroundArchive::StartRun() {
  HandOver();
  QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->StartRun(); });
}

void BackgroundArchive::Add(ArchiveRow row) {
  uncommitted_ = true;
  pending_.push_back(std::move(row));
  if (pending_.size() >= kHandOverRows) HandOver();
}

void BackgroundArchive::Commit() {
  uncommitted_ = false;
  HandOver();
  QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->Commit(); });
}

void BackgroundArchive::HandOver() {
  if (pending_.empty()) return;
  QMetaObject::invokeMethod(
      worker_, [worker = worker_, rows = std::move(pending_)]() mutable { worker->Add(rows); });
  pending_.clear();
}

void BackgroundArchive::Drain() {
  HandOver();
  QMetaObject::invokeMethod(
      worker_, [worker = worker_] { worker->Drain(); }, Qt::BlockingQueuedConnection);
}

}  // namespace vesk::ui

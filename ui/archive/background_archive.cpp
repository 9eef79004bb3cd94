#include "ui/archive/background_archive.h"

#include <QMetaObject>
#include <QSemaphore>

#include <filesystem>
#include <memory>
#include <utility>

#include "archive/archive.h"
#include "archive/archive_open.h"
#include "archive/postgres_store.h"
#include "ui/look/text_codec.h"

namespace vesk::ui {
namespace {

// Rows are handed to the worker in batches of this many, so that a long run's frames do not
// wait for its end in the window's memory.
constexpr std::size_t kHandOverRows = 2000;

}  // namespace

// Lives on the archive's thread; every call comes through that thread's event queue, in order.
class BackgroundArchive::Worker : public QObject {
 public:
  explicit Worker(BackgroundArchive& owner) : owner_(owner) {}

  void SetFile(const std::string& path) {
    writer_.reset();
    store_.reset();
    path_ = path;
    failed_ = false;
  }

  void StartRun() {
    failed_ = false;
    if (Ready()) writer_->StartRun();
  }

  void Add(std::vector<ArchiveRow>& rows) {
    if (!Ready()) return;
    for (ArchiveRow& row : rows) writer_->Add(std::move(row));
    Check();
  }

  void Commit() {
    if (!Ready()) return;
    writer_->Commit();
    if (!Check()) return;
    const StoreCounts counts = writer_->Counts();
    QMetaObject::invokeMethod(&owner_, [owner = &owner_, counts] {
      emit owner->Stored(counts.stored, counts.alreadyKept);
    });
  }

 private:
  // Whether a writer takes rows: the file opened when none is open, once a file has been named
  // again (Archive Settings while a run follows) or a run starts; not again in the run after a
  // failure.
  bool Ready() { return writer_ || (!failed_ && Open()); }

  bool Open() {
    std::string error;
    if (!IsPostgresUri(path_)) {
      // The default place's folder may not exist yet.
      const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
      std::error_code ignored;
      if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    }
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

  BackgroundArchive& owner_;
  std::string path_;
  std::unique_ptr<ArchiveStore> store_;
  std::unique_ptr<ArchiveWriter> writer_;
  bool failed_ = false;
};

BackgroundArchive::BackgroundArchive(QObject* parent)
    : QObject(parent), worker_(new Worker(*this)) {
  thread_.setObjectName(QStringLiteral("archive"));
  worker_->moveToThread(&thread_);
  thread_.start();
}

BackgroundArchive::~BackgroundArchive() {
  // A run cut short by the program's end keeps what it brought so far.
  if (uncommitted_) Commit();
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
      worker_, [] {}, Qt::BlockingQueuedConnection);
}

}  // namespace vesk::ui

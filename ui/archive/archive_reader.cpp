#include "ui/archive/archive_reader.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <utility>

#include "archive/archive_open.h"

namespace vesk::ui {
namespace {

// Lives on the reader's thread and owns the connection; every read comes through that
// thread's event queue.
class ReadWorker : public QObject {
  Q_OBJECT

 public:
  explicit ReadWorker(ArchiveOpener open) : open_(std::move(open)) {}

  void Read(const ArchiveAsk& ask) {
    if (ask.archive != archive_) {
      store_.reset();
      archive_ = ask.archive;
    }
    ArchiveAnswer answer;
    // A connection held from before may have been lost since (a server that went away and
    // came back): it is opened again at once, and a new one that fails is told.
    for (bool fresh = false; !answer.read && !fresh;) {
      fresh = !store_;
      if (fresh && !archive_.empty()) store_ = open_(archive_, answer.error);
      answer.stations.clear();
      answer.passes.clear();
      answer.shares.clear();
      answer.read = store_ && Query(ask, answer);
      if (!answer.read) store_.reset();  // opened again at the next read
    }
    if (answer.read) answer.error.clear();
    emit Answered(ask, answer);
  }

 signals:
  void Answered(const vesk::ui::ArchiveAsk& ask, const vesk::ui::ArchiveAnswer& answer);

 private:
  bool Query(const ArchiveAsk& ask, ArchiveAnswer& answer) {
    if (!store_->Stations(answer.stations, answer.error)) return false;
    if (!ask.merged) return ArchivePasses(*store_, ask.query, answer.passes, answer.error);
    std::vector<MergedPass> merged;
    if (!ArchiveMergedPasses(*store_, ask.query, answer.stations, merged, answer.error)) {
      return false;
    }
    for (MergedPass& pass : merged) {
      const auto heardBy = [&](const StationShare& share) {
        return share.station == *ask.query.station;
      };
      if (ask.query.station && std::none_of(pass.shares.begin(), pass.shares.end(), heardBy)) {
        continue;
      }
      pass.figures.station = std::to_string(pass.shares.size());
      answer.passes.push_back(std::move(pass.figures));
      answer.shares.push_back(std::move(pass.shares));
    }
    return true;
  }

  ArchiveOpener open_;
  std::string archive_;
  std::unique_ptr<ArchiveStore> store_;
};

}  // namespace

ArchiveReader::ArchiveReader(ArchiveOpener open, QObject* parent)
    : QObject(parent), thread_(new QThread) {
  if (!open) {
    open = [](const std::string& archive, std::string& error) {
      return OpenArchive(archive, ArchiveMode::kRead, error);
    };
  }
  auto* worker = new ReadWorker(std::move(open));
  worker_ = worker;
  thread_->setObjectName(QStringLiteral("archive reader"));
  worker->moveToThread(thread_);
  // The worker, and the connection with it, ends on its own thread as the thread finishes.
  connect(thread_, &QThread::finished, worker, &QObject::deleteLater);
  connect(worker, &ReadWorker::Answered, this, &ArchiveReader::Done);
  thread_->start();
}

ArchiveReader::~ArchiveReader() {
  disconnect(worker_, nullptr, this, nullptr);
  if (running_) {
    // A host name's lookup can take long: the thread is left to end once its read is done.
    connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
    thread_->quit();
    return;
  }
  thread_->quit();
  thread_->wait();
  delete thread_;
}

void ArchiveReader::Read(ArchiveAsk ask) {
  if (running_) {
    waiting_ = std::move(ask);  // the newest wins
    return;
  }
  Start(std::move(ask));
}

void ArchiveReader::Start(ArchiveAsk ask) {
  running_ = true;
  auto* worker = static_cast<ReadWorker*>(worker_);
  QMetaObject::invokeMethod(worker, [worker, ask = std::move(ask)] { worker->Read(ask); });
}

void ArchiveReader::Done(const ArchiveAsk& ask, const ArchiveAnswer& answer) {
  running_ = false;
  if (waiting_) {
    ArchiveAsk next = std::move(*waiting_);
    waiting_.reset();
    Start(std::move(next));
  }
  emit Answered(ask, answer);
}

}  // namespace vesk::ui

#include "archive_reader.moc"

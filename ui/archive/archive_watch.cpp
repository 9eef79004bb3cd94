#include "ui/archive/archive_watch.h"

#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <string>

#include "archive/archive_listener.h"
#include "archive/postgres_module.h"
#include "ui/look/text_codec.h"

namespace vesk::ui {
namespace {

// How long a lost or refused connection waits before it is opened again.
constexpr int kRetryMs = 2000;

// What the opening thread hands back to the window's thread.
struct Opening {
  std::unique_ptr<ArchiveListener> listener;
};

}  // namespace

ArchiveWatch::ArchiveWatch(QObject* parent) : QObject(parent), retry_(new QTimer(this)) {
  retry_->setSingleShot(true);
  retry_->setInterval(kRetryMs);
  connect(retry_, &QTimer::timeout, this, &ArchiveWatch::Open);
}

ArchiveWatch::~ArchiveWatch() = default;

void ArchiveWatch::SetArchive(const QString& archive) {
  if (archive == archive_) return;
  archive_ = archive;
  ++generation_;
  retry_->stop();
  Drop();
  Open();
}

void ArchiveWatch::Open() {
  const std::string uri = ToLocalBytes(archive_);
  if (opening_ || listener_ || !IsPostgresUri(uri) || PostgresUriProblem(uri)) return;
  opening_ = true;
  // The thread owns nothing of the watch's: it hands its listener over through `opening`, and
  // a watch gone by then no longer hears of it (the connection ends with the thread's object).
  auto opening = std::make_shared<Opening>();
  QThread* thread = QThread::create([opening, uri] {
    std::string ignored;
    opening->listener = ArchiveListener::Open(uri, ignored);
  });
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  connect(thread, &QThread::finished, this, [this, opening, generation = generation_] {
    opening_ = false;
    if (generation != generation_) {
      Open();  // the archive changed meanwhile
      return;
    }
    Opened(std::move(opening->listener));
  });
  thread->start();
}

void ArchiveWatch::Opened(std::unique_ptr<ArchiveListener> listener) {
  if (!listener) {
    retry_->start();
    return;
  }
  listener_ = std::move(listener);
  notifier_ = std::make_unique<QSocketNotifier>(listener_->Fd(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &ArchiveWatch::Read);
  // What was stored while no one listened is read too.
  emit Changed();
}

void ArchiveWatch::Read() {
  std::size_t announced = 0;
  std::string ignored;
  if (!listener_->Take(announced, ignored)) {
    Drop();
    retry_->start();
    return;
  }
  if (announced > 0) emit Changed();
}

void ArchiveWatch::Drop() {
  notifier_.reset();
  listener_.reset();
}

}  // namespace vesk::ui

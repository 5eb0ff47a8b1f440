#include "app/background.h"

#include <QMetaObject>

namespace kalkulo {

BackgroundJobs::BackgroundJobs(QObject* parent) : QObject(parent), cancel_(std::make_shared<FtpCancel>()) {}

BackgroundJobs::~BackgroundJobs() {
  cancel();
  if (thread_.joinable()) thread_.join();
  // A result still queued for this object is dropped with it.
}

FtpLimits BackgroundJobs::limits(FtpLimits base) const {
  base.cancel = cancel_;
  return base;
}

void BackgroundJobs::cancel() { cancel_->cancel(); }

bool BackgroundJobs::startJob(std::function<void()> work, std::function<void()> finished) {
  if (busy_) return false;
  // The previous job has handed back its result; its thread is ending.
  if (thread_.joinable()) thread_.join();
  busy_ = true;
  thread_ = std::thread([this, work = std::move(work), finished = std::move(finished)]() mutable {
    work();
    // This object outlives the thread (the destructor joins it).
    QMetaObject::invokeMethod(
        this,
        [this, finished = std::move(finished)] {
          busy_ = false;
          finished();
          if (idleWait_) idleWait_->quit();
        },
        Qt::QueuedConnection);
  });
  return true;
}

void BackgroundJobs::waitUntilIdle() {
  if (!busy_) return;
  QEventLoop loop;
  idleWait_ = &loop;
  loop.exec();  // the result arrives as an event of this loop
  idleWait_ = nullptr;
}

}  // namespace kalkulo

#include "app/background.h"

#include <QMetaObject>
#include <exception>
#include <optional>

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
    std::optional<QString> failure;
    try {
      work();
    } catch (const std::exception& e) {
      failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
      failure = QString();
    }
    // This object outlives the thread (the destructor joins it).
    QMetaObject::invokeMethod(
        this,
        [this, finished = std::move(finished), failure = std::move(failure)] {
          busy_ = false;
          if (failure) {
            emit jobFailed(*failure);
          } else {
            finished();
          }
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

// Network work off the window's thread: one worker thread runs one job at a
// time, and each job's result is handed back on the thread that owns this
// object (the window's), where it is applied. The window's event loop never
// waits for a server.
//
// A job that throws does not end the program: its result is not handed back
// (finished is not called), jobFailed tells what was thrown, on this object's
// thread, and a wait for it ends.
//
// Every connection of a job must be made with limits() so that cancel() stops
// it at once; the program cancels when it ends (window closed, start-up
// cancelled), and the destructor cancels and joins, so no job outlives the
// data it was given.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/ftp.h"

namespace kalkulo {

class BackgroundJobs : public QObject {
  Q_OBJECT

 public:
  explicit BackgroundJobs(QObject* parent = nullptr);
  ~BackgroundJobs() override;
  BackgroundJobs(const BackgroundJobs&) = delete;
  BackgroundJobs& operator=(const BackgroundJobs&) = delete;

  // base with this object's cancel token.
  FtpLimits limits(FtpLimits base) const;

  // Stops the running job and every later one (their connections fail with
  // FtpError::Cancelled). Cannot be undone.
  void cancel();
  bool cancelled() const { return cancel_->cancelled(); }

  // A job is running, or its result has not been handed back yet.
  bool busy() const { return busy_; }

  // Runs work on the worker thread; finished(result) runs afterwards on this
  // object's thread, from its event loop, unless this object is gone by
  // then or work threw (then jobFailed). False (and nothing runs) while
  // another job is busy.
  // work may be move-only: what it holds (a connection) is the job's alone.
  template <typename Result, typename Work>
  bool start(Work work, std::function<void(Result)> finished) {
    auto result = std::make_shared<std::optional<Result>>();
    auto job = std::make_shared<Work>(std::move(work));
    return startJob([job, result] { *result = (*job)(); },
                    [finished = std::move(finished), result] { finished(std::move(**result)); });
  }

  // Runs work on the worker, and meanwhile (if given) on this thread; then
  // waits for the result (waitUntilIdle). Nothing when another job is busy,
  // or when work threw.
  template <typename Result, typename Work>
  std::optional<Result> wait(Work work, const std::function<void()>& meanwhile = {}) {
    std::optional<Result> out;
    if (!start<Result>(std::move(work), [&out](Result result) { out = std::move(result); })) return std::nullopt;
    if (meanwhile) meanwhile();
    waitUntilIdle();
    return out;
  }

  // Until the running job's result has been handed back (at once when no
  // job is busy); a local event loop keeps this thread's windows answering
  // meanwhile.
  void waitUntilIdle();

 signals:
  // A job threw; what: the exception's text (empty when it was no
  // std::exception).
  void jobFailed(const QString& what);

 private:
  bool startJob(std::function<void()> work, std::function<void()> finished);

  std::shared_ptr<FtpCancel> cancel_;
  std::thread thread_;
  bool busy_ = false;
  QEventLoop* idleWait_ = nullptr;  // while waitUntilIdle waits
};

}  // namespace kalkulo

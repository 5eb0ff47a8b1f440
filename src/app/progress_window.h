// Start-up before the main window exists: while the first connection or the
// first download of the price list takes longer than ShowDelayMs, a small
// window shows the logo, what start-up waits for, and a Cancel button that
// ends the program.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/background.h"
#include "app/fonts.h"
#include "platform/ftp.h"

namespace kalkulo {

enum class StartupStep : int {
  Connecting,   // the connection test
  Downloading,  // the first download of data.vk
};

class StartupWaitWindow : public QWidget {
  Q_OBJECT

 public:
  explicit StartupWaitWindow(const Fonts& fonts);

  QLabel* imageLogo;
  QLabel* textStep;
  QPushButton* buttonCancel;

 signals:
  // Cancel pressed, or the window closed.
  void cancelRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
};

class StartupWait : public QObject {
  Q_OBJECT

 public:
  static constexpr int ShowDelayMs = 300;
  static constexpr int ProgressPeriodMs = 100;

  StartupWait(BackgroundJobs& jobs, const Fonts& fonts);
  ~StartupWait() override;

  // The bytes that a connection has received (FtpConnection::progress).
  using Progress = std::shared_ptr<const std::atomic<std::uint64_t>>;

  // Runs work on the worker while the window's thread waits; the window
  // appears once the wait has lasted ShowDelayMs (at once when it is up
  // already) and names the step; for Downloading it counts the bytes of
  // progress. meanwhile (if given) runs on this thread while the work runs.
  // Nothing when the user cancelled, or the work threw.
  template <typename Result, typename Work>
  std::optional<Result> run(StartupStep step, Work work, Progress progress = {},
                            const std::function<void()>& meanwhile = {}) {
    begin(step, std::move(progress));
    std::optional<Result> result = jobs_.wait<Result>(std::move(work), meanwhile);
    end();
    if (cancelled_) return std::nullopt;
    return result;
  }

  // The user asked to end the program.
  bool cancelled() const { return cancelled_; }

  // Hides the window: before a message box or the main window shows.
  void dismiss();

 private:
  void begin(StartupStep step, Progress progress);
  void end();
  void show();
  void updateLine();

  BackgroundJobs& jobs_;
  const Fonts& fonts_;
  std::unique_ptr<StartupWaitWindow> window_;
  QTimer showTimer_;
  QTimer progressTimer_;
  StartupStep step_ = StartupStep::Connecting;
  Progress progress_;
  bool cancelled_ = false;
};

}  // namespace kalkulo

// Start-up before the main window exists: while the first connection or the
// first download of the price list takes longer than ShowDelayMs, a small
// window shows the logo, what start-up waits for, and a Cancel button that
// ends the program.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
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

  // Runs work on the worker while the window's thread waits; the window
  // appears once the wait has lasted ShowDelayMs (at once when it is up
  // already) and names the step; for Downloading it counts the bytes that
  // connection has received. meanwhile (if given) runs on this thread while
  // the work runs. Nothing when the user cancelled.
  template <typename Result>
  std::optional<Result> run(StartupStep step, std::function<Result()> work, const FtpConnection* connection = nullptr,
                            const std::function<void()>& meanwhile = {}) {
    begin(step, connection);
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
  void begin(StartupStep step, const FtpConnection* connection);
  void end();
  void show();
  void updateLine();

  BackgroundJobs& jobs_;
  const Fonts& fonts_;
  std::unique_ptr<StartupWaitWindow> window_;
  QTimer showTimer_;
  QTimer progressTimer_;
  StartupStep step_ = StartupStep::Connecting;
  const FtpConnection* connection_ = nullptr;
  bool cancelled_ = false;
};

}  // namespace kalkulo

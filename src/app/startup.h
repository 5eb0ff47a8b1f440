// The program's start-up sequence, its event loop and its single exit.
//
//   settings -> fonts -> FTP connection test -> local copy of data.vk ->
//   window -> decoding and signature check -> header and title ->
//   update checks -> price model -> selectors -> event loop -> endProgram
//
// The network steps, and the reading, checking and building of the price
// list, run on a worker thread (BackgroundJobs) while this thread keeps its
// windows answering: before the main window a wait window appears when a
// step takes long, and can end the program; the main window is built while
// the connection is tested, and once shown it shows that it waits for the
// price list, answers input and can be closed at any time, which cancels the
// transfer. The start-up connection stays open for the update check. The
// availability refreshes run on a worker of their own; the first begins as
// soon as the connection test has succeeded, and the event loop's first
// refresh takes its result (waiting for it when it is still running).
//
// Every message that stops the program, and the end of the event loop, lead
// to endProgram; the exit code is 0 on every path.
#pragma once

#include <QDateTime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/availability_status.h"
#include "app/background.h"
#include "app/event_loop.h"
#include "app/fonts.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "availability/refresh.h"
#include "platform/ftp.h"
#include "platform/locations.h"
#include "platform/settings.h"
#include "pricelist/header.h"
#include "pricelist/load.h"
#include "pricelist/model.h"
#include "pricelist/selection.h"

namespace kalkulo {

// Lets a caller watch the run (tests, the screenshot hook); it never changes
// what the program does.
class StartupObserver {
 public:
  virtual ~StartupObserver() = default;
  virtual void windowShown(MainWindow& /*window*/) {}
  // On the worker, just before data.vk is read; the window answers
  // meanwhile.
  virtual void loadingPriceList() {}
  virtual void eventLoopEntered(MainWindow& /*window*/, EventLoop& /*loop*/) {}
  // An availability refresh has begun on the worker (the status line says so).
  virtual void availabilityRefreshStarted(MainWindow& /*window*/) {}
};

class Startup {
 public:
  // workingDirectory holds kalkulo.ini and the local copy data.vk.
  explicit Startup(std::filesystem::path workingDirectory, StartupObserver* observer = nullptr,
                   FtpLimits limits = {});
  // The settings file and the folder of the local copy as findLocations
  // gave them; without a settings file the run ends with a message that
  // names the places looked at.
  explicit Startup(Locations locations, StartupObserver* observer = nullptr, FtpLimits limits = {});
  ~Startup();
  Startup(const Startup&) = delete;
  Startup& operator=(const Startup&) = delete;

  // Other periods of the event loop, for tests.
  void setLoopTiming(LoopTiming timing) { loopTiming_ = timing; }

  // Runs the whole program; returns the exit code, 0 on every path.
  int run();

 private:
  // The single exit: stops the network work, releases the window, the event
  // loop, the FTP connection and the open price-list file; returns the exit
  // code.
  int endProgram();

  // What one availability refresh brought, and when it ended.
  struct Refreshed {
    RefreshOutcome outcome = RefreshOutcome::Unreachable;
    AvailabilityFeed feed;
    QDateTime readAt;
  };

  // The first availability refresh, begun on its worker before the event
  // loop runs; its result waits for the loop's first refresh.
  void beginFirstRefresh();
  // One availability refresh, for the event loop: the first takes the
  // result of beginFirstRefresh, later ones run on the worker. The records
  // are applied, and finished called, on the window's thread.
  void startRefresh(std::function<void()> finished);
  // Runs one refresh from feed on the worker and hands its result to done
  // on the window's thread; false when the worker is busy.
  bool runRefreshJob(AvailabilityFeed feed, std::function<void(Refreshed)> done);
  void applyRefresh(Refreshed result, const std::function<void()>& finished);
  // The main window, built and set up but not shown.
  void buildWindow();

  Locations locations_;
  std::filesystem::path directory_;  // the folder of the local copy
  StartupObserver* observer_;
  FtpLimits limits_;
  std::optional<Settings> settings_;
  Fonts fonts_;
  // The network work; created before and released before everything that
  // its jobs use.
  std::unique_ptr<BackgroundJobs> jobs_;
  std::unique_ptr<BackgroundJobs> refreshJobs_;  // the availability refreshes
  // The first refresh: running, or ended before the loop asked for it; and
  // the loop's finished while the loop waits for it.
  bool firstRefreshRunning_ = false;
  std::optional<Refreshed> firstRefresh_;
  std::function<void()> firstRefreshFinished_;
  std::unique_ptr<FtpConnection> ftp_;
  bool offline_ = false;
  std::unique_ptr<MainWindow> window_;
  LoadedPriceList loaded_;
  PriceListHeader header_;
  PriceList priceList_;
  SelectionState selection_;
  AvailabilityFeed availability_;
  AvailabilityStatusLine* status_ = nullptr;  // owned by the window
  LoopTiming loopTiming_;
  std::unique_ptr<EventLoop> loop_;
};

}  // namespace kalkulo

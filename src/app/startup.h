// The program's start-up sequence, its event loop and its single exit. run()
// reads as the steps, in order; each step says what it does.
//
// The network steps, and the reading, checking and building of the price
// list, run on workers (BackgroundJobs) while this thread keeps its windows
// answering. Every connection is made on this thread and belongs to one
// thread at a time: it is moved into the job that uses it, and the start-up
// connection is handed back with the job's result. A job that throws ends the
// program with a message.
//
// Every message that stops the program, and the end of the event loop, lead
// to endProgram; the exit code is 0 on every path.
#pragma once

#include <QDateTime>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "app/availability_status.h"
#include "app/background.h"
#include "app/event_loop.h"
#include "app/fonts.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "app/progress_window.h"
#include "availability/refresh.h"
#include "platform/ftp.h"
#include "platform/locations.h"
#include "platform/settings.h"
#include "pricelist/header.h"
#include "pricelist/load.h"
#include "pricelist/model.h"
#include "pricelist/remote.h"
#include "pricelist/selection.h"

namespace kalkulo {

// Lets a caller watch the run (tests, the screenshot hook); it never changes
// what the program does.
class StartupObserver {
 public:
  virtual ~StartupObserver() = default;
  virtual void windowShown(MainWindow& /*window*/) {}
  // On a worker, just before data.vk is read; the window, once shown,
  // answers meanwhile.
  virtual void loadingPriceList() {}
  virtual void eventLoopEntered(MainWindow& /*window*/, EventLoop& /*loop*/) {}
  // An availability refresh has begun on the worker (the status line says so).
  virtual void availabilityRefreshStarted(MainWindow& /*window*/) {}
};

// Makes a connection to the server, not yet connected, with the limits
// given (their cancel token included); called on the window's thread only.
using FtpConnector = std::function<std::unique_ptr<FtpReader>(const FtpEndpoint& endpoint, const FtpLimits& limits)>;

// The connector of the program: an FtpConnection.
std::unique_ptr<FtpReader> makeFtpConnection(const FtpEndpoint& endpoint, const FtpLimits& limits);

class Startup {
 public:
  // workingDirectory holds kalkulo.ini and the local copy data.vk. connect
  // makes every connection of the run (makeFtpConnection when empty).
  explicit Startup(std::filesystem::path workingDirectory, StartupObserver* observer = nullptr,
                   FtpLimits limits = {}, FtpConnector connect = {});
  // The settings file and the folder of the local copy as findLocations
  // gave them; without a settings file the run ends with a message that
  // names the places looked at.
  explicit Startup(Locations locations, StartupObserver* observer = nullptr, FtpLimits limits = {},
                   FtpConnector connect = {});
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

  // How the connection test ended, and the connection, handed on by the job
  // that tested it.
  struct Tested {
    bool connected = false;
    FtpFailure failure{};
    TlsRefusal refusal = TlsRefusal::None;
    std::unique_ptr<FtpReader> ftp{};
  };

  // The steps of run(), in order; false ends the program (after a message,
  // or at the user's wish).
  bool readSettings();
  bool prepareDataFolder();
  void startWorkers();
  bool testConnection(StartupWait& wait);
  bool ensureLocalCopy(StartupWait& wait);
  void showWaitingWindow();
  bool loadPriceList();
  void showTitle();
  bool checkUpdates();
  void runEventLoop();

  // Parts of the steps.
  bool problem(std::u16string_view text);
  void notice(std::u16string_view text);
  void watchForFailures(BackgroundJobs& jobs);
  void reportJobFailure(const QString& what);
  void reportOffline(const Tested& tested);
  std::optional<LocalCopyOutcome> downloadLocalCopy(StartupWait& wait);
  bool acceptLocalCopy(const LocalCopyOutcome& copy);
  bool loadOnWorker();
  bool takeReadAhead();
  bool recoverCopy();
  std::optional<UpdateOutcome> takeReadAheadUpdate();
  std::optional<UpdateOutcome> updateOnWorker();
  bool tellUpdate(const UpdateOutcome& update);

  // What one availability refresh brought, and when it ended.
  struct Refreshed {
    RefreshOutcome outcome = RefreshOutcome::Unreachable;
    AvailabilityFeed feed;
    QDateTime readAt;
    FtpFailure failure{};  // the connection's last failure, for the log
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
  // Writes the failure's detail to the log in the data folder; the log's
  // path, or empty when nothing was written.
  std::filesystem::path logFailure(std::string_view what, const FtpFailure& failure) const;

  // The price list as a worker reads it: the list and, when it was read
  // whole, its header.
  struct Loaded {
    LoadedPriceList list;
    PriceListHeader header;
  };
  // The local copy read ahead, while the window is built: the list, and
  // when it was read whole, the update checks' outcome and the price model
  // (built when the list is up to date); and the start-up connection,
  // handed back.
  struct Prepared {
    Loaded loaded;
    std::optional<UpdateOutcome> update;
    PriceList model;
    std::unique_ptr<FtpReader> ftp{};
  };
  // On a worker: reads, decodes and checks data.vk, and its header.
  Loaded readPriceList() const;
  // On a worker: the update checks (online, on ftp, which is closed then),
  // and the price model of list.text into model when the list is up to
  // date and the program is not ending.
  UpdateOutcome checkThenBuild(bool offline, const PriceListHeader& header, LoadedPriceList& list, FtpReader& ftp,
                               PriceList& model) const;
  // Starts reading the local copy ahead on a worker of its own; the update
  // checks follow once the connection test hands over its connection
  // through the promise returned.
  std::promise<Tested> beginReadingAhead();

  Locations locations_;
  std::filesystem::path directory_;  // the folder of the local copy
  StartupObserver* observer_;
  FtpLimits limits_;
  FtpConnector connect_;
  std::optional<Settings> settings_;
  Fonts fonts_;
  // The network work; created before and released before everything that
  // its jobs use.
  std::unique_ptr<BackgroundJobs> jobs_;
  std::unique_ptr<BackgroundJobs> refreshJobs_;  // the availability refreshes
  // The local copy read ahead: its worker (none when it is not read ahead)
  // and, once handed back, what it brought.
  std::unique_ptr<BackgroundJobs> aheadJobs_;
  std::optional<Prepared> readAhead_;
  // The first refresh: running, or ended before the loop asked for it; and
  // the loop's finished while the loop waits for it.
  bool firstRefreshRunning_ = false;
  std::optional<Refreshed> firstRefresh_;
  std::function<void()> firstRefreshFinished_;
  // The start-up connection while no job holds it.
  std::unique_ptr<FtpReader> ftp_;
  bool jobFailed_ = false;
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

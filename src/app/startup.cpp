#include "app/startup.h"

#include <future>
#include <utility>

#include "app/compare_view.h"
#include "app/messages.h"
#include "app/offer_view.h"
#include "app/progress_window.h"
#include "app/resort_table.h"
#include "app/qt_text.h"
#include "platform/known_servers.h"
#include "platform/log.h"
#include "platform/text.h"
#include "pricelist/build.h"
#include "pricelist/header.h"
#include "pricelist/remote.h"
#include "pricelist/selectors.h"

namespace kalkulo {

std::unique_ptr<FtpReader> makeFtpConnection(const FtpEndpoint& endpoint, const FtpLimits& limits) {
  return std::make_unique<FtpConnection>(endpoint, limits);
}

Startup::Startup(std::filesystem::path workingDirectory, StartupObserver* observer, FtpLimits limits,
                 FtpConnector connect)
    : Startup(Locations{workingDirectory / SettingsFileName, workingDirectory, false, {workingDirectory / SettingsFileName}},
              observer, limits, std::move(connect)) {}

Startup::Startup(Locations locations, StartupObserver* observer, FtpLimits limits, FtpConnector connect)
    : locations_(std::move(locations)),
      directory_(locations_.dataFolder),
      observer_(observer),
      limits_(limits),
      connect_(connect ? std::move(connect) : makeFtpConnection) {}

Startup::~Startup() { endProgram(); }

int Startup::run() {
  if (!readSettings() || !prepareDataFolder()) return endProgram();
  startWorkers();
  StartupWait wait(*jobs_, fonts_);
  if (!testConnection(wait) || !ensureLocalCopy(wait)) return endProgram();
  showWaitingWindow();
  if (!loadPriceList()) return endProgram();
  showTitle();
  if (!checkUpdates()) return endProgram();
  runEventLoop();
  return endProgram();
}

bool Startup::problem(std::u16string_view text) {
  showMessage(window_.get(), MessageKind::Problem, text);
  return false;
}

void Startup::notice(std::u16string_view text) { showMessage(window_.get(), MessageKind::Notice, text); }

bool Startup::readSettings() {
  if (!locations_.settingsFile) return problem(settingsNotFoundText(locations_.tried));
  const std::filesystem::path& file = *locations_.settingsFile;
  SettingsResult settings = loadSettings(file);
  if (!settings.settings) return problem(settingsProblem(settings.error, file));
  settings_ = std::move(settings.settings);
  return true;
}

// The per-user folder of the local copy; the servers that have spoken TLS
// are remembered beside the copy.
bool Startup::prepareDataFolder() {
  if (locations_.makeDataFolder) {
    if (std::error_code ec; !makePrivateFolder(directory_, ec)) return problem(dataFolderErrorText(directory_));
    if (!isPrivateFolder(directory_)) return problem(dataFolderNotPrivateText(directory_));
  }
  settings_->ftp.knownServers = directory_ / KnownServersFileName;
  return true;
}

// Fonts, the leftovers of downloads that earlier runs did not finish, and
// the workers: every connection from here on is made with their limits, so
// that ending the program stops it.
void Startup::startWorkers() {
  fonts_ = loadFonts();
  removeStaleDownloads(directory_);
  jobs_ = std::make_unique<BackgroundJobs>();
  refreshJobs_ = std::make_unique<BackgroundJobs>();
  watchForFailures(*jobs_);
  watchForFailures(*refreshJobs_);
}

void Startup::watchForFailures(BackgroundJobs& jobs) {
  QObject::connect(&jobs, &BackgroundJobs::jobFailed, &jobs, [this](const QString& what) { reportJobFailure(what); });
}

// Said once; the work stops and the window closes, which ends the program.
void Startup::reportJobFailure(const QString& what) {
  if (std::exchange(jobFailed_, true)) return;
  for (BackgroundJobs* jobs : {jobs_.get(), refreshJobs_.get(), aheadJobs_.get()}) {
    if (jobs) jobs->cancel();
  }
  problem(jobFailureText(fromQString(what)));
  if (window_) window_->close();
}

// The connection test, while the main window is built (and a local copy
// that is there already is read ahead); without a connection the program
// goes on with its local copy, and with one the first availability refresh
// begins.
bool Startup::testConnection(StartupWait& wait) {
  std::optional<std::promise<Tested>> handOver;
  if (localCopyPresent(directory_)) handOver = beginReadingAhead();
  std::optional<Tested> tested = wait.run<Tested>(
      StartupStep::Connecting,
      [ftp = connect_(settings_->ftp, jobs_->limits(limits_)),
       handOver = std::move(handOver)]() mutable {
        const bool connected = connectFtp(*ftp);
        Tested result{connected, ftp->lastFailure(), ftp->tlsRefusal(), std::move(ftp)};
        if (handOver) handOver->set_value(Tested{connected, result.failure, result.refusal, std::move(result.ftp)});
        return result;
      },
      {}, [this] { buildWindow(); });
  if (!tested || jobFailed_) return false;  // the user cancelled, or a job failed (and said so)
  offline_ = !tested->connected;
  ftp_ = std::move(tested->ftp);
  if (offline_) {
    wait.dismiss();
    reportOffline(*tested);
  } else {
    beginFirstRefresh();
  }
  return true;
}

void Startup::reportOffline(const Tested& tested) {
  notice(offlineNoticeFor(tested.failure, tested.refusal, settings_->ftp, localCopyPresent(directory_),
                          logFailure("connection test", tested.failure)));
}

// The local copy: there already (being read ahead), or downloaded now.
bool Startup::ensureLocalCopy(StartupWait& wait) {
  std::optional<LocalCopyOutcome> outcome = LocalCopyOutcome{LocalCopy::Present};
  if (!aheadJobs_) outcome = downloadLocalCopy(wait);
  wait.dismiss();
  if (!outcome || jobFailed_) return false;  // the user cancelled (nothing was left behind), or a job failed
  return acceptLocalCopy(*outcome);
}

// The start-up connection stays open for the update check (a download
// closes it; the check then logs in again).
std::optional<LocalCopyOutcome> Startup::downloadLocalCopy(StartupWait& wait) {
  struct Fetched {
    LocalCopyOutcome outcome;
    std::unique_ptr<FtpReader> ftp;
  };
  const StartupWait::Progress progress = ftp_->progress();
  std::optional<Fetched> fetched = wait.run<Fetched>(
      StartupStep::Downloading,
      [ftp = std::move(ftp_), directory = directory_, offline = offline_, rules = downloadRulesOf(*settings_)]() mutable {
        const LocalCopyOutcome outcome = ensureLocalPriceList(directory, offline, *ftp, rules);
        return Fetched{outcome, std::move(ftp)};
      },
      progress);
  if (!fetched) return std::nullopt;
  ftp_ = std::move(fetched->ftp);
  return fetched->outcome;
}

bool Startup::acceptLocalCopy(const LocalCopyOutcome& copy) {
  switch (copy.copy) {
    case LocalCopy::Present:
    case LocalCopy::Downloaded:
      return true;
    case LocalCopy::DownloadFailed:
      logFailure("download", copy.transfer);
      return problem(downloadFailureMessage(copy.failure, directory_));
    case LocalCopy::Missing:
      return problem(MissingCopyError);
    case LocalCopy::ServerUnusable:
      offline_ = true;
      notice(serverUnusableNotice(copy.listing, settings_->ftp, logFailure("listing", copy.listing)));
      return problem(MissingCopyError);
  }
  return false;
}

// Shown before the price list is read, so that the messages of the checks
// appear over it; closing it stops whatever transfer runs. It shows that it
// waits until the selectors are filled.
void Startup::showWaitingWindow() {
  window_->show();
  window_->setCursor(Qt::BusyCursor);
  window_->textStatus->setText(toQString(PriceListLoadingStatus));
  if (observer_) observer_->windowShown(*window_);
}

// Reading, decoding and the signature check, and the header (or what
// reading ahead brought); a copy that fails its signature check is
// recovered from the server. A window closed meanwhile ends the program
// without a message.
bool Startup::loadPriceList() {
  if (!(aheadJobs_ ? takeReadAhead() : loadOnWorker())) return false;
  if (loaded_.failure == LoadFailure::NotAuthentic && !offline_ && !recoverCopy()) return false;
  if (loaded_.failure == LoadFailure::None) return true;
  if (window_->isVisible()) problem(loadFailureMessage(loaded_.failure, loaded_.heldByAnother, directory_));
  return false;
}

bool Startup::loadOnWorker() {
  std::optional<Loaded> loaded = jobs_->wait<Loaded>([this] { return readPriceList(); });
  if (!loaded) return false;
  loaded_ = std::move(loaded->list);
  header_ = std::move(loaded->header);
  return true;
}

// What reading ahead brought, once it is there (the window answers
// meanwhile), with the start-up connection.
bool Startup::takeReadAhead() {
  aheadJobs_->waitUntilIdle();
  if (!readAhead_) return false;  // the job failed
  loaded_ = std::move(readAhead_->loaded.list);
  header_ = std::move(readAhead_->loaded.header);
  ftp_ = std::move(readAhead_->ftp);
  return true;
}

// Unsigned, altered, or its signature lost: the server's list and its
// signature are downloaded again and used when both verify.
bool Startup::recoverCopy() {
  loaded_.file.close();
  const std::optional<RecoveryOutcome> recovery = jobs_->wait<RecoveryOutcome>(
      [directory = directory_, connection = connect_(settings_->ftp, jobs_->limits(limits_)),
       rules = downloadRulesOf(*settings_)] { return recoverSignedCopy(directory, *connection, rules); });
  if (!recovery || !window_->isVisible()) return false;  // closed meanwhile
  if (recovery->recovered) return loadOnWorker();
  logFailure("signed copy download", recovery->transfer);
  if (recovery->reachable) return problem(unverifiedCopyProblem(*recovery, directory_));
  return true;  // the server not reached: the copy's own failure is told
}

void Startup::showTitle() {
  window_->setWindowTitle(toQString(windowTitle(fromQString(window_->windowTitle()), header_)));
}

// Another price list on the server, another program version (done while
// reading ahead, or now on the worker), and the price model. A window closed
// meanwhile ends the program after the event loop, without a notice.
bool Startup::checkUpdates() {
  std::optional<UpdateOutcome> update = takeReadAheadUpdate();
  if (!update) update = updateOnWorker();
  if (!update || !window_->isVisible()) return true;
  return tellUpdate(*update);
}

std::optional<UpdateOutcome> Startup::takeReadAheadUpdate() {
  if (!readAhead_ || !readAhead_->update) return std::nullopt;
  priceList_ = std::move(readAhead_->model);
  return std::exchange(readAhead_, std::nullopt)->update;
}

// The list, the model and the connection go to the worker and come back
// with the outcome.
std::optional<UpdateOutcome> Startup::updateOnWorker() {
  struct Built {
    UpdateOutcome update;
    LoadedPriceList list;
    PriceList model;
  };
  std::optional<Built> built = jobs_->wait<Built>(
      [this, offline = offline_, header = header_, list = std::move(loaded_), ftp = std::move(ftp_)]() mutable {
        Built result{{}, std::move(list), {}};
        result.update = checkThenBuild(offline, header, result.list, *ftp, result.model);
        return result;
      });
  if (!built) return std::nullopt;
  loaded_ = std::move(built->list);
  priceList_ = std::move(built->model);
  return built->update;
}

// Another list that could not be taken is said once, and the program goes
// on with its copy; a new list or version ends it.
bool Startup::tellUpdate(const UpdateOutcome& update) {
  logFailure("update download", update.transfer);
  if (update.server == ServerList::NotFetched || update.server == ServerList::Misdated ||
      update.server == ServerList::Older) {
    notice(serverListNotice(update, header_.priceListDate, directory_));
  }
  switch (update.check) {
    case UpdateCheck::UpToDate:
      return true;
    case UpdateCheck::NewPriceList:
      notice(NewPriceListNotice);
      return false;
    case UpdateCheck::NewVersion:
      notice(newVersionNotice(update.requiredVersion, settings_->webHost));
      return false;
  }
  return true;
}

// The selectors (the window stops waiting), then the event loop until the
// window is closed.
void Startup::runEventLoop() {
  fillStartupSelectors(*window_, priceList_);
  window_->unsetCursor();
  EventLoop::AvailabilityRefresh refresh;
  if (!offline_) refresh = [this](std::function<void()> finished) { startRefresh(std::move(finished)); };
  availability_ = AvailabilityFeed{};
  status_ = new AvailabilityStatusLine(*window_->iconStatus, *window_->textStatus);
  if (offline_) status_->setOffline();
  loop_ = std::make_unique<EventLoop>(*window_, priceList_, selection_, availability_.records, std::move(refresh));
  loop_->setTiming(loopTiming_);
  auto* shifts = new ShiftComparer(*window_, *loop_, priceList_, selection_, availability_.records);  // owned by the loop
  new HouseComparer(*window_, *loop_, *shifts->button(), priceList_, selection_, availability_.records);  // the same
  if (observer_) observer_->eventLoopEntered(*window_, *loop_);
  loop_->run();
}

std::filesystem::path Startup::logFailure(std::string_view what, const FtpFailure& failure) const {
  if (failure.error == FtpError::None || failure.error == FtpError::Cancelled) return {};
  if (!appendLog(directory_, {ftpFailureLogLine(what, failure, settings_->ftp)})) return {};
  return directory_ / LogFileName;
}

void Startup::buildWindow() {
  window_ = std::make_unique<MainWindow>(fonts_, WindowLeft, WindowTop, ClientWidth, ClientHeight);
  window_->setInitialControlStates(selection_);
  window_->offerView->setWebHost(utf8ToUtf16(settings_->webHost));
  // Where the user left it, when that fits the screens now; centred on the
  // pointer's screen otherwise. Remembered when it is closed.
  const std::filesystem::path geometryFile = directory_ / WindowGeometryFileName;
  const std::optional<WindowGeometry> remembered = loadWindowGeometry(geometryFile);
  if (!remembered || !window_->restore(*remembered)) window_->centreOnPointerScreen();
  QObject::connect(window_.get(), &MainWindow::closeRequested, window_.get(), [this, geometryFile] {
    if (window_->isVisible()) saveWindowGeometry(geometryFile, window_->geometryToRemember());
  });
  QObject::connect(window_.get(), &MainWindow::closeRequested, jobs_.get(), &BackgroundJobs::cancel);
  QObject::connect(window_.get(), &MainWindow::closeRequested, refreshJobs_.get(), &BackgroundJobs::cancel);
}

Startup::Loaded Startup::readPriceList() const {
  if (observer_) observer_->loadingPriceList();
  Loaded result{kalkulo::loadPriceList(directory_ / PriceListFileName, settings_->cipher, loadRulesOf(*settings_)), {}};
  if (result.list.failure == LoadFailure::None) result.header = readHeader(result.list.text);
  return result;
}

UpdateOutcome Startup::checkThenBuild(bool offline, const PriceListHeader& header, LoadedPriceList& list,
                                      FtpReader& ftp, PriceList& model) const {
  const UpdateOutcome checked =
      checkForUpdates(header, offline, ftp, downloadRulesOf(*settings_), list.file, directory_ / PriceListFileName);
  // The start-up connection ends here (its goodbye waits for the server).
  if (!offline) ftp.close();
  if (checked.check == UpdateCheck::UpToDate && !jobs_->cancelled()) {
    model = buildPriceList(list.text);
    model.priceListYear = header.priceListYear;
  }
  return checked;
}

std::promise<Startup::Tested> Startup::beginReadingAhead() {
  std::promise<Tested> handOver;
  aheadJobs_ = std::make_unique<BackgroundJobs>();
  watchForFailures(*aheadJobs_);
  aheadJobs_->start<Prepared>(
      [this, tested = handOver.get_future()]() mutable {
        Prepared prepared{readPriceList(), std::nullopt, {}, nullptr};
        // The update checks need the start-up connection, once its test is
        // over.
        Tested connection = tested.get();
        prepared.ftp = std::move(connection.ftp);
        Loaded& loaded = prepared.loaded;
        if (loaded.list.failure == LoadFailure::None) {
          prepared.update =
              checkThenBuild(!connection.connected, loaded.header, loaded.list, *prepared.ftp, prepared.model);
        }
        return prepared;
      },
      [this](Prepared prepared) { readAhead_ = std::move(prepared); });
  return handOver;
}

void Startup::beginFirstRefresh() {
  firstRefreshRunning_ = runRefreshJob({}, [this](Refreshed result) {
    firstRefreshRunning_ = false;
    if (firstRefreshFinished_) {
      applyRefresh(std::move(result), std::exchange(firstRefreshFinished_, {}));
    } else {
      firstRefresh_ = std::move(result);
    }
  });
}

bool Startup::runRefreshJob(AvailabilityFeed feed, std::function<void(Refreshed)> done) {
  return refreshJobs_->start<Refreshed>(
      [ftp = connect_(settings_->ftp, refreshJobs_->limits(limits_)), feed = std::move(feed)]() mutable {
        const RefreshOutcome outcome = refreshAvailability(*ftp, feed);
        const FtpFailure failure = ftp->lastFailure();
        ftp->close();
        return Refreshed{outcome, std::move(feed), QDateTime::currentDateTime(), failure};
      },
      std::move(done));
}

void Startup::startRefresh(std::function<void()> finished) {
  const auto begun = [this] {
    status_->refreshStarted();
    if (observer_) observer_->availabilityRefreshStarted(*window_);
  };
  // The first refresh began before the loop: its result, now or when it
  // comes.
  if (firstRefresh_) {
    begun();
    applyRefresh(*std::exchange(firstRefresh_, std::nullopt), finished);
    return;
  }
  if (firstRefreshRunning_) {
    begun();
    firstRefreshFinished_ = std::move(finished);
    return;
  }
  // The job works on its own copies; the records change here, on the
  // window's thread, and only when a new file was read whole.
  // It is given the file processed last, so that an unchanged file is kept,
  // not fetched again.
  AvailabilityFeed feed;
  feed.lastStamp = availability_.lastStamp;
  feed.lastSize = availability_.lastSize;
  feed.lastModified = availability_.lastModified;
  const bool started =
      runRefreshJob(std::move(feed), [this, finished](Refreshed result) { applyRefresh(std::move(result), finished); });
  if (started) {
    begun();
  } else {
    loop_->setAvailabilityRead(status_->availabilityRead());
    finished();  // the worker is busy: this refresh is left out
  }
}

void Startup::applyRefresh(Refreshed result, const std::function<void()>& finished) {
  if (result.outcome == RefreshOutcome::Replaced) availability_ = std::move(result.feed);
  logFailure("availability refresh", result.failure);  // nothing after a success
  status_->refreshEnded(result.outcome, result.readAt);
  loop_->setAvailabilityRead(status_->availabilityRead());
  finished();
}

int Startup::endProgram() {
  // First the network work, which may use what follows.
  refreshJobs_.reset();
  // Reading ahead may hold the start-up connection, made with the limits of
  // jobs_.
  if (jobs_) jobs_->cancel();
  aheadJobs_.reset();
  jobs_.reset();
  loop_.reset();
  window_.reset();
  if (ftp_) ftp_->close();
  ftp_.reset();
  loaded_.file.close();
  return 0;
}

}  // namespace kalkulo

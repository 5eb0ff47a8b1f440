#include "app/startup.h"

#include <future>
#include <utility>

#include "app/compare_view.h"
#include "app/messages.h"
#include "app/offer_view.h"
#include "app/progress_window.h"
#include "app/qt_text.h"
#include "platform/known_servers.h"
#include "platform/text.h"
#include "pricelist/build.h"
#include "pricelist/header.h"
#include "pricelist/remote.h"
#include "pricelist/selectors.h"

namespace kalkulo {

Startup::Startup(std::filesystem::path workingDirectory, StartupObserver* observer, FtpLimits limits)
    : Startup(Locations{workingDirectory / SettingsFileName, workingDirectory, false, {workingDirectory / SettingsFileName}},
              observer, limits) {}

Startup::Startup(Locations locations, StartupObserver* observer, FtpLimits limits)
    : locations_(std::move(locations)), directory_(locations_.dataFolder), observer_(observer), limits_(limits) {}

Startup::~Startup() { endProgram(); }

int Startup::run() {
  // Settings, and the per-user folder of the local copy.
  if (!locations_.settingsFile) {
    showMessage(nullptr, MessageKind::Problem, settingsNotFoundText(locations_.tried));
    return endProgram();
  }
  const std::filesystem::path settingsFile = *locations_.settingsFile;
  SettingsResult settings = loadSettings(settingsFile);
  if (!settings.settings) {
    showMessage(nullptr, MessageKind::Problem, settingsProblem(settings.error, settingsFile));
    return endProgram();
  }
  settings_ = std::move(settings.settings);
  if (std::error_code ec; locations_.makeDataFolder && !makePrivateFolder(directory_, ec)) {
    showMessage(nullptr, MessageKind::Problem, dataFolderErrorText(directory_));
    return endProgram();
  }
  if (locations_.makeDataFolder && !isPrivateFolder(directory_)) {
    showMessage(nullptr, MessageKind::Problem, dataFolderNotPrivateText(directory_));
    return endProgram();
  }
  // The servers that have spoken TLS are remembered beside the local copy.
  settings_->ftp.knownServers = directory_ / KnownServersFileName;

  // Fonts.
  fonts_ = loadFonts();

  // Leftovers of downloads that earlier runs did not finish.
  removeStaleDownloads(directory_);

  // Every connection from here on is made with the limits of the jobs, so
  // that ending the program stops it. The availability refreshes have a
  // worker of their own.
  jobs_ = std::make_unique<BackgroundJobs>();
  refreshJobs_ = std::make_unique<BackgroundJobs>();
  const FtpLimits limits = jobs_->limits(limits_);

  // FTP connection test: without it the program goes on with its local copy.
  // The main window is built meanwhile; it is shown only once the local copy
  // is there. A local copy that is there already is read meanwhile too, on
  // a worker of its own, and checked against the server once the test is
  // over; what that brings is shown once the window is up.
  StartupWait wait(*jobs_, fonts_);
  ftp_ = std::make_unique<FtpConnection>(settings_->ftp, limits);
  FtpConnection& ftp = *ftp_;
  auto connectedAhead = std::make_shared<std::promise<bool>>();
  if (localCopyPresent(directory_)) beginReadingAhead(connectedAhead->get_future().share());
  const std::optional<bool> connected = wait.run<bool>(
      StartupStep::Connecting,
      [&ftp, connectedAhead] {
        const bool ok = connectFtp(ftp);
        connectedAhead->set_value(ok);
        return ok;
      },
      nullptr, [this] { buildWindow(); });
  if (!connected) return endProgram();  // the user cancelled
  offline_ = !*connected;
  if (offline_) {
    wait.dismiss();
    showMessage(nullptr, MessageKind::Notice, offlineNoticeFor(ftp.lastError(), ftp.tlsRefusal(), settings_->ftp));
  } else {
    // The first availability refresh runs beside the rest of start-up, so
    // that the first listing need not wait for it.
    beginFirstRefresh();
  }

  // Local copy. The start-up connection stays open for the update check
  // (a download closes it; the check then logs in again).
  const DownloadRules rules = downloadRulesOf(*settings_);
  const std::optional<LocalCopyOutcome> outcome =
      aheadJobs_ ? LocalCopyOutcome{LocalCopy::Present}  // being read already
                 : wait.run<LocalCopyOutcome>(
                       StartupStep::Downloading,
                       [this, &ftp, &rules] { return ensureLocalPriceList(directory_, offline_, ftp, rules); }, &ftp);
  wait.dismiss();
  if (!outcome) return endProgram();  // the user cancelled; nothing was left behind
  const LocalCopyOutcome& copy = *outcome;
  switch (copy.copy) {
    case LocalCopy::Present:
    case LocalCopy::Downloaded:
      break;
    case LocalCopy::DownloadFailed:
      showMessage(nullptr, MessageKind::Problem, downloadFailureMessage(copy.failure));
      return endProgram();
    case LocalCopy::Missing:
      showMessage(nullptr, MessageKind::Problem, MissingCopyError);
      return endProgram();
    case LocalCopy::ServerUnusable:
      offline_ = true;
      showMessage(nullptr, MessageKind::Notice, OfflineNotice);
      showMessage(nullptr, MessageKind::Problem, MissingCopyError);
      return endProgram();
  }

  // Window, shown before the price list is read so that the messages of the
  // checks appear over it. Closing it stops whatever transfer runs. It shows
  // that it waits until the selectors are filled, and is drawn while the
  // worker reads the price list.
  window_->show();
  window_->setCursor(Qt::BusyCursor);
  window_->textStatus->setText(toQString(PriceListLoadingStatus));
  if (observer_) observer_->windowShown(*window_);

  // Price list: reading, decoding and the signature check, and the header,
  // on the worker while the window answers (or what reading ahead brought).
  auto loadOnWorker = [this]() -> bool {
    std::optional<Loaded> loaded = jobs_->wait<Loaded>([this] { return readPriceList(); });
    if (!loaded) return false;
    loaded_ = std::move(loaded->list);
    header_ = std::move(loaded->header);
    return true;
  };
  std::optional<Prepared> prepared;
  if (aheadJobs_) {
    prepared = awaitReadAhead();
    loaded_ = std::move(prepared->loaded.list);
    header_ = std::move(prepared->loaded.header);
  } else if (!loadOnWorker()) {
    return endProgram();
  }
  if (loaded_.failure == LoadFailure::NotAuthentic && !offline_) {
    // Unsigned, altered, or its signature lost: the server's list and its
    // signature are downloaded again and used when both verify.
    loaded_.file.close();
    const std::optional<RecoveryOutcome> recovery = jobs_->wait<RecoveryOutcome>([this, &rules, limits] {
      FtpConnection connection(settings_->ftp, limits);
      return recoverSignedCopy(directory_, connection, rules);
    });
    if (!recovery || !window_->isVisible()) return endProgram();  // closed meanwhile
    if (recovery->recovered) {
      if (!loadOnWorker()) return endProgram();
    } else if (recovery->reachable) {
      showMessage(window_.get(), MessageKind::Problem, unverifiedCopyProblem(*recovery, directory_));
      return endProgram();
    }
  }
  const PriceListHeader& header = header_;
  if (loaded_.failure != LoadFailure::None) {
    // A window closed meanwhile ends the program without a message.
    if (window_->isVisible()) showMessage(window_.get(), MessageKind::Problem, loadFailureMessage(loaded_.failure));
    return endProgram();
  }

  // Header: the window title.
  window_->setWindowTitle(toQString(windowTitle(fromQString(window_->windowTitle()), header)));

  // Update checks: another price list on the server, another program version,
  // on the worker while the window answers (or done while reading ahead);
  // then, there too, the price model (this thread does not touch it
  // meanwhile).
  std::optional<UpdateOutcome> update;
  if (prepared && prepared->update) {
    update = std::move(prepared->update);
    priceList_ = std::move(prepared->model);
  } else {
    update = jobs_->wait<UpdateOutcome>(
        [this, &header] { return checkThenBuild(offline_, header, loaded_, priceList_); });
  }
  // A window closed meanwhile ends the program below, without a notice.
  if (update && window_->isVisible()) {
    // Another list that could not be taken: said once, and the program goes
    // on with its copy.
    if (update->server == ServerList::NotFetched || update->server == ServerList::Misdated ||
        update->server == ServerList::Older) {
      showMessage(window_.get(), MessageKind::Notice, serverListNotice(*update, header.priceListDate, directory_));
    }
    switch (update->check) {
      case UpdateCheck::UpToDate:
        break;
      case UpdateCheck::NewPriceList:
        showMessage(window_.get(), MessageKind::Notice, replacedPriceListNotice(*update, header.priceListDate));
        return endProgram();
      case UpdateCheck::NewVersion:
        showMessage(window_.get(), MessageKind::Notice, newVersionNotice(update->requiredVersion, settings_->webHost));
        return endProgram();
    }
  }

  // Selectors; the window stops waiting.
  fillStartupSelectors(*window_, priceList_);
  window_->unsetCursor();

  // Event loop, until the window is closed.
  EventLoop::AvailabilityRefresh refresh;
  if (!offline_) refresh = [this](std::function<void()> finished) { startRefresh(std::move(finished)); };
  availability_ = AvailabilityFeed{};
  status_ = new AvailabilityStatusLine(*window_->iconStatus, *window_->textStatus);
  if (offline_) status_->setOffline();
  loop_ = std::make_unique<EventLoop>(*window_, priceList_, selection_, availability_.records, std::move(refresh));
  loop_->setTiming(loopTiming_);
  new ShiftComparer(*window_, *loop_, priceList_, selection_, availability_.records);  // owned by the loop
  if (observer_) observer_->eventLoopEntered(*window_, *loop_);
  loop_->run();
  return endProgram();
}

void Startup::buildWindow() {
  window_ = std::make_unique<MainWindow>(fonts_, WindowLeft, WindowTop, ClientWidth, ClientHeight);
  window_->setInitialControlStates(selection_);
  window_->offerView->setWebHost(utf8ToUtf16(settings_->webHost));
  QObject::connect(window_.get(), &MainWindow::closeRequested, jobs_.get(), &BackgroundJobs::cancel);
  QObject::connect(window_.get(), &MainWindow::closeRequested, refreshJobs_.get(), &BackgroundJobs::cancel);
}

Startup::Loaded Startup::readPriceList() {
  if (observer_) observer_->loadingPriceList();
  Loaded result{loadPriceList(directory_ / PriceListFileName, settings_->cipher, loadRulesOf(*settings_)), {}};
  if (result.list.failure == LoadFailure::None) result.header = readHeader(result.list.text);
  return result;
}

UpdateOutcome Startup::checkThenBuild(bool offline, const PriceListHeader& header, LoadedPriceList& list,
                                      PriceList& model) {
  const UpdateOutcome checked =
      checkForUpdates(header, offline, *ftp_, downloadRulesOf(*settings_), list.file, directory_ / PriceListFileName);
  // The start-up connection ends here (its goodbye waits for the server).
  if (!offline) ftp_->close();
  if (checked.check == UpdateCheck::UpToDate && !jobs_->cancelled()) {
    model = buildPriceList(list.text);
    model.priceListYear = header.priceListYear;
  }
  return checked;
}

void Startup::beginReadingAhead(std::shared_future<bool> connected) {
  aheadJobs_ = std::make_unique<BackgroundJobs>();
  aheadJobs_->start<Prepared>(
      [this, connected] {
        Prepared prepared{readPriceList(), std::nullopt, {}};
        // The update checks need the start-up connection, once its test is
        // over.
        const bool online = connected.get();
        Loaded& loaded = prepared.loaded;
        if (loaded.list.failure == LoadFailure::None) {
          prepared.update = checkThenBuild(!online, loaded.header, loaded.list, prepared.model);
        }
        return prepared;
      },
      [this](Prepared prepared) { readAhead_ = std::move(prepared); });
}

Startup::Prepared Startup::awaitReadAhead() {
  aheadJobs_->waitUntilIdle();
  return *std::exchange(readAhead_, std::nullopt);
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
      [endpoint = settings_->ftp, limits = refreshJobs_->limits(limits_), feed = std::move(feed)]() mutable {
        const RefreshOutcome outcome = refreshAvailability(endpoint, feed, limits);
        return Refreshed{outcome, std::move(feed), QDateTime::currentDateTime()};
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
  status_->refreshEnded(result.outcome, result.readAt);
  loop_->setAvailabilityRead(status_->availabilityRead());
  finished();
}

int Startup::endProgram() {
  // First the network work, which may use what follows.
  refreshJobs_.reset();
  // Reading ahead may be using the start-up connection.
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

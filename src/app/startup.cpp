#include "app/startup.h"

#include <QCoreApplication>

#include "app/compare_view.h"
#include "app/messages.h"
#include "app/offer_view.h"
#include "app/qt_text.h"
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

  // Fonts.
  fonts_ = loadFonts();

  // Leftovers of downloads that earlier runs did not finish.
  removeStaleDownloads(directory_);

  // FTP connection test: without it the program goes on with its local copy.
  ftp_ = std::make_unique<FtpConnection>(settings_->ftp, limits_);
  offline_ = !connectFtp(*ftp_);
  if (offline_) showMessage(nullptr, MessageKind::Notice, offlineNoticeFor(ftp_->lastError()));

  // Local copy.
  const LocalCopyOutcome copy = ensureLocalPriceList(
      directory_, offline_, *ftp_, DownloadRules{settings_->cipher, settings_->maxPriceListBytes, settings_->publicKey});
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
  // Nothing uses the start-up connection any more; the update check and the
  // availability refresh open their own.
  ftp_->close();

  // Window, shown before the price list is read so that the messages of the
  // checks appear over it.
  window_ = std::make_unique<MainWindow>(fonts_, WindowLeft, WindowTop, ClientWidth, ClientHeight);
  window_->setInitialControlStates(selection_);
  window_->offerView->setWebHost(utf8ToUtf16(settings_->webHost));
  window_->show();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (observer_) observer_->windowShown(*window_);

  // Price list: decoding and signature check.
  loaded_ = loadPriceList(directory_ / PriceListFileName, settings_->cipher,
                          LoadRules{settings_->maxPriceListBytes, settings_->publicKey});
  if (loaded_.failure != LoadFailure::None) {
    showMessage(window_.get(), MessageKind::Problem, loadFailureMessage(loaded_.failure));
    return endProgram();
  }

  // Header: the season's year and the window title.
  const PriceListHeader header = readHeader(loaded_.text);
  window_->setWindowTitle(toQString(windowTitle(fromQString(window_->windowTitle()), header)));

  // Update checks: another price list on the server, another program version.
  const UpdateOutcome update =
      checkForUpdates(header, offline_, settings_->ftp, loaded_.file, directory_ / PriceListFileName, limits_);
  switch (update.check) {
    case UpdateCheck::UpToDate:
      break;
    case UpdateCheck::NewPriceList:
      if (update.localCopyDeleted) {
        showMessage(window_.get(), MessageKind::Notice, NewPriceListNotice);
      } else {
        // The next start would find the same outdated copy.
        showMessage(window_.get(), MessageKind::Problem, undeletableCopyProblem(directory_ / PriceListFileName));
      }
      return endProgram();
    case UpdateCheck::NewVersion:
      showMessage(window_.get(), MessageKind::Notice, newVersionNotice(update.requiredVersion, settings_->webHost));
      return endProgram();
  }

  // Model and selectors.
  priceList_ = buildPriceList(loaded_.text);
  priceList_.priceListYear = header.priceListYear;
  fillStartupSelectors(*window_, priceList_);

  // Event loop, until the window is closed.
  std::function<void()> refresh;
  if (!offline_) {
    refresh = [this] { refreshAvailability(settings_->ftp, availability_, limits_); };
  }
  availability_ = AvailabilityFeed{};
  loop_ = std::make_unique<EventLoop>(*window_, priceList_, selection_, availability_.records, std::move(refresh));
  new ShiftComparer(*window_, *loop_, priceList_, selection_, availability_.records);  // owned by the loop
  if (observer_) observer_->eventLoopEntered(*window_, *loop_);
  loop_->run();
  return endProgram();
}

int Startup::endProgram() {
  loop_.reset();
  window_.reset();
  if (ftp_) ftp_->close();
  ftp_.reset();
  loaded_.file.close();
  return 0;
}

}  // namespace kalkulo

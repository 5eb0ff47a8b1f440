// kalkulo: the Veluna price calculator. Finds its settings and the folder of
// its local copy of the price list (platform/locations.h); exit code 0 on
// every path of a run. --help, --version and --config FILE are its own
// options; Qt's (-platform, -style, ...) go to Qt; anything else is refused.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/startup.h"
#include "kalkulo_version.h"
#include "platform/locations.h"

namespace {

// Test-only hook for the demo and the smoke test: with KALKULO_SCREENSHOT
// set to a file name, the window is saved there as a PNG after the first
// listing with offers, its title and the file are printed, and the window is
// closed, which ends the program as a user's close would. The title line
// comes at the moment of the listing (the start-up benchmark waits for it).
class ScreenshotHook : public kalkulo::StartupObserver {
 public:
  explicit ScreenshotHook(QString file) : file_(std::move(file)) {}

  void eventLoopEntered(kalkulo::MainWindow& window, kalkulo::EventLoop& loop) override {
    QObject::connect(&loop, &kalkulo::EventLoop::offersRecalculated, &window,
                     [this, &window](int, bool listsOffers) {
                       if (!listsOffers || done_) return;
                       done_ = true;
                       std::printf("kalkulo: title %s\n", qUtf8Printable(window.windowTitle()));
                       std::fflush(stdout);
                       const bool saved = window.grab().save(file_, "PNG");
                       std::printf("kalkulo: screenshot %s%s\n", qUtf8Printable(file_), saved ? "" : " (not saved)");
                       std::fflush(stdout);
                       QTimer::singleShot(0, &window, [&window] { window.close(); });
                     });
  }

 private:
  QString file_;
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App options{"kalkulo: the Veluna price calculator", "kalkulo"};
  std::string config;
  CLI::Option* configOption =
      options.add_option("--config", config, "settings file to read; the local copy of the price list is kept in its folder")
          ->type_name("FILE");
  options.set_version_flag("--version", "kalkulo " + std::string(kalkulo::KalkuloVersion));
  options.footer(
      "Without --config, the settings are kalkulo.ini in the working folder (the local copy is kept there too), "
      "otherwise $XDG_CONFIG_HOME/kalkulo/kalkulo.ini (default ~/.config) with the local copy in "
      "$XDG_DATA_HOME/kalkulo (default ~/.local/share).");
  options.allow_extras();
  try {
    options.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return options.exit(e) == 0 ? 0 : 2;
  }

  // What is left is Qt's to take; whatever it does not take is refused.
  std::vector<std::string> rest = options.remaining();
  std::vector<char*> qtArgv{argv[0]};
  for (std::string& word : rest) qtArgv.push_back(word.data());
  qtArgv.push_back(nullptr);
  int qtArgc = static_cast<int>(qtArgv.size()) - 1;
  QApplication app(qtArgc, qtArgv.data());
  if (qtArgc > 1) {
    std::fprintf(stderr, "kalkulo: unknown option or argument '%s' (see kalkulo --help)\n", qtArgv[1]);
    return 2;
  }
  // The program ends through its own event loop, not when a message box
  // shown before the window closes.
  app.setQuitOnLastWindowClosed(false);
  std::unique_ptr<ScreenshotHook> hook;
  if (const char* file = std::getenv("KALKULO_SCREENSHOT"); file && *file) {
    hook = std::make_unique<ScreenshotHook>(QString::fromLocal8Bit(file));
  }
  std::optional<std::filesystem::path> settingsFile;
  if (configOption->count() > 0) settingsFile = std::filesystem::path(config);
  kalkulo::Startup startup(kalkulo::findLocations(kalkulo::UserFolders::current(), settingsFile), hook.get());
  return startup.run();
}

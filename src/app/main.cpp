// kalkulo: the Veluna price calculator. Finds its settings and the folder of
// its local copy of the price list (platform/locations.h); exit code 0 on
// every path of a run. --help, --version and --config FILE are its own
// options; Qt's (-platform, -style, ...) go to Qt; anything else is refused.
#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/startup.h"
#include "app/translations.h"
#include "kalkulo_version.h"
#include "platform/locations.h"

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
  kalkulo::installTranslations(app);
  // The program ends through its own event loop, not when a message box
  // shown before the window closes.
  app.setQuitOnLastWindowClosed(false);
  std::optional<std::filesystem::path> settingsFile;
  if (configOption->count() > 0) settingsFile = std::filesystem::path(config);
  kalkulo::Startup startup(kalkulo::findLocations(kalkulo::UserFolders::current(), settingsFile));
  return startup.run();
}

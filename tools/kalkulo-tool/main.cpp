// kalkulo-tool: the agency staff's tool for producing and checking price lists.
#include <iostream>
#include <string>

#include "commands.h"
#include "kalkulo_version.h"

int main(int argc, char** argv) {
  using namespace kalkulo::tool;
  CLI::App app{"kalkulo-tool: produce, check and publish Kalkulo price lists"};
  app.set_version_flag("--version", "kalkulo-tool " + std::string(kalkulo::KalkuloVersion));
  app.require_subcommand(1);
  // Starts empty and is passed to each register call; main calls it only after the whole command
  // line has parsed.
  Action run;
  registerCryptCommands(app, run);
  registerCheckCommand(app, run);
  registerSelectorsCommand(app, run);
  registerQuoteCommand(app, run);
  registerCompareCommand(app, run);
  registerDiffCommand(app, run);
  registerPublishCommand(app, run);
  registerAvailabilityCommand(app, run);
  registerStatusCommand(app, run);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e) == 0 ? ExitDone : ExitUsage;
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e) == 0 ? ExitDone : ExitUsage;
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e) == 0 ? ExitDone : ExitUsage;
  } catch (const CLI::ParseError& e) {
    // Called for the message it prints; its own exit code is dropped.
    app.exit(e);
    return ExitUsage;
  }
  if (!run) {
    std::cerr << app.help();
    return ExitUsage;
  }
  return run();
}

// check: lists every content problem of a price list that the program would
// absorb without a word, one per line as "LINE: message".
#include <iostream>
#include <memory>
#include <string>

#include "commands.h"
#include "common.h"
#include "pricelist/check.h"

namespace kalkulo::tool {

namespace {

// Reads a price list, enciphered or plain, into text, passes it to checkPriceList and prints what
// that finds. Findings go to standard output and the closing count to standard error, so a script
// can read the findings alone.
struct CheckOptions {
  std::string file;
  bool plain = false;
  KeyOptions keys;
};

int runCheck(const CheckOptions& options) {
  const std::optional<std::u16string> text = readPriceListText(options.file, options.plain, options.keys);
  if (!text) {
    return ExitBadInput;
  }
  const std::vector<ContentProblem> problems = checkPriceList(*text);
  for (const ContentProblem& problem : problems) {
    std::cout << problem.line << ": " << problem.message << "\n";
  }
  // Flushed before the count is written to standard error, so that on a shared terminal the count
  // comes after the findings.
  std::cout.flush();
  if (problems.empty()) {
    return ExitDone;
  }
  std::cerr << "kalkulo-tool: " << options.file << ": " << problems.size()
            << (problems.size() == 1 ? " problem" : " problems") << " found\n";
  // Findings and an unreadable file give the same exit code; only the output tells them apart.
  return ExitBadInput;
}

}  // namespace

void registerCheckCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<CheckOptions>();
  CLI::App* command = app.add_subcommand(
      "check", "list the content problems of a price list (exit 0 when clean, 1 when problems were found)");
  addPriceListFileOptions(*command, options->file, options->plain);
  addKeyOptions(*command, options->keys);
  // The action owns a share of the options, which must still exist when it runs after parsing.
  command->callback([options, &run] { run = [options] { return runCheck(*options); }; });
}

}  // namespace kalkulo::tool

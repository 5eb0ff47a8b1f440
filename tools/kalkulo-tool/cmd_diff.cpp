// diff: what a new price list changes for a customer against the one it
// replaces, and the warnings for what is likely a slip. As diff(1) does, it
// exits 0 when nothing changes, 1 when something does and 2 on bad input.
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "commands.h"
#include "common.h"
#include "diff_report.h"
#include "offers/list_diff.h"

namespace kalkulo::tool {

namespace {

// Loads two price lists, and an availability file if one is given, compares them with
// diffPriceLists and prints the result as JSON or as changes, summary and warnings. The comparison
// is finished before anything is printed, so bad input never leaves half a report on standard
// output.
constexpr int ExitSame = 0;
constexpr int ExitDifferent = 1;
// The ExitBadInput of the other commands is not used here: check documents it as 1, which in this
// command means that something changed.
constexpr int ExitDiffBadInput = 2;

struct DiffOptions {
  std::string oldFile;
  std::string newFile;
  bool plain = false;
  bool json = false;
  // Unset when the option is not given, which is different from a file that cannot be read: the
  // first is fine, the second ends the run with 2.
  std::optional<std::string> availabilityFile;
  DiffThresholds thresholds;
  KeyOptions keys;
};

int runDiff(const DiffOptions& options) {
  const std::optional<std::u16string> oldText = readPriceListText(options.oldFile, options.plain, options.keys);
  if (!oldText) return ExitDiffBadInput;
  const std::optional<std::u16string> newText = readPriceListText(options.newFile, options.plain, options.keys);
  if (!newText) return ExitDiffBadInput;
  // Stays empty without --availability, and the comparison runs all the same.
  Availability availability;
  if (options.availabilityFile) {
    const std::optional<std::string> bytes = readWholeFile(*options.availabilityFile);
    if (!bytes) return ExitDiffBadInput;
    availability = decodeAvailability(*bytes);
  }
  const PriceListDiff diff = diffPriceLists(buildLinedPriceList(*oldText), buildLinedPriceList(*newText),
                                            availability, options.thresholds);
  if (options.json) {
    std::cout << diffJson(diff).dump(2) << "\n";
  } else {
    printChanges(std::cout, diff);
    std::cout << summaryLine(diff) << "\n";
    printWarnings(std::cout, diff);
  }
  std::cout.flush();
  // Tested after the flush, because a full disk or closed pipe may show only then. A report cut
  // short must give 2, or a script would take it for a valid answer.
  if (!std::cout) return ExitDiffBadInput;
  return diff.empty() ? ExitSame : ExitDifferent;
}

}  // namespace

void registerDiffCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<DiffOptions>();
  CLI::App* command = app.add_subcommand(
      "diff",
      "show what a new price list changes for a customer and warn of likely slips (exit 0 when nothing changes, 1 "
      "when something does, 2 on bad input)");
  command->add_option("OLD", options->oldFile, "the price list clients have now: data.vk, or a plain text with --plain")
      ->required();
  command->add_option("NEW", options->newFile, "the price list that replaces it, in the same form")->required();
  command->add_flag("--plain", options->plain, "OLD and NEW are plain UTF-8 texts, not enciphered");
  command->add_flag("--json", options->json, "print one JSON object (changes, warnings, summary) instead of text");
  command->add_option("--availability", options->availabilityFile,
                      "a local availability file (UTF-8): warn of sold units that NEW no longer offers");
  addThresholdOptions(*command, options->thresholds);
  addKeyOptions(*command, options->keys);
  // Options are read when the action runs, not when it is stored, so the shared pointer keeps them
  // alive until then.
  command->callback([options, &run] { run = [options] { return runDiff(*options); }; });
}

}  // namespace kalkulo::tool

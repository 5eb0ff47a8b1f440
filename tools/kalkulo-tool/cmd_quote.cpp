// quote: the result list of the window for one selection (resort, house,
// shift, party, transport), with sold units marked from a local availability
// file.
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "common.h"
#include "offers/listing.h"
#include "platform/text.h"
#include "selection_options.h"

namespace kalkulo::tool {

namespace {

struct QuoteOptions {
  SelectionOptions selection;
  bool json = false;
};

int runQuote(const QuoteOptions& options) {
  const std::optional<SelectionInputs> inputs = readSelectionInputs(options.selection);
  if (!inputs) {
    return ExitBadInput;
  }
  const std::vector<OfferItem> items = listOfferItems(inputs->list, inputs->selection, inputs->availability);

  if (options.json) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const OfferItem& item : items) {
      nlohmann::ordered_json entry;
      entry["depth"] = item.depth;
      entry["text"] = utf16ToUtf8(item.text);
      entry["sold"] = item.sold;
      out.push_back(std::move(entry));
    }
    std::cout << out.dump(2) << "\n";
  } else {
    // Two blanks per depth; the lines of a sold unit end in " [sold]".
    for (const OfferItem& item : items) {
      std::cout << std::string(static_cast<std::size_t>(item.depth) * 2, ' ');
      printUtf8(std::cout, item.text);
      std::cout << (item.sold ? " [sold]\n" : "\n");
    }
  }
  std::cout.flush();
  return std::cout ? ExitDone : ExitBadInput;
}

}  // namespace

void registerQuoteCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<QuoteOptions>();
  CLI::App* command =
      app.add_subcommand("quote", "List the offers for one selection as the window's result tree shows them");
  addSelectionOptions(*command, options->selection, true);
  command->add_flag("--json", options->json, "print a JSON array of {depth, text, sold} instead of text");
  command->callback([options, &run] { run = [options] { return runQuote(*options); }; });
}

}  // namespace kalkulo::tool

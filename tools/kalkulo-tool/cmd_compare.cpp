// compare: every shift of the season for one selection (resort, house, party,
// transport) with its lowest price, free and sold units, in the order of the
// window's month and shift selectors.
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "common.h"
#include "offers/compare.h"
#include "platform/text.h"
#include "selection_options.h"

namespace kalkulo::tool {

namespace {

struct CompareOptions {
  SelectionOptions selection;
  bool json = false;
};

// "Vila A, studio" and, when a discount gives the price, "10% discount".
void printSource(std::ostream& out, const ShiftComparison& s) {
  const Offer& offer = *s.cheapestOffer;
  out << " (";
  printUtf8(out, offer.house);
  out << ", ";
  printUtf8(out, offer.description);
  if (s.cheapestDiscount) {
    const DiscountEntry& discount = offer.discounts[*s.cheapestDiscount];
    out << ", " << discount.percent << (discount.entryKind == EntryKind::EuroDiscount ? "% per person" : "%")
        << " discount";
  }
  out << ")";
}

int runCompare(const CompareOptions& options) {
  const std::optional<SelectionInputs> inputs = readSelectionInputs(options.selection);
  if (!inputs) {
    return ExitBadInput;
  }
  const SeasonComparison season = compareShifts(inputs->list, inputs->selection, inputs->availability);

  if (options.json) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const ShiftComparison& s : season.shifts) {
      nlohmann::ordered_json entry;
      entry["shift"] = utf16ToUtf8(s.shift);
      entry["month"] = utf16ToUtf8(s.month);
      entry["lowestPrice"] = s.lowestPrice ? nlohmann::ordered_json(*s.lowestPrice) : nlohmann::ordered_json();
      entry["freeUnits"] = s.freeUnits;
      entry["soldUnits"] = s.soldUnits;
      out.push_back(std::move(entry));
    }
    std::cout << out.dump(2) << "\n";
  } else if (season.shifts.empty()) {
    std::cout << "No shift is offered for this resort and house.\n";
  } else {
    // One line per shift; the cheapest, and every shift tied with it, ends
    // in " <- cheapest".
    for (std::size_t i = 0; i < season.shifts.size(); ++i) {
      const ShiftComparison& s = season.shifts[i];
      printUtf8(std::cout, s.month);
      std::cout << " ";
      printUtf8(std::cout, s.shift);
      std::cout << ": ";
      if (s.nothingFits()) {
        std::cout << "nothing fits\n";
        continue;
      }
      if (s.allSold()) {
        std::cout << "all sold (" << s.soldUnits << ")\n";
        continue;
      }
      if (s.lowestPrice) {
        printUtf8(std::cout, moneyText(*s.lowestPrice));
        printSource(std::cout, s);
      } else {
        std::cout << "no price listed";
      }
      std::cout << ", free " << s.freeUnits << ", sold " << s.soldUnits;
      std::cout << (season.isCheapest(i) ? " <- cheapest\n" : "\n");
    }
  }
  std::cout.flush();
  return std::cout ? ExitDone : ExitBadInput;
}

}  // namespace

void registerCompareCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<CompareOptions>();
  CLI::App* command = app.add_subcommand(
      "compare", "compare every shift of the season for one selection: lowest price, free and sold units");
  addSelectionOptions(*command, options->selection, false);
  command->add_flag("--json", options->json,
                    "print a JSON array of {shift, month, lowestPrice, freeUnits, soldUnits} instead of text");
  command->callback([options, &run] { run = [options] { return runCompare(*options); }; });
}

}  // namespace kalkulo::tool

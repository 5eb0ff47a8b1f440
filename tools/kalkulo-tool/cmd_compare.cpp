// compare: every shift of the season for one selection (resort, house, party,
// transport) with its lowest price, free and sold units, in the order of the
// window's month and shift selectors; with --all-houses, the same for every
// house of the resort, each shift's cheapest house marked.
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
  bool allHouses = false;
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

// One shift's element of the JSON array; with a house, the house first.
nlohmann::ordered_json jsonEntry(const ShiftComparison& s, const std::u16string* house = nullptr) {
  nlohmann::ordered_json entry;
  if (house != nullptr) {
    entry["house"] = utf16ToUtf8(*house);
  }
  entry["shift"] = utf16ToUtf8(s.shift);
  entry["month"] = utf16ToUtf8(s.month);
  entry["lowestPrice"] = s.lowestPrice ? nlohmann::ordered_json(*s.lowestPrice) : nlohmann::ordered_json();
  entry["freeUnits"] = s.freeUnits;
  entry["soldUnits"] = s.soldUnits;
  return entry;
}

// One line per shift: "Jun 05.06-15.06: 400€ (Vila A, studio), free 1,
// sold 1", ending in " <- cheapest" when cheapest.
void printShift(std::ostream& out, const ShiftComparison& s, bool cheapest) {
  printUtf8(out, s.month);
  out << " ";
  printUtf8(out, s.shift);
  out << ": ";
  if (s.nothingFits()) {
    out << "nothing fits\n";
    return;
  }
  if (s.allSold()) {
    out << "all sold (" << s.soldUnits << ")\n";
    return;
  }
  if (s.lowestPrice) {
    printUtf8(out, moneyText(*s.lowestPrice));
    printSource(out, s);
  } else {
    out << "no price listed";
  }
  out << ", free " << s.freeUnits << ", sold " << s.soldUnits;
  out << (cheapest ? " <- cheapest\n" : "\n");
}

void printSeason(const SeasonComparison& season, bool json) {
  if (json) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const ShiftComparison& s : season.shifts) {
      out.push_back(jsonEntry(s));
    }
    std::cout << out.dump(2) << "\n";
  } else if (season.shifts.empty()) {
    std::cout << "No shift is offered for this resort and house.\n";
  } else {
    // The cheapest, and every shift tied with it, ends in " <- cheapest".
    for (std::size_t i = 0; i < season.shifts.size(); ++i) {
      printShift(std::cout, season.shifts[i], season.isCheapest(i));
    }
  }
}

// Houses in the house selector's order, each with its shifts in season
// order; the JSON array holds an element per house and shift.
void printResort(const ResortComparison& resort, bool json) {
  if (json) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const HouseComparison& house : resort.houses) {
      for (const ShiftComparison& s : house.cells) {
        out.push_back(jsonEntry(s, &house.house));
      }
    }
    std::cout << out.dump(2) << "\n";
  } else if (resort.houses.empty() || resort.shifts.empty()) {
    std::cout << "No shift is offered for this resort.\n";
  } else {
    // Under each house, its shifts indented; the cheapest house of a shift,
    // and every house tied with it, ends in " <- cheapest".
    for (std::size_t h = 0; h < resort.houses.size(); ++h) {
      printUtf8(std::cout, resort.houses[h].house);
      std::cout << "\n";
      for (std::size_t s = 0; s < resort.houses[h].cells.size(); ++s) {
        std::cout << "  ";
        printShift(std::cout, resort.houses[h].cells[s], resort.isCheapest(h, s));
      }
    }
  }
}

int runCompare(const CompareOptions& options) {
  const std::optional<SelectionInputs> inputs = readSelectionInputs(options.selection);
  if (!inputs) {
    return ExitBadInput;
  }
  if (options.allHouses) {
    printResort(compareHouses(inputs->list, inputs->selection, inputs->availability), options.json);
  } else {
    printSeason(compareShifts(inputs->list, inputs->selection, inputs->availability), options.json);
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
  command
      ->add_flag("--all-houses", options->allHouses,
                 "compare every house of the resort (the JSON elements start with \"house\"); the cheapest house "
                 "of each shift is marked")
      ->excludes(command->get_option("--house"));
  command->callback([options, &run] { run = [options] { return runCompare(*options); }; });
}

}  // namespace kalkulo::tool

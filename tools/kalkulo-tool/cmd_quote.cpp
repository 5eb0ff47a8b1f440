// quote: the result list of the window for one selection (resort, house,
// shift, party, transport), with sold units marked from a local availability
// file.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "availability/availability.h"
#include "commands.h"
#include "common.h"
#include "offers/listing.h"
#include "platform/text.h"
#include "pricelist/build.h"
#include "pricelist/selectors.h"

namespace kalkulo::tool {

namespace {

struct QuoteOptions {
  std::string file;
  bool plain = false;
  bool json = false;
  std::optional<std::string> resort;
  std::optional<std::string> house;
  std::optional<std::string> shift;
  std::optional<std::string> departure;
  std::optional<std::string> availabilityFile;
  int adults = 2;
  int children6to12 = 0;
  int childrenUnder6 = 0;
  bool bus = false;
  KeyOptions keys;
};

// The availability records of a local file (UTF-8, read up to the first zero
// byte, as the program reads the downloaded copy).
std::optional<Availability> readAvailabilityFile(const std::string& file) {
  const std::optional<std::string> bytes = readWholeFile(file);
  if (!bytes) {
    return std::nullopt;
  }
  return decodeAvailability(*bytes);
}

// The selection: the options given, the start-up choices of the selectors for
// the rest (the first shift of the first offered month for the resort and
// house in effect).
SelectionState makeSelection(const PriceList& list, const QuoteOptions& options) {
  SelectionState s;
  s.resort = options.resort ? utf8ToUtf16(*options.resort) : std::u16string(resortSelector(list).text());
  s.house = options.house ? utf8ToUtf16(*options.house) : std::u16string(houseSelector(list, s.resort).text());
  s.departure =
      options.departure ? utf8ToUtf16(*options.departure) : std::u16string(departureSelector(list).text());
  if (options.shift) {
    s.shift = utf8ToUtf16(*options.shift);
  } else {
    const SelectorItems month = monthSelector(list);
    s.shift = shiftSelector(list, month.text(), s.resort, s.house).text();
  }
  s.adults = decimalText(options.adults);
  s.children6to12 = decimalText(options.children6to12);
  s.childrenUnder6 = options.childrenUnder6;
  s.totalPersons = totalPersons(s);
  s.byBus = options.bus;
  return s;
}

int runQuote(const QuoteOptions& options) {
  const std::optional<std::u16string> text = readPriceListText(options.file, options.plain, options.keys);
  if (!text) {
    return ExitBadInput;
  }
  Availability availability;
  if (options.availabilityFile) {
    std::optional<Availability> read = readAvailabilityFile(*options.availabilityFile);
    if (!read) {
      return ExitBadInput;
    }
    availability = std::move(*read);
  }
  const PriceList list = buildPriceList(*text);
  const SelectionState selection = makeSelection(list, options);
  const std::vector<OfferItem> items = listOfferItems(list, selection, availability);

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
  command->add_option("FILE", options->file, "the price list: data.vk, or a plain text with --plain")->required();
  command->add_flag("--plain", options->plain, "FILE is the plain UTF-8 text, not enciphered");
  command->add_option("--resort", options->resort, "resort (default: as selected at start-up, \"Sarti\")");
  command->add_option("--house", options->house, "house (default: all houses, \"Sve ku\xc4\x87" "e\")");
  command->add_option("--shift", options->shift,
                      "shift period DD.MM-DD.MM (default: the first shift of the first offered month)");
  command->add_option("--adults", options->adults, "adults, 1 to 6 (default 2)")->check(CLI::Range(1, 6));
  command->add_option("--children-6-12", options->children6to12, "children from 6 to 12, 0 to 3 (default 0)")
      ->check(CLI::Range(0, 3));
  command->add_option("--children-under-6", options->childrenUnder6, "children under 6, 0 to 3 (default 0)")
      ->check(CLI::Range(0, 3));
  command->add_flag("--bus", options->bus, "travel by the agency's bus (default: own transport)");
  command->add_option("--departure", options->departure, "bus departure place (default: as selected at start-up)");
  command->add_option("--availability", options->availabilityFile,
                      "a local availability file (UTF-8) marking sold units");
  command->add_flag("--json", options->json, "print a JSON array of {depth, text, sold} instead of text");
  addKeyOptions(*command, options->keys);
  command->callback([options, &run] { run = [options] { return runQuote(*options); }; });
}

}  // namespace kalkulo::tool

// selectors: the five price-list selectors of the window as they stand after
// start-up, and after the user picks a resort, a house and a month.
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "common.h"
#include "platform/text.h"
#include "pricelist/build.h"
#include "pricelist/cascade.h"

namespace kalkulo::tool {

namespace {

// The price list is loaded into a SelectorCascade, the given picks are replayed on it, and the
// resulting state of the five selectors is printed. pick works on the cascade in place, so each
// pick sees the items that the earlier ones left. toJson and printPlain only read the final state,
// and nothing reaches standard output if a pick fails.
struct SelectorsOptions {
  std::string file;
  bool plain = false;
  bool json = false;
  std::optional<std::string> resort;
  std::optional<std::string> house;
  std::optional<std::string> month;
  KeyOptions keys;
};

// Chooses the item equal to choice as the user would, which runs the
// cascade; prints the items and returns false when the selector has no such
// item.
bool pick(SelectorCascade& cascade, Selector which, const std::string& option, const std::string& choice) {
  const std::u16string wanted = utf8ToUtf16(choice);
  const SelectorItems& selector = cascade.items(which);
  // Looked up among the items as they stand now: a house must be offered under the resort picked
  // before it. On a miss nothing is chosen, and the cascade stays as it was.
  if (selector.find(wanted)) {
    cascade.choose(which, wanted);
    return true;
  }
  std::cerr << "kalkulo-tool: " << option << " \"" << choice << "\" is not an item of the selector; ";
  // Said separately, because "choose one of:" would have nothing to follow it.
  if (selector.items.empty()) {
    std::cerr << "it has no items\n";
    return false;
  }
  std::cerr << "choose one of:";
  for (const std::u16string& item : selector.items) {
    std::cerr << " \"" << utf16ToUtf8(item) << "\"";
  }
  std::cerr << "\n";
  return false;
}

nlohmann::ordered_json toJson(const SelectorItems& selector) {
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const std::u16string& item : selector.items) {
    items.push_back(utf16ToUtf8(item));
  }
  nlohmann::ordered_json object;
  object["items"] = std::move(items);
  // selected is an index from 0, so 2 means the third item; no selection becomes null. Both
  // branches are spelled out as JSON values because the conditional operator needs one common
  // type.
  object["selected"] = selector.selected ? nlohmann::ordered_json(*selector.selected) : nlohmann::ordered_json(nullptr);
  return object;
}

void printPlain(std::ostream& out, const char* name, const SelectorItems& selector) {
  out << name << ":\n";
  if (selector.items.empty()) {
    out << "    (no items)\n";
  }
  for (std::size_t i = 0; i < selector.items.size(); ++i) {
    // An empty selected equals no index, so without a selection no line gets the star. With
    // selected 1 the second item does, and both prefixes are four characters wide to keep the
    // items aligned.
    out << (selector.selected == i ? "  * " : "    ");
    printUtf8(out, selector.items[i]);
    out << "\n";
  }
}

int runSelectors(const SelectorsOptions& options) {
  const std::optional<std::u16string> text = readPriceListText(options.file, options.plain, options.keys);
  if (!text) {
    return ExitBadInput;
  }
  // Start-up selections are made from this list before any pick, so an option that is not given
  // leaves that selector to the cascade.
  const PriceList list = buildPriceList(*text);

  // Start-up, then the user's picks in the order resort, house, month.
  SelectorCascade cascade(list);
  // Each later selector depends on the earlier picks, so the order must stay: with the house
  // first, it would be looked up under the start-up resort. The || chain stops at the first pick
  // that fails, so only one error is reported.
  if ((options.resort && !pick(cascade, Selector::Resort, "--resort", *options.resort)) ||
      (options.house && !pick(cascade, Selector::House, "--house", *options.house)) ||
      (options.month && !pick(cascade, Selector::Month, "--month", *options.month))) {
    return ExitBadInput;
  }

  if (options.json) {
    // An ordered object, so the selectors appear in the same order as in the plain form below.
    nlohmann::ordered_json out;
    out["departure"] = toJson(cascade.departure());
    out["resort"] = toJson(cascade.resort());
    out["house"] = toJson(cascade.house());
    out["month"] = toJson(cascade.month());
    out["shift"] = toJson(cascade.shift());
    std::cout << out.dump(2) << "\n";
  } else {
    printPlain(std::cout, "departure", cascade.departure());
    printPlain(std::cout, "resort", cascade.resort());
    printPlain(std::cout, "house", cascade.house());
    printPlain(std::cout, "month", cascade.month());
    printPlain(std::cout, "shift", cascade.shift());
  }
  std::cout.flush();
  return ExitDone;
}

}  // namespace

void registerSelectorsCommand(CLI::App& app, Action& run) {
  // The parser writes into these options after this function has returned, so they are shared with
  // the action that reads them.
  auto options = std::make_shared<SelectorsOptions>();
  CLI::App* command = app.add_subcommand(
      "selectors", "show the departure, resort, house, month and shift selectors as the window fills them");
  addPriceListFileOptions(*command, options->file, options->plain);
  command->add_option("--resort", options->resort, "pick this resort (refills houses and shifts)");
  command->add_option("--house", options->house, "then pick this house (refills shifts)");
  command->add_option("--month", options->month, "then pick this month (refills shifts)");
  command->add_flag("--json", options->json, "print one JSON object instead of text");
  addKeyOptions(*command, options->keys);
  // Only stores the action for the caller to run; run must therefore outlive the parsing.
  command->callback([options, &run] { run = [options] { return runSelectors(*options); }; });
}

}  // namespace kalkulo::tool

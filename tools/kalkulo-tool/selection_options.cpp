/*
 * Turns command-line options into the inputs of a price calculation. addSelectionOptions binds the
 * options to a SelectionOptions, which parsing fills; readSelectionInputs then reads the files it
 * names and builds the list. makeSelection runs the given choices through a SelectorCascade over
 * that list and copies the outcome, with the party and transport, into a SelectionState.
 */
#include "selection_options.h"

#include "platform/text.h"
#include "pricelist/build.h"
#include "pricelist/cascade.h"

namespace kalkulo::tool {

namespace {

SelectionState makeSelection(const PriceList& list, const SelectionOptions& options) {
  SelectorCascade cascade(list);
  const auto choose = [&cascade](Selector which, const std::optional<std::string>& option) {
    // Tests presence, not content: an absent option leaves the cascade's own choice standing,
    // while an empty string would still be passed on.
    if (option) {
      cascade.choose(which, utf8ToUtf16(*option));
    }
  };
  choose(Selector::Resort, options.resort);
  choose(Selector::House, options.house);
  choose(Selector::Departure, options.departure);
  choose(Selector::Shift, options.shift);
  SelectionState s;
  // Read back only after all four choices, so the state records where the cascade ended up,
  // including selectors no option named.
  s.resort = cascade.chosen(Selector::Resort);
  s.house = cascade.chosen(Selector::House);
  s.departure = cascade.chosen(Selector::Departure);
  s.shift = cascade.chosen(Selector::Shift);
  s.adults = decimalText(options.adults);
  s.children6to12 = decimalText(options.children6to12);
  s.childrenUnder6 = options.childrenUnder6;
  // Takes s itself, so the party counts must be filled in first.
  s.totalPersons = totalPersons(s);
  s.byBus = options.bus;
  return s;
}

}  // namespace

// CLI11 keeps references to the fields, so options must outlive the parsing of command. Without
// withShift, parsing leaves options.shift unset and the cascade picks the shift.
void addSelectionOptions(CLI::App& command, SelectionOptions& options, bool withShift) {
  addPriceListFileOptions(command, options.file, options.plain);
  command.add_option("--resort", options.resort, "resort (default: as selected at start-up, \"Sarti\")");
  // The literal is split because a hex escape takes every hex digit that follows, and the e would
  // be read as part of \x87.
  command.add_option("--house", options.house, "house (default: all houses, \"Sve ku\xc4\x87" "e\")");
  if (withShift) {
    command.add_option("--shift", options.shift,
                       "shift period DD.MM-DD.MM (default: the first shift of the first offered month)");
  }
  command.add_option("--adults", options.adults, "adults, 1 to 6 (default 2)")->check(CLI::Range(1, 6));
  command.add_option("--children-6-12", options.children6to12, "children from 6 to 12, 0 to 3 (default 0)")
      ->check(CLI::Range(0, 3));
  command.add_option("--children-under-6", options.childrenUnder6, "children under 6, 0 to 3 (default 0)")
      ->check(CLI::Range(0, 3));
  command.add_flag("--bus", options.bus, "travel by the agency's bus (default: own transport)");
  command.add_option("--departure", options.departure, "bus departure place (default: as selected at start-up)");
  command.add_option("--availability", options.availabilityFile,
                     "a local availability file (UTF-8) marking sold units");
  addKeyOptions(command, options.keys);
}

std::optional<SelectionInputs> readSelectionInputs(const SelectionOptions& options) {
  const std::optional<std::u16string> text = readPriceListText(options.file, options.plain, options.keys);
  if (!text) {
    return std::nullopt;
  }
  SelectionInputs inputs;
  if (options.availabilityFile) {
    // Read up to the first zero byte, as the program reads the downloaded copy.
    const std::optional<std::string> bytes = readWholeFile(*options.availabilityFile);
    if (!bytes) {
      return std::nullopt;
    }
    inputs.availability = decodeAvailability(*bytes);
  }
  inputs.list = buildPriceList(*text);
  // Needs inputs.list already built, since the cascade chooses from it.
  inputs.selection = makeSelection(inputs.list, options);
  return inputs;
}

}  // namespace kalkulo::tool

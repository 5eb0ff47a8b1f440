// The selection options that quote and compare share: the price list, the
// party, the transport, the resort and house (and, for quote, the shift), and
// a local availability file.
#pragma once

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "availability/availability.h"
#include "common.h"
#include "pricelist/model.h"
#include "pricelist/selection.h"

namespace kalkulo::tool {

struct SelectionOptions {
  std::string file;
  bool plain = false;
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

// Adds FILE, --plain, --resort, --house, --shift (when withShift), the party,
// --bus, --departure, --availability and the key options.
void addSelectionOptions(CLI::App& command, SelectionOptions& options, bool withShift);

struct SelectionInputs {
  PriceList list;
  Availability availability;
  // The options given, the start-up choices of the selectors for the rest
  // (the first shift of the first offered month for the resort and house).
  SelectionState selection;
};

// Reads the price list and the availability file and makes the selection;
// on failure prints why on stderr and returns nothing.
std::optional<SelectionInputs> readSelectionInputs(const SelectionOptions& options);

}  // namespace kalkulo::tool

// The result listing: every offer that fits the selection, as the ordered
// items of the result tree.
#pragma once

#include <string>
#include <vector>

#include "availability/availability.h"
#include "pricelist/model.h"
#include "pricelist/selection.h"

namespace kalkulo {

struct OfferItem {
  int depth = 0;       // 0 unit line, 1 discount or information line, 2 further description line
  std::u16string text;
  bool sold = false;   // drawn in the sold colour (grey)

  friend bool operator==(const OfferItem&, const OfferItem&) = default;
};

// The items in tree order; the two advice lines when nothing is listed.
std::vector<OfferItem> listOffers(const PriceList& list, const SelectionState& selection,
                                  const Availability& availability);

}  // namespace kalkulo

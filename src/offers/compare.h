// The season at a glance: for one selection (party, transport, resort, house)
// every shift the selectors offer, with the lowest price listed for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "availability/availability.h"
#include "offers/listing.h"
#include "pricelist/model.h"
#include "pricelist/selection.h"

namespace kalkulo {

struct ShiftComparison {
  std::u16string month;  // the month selector's item under which the shift is listed
  std::u16string shift;  // the period, DD.MM-DD.MM
  // The lowest price listed over the free units that fit (Offer::lowestPrice);
  // none when no free unit lists a price.
  std::optional<std::int64_t> lowestPrice;
  // The free unit that gives the lowest price (the first in table order on a
  // tie), and the index of its discount that gives it; no discount when the
  // unit's own price does.
  std::optional<Offer> cheapestOffer;
  std::optional<std::size_t> cheapestDiscount;
  std::size_t freeUnits = 0;  // units that fit and are not sold
  std::size_t soldUnits = 0;  // units that fit and are sold

  bool nothingFits() const { return freeUnits == 0 && soldUnits == 0; }
  bool allSold() const { return freeUnits == 0 && soldUnits > 0; }
};

struct SeasonComparison {
  // In the order in which the month and shift selectors list them: months as
  // the month selector lists them, and in each the shifts its shift selector
  // lists for the resort and house. A shift that touches two months is listed
  // once, under the first (its month is the chosen month when that is one
  // of the two, see compareShifts).
  std::vector<ShiftComparison> shifts;
  // The shift with the lowest price (the first on a tie); none when no shift
  // has one.
  std::optional<std::size_t> cheapest;

  // Whether shift i has the lowest price: the first cheapest and every shift
  // tied with it.
  bool isCheapest(std::size_t i) const {
    return cheapest && i < shifts.size() && shifts[i].lowestPrice &&
           *shifts[i].lowestPrice == *shifts[*cheapest].lowestPrice;
  }
};

// selection.shift is not read: every shift of the season is listed in turn.
// chosenMonth is the month selector's choice in the window (empty: none): a
// shift listed under it and under another month names it as its month, as
// the window then lists it.
SeasonComparison compareShifts(const PriceList& list, const SelectionState& selection,
                               const Availability& availability, std::u16string_view chosenMonth = {});

// One house of the resort over the season: a cell per shift of the resort's
// season, in the order of ResortComparison::shifts. A shift the house does
// not offer is a cell where nothing fits.
struct HouseComparison {
  std::u16string house;
  std::vector<ShiftComparison> cells;
};

// The resort at a glance: every house (in the house selector's order) by
// every shift that the shift selectors list for the resort and all its
// houses, each cell as compareShifts works it out for that house.
struct ResortComparison {
  // The columns: month and shift of each, the other fields left empty.
  std::vector<ShiftComparison> shifts;
  std::vector<HouseComparison> houses;
  // Per shift, the house with the lowest price (the first on a tie); none
  // when no house has a price for it.
  std::vector<std::optional<std::size_t>> cheapest;

  // Whether house h has the lowest price of shift s: the first cheapest and
  // every house tied with it.
  bool isCheapest(std::size_t h, std::size_t s) const {
    if (s >= cheapest.size() || !cheapest[s] || h >= houses.size()) return false;
    const std::optional<std::int64_t>& price = houses[h].cells[s].lowestPrice;
    return price && *price == *houses[*cheapest[s]].cells[s].lowestPrice;
  }
};

// selection.house and selection.shift are not read: the resort's houses and
// shifts are listed in one walk of the table. chosenMonth as for
// compareShifts.
ResortComparison compareHouses(const PriceList& list, const SelectionState& selection,
                               const Availability& availability, std::u16string_view chosenMonth = {});

}  // namespace kalkulo

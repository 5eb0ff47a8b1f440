#include "offers/compare.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "pricelist/selectors.h"

namespace kalkulo {

namespace {

ShiftComparison compareOne(const OfferListing& listing) {
  ShiftComparison result;
  for (const Offer& offer : listing.offers) {
    if (offer.sold) {
      ++result.soldUnits;
      continue;
    }
    ++result.freeUnits;
    const std::optional<std::int64_t> price = offer.lowestPrice();
    if (price && (!result.lowestPrice || *price < *result.lowestPrice)) {
      result.lowestPrice = price;
      result.cheapestOffer = offer;
    }
  }
  if (result.cheapestOffer) {
    // The unit's own price when it gives the lowest price, otherwise its
    // first discount that does.
    const Offer& offer = *result.cheapestOffer;
    if (!offer.unitLineShown || offer.price != *result.lowestPrice) {
      for (std::size_t i = 0; i < offer.discounts.size(); ++i) {
        if (offer.discounts[i].isDiscount() && offer.discounts[i].finalPrice == *result.lowestPrice) {
          result.cheapestDiscount = i;
          break;
        }
      }
    }
  }
  return result;
}

// The shifts the month and shift selectors list for resort and house, each
// with the month it is listed under: months as the month selector lists
// them, and in each the shifts its shift selector lists. A shift that
// touches two months is listed once, under the first, or under chosenMonth
// when that is one of them.
struct SeasonShifts {
  std::vector<std::u16string> months;
  std::vector<std::u16string> shifts;
};

SeasonShifts seasonShifts(const PriceList& list, std::u16string_view resort, std::u16string_view house,
                          std::u16string_view chosenMonth) {
  SeasonShifts season;
  std::vector<std::u16string>& months = season.months;
  std::vector<std::u16string>& shifts = season.shifts;
  for (const std::u16string& month : monthSelector(list).items) {
    for (std::u16string& shift : shiftSelector(list, month, resort, house).items) {
      const auto seen = std::find(shifts.begin(), shifts.end(), shift);
      if (seen == shifts.end()) {
        months.push_back(month);
        shifts.push_back(std::move(shift));
      } else if (!chosenMonth.empty() && month == chosenMonth) {
        months[static_cast<std::size_t>(seen - shifts.begin())] = month;
      }
    }
  }
  return season;
}

}  // namespace

SeasonComparison compareShifts(const PriceList& list, const SelectionState& selection,
                               const Availability& availability, std::u16string_view chosenMonth) {
  auto [months, shifts] = seasonShifts(list, selection.resort, selection.house, chosenMonth);
  std::vector<OfferListing> listings = listOffersOfShifts(list, selection, shifts, availability);
  SeasonComparison season;
  season.shifts.reserve(shifts.size());
  for (std::size_t i = 0; i < shifts.size(); ++i) {
    ShiftComparison result = compareOne(listings[i]);
    result.month = std::move(months[i]);
    result.shift = std::move(shifts[i]);
    if (result.lowestPrice &&
        (!season.cheapest || *result.lowestPrice < *season.shifts[*season.cheapest].lowestPrice)) {
      season.cheapest = i;
    }
    season.shifts.push_back(std::move(result));
  }
  return season;
}

ResortComparison compareHouses(const PriceList& list, const SelectionState& selection,
                               const Availability& availability, std::u16string_view chosenMonth) {
  SelectionState wholeResort = selection;
  wholeResort.house = AllHousesItem;
  auto [months, shifts] = seasonShifts(list, selection.resort, AllHousesItem, chosenMonth);
  std::vector<OfferListing> listings = listOffersOfShifts(list, wholeResort, shifts, availability);

  ResortComparison resort;
  std::unordered_map<std::u16string_view, std::size_t> row;  // house -> its index
  const std::vector<std::u16string> houses = houseSelector(list, selection.resort).items;
  resort.houses.reserve(houses.size());
  for (std::size_t h = 1; h < houses.size(); ++h) {  // item 0 stands for all houses
    if (row.emplace(houses[h], resort.houses.size()).second) {
      resort.houses.push_back({houses[h], {}});
      resort.houses.back().cells.reserve(shifts.size());
    }
  }
  resort.shifts.reserve(shifts.size());
  resort.cheapest.resize(shifts.size());
  std::vector<OfferListing> ofHouse(resort.houses.size());
  for (std::size_t s = 0; s < shifts.size(); ++s) {
    for (OfferListing& listing : ofHouse) listing.offers.clear();
    for (Offer& offer : listings[s].offers) {
      const auto it = row.find(offer.house);
      if (it != row.end()) ofHouse[it->second].offers.push_back(std::move(offer));
    }
    for (std::size_t h = 0; h < resort.houses.size(); ++h) {
      ShiftComparison cell = compareOne(ofHouse[h]);
      cell.month = months[s];
      cell.shift = shifts[s];
      std::optional<std::size_t>& cheapest = resort.cheapest[s];
      if (cell.lowestPrice &&
          (!cheapest || *cell.lowestPrice < *resort.houses[*cheapest].cells[s].lowestPrice)) {
        cheapest = h;
      }
      resort.houses[h].cells.push_back(std::move(cell));
    }
    ShiftComparison column;
    column.month = std::move(months[s]);
    column.shift = std::move(shifts[s]);
    resort.shifts.push_back(std::move(column));
  }
  return resort;
}

}  // namespace kalkulo

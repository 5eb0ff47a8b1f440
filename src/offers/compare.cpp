#include "offers/compare.h"

#include <algorithm>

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

}  // namespace

SeasonComparison compareShifts(const PriceList& list, const SelectionState& selection,
                               const Availability& availability, std::u16string_view chosenMonth) {
  std::vector<std::u16string> months;
  std::vector<std::u16string> shifts;
  for (const std::u16string& month : monthSelector(list).items) {
    for (std::u16string& shift : shiftSelector(list, month, selection.resort, selection.house).items) {
      const auto seen = std::find(shifts.begin(), shifts.end(), shift);
      if (seen == shifts.end()) {
        months.push_back(month);
        shifts.push_back(std::move(shift));
      } else if (!chosenMonth.empty() && month == chosenMonth) {
        months[static_cast<std::size_t>(seen - shifts.begin())] = month;
      }
    }
  }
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

}  // namespace kalkulo

// The result listing: every offer that fits the selection, as data, and the
// items of the result tree rendered from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "availability/availability.h"
#include "offers/quote.h"
#include "pricelist/model.h"
#include "pricelist/selection.h"

namespace kalkulo {

// One accommodation unit that fits the selection.
struct Offer {
  std::size_t row = 0;           // the unit's row of the accommodation table
  std::u16string house;          // field 2
  std::u16string description;    // field 3
  std::int64_t capacity = 0;     // field 4
  std::u16string availabilityKey;  // field 8 when it is an availability key (it holds "|")
  std::u16string note;           // field 8 otherwise, shown in parentheses
  std::int64_t price = 0;        // the unit line's price, transport included
  std::int64_t transport = 0;    // the part of price that is bus fares
  bool sold = false;
  // false: the unit has no line of its own, and its discount lines hang
  // under the unit listed before it.
  bool unitLineShown = true;
  std::vector<DiscountEntry> discounts;

  // The lowest price listed for the unit: its own price (when its line is
  // shown) or the lowest final price among its discounts; none when neither.
  std::optional<std::int64_t> lowestPrice() const;

  friend bool operator==(const Offer&, const Offer&) = default;
};

// Every unit that fits, in table order. Empty when nothing fits (or no shift
// is selected); a unit that would show no line at all is not listed.
struct OfferListing {
  std::vector<Offer> offers;

  bool nothingFits() const { return offers.empty(); }
};

OfferListing listOffers(const PriceList& list, const SelectionState& selection, const Availability& availability);

// listOffers for each of several shifts (selection.shift is not read), in one
// walk of the table: element i lists shifts[i]. A shift given twice is listed
// under its first place only; an empty shift lists nothing.
std::vector<OfferListing> listOffersOfShifts(const PriceList& list, const SelectionState& selection,
                                             const std::vector<std::u16string>& shifts,
                                             const Availability& availability);

// One line of the result tree.
struct OfferItem {
  int depth = 0;       // 0 unit line, 1 discount or information line, 2 further description line
  std::u16string text;
  bool sold = false;   // drawn in the sold colour (grey)
  std::size_t offer = 0;  // index of the offer the line belongs to (0 for the advice lines)
  // Where the final price ("378€") begins in text, on a discount line; npos
  // on every other line.
  std::size_t finalPriceAt = std::u16string::npos;
  // The line's own price: the unit's price on its unit line, the final price
  // on a discount's first line; none on every other line.
  std::optional<std::int64_t> price{};

  friend bool operator==(const OfferItem& a, const OfferItem& b) {
    return a.depth == b.depth && a.text == b.text && a.sold == b.sold;
  }
};

// The unit line without its price: the status in front ("(prodato)", a
// note in parentheses, or nothing), then " Smeštaj (description) u kući
// house".
std::u16string unitName(const Offer& offer);

// The tree's lines for one offer: its unit line (unless not shown), then a
// line per discount or information entry, further lines of a text cut at its
// line markers one level deeper.
void appendOfferItems(const Offer& offer, bool byBus, std::size_t index, std::vector<OfferItem>& out);

// The tree's lines for a listing, in tree order; the two advice lines when
// nothing fits.
std::vector<OfferItem> offerItems(const OfferListing& listing, bool byBus);

// listOffers rendered with offerItems.
std::vector<OfferItem> listOfferItems(const PriceList& list, const SelectionState& selection,
                                      const Availability& availability);

}  // namespace kalkulo

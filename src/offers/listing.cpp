#include "offers/listing.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "offers/quote.h"
#include "platform/text.h"
#include "pricelist/format.h"

namespace kalkulo {

namespace {

// Sold keys of the selected shift, gathered on the first lookup only, so that
// listing many units against a long availability file stays linear.
class SoldKeys {
 public:
  SoldKeys(const Availability& availability, std::u16string_view shift)
      : records_(findShiftAvailability(availability, shift)) {}

  bool contains(std::u16string_view unitKey) {
    if (records_ == nullptr) {
      return false;
    }
    if (!built_) {
      built_ = true;
      for (const UnitAvailability& u : records_->units) {
        if (u.available == 0) {
          keys_.insert(u.unitKey);
        }
      }
    }
    return keys_.contains(unitKey);
  }

 private:
  const ShiftAvailability* records_;
  bool built_ = false;
  std::unordered_set<std::u16string_view> keys_;  // views into the availability records
};

// Calls emit(piece, index) for each piece of a description cut at the line
// marker, counted from 0; a text without marker is one piece.
template <typename Emit>
void forEachPiece(std::u16string_view text, Emit emit) {
  std::size_t index = 0;
  std::size_t start = 0;
  for (std::size_t at = text.find(LineMarker); at != std::u16string_view::npos;
       at = text.find(LineMarker, start)) {
    emit(text.substr(start, at - start), index++);
    start = at + LineMarker.size();
  }
  emit(text.substr(start), index);
}

// The first price column of a column-header row for each wanted shift that
// the row holds, as (shift index, column) pairs. Only the fields the row has
// are tested (a wanted shift is never empty, and every cell beyond them is),
// so a wide grid with many column-header rows does not cost width x rows at
// every recalculation.
class ShiftColumns {
 public:
  explicit ShiftColumns(const std::vector<std::u16string>& shifts) {
    for (std::size_t i = 0; i < shifts.size(); ++i) {
      if (!shifts[i].empty()) {
        index_.emplace(shifts[i], i);  // a repeated shift keeps its first index
      }
    }
  }

  const std::vector<std::pair<std::size_t, std::size_t>>& find(const PriceList& list, std::size_t row) {
    found_.clear();
    const std::size_t lastField =
        std::min(list.priceListColumnCount, fieldCount(list.accommodationTable.rowText(row), FieldSeparator));
    for (std::size_t f = FirstPriceField; f <= lastField; ++f) {
      const auto it = index_.find(list.accommodationTable.cell(row, f));
      if (it == index_.end()) {
        continue;
      }
      const bool seen = std::any_of(found_.begin(), found_.end(), [&](const auto& p) { return p.first == it->second; });
      if (!seen) {
        found_.emplace_back(it->second, f);
      }
    }
    return found_;
  }

 private:
  std::unordered_map<std::u16string_view, std::size_t> index_;
  std::vector<std::pair<std::size_t, std::size_t>> found_;
};

class Lister {
 public:
  Lister(const PriceList& list, const SelectionState& selection, const Availability& availability)
      : list_(list), pricer_(list, selection), sold_(availability, selection.shift) {}

  // Lists a row whose field 1 equals the selected resort.
  void listUnit(std::size_t row, std::size_t shiftColumn) {
    std::optional<UnitQuote> quote = pricer_.quoteOfResortRow(row, shiftColumn);
    if (!quote || (quote->dropUnitLine && quote->entries.empty())) {
      return;
    }
    const TextTable& table = list_.accommodationTable;
    Offer offer;
    offer.row = row;
    offer.house = table.cell(row, UnitField::House);
    offer.description = table.cell(row, UnitField::Type);
    offer.capacity = quote->capacity;
    // Field 8 is the unit's availability key when it holds "|", otherwise a
    // note shown in parentheses.
    const std::u16string_view key = table.cell(row, UnitField::Key);
    if (key.find(AvailabilityKeyMark) == std::u16string_view::npos) {
      offer.note = key;
    } else {
      offer.availabilityKey = key;
      offer.sold = sold_.contains(key);
    }
    offer.price = quote->unitFigure;
    offer.transport = quote->transportPart;
    offer.unitLineShown = !quote->dropUnitLine;
    offer.discounts = std::move(quote->entries);
    offers_.push_back(std::move(offer));
  }

  std::vector<Offer> take() { return std::move(offers_); }

 private:
  const PriceList& list_;
  UnitPricer pricer_;
  SoldKeys sold_;
  std::vector<Offer> offers_;
};

}  // namespace

std::optional<std::int64_t> Offer::lowestPrice() const {
  std::optional<std::int64_t> lowest;
  if (unitLineShown) {
    lowest = price;
  }
  for (const DiscountEntry& d : discounts) {
    if (d.isDiscount() && (!lowest || d.finalPrice < *lowest)) {
      lowest = d.finalPrice;
    }
  }
  return lowest;
}

std::vector<OfferListing> listOffersOfShifts(const PriceList& list, const SelectionState& selection,
                                             const std::vector<std::u16string>& shifts,
                                             const Availability& availability) {
  // One selection and one lister per shift; neither vector grows after this,
  // so the listers' references stay valid.
  std::vector<SelectionState> selections(shifts.size(), selection);
  std::vector<Lister> listers;
  listers.reserve(shifts.size());
  for (std::size_t i = 0; i < shifts.size(); ++i) {
    selections[i].shift = shifts[i];
    listers.emplace_back(list, selections[i], availability);
  }
  // With no shift offered for the selection nothing is listed (an empty cell
  // of a column-header row would otherwise match the empty shift).
  ShiftColumns columns(shifts);
  const TextTable& table = list.accommodationTable;
  const std::size_t end = table.firstRow() + table.rowCount();  // one past the last row
  // Blocks: a column-header row ("grad"), a sub-header row, then unit rows up
  // to the next column-header row. Only blocks whose header holds a wanted
  // shift are read, each unit row once for every such shift. A column-header
  // row is recognised wherever it stands, also where a sub-header row or the
  // first unit row should be, and the walk never reads past the last row.
  std::size_t r = table.firstRow();
  while (r + 1 < end) {
    if (table.cell(r, UnitField::Resort) != ColumnHeaderKey) {
      ++r;
      continue;
    }
    const std::vector<std::pair<std::size_t, std::size_t>>& found = columns.find(list, r);
    if (found.empty() || table.cell(r + 1, UnitField::Resort) == ColumnHeaderKey) {
      ++r;
      continue;
    }
    for (r += 2; r < end; ++r) {
      const std::u16string_view resort = table.cell(r, UnitField::Resort);
      if (resort == ColumnHeaderKey) {
        break;
      }
      // A row of another resort never fits; spare it the pricing.
      if (resort == selection.resort) {
        for (const auto& [shift, column] : found) {
          listers[shift].listUnit(r, column);
        }
      }
    }
  }
  std::vector<OfferListing> listings(shifts.size());
  for (std::size_t i = 0; i < shifts.size(); ++i) {
    listings[i].offers = listers[i].take();
  }
  return listings;
}

OfferListing listOffers(const PriceList& list, const SelectionState& selection, const Availability& availability) {
  return std::move(listOffersOfShifts(list, selection, {selection.shift}, availability).front());
}

std::u16string unitName(const Offer& offer) {
  std::u16string line;
  if (offer.availabilityKey.empty()) {
    line.append(u"(").append(offer.note).append(u")");
  } else if (offer.sold) {
    line = SoldPrefix;
  }
  line.append(u" Sme\u0161taj (").append(offer.description).append(u") u ku\u0107i ").append(offer.house);
  return line;
}

void appendOfferItems(const Offer& offer, bool byBus, std::size_t index, std::vector<OfferItem>& out) {
  const bool sold = offer.sold;
  if (offer.unitLineShown) {
    std::u16string line = unitName(offer);
    line.append(byBus ? u", sa prevozom ko\u0161ta: " : u" ko\u0161ta: ");
    line.append(moneyText(offer.price));
    out.push_back({0, std::move(line), sold, index, std::u16string::npos, offer.price});
  }
  // Without its unit line the entries still go in at their own depths, so
  // they hang under the unit listed before.
  for (const DiscountEntry& entry : offer.discounts) {
    forEachPiece(entry.text, [&](std::u16string_view piece, std::size_t pieceIndex) {
      if (!entry.isDiscount()) {
        out.push_back({1, std::u16string(piece), sold, index});
      } else if (pieceIndex == 0) {
        std::u16string line(piece);
        line.append(u" popust je ").append(decimalText(entry.percent));
        line.append(entry.entryKind == EntryKind::PercentDiscount ? u"%. Kona\u010Dna cena: "
                                                             : u"% po osobi. Kona\u010Dna cena: ");
        const std::size_t priceAt = line.size();
        line.append(moneyText(entry.finalPrice));
        out.push_back({1, std::move(line), sold, index, priceAt, entry.finalPrice});
      } else {
        out.push_back({2, std::u16string(piece), sold, index});
      }
    });
  }
}

std::vector<OfferItem> offerItems(const OfferListing& listing, bool byBus) {
  std::vector<OfferItem> items;
  for (std::size_t i = 0; i < listing.offers.size(); ++i) {
    appendOfferItems(listing.offers[i], byBus, i, items);
  }
  if (items.empty()) {
    items.push_back({0, u"U ponudi ne postoji sme\u0161taj za uneti broj putnika.", false, 0});
    items.push_back({0,
                     u"Promenite izabranu ku\u0107u ili pove\u0107ajte broj putnika radi izlistavanja ponuda za "
                     u"sme\u0161taj ve\u0107e strukture.",
                     false, 0});
  }
  return items;
}

std::vector<OfferItem> listOfferItems(const PriceList& list, const SelectionState& selection,
                                      const Availability& availability) {
  return offerItems(listOffers(list, selection, availability), selection.byBus);
}

}  // namespace kalkulo

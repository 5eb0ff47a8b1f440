#include "offers/listing.h"

#include <algorithm>
#include <functional>

#include "offers/quote.h"
#include "offers/same_text.h"
#include "platform/text.h"

namespace kalkulo {

namespace {

constexpr std::u16string_view HeaderRowKey = u"grad";
constexpr std::u16string_view LineMarker = u"(novi_red)";
constexpr std::u16string_view SoldPrefix = u"(prodato)";
constexpr std::size_t FirstShiftColumn = 9;

// Sold keys of the selected shift, gathered on the first lookup only, so that
// listing many units against a long availability file stays linear. An open
// addressing table of the record keys with their hashes (no allocation per
// key, and a probe reads a key's text only when the hashes agree).
class SoldKeys {
 public:
  SoldKeys(const Availability& availability, std::u16string_view shift)
      : records_(findShiftAvailability(availability, shift)) {}

  bool contains(std::u16string_view unitKey) {
    if (records_ == nullptr) {
      return false;
    }
    if (!built_) {
      build();
    }
    if (slots_.empty()) {
      return false;
    }
    const std::size_t h = hash(unitKey);
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.key == nullptr) {
        return false;
      }
      if (slot.hash == h && *slot.key == unitKey) {
        return true;
      }
    }
  }

 private:
  struct Slot {
    std::size_t hash = 0;
    const std::u16string* key = nullptr;
  };

  static std::size_t hash(std::u16string_view key) { return std::hash<std::u16string_view>{}(key); }

  void build() {
    built_ = true;
    std::size_t sold = 0;
    for (const UnitAvailability& u : records_->units) {
      sold += u.available == 0 ? 1 : 0;
    }
    if (sold == 0) {
      return;
    }
    std::size_t size = 16;
    while (size < 2 * sold) {
      size *= 2;
    }
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    for (const UnitAvailability& u : records_->units) {
      if (u.available != 0) {
        continue;
      }
      const std::size_t h = hash(u.unitKey);
      std::size_t i = h & mask_;
      while (slots_[i].key != nullptr) {  // duplicates may take a slot each
        i = (i + 1) & mask_;
      }
      slots_[i] = Slot{h, &u.unitKey};
    }
  }

  const ShiftAvailability* records_;
  bool built_ = false;
  std::vector<Slot> slots_;  // at most half full
  std::size_t mask_ = 0;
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

// The first price column of a column-header row whose cell equals shift, or 0.
// Only the fields the row has are tested (the shift is never empty, and every
// cell beyond them is), so a wide grid with many column-header rows does not
// cost width x rows at every recalculation.
std::size_t findShiftColumn(const PriceList& list, std::size_t row, std::u16string_view shift) {
  const std::size_t lastField =
      std::min(list.priceListColumnCount, fieldCount(list.accommodationTable.rowText(row), u","));
  for (std::size_t f = FirstShiftColumn; f <= lastField; ++f) {
    if (list.accommodationTable.cell(row, f) == shift) {
      return f;
    }
  }
  return 0;
}

class Lister {
 public:
  Lister(const PriceList& list, const SelectionState& selection, const Availability& availability)
      : list_(list), selection_(selection), pricer_(list, selection), sold_(availability, selection.shift) {}

  // Lists a row whose field 1 equals the selected resort.
  void listUnit(std::size_t row, std::size_t shiftColumn) {
    const std::optional<UnitQuote> quote = pricer_.quoteOfResortRow(row, shiftColumn);
    if (!quote) {
      return;
    }
    const TextTable& table = list_.accommodationTable;
    // Field 8 is the unit's availability key when it holds "|", otherwise a
    // note shown in parentheses.
    const std::u16string_view key = table.cell(row, 8);
    std::u16string prefix;
    bool sold = false;
    if (key.find(u'|') == std::u16string_view::npos) {
      prefix.append(u"(").append(key).append(u")");
    } else if (sold_.contains(key)) {
      prefix = SoldPrefix;
      sold = true;
    }

    if (!quote->dropUnitLine) {
      std::u16string line = std::move(prefix);
      line.append(u" Sme\u0161taj (").append(table.cell(row, 3)).append(u") u ku\u0107i ").append(table.cell(row, 2));
      line.append(selection_.byBus ? u", sa prevozom ko\u0161ta: " : u" ko\u0161ta: ");
      line.append(moneyText(quote->unitFigure));
      items_.push_back({0, std::move(line), sold});
    }
    // Without its unit line the entries still go in at their own depths, so
    // they hang under the unit listed before.
    for (const DiscountEntry& entry : quote->entries) {
      forEachPiece(entry.text, [&](std::u16string_view piece, std::size_t index) {
        if (entry.entryKind == EntryKind::Information) {
          items_.push_back({1, std::u16string(piece), sold});
        } else if (index == 0) {
          std::u16string line(piece);
          line.append(u" popust je ").append(decimalText(entry.percent));
          line.append(entry.entryKind == EntryKind::PercentDiscount ? u"%. Kona\u010Dna cena: "
                                                                    : u"% po osobi. Kona\u010Dna cena: ");
          line.append(moneyText(entry.finalPrice));
          items_.push_back({1, std::move(line), sold});
        } else {
          items_.push_back({2, std::u16string(piece), sold});
        }
      });
    }
  }

  std::vector<OfferItem> take() { return std::move(items_); }

 private:
  const PriceList& list_;
  const SelectionState& selection_;
  UnitPricer pricer_;
  SoldKeys sold_;
  std::vector<OfferItem> items_;
};

}  // namespace

std::vector<OfferItem> listOffers(const PriceList& list, const SelectionState& selection,
                                  const Availability& availability) {
  std::vector<OfferItem> items;
  // With no shift offered for the selection nothing is listed (an empty cell
  // of a column-header row would otherwise match the empty shift).
  if (!selection.shift.empty()) {
    const TextTable& table = list.accommodationTable;
    const std::size_t end = table.firstRow() + table.rowCount();  // one past the last row
    Lister lister(list, selection, availability);
    // Blocks: a column-header row ("grad"), a sub-header row, then unit rows up
    // to the next column-header row. Only blocks whose header holds the shift
    // are read. A column-header row is recognised wherever it stands, also
    // where a sub-header row or the first unit row should be, and the walk
    // never reads past the last row.
    std::size_t r = table.firstRow();
    while (r + 1 < end) {
      if (!sameText(table.cell(r, 1), HeaderRowKey)) {
        ++r;
        continue;
      }
      const std::size_t shiftColumn = findShiftColumn(list, r, selection.shift);
      if (shiftColumn == 0 || table.cell(r + 1, 1) == HeaderRowKey) {
        ++r;
        continue;
      }
      for (r += 2; r < end; ++r) {
        const std::u16string_view resort = table.cell(r, 1);
        if (sameText(resort, HeaderRowKey)) {
          break;
        }
        // A row of another resort never fits; spare it the pricing.
        if (sameText(resort, selection.resort)) {
          lister.listUnit(r, shiftColumn);
        }
      }
    }
    items = lister.take();
  }
  if (items.empty()) {
    items.push_back({0, u"U ponudi ne postoji sme\u0161taj za uneti broj putnika.", false});
    items.push_back({0,
                     u"Promenite izabranu ku\u0107u ili pove\u0107ajte broj putnika radi izlistavanja ponuda za "
                     u"sme\u0161taj ve\u0107e strukture.",
                     false});
  }
  return items;
}

}  // namespace kalkulo

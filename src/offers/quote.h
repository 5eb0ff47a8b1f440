// Pricing of one accommodation unit for the party and the travel choices of
// the selection: fit test, base price, discount entries and the figures the
// result lines show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pricelist/model.h"
#include "pricelist/selection.h"

namespace kalkulo {

// The two discount reckonings: the percent classes on the accommodation
// price, or the euro classes of the bus travel's per-person price.
enum class DiscountKind {
  Percent,
  Euro,
};

enum class EntryKind {
  Information,      // a class description shown as it stands
  PercentDiscount,  // "... popust je P%. Konačna cena: F€"
  EuroDiscount,     // "... popust je P% po osobi. Konačna cena: F€"
};

// One entry of a unit's discount classes: a discount with its final price,
// or an information text.
struct DiscountEntry {
  EntryKind entryKind = EntryKind::Information;
  std::u16string text;          // may hold "(novi_red)" line markers
  std::int64_t percent = 0;     // per person for euro discounts; 0 for information
  std::int64_t finalPrice = 0;  // 0 for information

  bool isDiscount() const { return entryKind != EntryKind::Information; }
  friend bool operator==(const DiscountEntry&, const DiscountEntry&) = default;
};

struct UnitQuote {
  std::int64_t capacity = 0;
  std::int64_t basePrice = 0;
  DiscountKind discountKind = DiscountKind::Percent;
  std::int64_t childTransportExtra = 0;
  std::int64_t unitEuro = 0;
  std::vector<DiscountEntry> entries;
  std::int64_t unitFigure = 0;
  // The bus fares added to the unit's price: every traveller's fare for a
  // plain price cell, the small child's fare for a split cell; 0 for own
  // transport.
  std::int64_t transportPart = 0;
  bool dropUnitLine = false;  // the unit's own line is not shown
};

// Prices unit rows for one selection. What depends only on the selection
// (texts of the party size, season, deduction, fares, the departure column of
// the euro table) is worked out once here, so that a listing over many rows
// does not repeat it. Holds references: list and selection must outlive it.
class UnitPricer {
 public:
  UnitPricer(const PriceList& list, const SelectionState& selection);

  // The quote of accommodation row `row` with the price cell in field
  // `shiftColumn`, or nothing when the unit does not fit the party.
  std::optional<UnitQuote> quote(std::size_t row, std::size_t shiftColumn) const;

  // The same for a row whose field 1 the caller has already found equal to
  // the selected resort (the listing's walk), so that it is not read twice.
  std::optional<UnitQuote> quoteOfResortRow(std::size_t row, std::size_t shiftColumn) const;

 private:
  bool fitsHouseAndSize(std::size_t row) const;
  void addPercentEntries(std::size_t row, UnitQuote& q) const;
  void addEuroEntries(std::size_t row, UnitQuote& q) const;

  const PriceList& list_;
  const SelectionState& selection_;
  std::u16string totalText_;           // decimal text of totalPersons
  std::u16string totalLessOneText_;    // decimal text of totalPersons - 1
  bool allHouses_ = false;             // house is "Sve kuće"
  bool loneAdultOutOfSeason_ = false;  // one adult alone, shift out of season
  std::int64_t startDay_ = -1;
  std::int64_t deduction_ = 0;
  std::int64_t adults_ = 0;
  std::int64_t children6to12_ = 0;
  const TransportPrice* firstFare_ = nullptr;  // first record of the departure place
  const TransportPrice* lastFare_ = nullptr;   // last record of the departure place
  std::size_t departureColumn_ = 0;            // field of the euro table's row 0, 0 = none
  // The discount classes valid for the shift, by class, in table order, so
  // that a unit reads only the rows of its own class (scanning every class
  // for every unit made many units and many classes cost units x classes).
  std::unordered_map<std::int64_t, std::vector<const PercentDiscountClass*>> percentClasses_;
  std::unordered_map<std::u16string_view, std::vector<std::size_t>> euroRows_;  // rows of the euro table
};

// The quote of one unit row; see UnitPricer.
std::optional<UnitQuote> quoteUnit(const PriceList& list, const SelectionState& selection, std::size_t row,
                                   std::size_t shiftColumn);

// Rounds to the nearest integer, an exact half to the even one, and clamps to
// the 64-bit range (NaN gives 0), so that no conversion is undefined.
std::int64_t roundToEuros(double value);

}  // namespace kalkulo

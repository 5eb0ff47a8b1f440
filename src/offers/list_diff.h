// What a new price list changes for a customer against the one it replaces,
// in the model's terms: header, bus prices, discount classes, and for every
// resort and house its units, shifts and prices. Lines that only moved or
// changed form (blanks, separators, row order) are no change. Also the
// warnings for what is likely a slip, each with the line of the new list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "availability/availability.h"
#include "pricelist/build.h"
#include "pricelist/model.h"

namespace kalkulo {

// A price list with the lines its records came from.
struct LinedPriceList {
  PriceList list;
  ModelLines lines;
};

LinedPriceList buildLinedPriceList(std::u16string_view priceListText);

enum class ChangeKind { Changed, Added, Removed };

enum class HeaderField { Date, RequiredVersion, Year };

struct HeaderChange {
  HeaderField field = HeaderField::Date;
  std::u16string before;
  std::u16string after;
};

// A record of a table that changed, came or went; the lines are those of the
// old and the new list (for a removed record, newLine is where it was).
template <typename Record>
struct RecordChange {
  ChangeKind kind = ChangeKind::Changed;
  Record before;  // Changed, Removed
  Record after;   // Changed, Added
  std::size_t oldLine = 0;
  std::size_t newLine = 0;
};

// The fares of one departure place. A place listed twice is matched by its
// occurrence (the second with the second).
using FareChange = RecordChange<TransportPrice>;
using PercentClassChange = RecordChange<PercentDiscountClass>;

// What a euro discount gives for one departure place: percent and euros.
struct EuroPair {
  std::u16string place;
  std::int64_t percent = 0;
  std::int64_t euros = 0;
  friend bool operator==(const EuroPair&, const EuroPair&) = default;
};

// A class row of the euro discount table as the pricing reads it: the pairs
// by the place that the place-header row names (the first column of each
// place); a pair of 0 and 0, which gives nothing, is left out.
struct EuroClass {
  std::u16string classId;
  std::u16string validFrom;
  std::u16string validTo;
  std::u16string text;
  bool loneTravellerRule = false;
  std::vector<EuroPair> pairs;  // sorted by place
  friend bool operator==(const EuroClass&, const EuroClass&) = default;
};

using EuroClassChange = RecordChange<EuroClass>;

// A price cell as the pricing reads it.
struct PriceCell {
  bool offered = true;      // false: the cell is "0", the unit is not offered in the shift
  bool split = false;       // two parts: the bus travel's per person, own transport's per bed
  std::int64_t price = 0;   // the one figure, or the split cell's first part
  std::int64_t ownPart = 0; // the split cell's second part
  friend bool operator==(const PriceCell&, const PriceCell&) = default;
};

// A unit of a house: its type, capacity and availability key or note
// (fields 3, 4 and 8 of its rows).
struct UnitName {
  std::u16string type;
  std::u16string capacity;
  std::u16string key;
  friend bool operator==(const UnitName&, const UnitName&) = default;
};

// What decides which parties and discounts a unit gets (fields 5 to 7).
struct UnitTerms {
  bool smallChildBed = false;
  std::int64_t percentClass = 0;
  std::u16string euroClass;
  friend bool operator==(const UnitTerms&, const UnitTerms&) = default;
};

struct UnitChange {
  ChangeKind kind = ChangeKind::Changed;
  UnitName unit;
  UnitTerms before;
  UnitTerms after;
  std::size_t prices = 0;  // Added, Removed: the shifts priced for it
  std::size_t oldLine = 0;
  std::size_t newLine = 0;
};

// A shift that a house offers now and did not (Added), or no longer offers
// (Removed).
struct ShiftChange {
  ChangeKind kind = ChangeKind::Added;
  std::u16string shift;
  std::size_t units = 0;  // units priced for it
  std::size_t oldLine = 0;
  std::size_t newLine = 0;
};

// One unit's price for one shift. Added and Removed: the unit and the shift
// stay, only this price came or went.
struct PriceChange {
  ChangeKind kind = ChangeKind::Changed;
  UnitName unit;
  std::u16string shift;
  PriceCell before;
  PriceCell after;
  std::size_t oldLine = 0;
  std::size_t newLine = 0;
};

struct HouseDiff {
  std::u16string resort;
  std::u16string house;
  // Set when the whole house came or went; then the lists below are empty.
  std::optional<ChangeKind> whole;
  std::size_t unitCount = 0;  // with whole: the house's units
  std::size_t oldLine = 0;
  std::size_t newLine = 0;
  std::vector<PriceChange> prices;  // by shift in the selectors' order, then unit
  std::vector<UnitChange> units;    // in table order
  std::vector<ShiftChange> shifts;  // in the selectors' order

  bool empty() const { return !whole && prices.empty() && units.empty() && shifts.empty(); }
};

enum class WarningKind {
  LargeChange,        // a price grows or falls by more than the threshold
  Tenfold,            // a price grows or falls by a factor of about ten
  BecomesZero,        // a price becomes 0 (or the unit is no longer offered)
  LargeDiscount,      // a new or changed discount above the threshold
  SoldRemoved,        // a unit's shift disappears while the availability marks it sold
  DepartureLosesFare, // a departure place is no longer in the bus prices
};

// What a warning is about. Texts not concerned are empty.
struct DiffWarning {
  WarningKind kind = WarningKind::LargeChange;
  std::size_t newLine = 0;  // the line of the new list it concerns (or where the removed item was)
  std::size_t oldLine = 0;
  std::u16string resort;
  std::u16string house;
  std::optional<UnitName> unit;
  std::u16string shift;
  std::u16string place;         // a departure place
  std::u16string discount;      // a discount's description
  std::u16string part;          // which figure: "price", "bus", "own", "adult", "child"
  std::int64_t before = 0;
  std::int64_t after = 0;
};

struct DiffThresholds {
  // A price that grows or falls by more than this many per cent.
  double changePercent = 50;
  // A discount of more than this many per cent.
  double discountPercent = 50;
  // A factor between these two (either way) is "about ten".
  double tenfoldLow = 8;
  double tenfoldHigh = 12.5;
};

struct PriceListDiff {
  std::vector<HeaderChange> header;
  std::vector<FareChange> fares;                 // in the departure selector's order
  std::vector<PercentClassChange> percentClasses;  // in table order
  std::vector<EuroClassChange> euroClasses;      // in table order
  std::vector<HouseDiff> houses;                 // in the resort and house selectors' order
  std::vector<DiffWarning> warnings;             // by line of the new list

  struct Counts {
    std::size_t changed = 0;
    std::size_t added = 0;
    std::size_t removed = 0;
  };
  Counts counts() const;
  // Nothing changes for a customer.
  bool empty() const;
};

// The availability is that of the clients now; units it marks sold give the
// warnings of sold units that disappear.
PriceListDiff diffPriceLists(const LinedPriceList& before, const LinedPriceList& after,
                             const Availability& availability = {}, const DiffThresholds& thresholds = {});

// The change from before to after in per cent; none when before is 0.
std::optional<double> changePercent(std::int64_t before, std::int64_t after);

}  // namespace kalkulo

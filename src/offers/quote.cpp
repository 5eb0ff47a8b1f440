#include "offers/quote.h"

#include <cmath>
#include <limits>

#include "offers/dates.h"
#include "platform/text.h"
#include "pricelist/format.h"

namespace kalkulo {

namespace {

using Limits = std::numeric_limits<std::int64_t>;

// Money arithmetic. Amounts come from the price list and can be anything the
// integer reader gives, up to the 64-bit limits. Sums, differences and
// products saturate at the limits instead of wrapping: a price that is too
// large stays the largest price (and visibly wrong) rather than turning into
// a small or negative one, and there is never signed overflow.
std::int64_t saturate(bool overflow, std::int64_t result, bool positive) {
  if (!overflow) {
    return result;
  }
  return positive ? Limits::max() : Limits::min();
}

std::int64_t add(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  const bool overflow = __builtin_add_overflow(a, b, &r);
  return saturate(overflow, r, b > 0);
}

std::int64_t sub(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  const bool overflow = __builtin_sub_overflow(a, b, &r);
  return saturate(overflow, r, b < 0);
}

std::int64_t mul(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  const bool overflow = __builtin_mul_overflow(a, b, &r);
  return saturate(overflow, r, (a < 0) == (b < 0));
}

double real(std::int64_t v) { return static_cast<double>(v); }

// The euro reckoning's figure for a unit (q with basePrice, capacity and
// childTransportExtra set) and a party of total persons: the per-person price
// for each traveller who pays it, euro for each bed, and the bus fare of a
// small child without a bed; a lone traveller pays one and a half per-person
// prices and euro once. With a percentage the per-person part is reduced by
// it, which makes the figure a rounded one; without, the figure is exact
// except for the lone traveller's half.
std::int64_t euroFigure(const UnitQuote& q, std::int64_t total, std::int64_t euro,
                        std::optional<std::int64_t> percent) {
  const double f = percent ? 1.0 - real(*percent) / 100.0 : 1.0;
  if (total == 1) {
    const double perPerson = real(q.basePrice) * 1.5;
    return roundToEuros((percent ? perPerson * f : perPerson) + real(euro));
  }
  const std::int64_t payers = q.childTransportExtra == 0 ? total : sub(total, 1);
  const std::int64_t perPersonPart = mul(q.basePrice, payers);
  if (!percent) {
    return add(add(perPersonPart, mul(euro, q.capacity)), q.childTransportExtra);
  }
  double figure = f * real(perPersonPart) + real(euro) * real(q.capacity);
  if (q.childTransportExtra != 0) {
    figure += real(q.childTransportExtra);
  }
  return roundToEuros(figure);
}

}  // namespace

std::int64_t roundToEuros(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  // The default rounding mode of the program is to nearest, ties to even;
  // nearbyint follows it without raising the inexact flag.
  const double r = std::nearbyint(value);
  // 2^63 is exactly representable; everything at or above it is too large.
  constexpr double TwoTo63 = 9223372036854775808.0;
  if (r >= TwoTo63) {
    return Limits::max();
  }
  if (r < -TwoTo63) {
    return Limits::min();
  }
  return static_cast<std::int64_t>(r);
}

UnitPricer::UnitPricer(const PriceList& list, const SelectionState& selection)
    : list_(list), selection_(selection) {
  const std::int64_t total = selection.totalPersons;
  totalText_ = decimalText(total);
  totalLessOneText_ = decimalText(sub(total, 1));
  allHouses_ = selection.house == AllHousesItem;
  const std::int64_t year = list.priceListYear;
  loneAdultOutOfSeason_ = selection.adults == u"1" && total == 1 && isOutOfSeason(selection.shift, year);
  startDay_ = shiftStartDay(selection.shift, year);
  deduction_ = ownTransportDeduction(selection.shift);
  adults_ = readInteger(selection.adults);
  children6to12_ = readInteger(selection.children6to12);
  for (const TransportPrice& fare : list.transportPrices) {
    if (fare.place == selection.departure) {
      if (firstFare_ == nullptr) {
        firstFare_ = &fare;
      }
      lastFare_ = &fare;
    }
  }
  const TextTable& euro = list.euroDiscountTable;
  if (euro.hasRow(0)) {
    for (std::size_t j = EuroClassField::FirstPlace; j <= list.priceListColumnCount; ++j) {
      if (euro.cell(0, j) == selection.departure) {
        departureColumn_ = j;
        break;
      }
    }
  }
  for (const PercentDiscountClass& c : list.percentDiscountClasses) {
    if (isValidOn(c.validFrom, c.validTo, startDay_, year)) {
      percentClasses_[c.classNumber].push_back(&c);
    }
  }
  for (std::size_t i = 1; euro.hasRow(i); ++i) {
    if (isValidOn(euro.cell(i, EuroClassField::ValidFrom), euro.cell(i, EuroClassField::ValidTo), startDay_, year)) {
      euroRows_[euro.cell(i, EuroClassField::ClassId)].push_back(i);
    }
  }
}

// The house and size tests; the price cell is tested by the caller, after
// them, so that rows of other houses or sizes cost no read of it.
bool UnitPricer::fitsHouseAndSize(std::size_t row) const {
  const TextTable& table = list_.accommodationTable;
  if (!allHouses_ && table.cell(row, UnitField::House) != selection_.house) {
    return false;
  }
  const std::u16string_view capacity = table.cell(row, UnitField::Capacity);
  const bool exactSize = capacity == totalText_;
  const bool loneAdult = loneAdultOutOfSeason_ && capacity == u"2";
  const bool extraSmallChild =
      selection_.childrenUnder6 > 0 && capacity == totalLessOneText_ &&
                               readInteger(table.cell(row, UnitField::SmallChildBed)) > 0;
  return exactSize || loneAdult || extraSmallChild;
}

std::optional<UnitQuote> UnitPricer::quote(std::size_t row, std::size_t shiftColumn) const {
  if (list_.accommodationTable.cell(row, UnitField::Resort) != selection_.resort) {
    return std::nullopt;
  }
  return quoteOfResortRow(row, shiftColumn);
}

std::optional<UnitQuote> UnitPricer::quoteOfResortRow(std::size_t row, std::size_t shiftColumn) const {
  const TextTable& table = list_.accommodationTable;
  if (!fitsHouseAndSize(row)) {
    return std::nullopt;
  }
  const std::u16string_view cell = table.cell(row, shiftColumn);
  if (cell == NotOfferedPrice) {
    return std::nullopt;
  }
  const std::int64_t total = selection_.totalPersons;
  UnitQuote q;
  q.capacity = readInteger(table.cell(row, UnitField::Capacity));

  // Base price. A split cell "first*/second" holds the per-person amount of
  // the euro reckoning (by bus) and the per-bed amount for own transport.
  if (cell.find(SplitPriceMarker) != std::u16string_view::npos) {
    const std::int64_t first = readInteger(field(cell, SplitPriceMarker, 1));
    const std::int64_t second = readInteger(field(cell, SplitPriceMarker, 2));
    if (!selection_.byBus) {
      q.basePrice = sub(mul(second, q.capacity), mul(total, deduction_));
      q.discountKind = DiscountKind::Percent;
    } else {
      q.basePrice = first;
      q.discountKind = DiscountKind::Euro;
      // A small child without a bed of its own pays its bus fare only; with
      // no fare for the departure place it pays nothing.
      if (selection_.childrenUnder6 > 0 && total > q.capacity && firstFare_ != nullptr) {
        q.childTransportExtra = firstFare_->childPrice;
        q.transportPart = q.childTransportExtra;
      }
    }
  } else {
    q.basePrice = readInteger(cell);
    q.discountKind = DiscountKind::Percent;
    if (selection_.byBus && lastFare_ != nullptr) {
      // Every traveller's fare; with no fare for the departure place the
      // fares count as 0.
      const std::int64_t adultFares = mul(lastFare_->adultPrice, adults_);
      const std::int64_t childFares = mul(lastFare_->childPrice, children6to12_);
      const std::int64_t smallChildFares = mul(lastFare_->childPrice, selection_.childrenUnder6);
      q.basePrice = add(add(add(q.basePrice, adultFares), childFares), smallChildFares);
      q.transportPart = add(add(adultFares, childFares), smallChildFares);
    }
  }

  if (q.discountKind == DiscountKind::Percent) {
    addPercentEntries(row, q);
    q.unitFigure = q.basePrice;
  } else {
    addEuroEntries(row, q);
    q.unitFigure = euroFigure(q, total, q.unitEuro, std::nullopt);
  }
  return q;
}

void UnitPricer::addPercentEntries(std::size_t row, UnitQuote& q) const {
  const auto classes = percentClasses_.find(readInteger(list_.accommodationTable.cell(row, UnitField::PercentClass)));
  if (classes == percentClasses_.end()) {
    return;
  }
  for (const PercentDiscountClass* c : classes->second) {
    if (c->classNumber == 0) {
      q.entries.push_back({EntryKind::Information, c->text, 0, 0});
    } else if (c->percent != 0) {
      // basePrice - (basePrice × percent) / 100, the product exact first.
      const double finalPrice = real(q.basePrice) - real(mul(q.basePrice, c->percent)) / 100.0;
      q.entries.push_back({EntryKind::PercentDiscount, c->text, c->percent, roundToEuros(finalPrice)});
    }
  }
}

void UnitPricer::addEuroEntries(std::size_t row, UnitQuote& q) const {
  const TextTable& euro = list_.euroDiscountTable;
  const auto rows = euroRows_.find(list_.accommodationTable.cell(row, UnitField::EuroClass));
  const std::int64_t total = selection_.totalPersons;
  if (rows == euroRows_.end()) {
    return;
  }
  for (const std::size_t i : rows->second) {
    const std::u16string_view classId = euro.cell(i, EuroClassField::ClassId);
    // The pair "P;E" of the departure place: P percent, E euros per bed.
    std::int64_t placePercent = 0;
    std::int64_t placeEuro = 0;
    if (departureColumn_ != 0) {
      const std::u16string_view pair = euro.cell(i, departureColumn_);
      placePercent = readInteger(field(pair, PlacePairSeparator, 1));
      placeEuro = readInteger(field(pair, PlacePairSeparator, 2));
    }
    if (euro.cell(i, EuroClassField::LoneTraveller) == LoneTravellerMarker && total == 1) {
      q.dropUnitLine = true;
    }
    const std::u16string_view text = euro.cell(i, EuroClassField::Text);
    if (classId == InformationClassId) {
      q.entries.push_back({EntryKind::Information, std::u16string(text), 0, 0});
      continue;
    }
    // Each applying row sets the unit's euro amount until the first entry of
    // any kind exists; after that it stays.
    if (q.entries.empty()) {
      q.unitEuro = placeEuro;
    }
    if (placePercent == 0) {
      continue;
    }
    q.entries.push_back({EntryKind::EuroDiscount, std::u16string(text), placePercent,
                         euroFigure(q, total, placeEuro, placePercent)});
  }
}

std::optional<UnitQuote> quoteUnit(const PriceList& list, const SelectionState& selection, std::size_t row,
                                   std::size_t shiftColumn) {
  return UnitPricer(list, selection).quote(row, shiftColumn);
}

}  // namespace kalkulo

// Small hand-built price lists for the offer tests.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/text.h"
#include "pricelist/model.h"
#include "pricelist/selection.h"

namespace kalkulo::testing {

// A price list of grid width 12 (price columns 9 to 12) in the given year.
// Rows are written as lines of the price list, in UTF-8.
struct ListBuilder {
  PriceList list;

  explicit ListBuilder(std::int64_t year = 2024, std::size_t columns = 12) {
    list.priceListColumnCount = columns;
    list.priceListYear = year;
    list.euroDiscountTable = TextTable(0, columns);
    list.accommodationTable = TextTable(1, columns);
  }
  ListBuilder& fare(const char* place, std::int32_t adult, std::int32_t child) {
    list.transportPrices.push_back({u16(place), adult, child});
    return *this;
  }
  ListBuilder& percentClass(std::int32_t number, const char* from, const char* to, std::int32_t percent,
                            const char* text) {
    list.percentDiscountClasses.push_back({number, u16(from), u16(to), percent, u16(text)});
    return *this;
  }
  ListBuilder& euroRow(const char* line) {
    list.euroDiscountTable.appendRow(u16(line));
    return *this;
  }
  ListBuilder& row(const char* line) {
    list.accommodationTable.appendRow(u16(line));
    return *this;
  }
};

inline SelectionState party(const char* resort, const char* house, const char* shift, int adults,
                            int children6to12 = 0, int childrenUnder6 = 0, bool byBus = false,
                            const char* departure = "Beograd") {
  SelectionState s;
  s.resort = u16(resort);
  s.house = u16(house);
  s.shift = u16(shift);
  s.departure = u16(departure);
  s.adults = decimalText(adults);
  s.children6to12 = decimalText(children6to12);
  s.childrenUnder6 = childrenUnder6;
  s.totalPersons = totalPersons(s);
  s.byBus = byBus;
  return s;
}

inline const char* const AllHouses = "Sve ku\xc4\x87" "e";

}  // namespace kalkulo::testing

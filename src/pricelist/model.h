// The price model: the in-memory form of the decoded price-list text. Built
// once by buildPriceList and only read afterwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pricelist/text_table.h"

namespace kalkulo {

// Fixed texts of the program.
inline constexpr std::u16string_view AllHousesItem = u"Sve ku\u0107e";
inline constexpr std::u16string_view DefaultDeparture = u"Beograd";
inline constexpr std::u16string_view DefaultResort = u"Sarti";

struct TransportPrice {
  std::u16string place;
  std::int32_t adultPrice = 0;
  std::int32_t childPrice = 0;
};

struct PercentDiscountClass {
  std::int32_t classNumber = 0;
  std::u16string validFrom;  // DD.MM
  std::u16string validTo;    // DD.MM
  std::int32_t percent = 0;
  std::u16string text;       // may hold "(novi_red)" line markers
};

struct Resort {
  std::u16string name;
  std::vector<std::u16string> houses;  // each once, in order of first appearance
};

struct ShiftEntry {
  std::u16string period;               // DD.MM-DD.MM as in the column-header row
  std::vector<std::u16string> resorts;
  std::vector<std::u16string> houses;
};

struct MonthEntry {
  std::u16string name;
  std::vector<ShiftEntry> shifts;
};

struct PriceList {
  std::size_t priceListColumnCount = 0;
  std::int64_t priceListYear = 0;
  std::u16string priceListDate;  // as the header line gives it, e.g. 01.03.2024
  std::u16string requiredVersion;  // the program version the list requires
  std::vector<TransportPrice> transportPrices;
  std::vector<PercentDiscountClass> percentDiscountClasses;
  TextTable euroDiscountTable{0};     // rows 0 to R-1; row 0 names the departure places
  TextTable accommodationTable{1};    // rows 1 to N
  std::vector<Resort> resorts;
  std::array<MonthEntry, 13> months;  // 1 to 12; entry 0 is never shown
};

}  // namespace kalkulo

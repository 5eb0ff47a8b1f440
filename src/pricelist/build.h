// buildPriceList: the decoded price-list text into the price model.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pricelist/format.h"
#include "pricelist/model.h"

namespace kalkulo {

// Where the records of a model stand in its text: the line of each, as an
// editor counts lines (1-based, at every LF), in the model's order. Line 0
// stands for a record that no line gave (the empty place-header row).
struct ModelLines {
  std::vector<std::uint32_t> transportPrices;
  std::vector<std::uint32_t> percentDiscountClasses;
  std::vector<std::uint32_t> euroDiscountRows;     // row r at index r
  std::vector<std::uint32_t> accommodationRows;    // row r at index r - 1
  // The terminator line of each section (index 0 for section 1); 0 when
  // the text lacks it.
  std::array<std::uint32_t, SectionCount> sectionEnds{};
};

// Never fails on content and never reads outside the text; the year comes
// from the header line. With lines, also notes where each record stands.
PriceList buildPriceList(std::u16string_view priceListText, ModelLines* lines = nullptr);

}  // namespace kalkulo

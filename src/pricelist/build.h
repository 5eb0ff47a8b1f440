// buildPriceList: the decoded price-list text into the price model.
#pragma once

#include <string_view>

#include "pricelist/model.h"

namespace kalkulo {

// Never fails on content and never reads outside the text; the year comes
// from the header line.
PriceList buildPriceList(std::u16string_view priceListText);

}  // namespace kalkulo

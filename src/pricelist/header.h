// The header line of the price list: its date, the program version it
// requires and the season's year; and the window title built from them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pricelist/format.h"

namespace kalkulo {

// The caption of the price-list date in the window title (and on an offer sheet).
inline constexpr std::u16string_view PriceListDateCaption = u"Datum cenovnika";

struct PriceListHeader {
  std::u16string priceListDate;    // HeaderDateField of the first DateWindow characters
  std::int64_t priceListYear = 0;  // HeaderYearField of the whole text, integer reader
  std::u16string requiredVersion;  // HeaderVersionField of the whole text
};

PriceListHeader readHeader(std::u16string_view priceListText);

// currentTitle + " v" + AppVersion + " - Datum cenovnika: " + date + " (" + PlatformTag + ")"
std::u16string windowTitle(std::u16string_view currentTitle, const PriceListHeader& header);

// The date without its dots: the name the server's price-list folder must have.
std::u16string localStamp(const PriceListHeader& header);

}  // namespace kalkulo

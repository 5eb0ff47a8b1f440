// The header line of the price list: its date, the program version it
// requires and the season's year; and the window title built from them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kalkulo_version.h"

namespace kalkulo {

inline constexpr std::u16string_view AppVersion = KalkuloVersion16;
inline constexpr std::u16string_view PlatformTag = u"x64";
inline constexpr std::u16string_view AppTitle = u"Veluna Kalkulo";
inline constexpr std::u16string_view PriceListDateCaption = u"Datum cenovnika";

struct PriceListHeader {
  std::u16string priceListDate;    // field 2 of the first 30 characters
  std::int64_t priceListYear = 0;  // field 6 of the whole text, integer reader
  std::u16string requiredVersion;  // field 4 of the whole text
};

PriceListHeader readHeader(std::u16string_view priceListText);

// currentTitle + " v" + AppVersion + " - Datum cenovnika: " + date + " (" + PlatformTag + ")"
std::u16string windowTitle(std::u16string_view currentTitle, const PriceListHeader& header);

// The date without its dots: the name the server's price-list folder must have.
std::u16string localStamp(const PriceListHeader& header);

}  // namespace kalkulo

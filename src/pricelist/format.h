// The words and numbers of the price-list text format, and the program's own
// name and version that the price list and the window title refer to.
//
// The text has four sections, each ended by a terminator line: transport
// prices, percent discount classes, euro discount classes, accommodation.
// Lines are cut at "," into fields counted from 1; field 1 is a line's key.
#pragma once

#include <cstddef>
#include <string_view>

#include "kalkulo_version.h"

namespace kalkulo {

inline constexpr std::u16string_view AppTitle = u"Veluna Kalkulo";
// The program version a price list must require (its header's field 4).
inline constexpr std::u16string_view AppVersion = KalkuloVersion16;
inline constexpr std::u16string_view PlatformTag = u"x64";

// Field 1 of the header line (line 1).
inline constexpr std::u16string_view HeaderKey = u"datum cenovnika";
// The price-list date: this field of the first DateWindow characters of the text.
inline constexpr std::size_t HeaderDateField = 2;
inline constexpr std::size_t DateWindow = 30;
// The required program version and the season's year: these fields counted
// in the whole text (with a header line of six fields, the year's field runs
// on into line 2, and the integer reader stops at the line end).
inline constexpr std::size_t HeaderVersionField = 4;
inline constexpr std::size_t HeaderYearField = 6;

// Field 1 of the line that ends a section, and the number of sections.
inline constexpr std::u16string_view TerminatorKey = u"@";
inline constexpr int SectionCount = 4;

// True when key (field 1) marks a caption line of section 1 to 3, which holds
// no data; sections from 4 on have no caption keywords.
constexpr bool isSectionCaption(int section, std::u16string_view key) {
  switch (section) {
    case 1:
      return key == u"cene prevoza" || key == u"mesto polaska" || key == HeaderKey;
    case 2:
      return key == u"klase procentualnih popusta na zakup" || key == u"klasa popusta";
    case 3:
      return key == u"klase popusta u evrima" || key == u"klasa popusta";
    default:
      return false;
  }
}

// Field 1 of a column-header row of the accommodation section, whose fields
// from FirstPriceField on hold the shift periods of its block.
inline constexpr std::u16string_view ColumnHeaderKey = u"grad";
// The first price field of an accommodation row; a row with this field empty
// is not read.
inline constexpr std::size_t FirstPriceField = 9;

// Inside a price cell: a split price, the two parts around the marker.
inline constexpr std::u16string_view SplitPriceMarker = u"*/";

// Inside a description: a line break of the shown text.
inline constexpr std::u16string_view LineMarker = u"(novi_red)";

}  // namespace kalkulo

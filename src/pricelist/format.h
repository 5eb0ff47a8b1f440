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

// The separator of the fields of a line.
inline constexpr std::u16string_view FieldSeparator = u",";

// The first three characters of every price-list text (the header key
// begins with them); a decoded text without them is not a price list.
inline constexpr std::u16string_view TextSignature = u"dat";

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

// Fields of a transport record (section 1).
struct TransportField {
  static constexpr std::size_t Place = 1;      // departure place
  static constexpr std::size_t AdultFare = 2;  // euros per adult
  static constexpr std::size_t ChildFare = 3;  // euros per child of either age group
};

// Fields of a percent discount class (section 2).
struct PercentClassField {
  static constexpr std::size_t ClassNumber = 1;
  static constexpr std::size_t ValidFrom = 2;  // DD.MM
  static constexpr std::size_t ValidTo = 3;    // DD.MM
  static constexpr std::size_t Percent = 4;
  static constexpr std::size_t Text = 5;
};

// Fields of the euro discount table (section 3). Row 0 names a departure
// place in each field from FirstPlace on; every further row is a class whose
// field under a place holds the pair "percent;euros" for that place.
struct EuroClassField {
  static constexpr std::size_t ClassId = 1;
  static constexpr std::size_t ValidFrom = 2;      // DD.MM
  static constexpr std::size_t ValidTo = 3;        // DD.MM
  static constexpr std::size_t Text = 4;
  static constexpr std::size_t LoneTraveller = 5;  // LoneTravellerMarker: a party of one has no unit line
  static constexpr std::size_t FirstPlace = 6;
};
inline constexpr std::u16string_view PlacePairSeparator = u";";
// Field 1 of a class that only carries information texts (both tables' class 0).
inline constexpr std::u16string_view InformationClassId = u"0";
inline constexpr std::u16string_view LoneTravellerMarker = u"0";

// Fields of a unit row of the accommodation section (section 4).
struct UnitField {
  static constexpr std::size_t Resort = 1;
  static constexpr std::size_t House = 2;
  static constexpr std::size_t Type = 3;          // shown in the unit line
  static constexpr std::size_t Capacity = 4;      // beds, compared as text with the party size
  static constexpr std::size_t SmallChildBed = 5; // above 0: a child under 6 may share
  static constexpr std::size_t PercentClass = 6;  // a class number of section 2
  static constexpr std::size_t EuroClass = 7;     // a class id of section 3
  static constexpr std::size_t Key = 8;           // availability key (holds AvailabilityKeyMark) or a note
};
inline constexpr char16_t AvailabilityKeyMark = u'|';
// A price cell of a unit that is not offered in the cell's shift.
inline constexpr std::u16string_view NotOfferedPrice = u"0";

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

// What the listing puts in front of a unit that the availability marks sold.
inline constexpr std::u16string_view SoldPrefix = u"(prodato)";

}  // namespace kalkulo

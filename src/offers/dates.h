// Date rules of the offer calculation: day numbers within the season's year,
// the main-season test, the fixed own-transport deduction and the validity
// test of discount classes. All pure; the year is always passed in (it is the
// season's year of the price list).
#pragma once

#include <cstdint>
#include <string_view>

#include "pricelist/calendar.h"  // dayNumber

namespace kalkulo {

// dayNumber of the start date of a shift period DD.MM-DD.MM (its first five
// characters).
std::int64_t shiftStartDay(std::u16string_view shift, std::int64_t year);

// True when the shift starts before 9 June or after 15 September of year.
// A shift with an invalid start date (-1) counts as out of season, except
// when the year itself is invalid (then both bounds are -1 as well).
bool isOutOfSeason(std::u16string_view shift, std::int64_t year);

// Euros per person deducted for own transport, looked up by the shift's
// first five characters in a fixed table; 50 for any start date not listed.
std::int64_t ownTransportDeduction(std::u16string_view shift);

// True when dayNumber(from) <= startDay <= dayNumber(to).
bool isValidOn(std::u16string_view from, std::u16string_view to, std::int64_t startDay, std::int64_t year);

}  // namespace kalkulo

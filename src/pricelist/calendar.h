// Calendar dates of the price list: every date DD.MM is taken in the
// season's year.
#pragma once

#include <cstdint>
#include <string_view>

namespace kalkulo {

// Years in which dates are valid at all: 1601 to 9999.
bool isCalendarYear(std::int64_t year);

// The ordinal day (1 = 1 January) of a date text DD.MM in year: day from
// characters 1-2, month from characters 4-5 (character 3 is not looked at).
// -1 when the date is not a calendar date or year is outside 1601-9999.
std::int64_t dayNumber(std::u16string_view date, std::int64_t year);

}  // namespace kalkulo

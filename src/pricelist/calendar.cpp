#include "pricelist/calendar.h"

#include <array>
#include <cstddef>

#include "platform/text.h"

namespace kalkulo {

namespace {

bool isLeapYear(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

constexpr std::array<std::int64_t, 12> MonthLengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

bool isCalendarYear(std::int64_t year) { return year >= 1601 && year <= 9999; }

std::int64_t dayNumber(std::u16string_view date, std::int64_t year) {
  const std::int64_t day = readInteger(midChars(date, 1, 2));
  const std::int64_t month = readInteger(midChars(date, 4, 2));
  if (!isCalendarYear(year) || month < 1 || month > 12 || day < 1 || day > 31) {
    return -1;
  }
  const bool leap = isLeapYear(year);
  if (day > MonthLengths[static_cast<std::size_t>(month - 1)] + (month == 2 && leap ? 1 : 0)) {
    return -1;
  }
  std::int64_t result = day;
  for (std::int64_t m = 1; m < month; ++m) {
    result += MonthLengths[static_cast<std::size_t>(m - 1)];
  }
  if (month >= 3 && leap) {
    ++result;
  }
  return result;
}

}  // namespace kalkulo

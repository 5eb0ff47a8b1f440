#include "offers/dates.h"

#include <array>

#include "platform/text.h"

namespace kalkulo {

namespace {

struct Deduction {
  std::u16string_view startDate;
  std::int64_t euros;
};

// The agency's own-transport deduction per person, rising towards the main
// season and falling after it. Any start date not listed gets 50.
constexpr std::array<Deduction, 19> DeductionTable = {{
    {u"10.05", 10}, {u"20.05", 20}, {u"30.05", 20}, {u"01.06", 20}, {u"09.06", 30},
    {u"13.06", 30}, {u"19.06", 30}, {u"20.06", 30}, {u"24.06", 40}, {u"27.06", 40},
    {u"29.06", 40}, {u"02.09", 40}, {u"06.09", 30}, {u"09.09", 30}, {u"12.09", 20},
    {u"15.09", 20}, {u"21.09", 10}, {u"22.09", 10}, {u"24.09", 10},
}};
constexpr std::int64_t DefaultDeduction = 50;

}  // namespace


std::int64_t shiftStartDay(std::u16string_view shift, std::int64_t year) {
  return dayNumber(leftChars(shift, 5), year);
}

bool isOutOfSeason(std::u16string_view shift, std::int64_t year) {
  const std::int64_t start = shiftStartDay(shift, year);
  return start < dayNumber(u"09.06", year) || start > dayNumber(u"15.09", year);
}

std::int64_t ownTransportDeduction(std::u16string_view shift) {
  const std::u16string_view start = leftChars(shift, 5);
  for (const Deduction& d : DeductionTable) {
    if (d.startDate == start) {
      return d.euros;
    }
  }
  return DefaultDeduction;
}

bool isValidOn(std::u16string_view from, std::u16string_view to, std::int64_t startDay, std::int64_t year) {
  return dayNumber(from, year) <= startDay && startDay <= dayNumber(to, year);
}

}  // namespace kalkulo

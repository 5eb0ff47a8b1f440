#include "offers/dates.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace kalkulo {
namespace {

struct DayCase {
  const char* date;
  std::int64_t year;
  std::int64_t expected;
};

TEST(DayNumber, CalendarTable) {
  const DayCase cases[] = {
      {"01.01", 2023, 1},   {"31.12", 2023, 365}, {"31.12", 2024, 366}, {"01.03", 2023, 60},
      {"01.03", 2024, 61},  {"29.02", 2024, 60},  {"29.02", 2023, -1},  {"29.02", 2000, 60},
      {"29.02", 1900, -1},  {"30.02", 2024, -1},  {"31.06", 2024, -1},  {"31.04", 2024, -1},
      {"31.07", 2023, 212}, {"00.05", 2024, -1},  {"15.13", 2024, -1},  {"15.00", 2024, -1},
      {"32.01", 2024, -1},  {"", 2024, -1},       {"09.06", 2023, 160},  {"15.09", 2023, 258},
      {"09.06", 2024, 161}, {"15.09", 2024, 259}, {"1.5.", 2024, -1},   {"05-06", 2024, 157},
      {"01.01", 1600, -1},  {"01.01", 1601, 1},   {"31.12", 9999, 365}, {"01.01", 10000, -1},
      {"-1.01", 2024, -1},
  };
  for (const DayCase& c : cases) {
    EXPECT_EQ(dayNumber(u16(c.date), c.year), c.expected) << c.date << " " << c.year;
  }
}

TEST(DayNumber, ShiftStartDayUsesTheFirstFiveCharacters) {
  EXPECT_EQ(shiftStartDay(u"01.03-11.03", 2024), 61);
  EXPECT_EQ(shiftStartDay(u"31.06-10.07", 2024), -1);
  EXPECT_EQ(shiftStartDay(u"", 2024), -1);
}

TEST(IsOutOfSeason, SeasonBounds) {
  const struct {
    const char* shift;
    std::int64_t year;
    bool out;
  } cases[] = {
      {"08.06-18.06", 2023, true},  {"09.06-19.06", 2023, false}, {"15.09-25.09", 2023, false},
      {"16.09-26.09", 2023, true},  {"08.06-18.06", 2024, true},  {"09.06-19.06", 2024, false},
      {"15.09-25.09", 2024, false}, {"16.09-26.09", 2024, true},  {"31.06-10.07", 2024, true},
      {"", 2024, true},
      // An invalid year makes every day -1, so nothing is out of season.
      {"01.01-11.01", 1500, false}, {"01.05-11.05", 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isOutOfSeason(u16(c.shift), c.year), c.out) << c.shift << " " << c.year;
  }
}

TEST(OwnTransportDeduction, TableAndDefault) {
  const struct {
    const char* shift;
    std::int64_t euros;
  } cases[] = {
      {"10.05-20.05", 10}, {"20.05-30.05", 20}, {"30.05-09.06", 20}, {"01.06-11.06", 20},
      {"09.06-19.06", 30}, {"13.06-24.06", 30}, {"19.06-29.06", 30}, {"20.06-30.06", 30},
      {"24.06-04.07", 40}, {"27.06-07.07", 40}, {"29.06-09.07", 40}, {"02.09-12.09", 40},
      {"06.09-16.09", 30}, {"09.09-19.09", 30}, {"12.09-22.09", 20}, {"15.09-25.09", 20},
      {"21.09-01.10", 10}, {"22.09-02.10", 10}, {"24.09-04.10", 10}, {"04.07-14.07", 50},
      {"10.5.-20.5.", 50}, {"", 50},            {"24.06", 40},       {"24.0", 50},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ownTransportDeduction(u16(c.shift)), c.euros) << c.shift;
  }
}

TEST(IsValidOn, InclusiveLimits) {
  const struct {
    const char* from;
    const char* to;
    const char* shift;
    std::int64_t year;
    bool valid;
  } cases[] = {
      {"01.06", "30.06", "30.06-10.07", 2024, true},
      {"01.06", "30.06", "01.06-11.06", 2024, true},
      {"01.06", "30.06", "01.07-11.07", 2024, false},
      {"01.06", "30.06", "31.05-10.06", 2024, false},
      {"20.12", "10.01", "25.12-04.01", 2024, false},  // runs over New Year: never
      {"20.12", "10.01", "05.01-15.01", 2024, false},
      {"xx", "30.06", "01.01-11.01", 2024, true},      // invalid from: no lower limit
      {"01.01", "xx", "01.01-11.01", 2024, false},     // invalid to: no valid day
      {"xx", "xx", "31.06-10.07", 2024, true},         // -1 <= -1 <= -1
      {"01.06", "30.06", "10.06-20.06", 1500, true},   // invalid year: every period holds
  };
  for (const auto& c : cases) {
    const std::int64_t start = shiftStartDay(u16(c.shift), c.year);
    EXPECT_EQ(isValidOn(u16(c.from), u16(c.to), start, c.year), c.valid)
        << c.from << "-" << c.to << " for " << c.shift;
  }
}

}  // namespace
}  // namespace kalkulo

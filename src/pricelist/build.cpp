#include "pricelist/build.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "pricelist/header.h"
#include "pricelist/lines.h"

namespace kalkulo {

namespace {

using detail::commaField;
using detail::LineCursor;
using detail::lineKey;

constexpr std::array<std::u16string_view, 13> MonthNames = {
    u"",     u"Januar",  u"Februar", u"Mart",      u"April",   u"Maj",      u"Jun",
    u"Jul",  u"Avgust",  u"Septembar", u"Oktobar", u"Novembar", u"Decembar"};

// The first price column of a block.
constexpr std::size_t FirstPriceField = 9;

std::int32_t toInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Grid width: 1 plus the commas of line 1 (up to the first CR LF, or the
// whole text when it has none).
std::size_t gridWidth(std::u16string_view text) {
  const std::size_t end = detail::findCrLf(text, 0);
  const std::u16string_view line1 = end == std::u16string_view::npos ? text : text.substr(0, end);
  return 1 + static_cast<std::size_t>(std::count(line1.begin(), line1.end(), u','));
}

bool isTransportKeyword(std::u16string_view key) {
  return key == u"cene prevoza" || key == u"mesto polaska" || key == detail::HeaderKey;
}

bool isPercentKeyword(std::u16string_view key) {
  return key == u"klase procentualnih popusta na zakup" || key == u"klasa popusta";
}

bool isEuroKeyword(std::u16string_view key) {
  return key == u"klase popusta u evrima" || key == u"klasa popusta";
}

// Reads the four sections in one pass. Each section ends at its terminator
// line; a text with fewer than four terminators leaves the later sections
// empty, and lines after the fourth terminator are not read.
void readSections(std::u16string_view text, PriceList& list) {
  LineCursor cursor(text);
  std::u16string_view line;
  int section = 1;
  while (section <= 4 && cursor.next(line)) {
    const std::u16string_view key = lineKey(line);
    if (key == detail::TerminatorKey) {
      ++section;
      continue;
    }
    switch (section) {
      case 1:
        if (!isTransportKeyword(key)) {
          list.transportPrices.push_back(TransportPrice{std::u16string(key),
                                                        toInt32(readInteger(commaField(line, 2))),
                                                        toInt32(readInteger(commaField(line, 3)))});
        }
        break;
      case 2:
        if (!isPercentKeyword(key)) {
          list.percentDiscountClasses.push_back(PercentDiscountClass{
              toInt32(readInteger(key)), std::u16string(commaField(line, 2)), std::u16string(commaField(line, 3)),
              toInt32(readInteger(commaField(line, 4))), std::u16string(commaField(line, 5))});
        }
        break;
      case 3:
        if (!isEuroKeyword(key)) {
          list.euroDiscountTable.appendRow(line);
        }
        break;
      default:
        if (!commaField(line, FirstPriceField).empty()) {
          list.accommodationTable.appendRow(line);
        }
        break;
    }
  }
  // The place header row always exists, empty when the section stored none.
  if (list.euroDiscountTable.rowCount() == 0) {
    list.euroDiscountTable.appendRow(u"");
  }
}

// Resorts and their houses in order of first appearance. The hash indexes
// keep the build linear on large lists; the keys are views into the table,
// which no longer changes.
void buildResorts(PriceList& list) {
  const TextTable& table = list.accommodationTable;
  std::unordered_map<std::u16string_view, std::size_t> resortIndex;
  std::vector<std::unordered_set<std::u16string_view>> housesSeen;
  for (std::size_t r = table.firstRow(); table.hasRow(r); ++r) {
    const std::u16string_view resort = table.cell(r, 1);
    if (resort.empty() || resort == detail::ColumnHeaderKey) {
      continue;
    }
    const std::u16string_view house = table.cell(r, 2);
    const auto [it, added] = resortIndex.try_emplace(resort, list.resorts.size());
    if (added) {
      list.resorts.push_back(Resort{std::u16string(resort), {std::u16string(house)}});
      housesSeen.push_back({house});
    } else if (housesSeen[it->second].insert(house).second) {
      list.resorts[it->second].houses.emplace_back(house);
    }
  }
}

struct ShiftIndex {
  std::unordered_set<std::u16string_view> resorts;
  std::unordered_set<std::u16string_view> houses;
};

struct MonthIndex {
  std::unordered_map<std::u16string_view, std::size_t> periods;
  std::vector<ShiftIndex> shifts;
};

void enterShift(MonthEntry& month, MonthIndex& index, std::u16string_view period, std::u16string_view resort,
                std::u16string_view house) {
  const auto [it, added] = index.periods.try_emplace(period, month.shifts.size());
  if (added) {
    month.shifts.push_back(ShiftEntry{std::u16string(period), {std::u16string(resort)}, {std::u16string(house)}});
    index.shifts.push_back(ShiftIndex{{resort}, {house}});
    return;
  }
  ShiftEntry& entry = month.shifts[it->second];
  ShiftIndex& seen = index.shifts[it->second];
  if (seen.resorts.insert(resort).second) {
    entry.resorts.emplace_back(resort);
  }
  if (seen.houses.insert(house).second) {
    entry.houses.emplace_back(house);
  }
}

// Every period of every column-header row goes into the month it starts in
// and the month it ends in, for the resort and house of the block's first
// unit row (two rows below). A column-header row without two rows after it
// has no unit row and adds nothing; a period whose month reads outside 0 to
// 12 cannot be placed and is skipped.
void buildMonths(PriceList& list) {
  for (std::size_t m = 0; m < list.months.size(); ++m) {
    list.months[m] = MonthEntry{std::u16string(MonthNames[m]), {}};
  }
  std::array<MonthIndex, 13> index;
  const TextTable& table = list.accommodationTable;
  for (std::size_t h = table.firstRow(); table.hasRow(h); ++h) {
    if (table.cell(h, 1) != detail::ColumnHeaderKey || !table.hasRow(h + 2)) {
      continue;
    }
    const std::u16string_view resort = table.cell(h + 2, 1);
    const std::u16string_view house = table.cell(h + 2, 2);
    for (std::size_t f = FirstPriceField; f <= list.priceListColumnCount; ++f) {
      const std::u16string_view period = table.cell(h, f);
      if (period.empty()) {
        continue;
      }
      const std::int64_t startMonth = readInteger(midChars(period, 4, 2));
      const std::int64_t endMonth = readInteger(midChars(period, 10, 2));
      if (startMonth < 0 || startMonth > 12 || endMonth < 0 || endMonth > 12) {
        continue;
      }
      const auto start = static_cast<std::size_t>(startMonth);
      const auto end = static_cast<std::size_t>(endMonth);
      enterShift(list.months[start], index[start], period, resort, house);
      enterShift(list.months[end], index[end], period, resort, house);
    }
  }
}

// The sort text of a period: start day + 30 x start month, in decimal padded
// on the left with "0" to three digits, a blank, then the period itself.
std::u16string sortText(std::u16string_view period) {
  const std::int64_t key = readInteger(midChars(period, 1, 2)) + 30 * readInteger(midChars(period, 4, 2));
  std::u16string text = decimalText(key);
  if (text.size() < 3) {
    text.insert(0, 3 - text.size(), u'0');
  }
  text.push_back(u' ');
  text.append(period);
  return text;
}

// Months with more than one shift are put in chronological order of the
// start dates; ties of the key are ordered by the period text (UTF-16 code
// units, no locale).
void sortMonths(PriceList& list) {
  for (std::size_t m = 1; m < list.months.size(); ++m) {
    std::vector<ShiftEntry>& shifts = list.months[m].shifts;
    if (shifts.size() < 2) {
      continue;
    }
    std::vector<std::pair<std::u16string, std::size_t>> keys;
    keys.reserve(shifts.size());
    for (std::size_t i = 0; i < shifts.size(); ++i) {
      keys.emplace_back(sortText(shifts[i].period), i);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<ShiftEntry> sorted;
    sorted.reserve(shifts.size());
    for (const auto& key : keys) {
      sorted.push_back(std::move(shifts[key.second]));
    }
    shifts = std::move(sorted);
  }
}

}  // namespace

PriceList buildPriceList(std::u16string_view priceListText) {
  PriceList list;
  list.priceListYear = readHeader(priceListText).priceListYear;
  list.priceListColumnCount = gridWidth(priceListText);
  list.euroDiscountTable = TextTable(0, list.priceListColumnCount);
  list.accommodationTable = TextTable(1, list.priceListColumnCount);
  readSections(priceListText, list);
  buildResorts(list);
  buildMonths(list);
  sortMonths(list);
  return list;
}

}  // namespace kalkulo

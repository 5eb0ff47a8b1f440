// The price model from the price-list text.
//
// Texts that break the format end with a defined model and never make the
// build read outside the text or a table: a section without its terminator
// runs to the end of the text (the later sections stay empty); text after the
// last CR LF is read as a final line (see pricelist/lines.h); a column-header
// row without two rows after it, and a period whose month reads outside 0 to
// 12, add no shift entry. Everything is linear in the size of the text.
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
#include "pricelist/format.h"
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

// Sizes the accommodation table for the rest of the text, so that a large
// list is copied once: each row keeps at most its line and one comma, and one
// field entry per comma plus two per row.
void reserveAccommodation(std::u16string_view rest, TextTable& table) {
  const auto commas = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), u','));
  const auto lines = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), u'\n')) + 1;
  table.reserve(rest.size() + lines, commas + 2 * lines, lines);
}

// Reads the sections in one pass. Each section ends at its terminator line;
// a text with fewer terminators than sections leaves the later sections
// empty, and lines after the last section's terminator are not read.
// Counts the lines as an editor does, when the caller wants them.
class LineNumbers {
 public:
  explicit LineNumbers(ModelLines* lines) : lines_(lines) {}
  // The line that begins the next line read, then moved past line.
  std::uint32_t take(std::u16string_view line) {
    const std::uint32_t at = next_;
    if (lines_ != nullptr) {
      next_ += 1 + static_cast<std::uint32_t>(std::count(line.begin(), line.end(), u'\n'));
    }
    return at;
  }
  void note(std::vector<std::uint32_t> ModelLines::*records, std::uint32_t at) const {
    if (lines_ != nullptr) {
      (lines_->*records).push_back(at);
    }
  }
  void noteEnd(int section, std::uint32_t at) const {
    if (lines_ != nullptr) {
      lines_->sectionEnds[static_cast<std::size_t>(section - 1)] = at;
    }
  }

 private:
  ModelLines* lines_;
  std::uint32_t next_ = 1;
};

void readSections(std::u16string_view text, PriceList& list, ModelLines* lines) {
  LineCursor cursor(text);
  LineNumbers numbers(lines);
  std::u16string_view line;
  int section = 1;
  while (section <= SectionCount && cursor.next(line)) {
    const std::uint32_t at = numbers.take(line);
    const std::u16string_view key = lineKey(line);
    if (key == TerminatorKey) {
      numbers.noteEnd(section, at);
      ++section;
      if (section == SectionCount) {
        reserveAccommodation(text.substr(cursor.position()), list.accommodationTable);
      }
      continue;
    }
    if (isSectionCaption(section, key)) {
      continue;
    }
    switch (section) {
      case 1:
        list.transportPrices.push_back(
            TransportPrice{std::u16string(key), toInt32(readInteger(commaField(line, TransportField::AdultFare))),
                           toInt32(readInteger(commaField(line, TransportField::ChildFare)))});
        numbers.note(&ModelLines::transportPrices, at);
        break;
      case 2:
        list.percentDiscountClasses.push_back(PercentDiscountClass{
            toInt32(readInteger(key)), std::u16string(commaField(line, PercentClassField::ValidFrom)),
            std::u16string(commaField(line, PercentClassField::ValidTo)),
            toInt32(readInteger(commaField(line, PercentClassField::Percent))),
            std::u16string(commaField(line, PercentClassField::Text))});
        numbers.note(&ModelLines::percentDiscountClasses, at);
        break;
      case 3:
        list.euroDiscountTable.appendRow(line);
        numbers.note(&ModelLines::euroDiscountRows, at);
        break;
      default:
        if (!commaField(line, FirstPriceField).empty()) {
          list.accommodationTable.appendRow(line);
          numbers.note(&ModelLines::accommodationRows, at);
        }
        break;
    }
  }
  // The place header row always exists, empty when the section stored none.
  if (list.euroDiscountTable.rowCount() == 0) {
    list.euroDiscountTable.appendRow(u"");
    numbers.note(&ModelLines::euroDiscountRows, 0);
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
    const std::u16string_view resort = table.cell(r, UnitField::Resort);
    if (resort.empty() || resort == ColumnHeaderKey) {
      continue;
    }
    const std::u16string_view house = table.cell(r, UnitField::House);
    // Rows of one block repeat the resort and house of the row before.
    if (r > table.firstRow() && resort == table.cell(r - 1, UnitField::Resort) &&
        house == table.cell(r - 1, UnitField::House)) {
      continue;
    }
    const auto [it, added] = resortIndex.try_emplace(resort, list.resorts.size());
    if (added) {
      list.resorts.push_back(Resort{std::u16string(resort), {std::u16string(house)}});
      housesSeen.push_back({house});
    } else if (housesSeen[it->second].insert(house).second) {
      list.resorts[it->second].houses.emplace_back(house);
    }
  }
}

// A set of 64-bit keys with open addressing, for the membership tests of the
// month table (which shift entry already lists which name). The keys are
// plain numbers, so the set stores them in one array; a node per key, as in
// the standard set, is more than the model build's speed target allows.
class KeySet {
 public:
  // True when key was not in the set yet.
  bool insert(std::uint64_t key) {
    if ((used_ + 1) * 2 > slots_.size()) {
      grow();
    }
    const std::uint64_t stored = key + 1;  // 0 marks an empty slot
    std::size_t i = slot(stored);
    while (slots_[i] != 0) {
      if (slots_[i] == stored) {
        return false;
      }
      i = (i + 1) & (slots_.size() - 1);
    }
    slots_[i] = stored;
    ++used_;
    return true;
  }

 private:
  std::size_t slot(std::uint64_t stored) const {
    return static_cast<std::size_t>((stored * 0x9E3779B97F4A7C15ULL) >> 32) & (slots_.size() - 1);
  }
  void grow() {
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, 0);
    for (const std::uint64_t stored : old) {
      if (stored != 0) {
        std::size_t i = slot(stored);
        while (slots_[i] != 0) {
          i = (i + 1) & (slots_.size() - 1);
        }
        slots_[i] = stored;
      }
    }
  }
  std::vector<std::uint64_t> slots_;
  std::size_t used_ = 0;
};

// Numbers for the texts of the table, so that the hot loops compare integers;
// the keys are views into the table, which no longer changes.
class Names {
 public:
  std::uint32_t id(std::u16string_view name) {
    return ids_.try_emplace(name, static_cast<std::uint32_t>(ids_.size())).first->second;
  }

 private:
  std::unordered_map<std::u16string_view, std::uint32_t> ids_;
};

// Where a period stands in the month table: the one or two months it is
// entered in (start month first), its entry in each, and a number for each
// entry that keys the membership sets.
struct PeriodPlace {
  std::size_t count = 0;
  std::array<std::size_t, 2> month{};
  std::array<std::size_t, 2> entry{};
  std::array<std::uint64_t, 2> id{};
};

class MonthBuilder {
 public:
  explicit MonthBuilder(PriceList& list) : list_(list) {}

  // Enters the period in its start month and its end month (once when they
  // are the same), each time adding the resort and the house unless the
  // entry already lists them. A period seen for the first time gets a new
  // entry at the end of each month's list.
  void enter(std::u16string_view period, std::size_t startMonth, std::size_t endMonth, std::u16string_view resort,
             std::uint32_t resortId, std::u16string_view house, std::uint32_t houseId) {
    const auto [it, added] = places_.try_emplace(period);
    PeriodPlace& place = it->second;
    if (added) {
      place.count = startMonth == endMonth ? 1 : 2;
      place.month = {startMonth, endMonth};
      for (std::size_t k = 0; k < place.count; ++k) {
        std::vector<ShiftEntry>& shifts = list_.months[place.month[k]].shifts;
        place.entry[k] = shifts.size();
        place.id[k] = nextId_++;
        shifts.push_back(ShiftEntry{std::u16string(period), {}, {}});
      }
    }
    for (std::size_t k = 0; k < place.count; ++k) {
      ShiftEntry& entry = list_.months[place.month[k]].shifts[place.entry[k]];
      const std::uint64_t entryKey = place.id[k] << 32;
      if (resorts_.insert(entryKey | resortId)) {
        entry.resorts.emplace_back(resort);
      }
      if (houses_.insert(entryKey | houseId)) {
        entry.houses.emplace_back(house);
      }
    }
  }

 private:
  PriceList& list_;
  std::unordered_map<std::u16string_view, PeriodPlace> places_;
  std::uint64_t nextId_ = 0;
  KeySet resorts_;
  KeySet houses_;
};

// Every period of every column-header row goes into the month it starts in
// and the month it ends in, for the resort and house of the block's first
// unit row (two rows below). A column-header row without two rows after it
// has no unit row and adds nothing; a period whose month reads outside 0 to
// 12 cannot be placed and is skipped.
void buildMonths(PriceList& list) {
  for (std::size_t m = 0; m < list.months.size(); ++m) {
    list.months[m] = MonthEntry{std::u16string(MonthNames[m]), {}};
  }
  MonthBuilder months(list);
  Names names;
  const TextTable& table = list.accommodationTable;
  for (std::size_t h = table.firstRow(); table.hasRow(h); ++h) {
    if (table.cell(h, UnitField::Resort) != ColumnHeaderKey || !table.hasRow(h + 2)) {
      continue;
    }
    const std::u16string_view resort = table.cell(h + 2, UnitField::Resort);
    const std::u16string_view house = table.cell(h + 2, UnitField::House);
    const std::uint32_t resortId = names.id(resort);
    const std::uint32_t houseId = names.id(house);
    // Only the fields the row has: beyond them every cell is empty, and
    // testing them all would make a wide grid with many column-header rows
    // cost width x rows.
    const std::size_t lastField = std::min(list.priceListColumnCount, fieldCount(table.rowText(h), FieldSeparator));
    for (std::size_t f = FirstPriceField; f <= lastField; ++f) {
      const std::u16string_view period = table.cell(h, f);
      if (period.empty()) {
        continue;
      }
      const std::int64_t startMonth = readInteger(midChars(period, 4, 2));
      const std::int64_t endMonth = readInteger(midChars(period, 10, 2));
      if (startMonth < 0 || startMonth > 12 || endMonth < 0 || endMonth > 12) {
        continue;
      }
      months.enter(period, static_cast<std::size_t>(startMonth), static_cast<std::size_t>(endMonth), resort,
                   resortId, house, houseId);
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

PriceList buildPriceList(std::u16string_view priceListText, ModelLines* lines) {
  PriceList list;
  PriceListHeader header = readHeader(priceListText);
  list.priceListYear = header.priceListYear;
  list.priceListDate = std::move(header.priceListDate);
  list.requiredVersion = std::move(header.requiredVersion);
  list.priceListColumnCount = gridWidth(priceListText);
  list.euroDiscountTable = TextTable(0, list.priceListColumnCount);
  list.accommodationTable = TextTable(1, list.priceListColumnCount);
  if (lines != nullptr) {
    *lines = ModelLines{};
  }
  readSections(priceListText, list, lines);
  buildResorts(list);
  buildMonths(list);
  sortMonths(list);
  return list;
}

}  // namespace kalkulo

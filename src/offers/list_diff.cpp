// The comparison of two price models. Records without a key of their own
// (discount classes) are paired in stages: equal records first, so that a
// moved row is no change, then by what most likely stayed (class and
// validity, then class and description). The accommodation is compared as
// prices by unit and shift: every priced cell of both lists is noted with
// numbers for its unit and shift, both lists sorted by them and walked
// together, so that the whole is linear in the lists' size but for the sort.
#include "offers/list_diff.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/text.h"
#include "pricelist/format.h"

namespace kalkulo {

namespace {

using View = std::u16string_view;

constexpr char16_t KeyJoint = u'\x1f';

std::u16string joined(std::initializer_list<View> parts) {
  std::u16string key;
  for (const View part : parts) {
    key.append(part);
    key.push_back(KeyJoint);
  }
  return key;
}

// Pairs of records of before and after; the records left over came or went.
struct Matching {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;  // in the order of after
  std::vector<std::size_t> removed;                        // in the order of before
  std::vector<std::size_t> added;                          // in the order of after
};

// Pairs records stage by stage: at each stage a record of before takes the
// first record of after, not yet paired, with the same key.
template <typename T>
Matching matchRecords(const std::vector<T>& before, const std::vector<T>& after,
                      const std::vector<std::function<std::u16string(const T&)>>& stages) {
  std::vector<bool> beforeTaken(before.size(), false);
  std::vector<bool> afterTaken(after.size(), false);
  Matching m;
  for (const auto& key : stages) {
    std::unordered_map<std::u16string, std::deque<std::size_t>> waiting;
    for (std::size_t j = 0; j < after.size(); ++j) {
      if (!afterTaken[j]) waiting[key(after[j])].push_back(j);
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (beforeTaken[i]) continue;
      const auto it = waiting.find(key(before[i]));
      if (it == waiting.end() || it->second.empty()) continue;
      const std::size_t j = it->second.front();
      it->second.pop_front();
      beforeTaken[i] = afterTaken[j] = true;
      m.pairs.emplace_back(i, j);
    }
  }
  std::sort(m.pairs.begin(), m.pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (!beforeTaken[i]) m.removed.push_back(i);
  }
  for (std::size_t j = 0; j < after.size(); ++j) {
    if (!afterTaken[j]) m.added.push_back(j);
  }
  return m;
}

std::size_t lineAt(const std::vector<std::uint32_t>& lines, std::size_t index) {
  return index < lines.size() ? lines[index] : 0;
}

// Warnings about one figure that changed from before to after.
void warnFigure(std::vector<DiffWarning>& out, DiffWarning base, std::u16string part, std::int64_t before,
                std::int64_t after, const DiffThresholds& t) {
  if (before == after) return;
  base.part = std::move(part);
  base.before = before;
  base.after = after;
  if (after == 0) {
    base.kind = WarningKind::BecomesZero;
  } else if (before > 0 && after > 0) {
    const double factor = static_cast<double>(after) / static_cast<double>(before);
    const double change = std::abs(factor - 1) * 100;
    if ((factor >= t.tenfoldLow && factor <= t.tenfoldHigh) ||
        (factor <= 1 / t.tenfoldLow && factor >= 1 / t.tenfoldHigh)) {
      base.kind = WarningKind::Tenfold;
    } else if (change > t.changePercent) {
      base.kind = WarningKind::LargeChange;
    } else {
      return;
    }
  } else {
    return;
  }
  out.push_back(std::move(base));
}

// ---- header, fares, discount classes --------------------------------------

void diffHeader(const PriceList& a, const PriceList& b, PriceListDiff& d) {
  if (a.priceListDate != b.priceListDate) d.header.push_back({HeaderField::Date, a.priceListDate, b.priceListDate});
  if (a.requiredVersion != b.requiredVersion) {
    d.header.push_back({HeaderField::RequiredVersion, a.requiredVersion, b.requiredVersion});
  }
  if (a.priceListYear != b.priceListYear) {
    d.header.push_back({HeaderField::Year, decimalText(a.priceListYear), decimalText(b.priceListYear)});
  }
}

bool sameFares(const TransportPrice& a, const TransportPrice& b) {
  return a.adultPrice == b.adultPrice && a.childPrice == b.childPrice;
}

// A place with the number of records of the same place before it.
std::vector<std::u16string> fareKeys(const std::vector<TransportPrice>& fares) {
  std::unordered_map<View, std::size_t> seen;
  std::vector<std::u16string> keys;
  for (const TransportPrice& fare : fares) {
    keys.push_back(joined({fare.place, decimalText(static_cast<std::int64_t>(seen[fare.place]++))}));
  }
  return keys;
}

void diffFares(const LinedPriceList& a, const LinedPriceList& b, const DiffThresholds& t, PriceListDiff& d) {
  const std::vector<std::u16string> beforeKeys = fareKeys(a.list.transportPrices);
  const std::vector<std::u16string> afterKeys = fareKeys(b.list.transportPrices);
  const Matching m = matchRecords<std::u16string>(beforeKeys, afterKeys, {[](const std::u16string& k) { return k; }});
  const auto& before = a.list.transportPrices;
  const auto& after = b.list.transportPrices;
  auto pair = m.pairs.begin();
  for (std::size_t j = 0; j < after.size(); ++j) {
    const std::size_t newLine = lineAt(b.lines.transportPrices, j);
    if (pair != m.pairs.end() && pair->second == j) {
      const std::size_t i = (pair++)->first;
      if (sameFares(before[i], after[j])) continue;
      d.fares.push_back({ChangeKind::Changed, before[i], after[j], lineAt(a.lines.transportPrices, i), newLine});
      DiffWarning w;
      w.newLine = newLine;
      w.oldLine = lineAt(a.lines.transportPrices, i);
      w.place = after[j].place;
      warnFigure(d.warnings, w, u"adult", before[i].adultPrice, after[j].adultPrice, t);
      warnFigure(d.warnings, w, u"child", before[i].childPrice, after[j].childPrice, t);
    } else {
      d.fares.push_back({ChangeKind::Added, {}, after[j], 0, newLine});
    }
  }
  std::unordered_set<View> placesAfter;
  for (const TransportPrice& fare : after) placesAfter.insert(fare.place);
  for (const std::size_t i : m.removed) {
    const std::size_t oldLine = lineAt(a.lines.transportPrices, i);
    const std::size_t newLine = b.lines.sectionEnds[0];
    d.fares.push_back({ChangeKind::Removed, before[i], {}, oldLine, newLine});
    if (placesAfter.count(before[i].place) == 0) {
      DiffWarning w;
      w.kind = WarningKind::DepartureLosesFare;
      w.newLine = newLine;
      w.oldLine = oldLine;
      w.place = before[i].place;
      d.warnings.push_back(std::move(w));
    }
  }
}

std::u16string percentKeyAll(const PercentDiscountClass& c) {
  return joined({decimalText(c.classNumber), c.validFrom, c.validTo, decimalText(c.percent), c.text});
}

void diffPercentClasses(const LinedPriceList& a, const LinedPriceList& b, const DiffThresholds& t,
                        PriceListDiff& d) {
  using C = PercentDiscountClass;
  const auto& before = a.list.percentDiscountClasses;
  const auto& after = b.list.percentDiscountClasses;
  const Matching m = matchRecords<C>(
      before, after,
      {percentKeyAll, [](const C& c) { return joined({decimalText(c.classNumber), c.validFrom, c.validTo}); },
       [](const C& c) { return joined({decimalText(c.classNumber), c.text}); }});
  const auto warnLarge = [&](const C& c, const C* old, std::size_t newLine, std::size_t oldLine) {
    if (c.classNumber == 0 || c.percent <= t.discountPercent || (old != nullptr && old->percent == c.percent)) return;
    DiffWarning w;
    w.kind = WarningKind::LargeDiscount;
    w.newLine = newLine;
    w.oldLine = oldLine;
    w.discount = c.text;
    w.before = old != nullptr ? old->percent : 0;
    w.after = c.percent;
    d.warnings.push_back(std::move(w));
  };
  auto pair = m.pairs.begin();
  for (std::size_t j = 0; j < after.size(); ++j) {
    const std::size_t newLine = lineAt(b.lines.percentDiscountClasses, j);
    if (pair != m.pairs.end() && pair->second == j) {
      const std::size_t i = (pair++)->first;
      if (percentKeyAll(before[i]) == percentKeyAll(after[j])) continue;
      const std::size_t oldLine = lineAt(a.lines.percentDiscountClasses, i);
      d.percentClasses.push_back({ChangeKind::Changed, before[i], after[j], oldLine, newLine});
      warnLarge(after[j], &before[i], newLine, oldLine);
    } else {
      d.percentClasses.push_back({ChangeKind::Added, {}, after[j], 0, newLine});
      warnLarge(after[j], nullptr, newLine, 0);
    }
  }
  for (const std::size_t i : m.removed) {
    d.percentClasses.push_back(
        {ChangeKind::Removed, before[i], {}, lineAt(a.lines.percentDiscountClasses, i), b.lines.sectionEnds[1]});
  }
}

// The class rows of the euro table as the pricing reads them.
std::vector<EuroClass> euroClasses(const PriceList& list) {
  const TextTable& table = list.euroDiscountTable;
  // The first column of each place of the header row.
  std::vector<std::pair<std::size_t, View>> places;
  std::unordered_set<View> seen;
  for (std::size_t f = EuroClassField::FirstPlace; f <= table.columnCount(); ++f) {
    const View place = table.cell(0, f);
    if (seen.insert(place).second) places.emplace_back(f, place);
  }
  std::vector<EuroClass> classes;
  for (std::size_t r = 1; table.hasRow(r); ++r) {
    EuroClass c{std::u16string(table.cell(r, EuroClassField::ClassId)),
                std::u16string(table.cell(r, EuroClassField::ValidFrom)),
                std::u16string(table.cell(r, EuroClassField::ValidTo)),
                std::u16string(table.cell(r, EuroClassField::Text)),
                table.cell(r, EuroClassField::LoneTraveller) == LoneTravellerMarker,
                {}};
    for (const auto& [field, place] : places) {
      const View cell = table.cell(r, field);
      const std::size_t cut = cell.find(PlacePairSeparator);
      const std::int64_t percent = readInteger(cell.substr(0, cut));
      std::int64_t euros = 0;
      if (cut != View::npos) {
        const View rest = cell.substr(cut + PlacePairSeparator.size());
        euros = readInteger(rest.substr(0, rest.find(PlacePairSeparator)));
      }
      if (percent != 0 || euros != 0) c.pairs.push_back({std::u16string(place), percent, euros});
    }
    std::sort(c.pairs.begin(), c.pairs.end(), [](const EuroPair& x, const EuroPair& y) { return x.place < y.place; });
    classes.push_back(std::move(c));
  }
  return classes;
}

std::u16string euroKeyAll(const EuroClass& c) {
  std::u16string key = joined({c.classId, c.validFrom, c.validTo, c.text, c.loneTravellerRule ? u"1" : u"0"});
  for (const EuroPair& p : c.pairs) key += joined({p.place, decimalText(p.percent), decimalText(p.euros)});
  return key;
}

void diffEuroClasses(const LinedPriceList& a, const LinedPriceList& b, const DiffThresholds& t, PriceListDiff& d) {
  const std::vector<EuroClass> before = euroClasses(a.list);
  const std::vector<EuroClass> after = euroClasses(b.list);
  const Matching m = matchRecords<EuroClass>(
      before, after,
      {euroKeyAll, [](const EuroClass& c) { return joined({c.classId, c.validFrom, c.validTo}); },
       [](const EuroClass& c) { return joined({c.classId, c.text}); }});
  // Row r of the table is class r - 1 here.
  const auto oldLineOf = [&](std::size_t i) { return lineAt(a.lines.euroDiscountRows, i + 1); };
  const auto newLineOf = [&](std::size_t j) { return lineAt(b.lines.euroDiscountRows, j + 1); };
  const auto warnLarge = [&](const EuroClass& c, const EuroClass* old, std::size_t newLine, std::size_t oldLine) {
    if (c.classId == InformationClassId) return;
    for (const EuroPair& p : c.pairs) {
      if (static_cast<double>(p.percent) <= t.discountPercent) continue;
      std::int64_t was = 0;
      if (old != nullptr) {
        for (const EuroPair& q : old->pairs) {
          if (q.place == p.place) was = q.percent;
        }
      }
      if (was == p.percent) continue;
      DiffWarning w;
      w.kind = WarningKind::LargeDiscount;
      w.newLine = newLine;
      w.oldLine = oldLine;
      w.discount = c.text;
      w.place = p.place;
      w.before = was;
      w.after = p.percent;
      d.warnings.push_back(std::move(w));
    }
  };
  auto pair = m.pairs.begin();
  for (std::size_t j = 0; j < after.size(); ++j) {
    if (pair != m.pairs.end() && pair->second == j) {
      const std::size_t i = (pair++)->first;
      if (before[i] == after[j]) continue;
      d.euroClasses.push_back({ChangeKind::Changed, before[i], after[j], oldLineOf(i), newLineOf(j)});
      warnLarge(after[j], &before[i], newLineOf(j), oldLineOf(i));
    } else {
      d.euroClasses.push_back({ChangeKind::Added, {}, after[j], 0, newLineOf(j)});
      warnLarge(after[j], nullptr, newLineOf(j), 0);
    }
  }
  for (const std::size_t i : m.removed) {
    d.euroClasses.push_back({ChangeKind::Removed, before[i], {}, oldLineOf(i), b.lines.sectionEnds[2]});
  }
}

// ---- accommodation ---------------------------------------------------------

PriceCell readCell(View cell) {
  if (cell == NotOfferedPrice) return {false, false, 0, 0};
  const std::size_t cut = cell.find(SplitPriceMarker);
  if (cut == View::npos) return {true, false, readInteger(cell), 0};
  const View rest = cell.substr(cut + SplitPriceMarker.size());
  return {true, true, readInteger(cell.substr(0, cut)), readInteger(rest.substr(0, rest.find(SplitPriceMarker)))};
}

struct ViewsHash {
  template <std::size_t N>
  std::size_t operator()(const std::array<View, N>& views) const {
    std::size_t h = 0;
    for (const View v : views) h = h * 1000003u ^ std::hash<View>()(v);
    return h;
  }
};

// Numbers for names, in order of first appearance.
template <std::size_t N>
class Interner {
 public:
  // The number of key, and whether it is new.
  std::pair<std::uint32_t, bool> id(const std::array<View, N>& key) {
    const auto [it, added] = ids_.try_emplace(key, static_cast<std::uint32_t>(ids_.size()));
    return {it->second, added};
  }
  std::size_t size() const { return ids_.size(); }
  void reserve(std::size_t count) { ids_.reserve(count); }

 private:
  std::unordered_map<std::array<View, N>, std::uint32_t, ViewsHash> ids_;
};

// Side 0 is the list before, side 1 the list after.
struct HouseInfo {
  View resort;
  View house;
  std::uint32_t resortId = 0;
  std::array<std::size_t, 2> line{};  // the first row's line; 0 when absent
  std::array<std::size_t, 2> units{};
};

// UnitTerms with a view of the euro class, so that a unit holds no text of
// its own.
struct TermsOfRow {
  bool smallChildBed = false;
  std::int64_t percentClass = 0;
  View euroClass;
  friend bool operator==(const TermsOfRow&, const TermsOfRow&) = default;
  UnitTerms terms() const { return {smallChildBed, percentClass, std::u16string(euroClass)}; }
};

struct UnitInfo {
  std::uint32_t house = 0;
  View type, capacity, key;
  std::array<TermsOfRow, 2> terms;
  std::array<std::size_t, 2> line{};
  std::array<std::size_t, 2> prices{};
};

struct ShiftInfo {
  View period;
  std::size_t rank = SIZE_MAX;
};

// One priced cell: a unit's price for a shift.
struct Cell {
  std::uint32_t unit;
  std::uint32_t shift;
  std::uint32_t line;
  View text;
  std::uint64_t key() const { return (std::uint64_t{unit} << 32) | shift; }
};

// A house's shift: how many units price it, and the first row's line.
struct HouseShift {
  std::size_t units = 0;
  std::size_t line = 0;
};

class AccommodationDiff {
 public:
  AccommodationDiff(const LinedPriceList& before, const LinedPriceList& after, const Availability& availability,
                    const DiffThresholds& thresholds, PriceListDiff& out)
      : sides_{&before, &after}, availability_(availability), t_(thresholds), out_(out) {}

  void run() {
    // The list after first, so that numbers follow its order. Mostly the
    // same units in both: about a unit per row of one list.
    unitIds_.reserve(sides_[1]->list.accommodationTable.rowCount());
    collect(1);
    collect(0);
    rankShifts();
    houseDiffs_.resize(houses_.size());
    priceRanks_.resize(houses_.size());
    for (std::size_t h = 0; h < houses_.size(); ++h) {
      houseDiffs_[h].resort = std::u16string(houses_[h].resort);
      houseDiffs_[h].house = std::u16string(houses_[h].house);
      houseDiffs_[h].oldLine = houses_[h].line[0];
      houseDiffs_[h].newLine = houses_[h].line[1];
    }
    compareUnits();
    compareCells();
    compareShifts();
    warnSoldRemoved();
    finish();
  }

 private:
  std::uint32_t houseOf(int side, std::size_t row, std::size_t line) {
    const TextTable& table = sides_[side]->list.accommodationTable;
    const View resort = table.cell(row, UnitField::Resort);
    const View house = table.cell(row, UnitField::House);
    const auto [id, added] = houseIds_.id({resort, house});
    if (added) houses_.push_back({resort, house, resortIds_.id({resort}).first, {}, {}});
    HouseInfo& info = houses_[id];
    if (info.line[side] == 0) info.line[side] = line;
    return id;
  }

  std::uint32_t unitOf(int side, std::size_t row, std::uint32_t house, std::size_t line) {
    const TextTable& table = sides_[side]->list.accommodationTable;
    const View type = table.cell(row, UnitField::Type);
    const View capacity = table.cell(row, UnitField::Capacity);
    const View key = table.cell(row, UnitField::Key);
    const auto [id, added] = unitIds_.id({houses_[house].resort, houses_[house].house, type, capacity, key});
    if (added) units_.push_back({house, type, capacity, key, {}, {}, {}});
    UnitInfo& info = units_[id];
    if (info.line[side] == 0) {
      info.line[side] = line;
      info.terms[side] = {readInteger(table.cell(row, UnitField::SmallChildBed)) > 0,
                          readInteger(table.cell(row, UnitField::PercentClass)), table.cell(row, UnitField::EuroClass)};
      ++houses_[house].units[side];
    }
    return id;
  }

  // Every priced cell of one list: the unit rows of each block, from the
  // third row after its column-header row up to the next column-header row,
  // under the block's shifts (the first column of each).
  void collect(int side) {
    const TextTable& table = sides_[side]->list.accommodationTable;
    const std::vector<std::uint32_t>& lines = sides_[side]->lines.accommodationRows;
    std::vector<Cell>& cells = cells_[side];
    std::vector<std::pair<std::size_t, std::uint32_t>> columns;
    // The house's shifts of the block's columns, looked up once per block
    // and house rather than once per cell.
    std::vector<HouseShift*> shiftsOfHouse;
    std::uint32_t houseOfShifts = UINT32_MAX;
    std::size_t header = 0;
    bool inBlock = false;
    for (std::size_t r = table.firstRow(); table.hasRow(r); ++r) {
      if (table.cell(r, UnitField::Resort) == ColumnHeaderKey) {
        header = r;
        inBlock = true;
        readColumns(table, r, columns);
        houseOfShifts = UINT32_MAX;
        continue;
      }
      if (!inBlock || r == header + 1 || table.cell(r, UnitField::Resort).empty()) continue;
      const std::size_t line = lineAt(lines, r - table.firstRow());
      const std::uint32_t house = houseOf(side, r, line);
      const std::uint32_t unit = unitOf(side, r, house, line);
      if (house != houseOfShifts) {
        houseOfShifts = house;
        shiftsOfHouse.clear();
        for (const auto& column : columns) {
          shiftsOfHouse.push_back(&houseShifts_[side][(std::uint64_t{house} << 32) | column.second]);
        }
      }
      for (std::size_t k = 0; k < columns.size(); ++k) {
        cells.push_back({unit, columns[k].second, static_cast<std::uint32_t>(line), table.cell(r, columns[k].first)});
        HouseShift& hs = *shiftsOfHouse[k];
        if (hs.units++ == 0) hs.line = line;
      }
      units_[unit].prices[side] += columns.size();
    }
    sortByUnitAndShift(cells);
  }

  // By unit (the numbers are dense: a counting sort), then by shift within
  // each unit, cells of the same unit and shift in the order of their rows.
  void sortByUnitAndShift(std::vector<Cell>& cells) const {
    std::vector<std::size_t> start(units_.size() + 1, 0);
    for (const Cell& c : cells) ++start[c.unit + 1];
    for (std::size_t u = 1; u < start.size(); ++u) start[u] += start[u - 1];
    std::vector<Cell> sorted(cells.size());
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (const Cell& c : cells) sorted[next[c.unit]++] = c;
    for (std::size_t u = 0; u + 1 < start.size(); ++u) {
      std::stable_sort(sorted.begin() + static_cast<std::ptrdiff_t>(start[u]),
                       sorted.begin() + static_cast<std::ptrdiff_t>(start[u + 1]),
                       [](const Cell& x, const Cell& y) { return x.shift < y.shift; });
    }
    cells = std::move(sorted);
  }

  void readColumns(const TextTable& table, std::size_t row, std::vector<std::pair<std::size_t, std::uint32_t>>& columns) {
    columns.clear();
    const std::size_t last = std::min(table.columnCount(), fieldCount(table.rowText(row), FieldSeparator));
    for (std::size_t f = FirstPriceField; f <= last; ++f) {
      const View period = table.cell(row, f);
      if (period.empty()) continue;
      const auto [id, added] = shiftIds_.id({period});
      if (added) shifts_.push_back({period});
      const std::uint32_t shiftId = id;
      const bool repeated = std::any_of(columns.begin(), columns.end(), [shiftId](const auto& c) { return c.second == shiftId; });
      if (!repeated) columns.emplace_back(f, id);
    }
  }

  // The selectors' order of the shifts: month by month, as the shift
  // selector lists them; the list after first, then the one before.
  void rankShifts() {
    std::size_t rank = 0;
    for (const int side : {1, 0}) {
      for (const MonthEntry& month : sides_[side]->list.months) {
        for (const ShiftEntry& entry : month.shifts) {
          const auto [id, added] = shiftIds_.id({entry.period});
          if (added) shifts_.push_back({entry.period});
          if (shifts_[id].rank == SIZE_MAX) shifts_[id].rank = rank++;
        }
      }
    }
    for (ShiftInfo& s : shifts_) {
      if (s.rank == SIZE_MAX) s.rank = rank++;
    }
  }

  UnitName nameOf(std::uint32_t unit) const {
    const UnitInfo& u = units_[unit];
    return {std::u16string(u.type), std::u16string(u.capacity), std::u16string(u.key)};
  }

  bool housePresent(std::uint32_t house, int side) const { return houses_[house].line[side] != 0; }

  void compareUnits() {
    for (std::uint32_t u = 0; u < units_.size(); ++u) {
      const UnitInfo& info = units_[u];
      if (!housePresent(info.house, 0) || !housePresent(info.house, 1)) continue;
      if (info.line[0] != 0 && info.line[1] != 0 && info.terms[0] == info.terms[1]) continue;
      UnitChange change{ChangeKind::Changed, nameOf(u), info.terms[0].terms(), info.terms[1].terms(),
                        0, info.line[0], info.line[1]};
      if (info.line[0] == 0) {
        change.kind = ChangeKind::Added;
        change.prices = info.prices[1];
      } else if (info.line[1] == 0) {
        change.kind = ChangeKind::Removed;
        change.prices = info.prices[0];
        change.newLine = houses_[info.house].line[1];
      }
      houseDiffs_[info.house].units.push_back(std::move(change));
    }
  }

  bool shiftPresent(std::uint32_t house, std::uint32_t shift, int side) const {
    return houseShifts_[side].count((std::uint64_t{house} << 32) | shift) != 0;
  }

  // A price that came or went where the unit and the shift stay.
  bool standsAlone(const Cell& c) const {
    const UnitInfo& u = units_[c.unit];
    return u.line[0] != 0 && u.line[1] != 0 && shiftPresent(u.house, c.shift, 0) && shiftPresent(u.house, c.shift, 1);
  }

  void comparePair(const Cell& before, const Cell& after) {
    if (before.text == after.text) return;
    const PriceCell a = readCell(before.text);
    const PriceCell b = readCell(after.text);
    if (a == b) return;
    const UnitInfo& u = units_[after.unit];
    HouseDiff& house = houseDiffs_[u.house];
    house.prices.push_back({ChangeKind::Changed, nameOf(after.unit), std::u16string(shifts_[after.shift].period), a,
                            b, before.line, after.line});
    priceRanks_[u.house].push_back(shifts_[after.shift].rank);
    DiffWarning w;
    w.newLine = after.line;
    w.oldLine = before.line;
    w.resort = house.resort;
    w.house = house.house;
    w.unit = nameOf(after.unit);
    w.shift = std::u16string(shifts_[after.shift].period);
    if (a.offered && !b.offered) {
      w.kind = WarningKind::BecomesZero;
      w.part = u"price";
      w.before = a.price;
      out_.warnings.push_back(std::move(w));
      return;
    }
    if (!a.offered || !b.offered) return;
    if (a.split && b.split) {
      warnFigure(out_.warnings, w, u"bus", a.price, b.price, t_);
      warnFigure(out_.warnings, w, u"own", a.ownPart, b.ownPart, t_);
    } else {
      warnFigure(out_.warnings, w, u"price", a.price, b.price, t_);
    }
  }

  void compareCells() {
    const std::vector<Cell>& a = cells_[0];
    const std::vector<Cell>& b = cells_[1];
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
      const std::uint64_t key = std::min(i < a.size() ? a[i].key() : UINT64_MAX, j < b.size() ? b[j].key() : UINT64_MAX);
      for (; i < a.size() && j < b.size() && a[i].key() == key && b[j].key() == key; ++i, ++j) comparePair(a[i], b[j]);
      for (; i < a.size() && a[i].key() == key; ++i) lonePrice(a[i], ChangeKind::Removed);
      for (; j < b.size() && b[j].key() == key; ++j) lonePrice(b[j], ChangeKind::Added);
    }
  }

  void lonePrice(const Cell& c, ChangeKind kind) {
    if (!standsAlone(c)) return;
    const UnitInfo& u = units_[c.unit];
    const bool added = kind == ChangeKind::Added;
    houseDiffs_[u.house].prices.push_back({kind, nameOf(c.unit), std::u16string(shifts_[c.shift].period),
                                           added ? PriceCell{} : readCell(c.text), added ? readCell(c.text) : PriceCell{},
                                           added ? 0 : c.line, added ? c.line : u.line[1]});
    priceRanks_[u.house].push_back(shifts_[c.shift].rank);
  }

  void compareShifts() {
    for (const int side : {1, 0}) {
      for (const auto& [key, hs] : houseShifts_[side]) {
        const auto house = static_cast<std::uint32_t>(key >> 32);
        const auto shift = static_cast<std::uint32_t>(key & 0xffffffffu);
        if (!housePresent(house, 0) || !housePresent(house, 1) || shiftPresent(house, shift, 1 - side)) continue;
        const bool added = side == 1;
        houseDiffs_[house].shifts.push_back({added ? ChangeKind::Added : ChangeKind::Removed,
                                             std::u16string(shifts_[shift].period), hs.units, added ? 0 : hs.line,
                                             added ? hs.line : houses_[house].line[1]});
      }
    }
  }

  // The line of the list after nearest to a house that may be gone from it:
  // its first row, or the first line of the accommodation section.
  std::size_t newLineNear(std::uint32_t house) const {
    if (houses_[house].line[1] != 0) return houses_[house].line[1];
    const std::uint32_t terminator = sides_[1]->lines.sectionEnds[2];
    return terminator != 0 ? terminator + 1 : 0;
  }

  // Units that the availability marks sold for a shift that the list after
  // no longer offers them (found by their availability key).
  void warnSoldRemoved() {
    std::unordered_set<std::u16string> sold;
    for (const ShiftAvailability& shift : availability_) {
      if (findShiftAvailability(availability_, shift.startDate) != &shift) continue;
      for (const UnitAvailability& unit : shift.units) {
        if (unit.available == 0) sold.insert(joined({shift.startDate, unit.unitKey}));
      }
    }
    if (sold.empty()) return;
    const auto soldKey = [&](const Cell& c) {
      const View key = units_[c.unit].key;
      if (key.find(AvailabilityKeyMark) == View::npos || !readCell(c.text).offered) return std::u16string();
      std::u16string k = joined({shifts_[c.shift].period.substr(0, 5), key});
      return sold.count(k) != 0 ? joined({shifts_[c.shift].period, key}) : std::u16string();
    };
    std::unordered_set<std::u16string> stillOffered;
    for (const Cell& c : cells_[1]) {
      std::u16string k = soldKey(c);
      if (!k.empty()) stillOffered.insert(std::move(k));
    }
    std::unordered_set<std::u16string> warned;
    for (const Cell& c : cells_[0]) {
      std::u16string k = soldKey(c);
      if (k.empty() || stillOffered.count(k) != 0 || !warned.insert(k).second) continue;
      const UnitInfo& u = units_[c.unit];
      DiffWarning w;
      w.kind = WarningKind::SoldRemoved;
      w.newLine = u.line[1] != 0 ? u.line[1] : newLineNear(u.house);
      w.oldLine = c.line;
      w.resort = std::u16string(houses_[u.house].resort);
      w.house = std::u16string(houses_[u.house].house);
      w.unit = nameOf(c.unit);
      w.shift = std::u16string(shifts_[c.shift].period);
      out_.warnings.push_back(std::move(w));
    }
  }

  // The houses in the selectors' order (resorts by first appearance, then
  // their houses), each house's changes in order.
  void finish() {
    std::vector<std::uint32_t> order;
    for (std::uint32_t h = 0; h < houses_.size(); ++h) {
      HouseDiff& d = houseDiffs_[h];
      const bool before = housePresent(h, 0);
      const bool after = housePresent(h, 1);
      if (before != after) {
        d.whole = after ? ChangeKind::Added : ChangeKind::Removed;
        d.unitCount = houses_[h].units[after ? 1 : 0];
        d.newLine = newLineNear(h);
      }
      if (!d.empty()) order.push_back(h);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t x, std::uint32_t y) { return houses_[x].resortId < houses_[y].resortId; });
    for (const std::uint32_t h : order) {
      HouseDiff& d = houseDiffs_[h];
      // The prices came in unit order; by shift, each shift's in unit order.
      const std::vector<std::size_t>& ranks = priceRanks_[h];
      std::vector<std::size_t> byShift(d.prices.size());
      for (std::size_t k = 0; k < byShift.size(); ++k) byShift[k] = k;
      std::stable_sort(byShift.begin(), byShift.end(), [&](std::size_t x, std::size_t y) { return ranks[x] < ranks[y]; });
      std::vector<PriceChange> prices;
      prices.reserve(d.prices.size());
      for (const std::size_t k : byShift) prices.push_back(std::move(d.prices[k]));
      d.prices = std::move(prices);
      std::sort(d.shifts.begin(), d.shifts.end(), [&](const ShiftChange& x, const ShiftChange& y) {
        return shifts_[shiftIds_.id({x.shift}).first].rank < shifts_[shiftIds_.id({y.shift}).first].rank;
      });
      out_.houses.push_back(std::move(d));
    }
  }

  std::array<const LinedPriceList*, 2> sides_;
  const Availability& availability_;
  const DiffThresholds& t_;
  PriceListDiff& out_;
  Interner<2> houseIds_;
  Interner<1> resortIds_;
  Interner<5> unitIds_;
  Interner<1> shiftIds_;
  std::vector<HouseInfo> houses_;
  std::vector<UnitInfo> units_;
  std::vector<ShiftInfo> shifts_;
  std::array<std::vector<Cell>, 2> cells_;
  std::array<std::unordered_map<std::uint64_t, HouseShift>, 2> houseShifts_;
  std::vector<HouseDiff> houseDiffs_;
  std::vector<std::vector<std::size_t>> priceRanks_;  // the shift rank of each of a house's prices
};

}  // namespace

LinedPriceList buildLinedPriceList(std::u16string_view priceListText) {
  LinedPriceList lined;
  lined.list = buildPriceList(priceListText, &lined.lines);
  return lined;
}

std::optional<double> changePercent(std::int64_t before, std::int64_t after) {
  if (before == 0) return std::nullopt;
  return (static_cast<double>(after) - static_cast<double>(before)) / static_cast<double>(before) * 100;
}

PriceListDiff::Counts PriceListDiff::counts() const {
  Counts c;
  const auto add = [&c](ChangeKind kind) {
    (kind == ChangeKind::Changed ? c.changed : kind == ChangeKind::Added ? c.added : c.removed) += 1;
  };
  c.changed += header.size();
  for (const auto& x : fares) add(x.kind);
  for (const auto& x : percentClasses) add(x.kind);
  for (const auto& x : euroClasses) add(x.kind);
  for (const HouseDiff& h : houses) {
    if (h.whole) add(*h.whole);
    for (const auto& x : h.prices) add(x.kind);
    for (const auto& x : h.units) add(x.kind);
    for (const auto& x : h.shifts) add(x.kind);
  }
  return c;
}

bool PriceListDiff::empty() const {
  return header.empty() && fares.empty() && percentClasses.empty() && euroClasses.empty() && houses.empty();
}

PriceListDiff diffPriceLists(const LinedPriceList& before, const LinedPriceList& after,
                             const Availability& availability, const DiffThresholds& thresholds) {
  PriceListDiff d;
  diffHeader(before.list, after.list, d);
  diffFares(before, after, thresholds, d);
  diffPercentClasses(before, after, thresholds, d);
  diffEuroClasses(before, after, thresholds, d);
  AccommodationDiff(before, after, availability, thresholds, d).run();
  std::stable_sort(d.warnings.begin(), d.warnings.end(),
                   [](const DiffWarning& x, const DiffWarning& y) { return x.newLine < y.newLine; });
  return d;
}

}  // namespace kalkulo

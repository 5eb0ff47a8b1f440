// The full result listing over a large generated price list, against the
// floor of touching every accommodation row once; and reading availability
// files with many distinct start dates.
#include <benchmark/benchmark.h>

#include <string>

#include "availability/availability.h"
#include "offers/listing.h"
#include "platform/text.h"
#include "pricelist/model.h"
#include "pricelist/selection.h"

namespace kalkulo {
namespace {

constexpr std::size_t Blocks = 100;
constexpr std::size_t UnitsPerBlock = 1000;  // 100 000 unit rows
constexpr std::size_t Columns = 12;
const std::u16string Shift = u"04.07-14.07";

// 100 blocks that all hold the shift (in changing columns), so every unit row
// is a candidate. One row in five is of the resort Sarti, and capacities run
// 1 to 20 independently, so 1 000 rows fit two adults.
PriceList generatePriceList() {
  PriceList list;
  list.priceListColumnCount = Columns;
  list.priceListYear = 2024;
  list.transportPrices.push_back({u"Beograd", 50, 25});
  list.percentDiscountClasses = {
      {0, u"01.05", u"30.09", 0, u"Boravišna taksa(novi_red)plaća se na licu mesta"},
      {1, u"01.05", u"30.06", 10, u"Rani termin(novi_red)do 30.06."},
      {1, u"01.07", u"31.08", 5, u"Leto"},
      {2, u"01.07", u"31.08", 7, u"Porodice(novi_red)sa decom"},
      {3, u"01.05", u"30.09", 0, u"Bez popusta"},
  };
  list.euroDiscountTable = TextTable(0, Columns);
  list.euroDiscountTable.appendRow(u",,,,,Beograd");
  list.euroDiscountTable.appendRow(u"A,01.05,30.09,Autobus,1,10;45");
  list.accommodationTable = TextTable(1, Columns);
  const std::u16string resorts[] = {u"Sarti", u"Hanioti", u"Polihrono", u"Pefkohori", u"Kalitea"};
  std::size_t unit = 0;
  for (std::size_t b = 0; b < Blocks; ++b) {
    std::u16string header = u"grad,,,,,,,";
    for (std::size_t c = 9; c <= Columns; ++c) {
      header += u",";
      header += (c - 9 == b % 4) ? Shift : u"0" + decimalText(static_cast<std::int64_t>(c)) + u".06-10.06";
    }
    list.accommodationTable.appendRow(header);
    list.accommodationTable.appendRow(u",,,,,,,,cena,cena,cena,cena");
    for (std::size_t i = 0; i < UnitsPerBlock; ++i, ++unit) {
      const auto n = static_cast<std::int64_t>(unit);
      std::u16string row = resorts[unit % 5];
      row += u",Vila " + decimalText(n % 37) + u",studio," + decimalText(n / 5 % 20 + 1) + u",1," +
             decimalText(n % 4) + u",A,K|" + decimalText(n) + u"|S";
      for (std::size_t c = 9; c <= Columns; ++c) {
        row += u"," + decimalText(300 + n % 211);
      }
      list.accommodationTable.appendRow(row);
    }
  }
  return list;
}

// Availability for the shift: every Sarti unit has a record, one in three sold.
Availability generateAvailability() {
  std::u16string text;
  for (std::int64_t n = 0; n < static_cast<std::int64_t>(Blocks * UnitsPerBlock); n += 5) {
    text += u"1,K,20240704,x," + decimalText(n) + u",S," + (n % 3 == 0 ? u"0" : u"1") + u"\n";
  }
  return parseAvailability(text);
}

SelectionState twoAdults() {
  SelectionState s;
  s.resort = u"Sarti";
  s.house = std::u16string(AllHousesItem);
  s.shift = Shift;
  s.departure = u"Beograd";
  s.adults = u"2";
  s.children6to12 = u"0";
  s.totalPersons = totalPersons(s);
  return s;
}

// The floor: field 1 of every accommodation row read once.
void BM_TouchEveryRow(benchmark::State& state) {
  const PriceList list = generatePriceList();
  const TextTable& table = list.accommodationTable;
  for (auto _ : state) {
    std::size_t sum = 0;
    for (std::size_t r = table.firstRow(); r < table.endRow(); ++r) {
      const std::u16string_view f = table.cell(r, 1);
      sum += f.size() + (f.empty() ? 0 : f[0]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["rows"] = static_cast<double>(table.rowCount());
}
BENCHMARK(BM_TouchEveryRow)->Unit(benchmark::kMicrosecond);

void BM_ListOffers(benchmark::State& state) {
  const PriceList list = generatePriceList();
  const Availability availability = generateAvailability();
  const SelectionState selection = twoAdults();
  std::size_t items = 0;
  std::size_t units = 0;
  for (auto _ : state) {
    const std::vector<OfferItem> result = listOfferItems(list, selection, availability);
    items = result.size();
    units = 0;
    for (const OfferItem& item : result) {
      units += item.depth == 0 ? 1 : 0;
    }
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["items"] = static_cast<double>(items);
  state.counters["units"] = static_cast<double>(units);
}
BENCHMARK(BM_ListOffers)->Unit(benchmark::kMicrosecond);

// Reading an availability file where every line has its own start date:
// the time per line must stay flat as the file grows.
void BM_ParseAvailabilityDistinctDates(benchmark::State& state) {
  const auto lines = static_cast<std::int64_t>(state.range(0));
  std::u16string text;
  const char16_t digits[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (std::int64_t n = 0; n < lines; ++n) {
    std::u16string date;
    for (std::int64_t v = n, k = 0; k < 4; ++k, v /= 36) {
      date.insert(date.begin(), digits[v % 36]);
    }
    text += u"1,K,2024" + date + u",x," + decimalText(n) + u",S,0\n";
  }
  for (auto _ : state) {
    const Availability a = parseAvailability(text);
    benchmark::DoNotOptimize(a.data());
  }
  state.SetComplexityN(lines);
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_ParseAvailabilityDistinctDates)
    ->Arg(25000)
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace kalkulo

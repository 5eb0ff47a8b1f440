// The comparison of a whole season on a generated list of about 100 000
// accommodation rows, against its baseline measured in the same run: one
// listing per shift of the season, as a user clicking through every shift
// would cause. BM_CompareSeason reports "ratio_to_listings", its time per run
// over that of the BM_ListEveryShift run just before it (own transport, then
// the bus), both in processor time of the thread.
#include <benchmark/benchmark.h>

#include <time.h>

#include <set>
#include <string>

#include "offers/compare.h"
#include "offers/listing.h"
#include "platform/text.h"
#include "pricelist/build.h"
#include "pricelist/selectors.h"
#include "support/generated_pricelist.h"

namespace {

using namespace kalkulo;

constexpr std::size_t TargetRows = 100000;

// 50 resorts, a house per block of 20 units, 150 shift periods, four per
// block; at least TargetRows accommodation rows.
const PriceList& generatedList() {
  static const PriceList list = [] {
    const std::string head =
        "datum cenovnika,01.04.2026,x,2.5c,y,2026,,,,,,\r\n"
        "cene prevoza\r\nBeograd,55,30\r\n@\r\n"
        "klase procentualnih popusta na zakup\r\n1,01.05,30.06,10,Popust\r\n0,01.05,30.09,0,Taksa\r\n@\r\n"
        "klase popusta u evrima\r\n,,,,,Beograd\r\nA,01.05,30.09,Evro,1,10;45\r\n@\r\n";
    std::size_t bytes = 4u << 20;
    for (;;) {
      std::string text = head;
      testdata::appendGeneratedAccommodation(text, bytes);
      PriceList built = buildPriceList(utf8ToUtf16(text));
      if (built.accommodationTable.rowCount() >= TargetRows) return built;
      bytes += bytes / 4;
    }
  }();
  return list;
}

// Every third unit of the resort's blocks sold in its block's first period.
Availability generatedAvailability(const PriceList& list) {
  std::string text;
  const std::size_t blocks = list.accommodationTable.rowCount() / 22;
  for (std::size_t block = 0; block < blocks; block += 50) {
    const std::string period = utf16ToUtf8(list.accommodationTable.cell(1 + block * 22, 9));
    const std::string date = "2026" + period.substr(3, 2) + period.substr(0, 2);
    for (int unit = 0; unit < 20; unit += 3) {
      text += "1,K," + date + ",x," + std::to_string(block) + "," + std::to_string(unit) + ",0\n";
    }
  }
  return decodeAvailability(text);
}

SelectionState selection(bool byBus) {
  SelectionState s;
  s.resort = u"Mesto0";
  s.house = std::u16string(AllHousesItem);
  s.departure = u"Beograd";
  s.adults = u"2";
  s.children6to12 = u"1";
  s.totalPersons = totalPersons(s);
  s.byBus = byBus;
  return s;
}

// The thread's processor time: the machine is shared, and wall time would
// count the other processes' turns.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double listingsSeconds = 0;  // BM_ListEveryShift's time per run, for the ratio

void BM_ListEveryShift(benchmark::State& state) {
  const PriceList& list = generatedList();
  const Availability availability = generatedAvailability(list);
  SelectionState s = selection(state.range(0) != 0);
  std::size_t shifts = 0;
  double seconds = 0;
  for (auto _ : state) {
    const double start = cpuSeconds();
    std::set<std::u16string> listed;  // a shift that touches two months once
    for (const std::u16string& month : monthSelector(list).items) {
      for (const std::u16string& shift : shiftSelector(list, month, s.resort, s.house).items) {
        if (!listed.insert(shift).second) continue;
        s.shift = shift;
        const OfferListing listing = listOffers(list, s, availability);
        benchmark::DoNotOptimize(listing.offers.data());
      }
    }
    shifts = listed.size();
    seconds += cpuSeconds() - start;
  }
  listingsSeconds = seconds / static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(list.accommodationTable.rowCount());
  state.counters["shifts"] = static_cast<double>(shifts);
}

void BM_CompareSeason(benchmark::State& state) {
  const PriceList& list = generatedList();
  const Availability availability = generatedAvailability(list);
  const SelectionState s = selection(state.range(0) != 0);
  std::size_t shifts = 0;
  double seconds = 0;
  for (auto _ : state) {
    const double start = cpuSeconds();
    const SeasonComparison season = compareShifts(list, s, availability);
    seconds += cpuSeconds() - start;
    shifts = season.shifts.size();
    benchmark::DoNotOptimize(season.shifts.data());
  }
  const double perRun = seconds / static_cast<double>(state.iterations());
  state.counters["shifts"] = static_cast<double>(shifts);
  state.counters["cpu_ms"] = perRun * 1e3;
  if (listingsSeconds > 0) state.counters["ratio_to_listings"] = perRun / listingsSeconds;
}

// Each comparison right after the baseline of its transport mode.
BENCHMARK(BM_ListEveryShift)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareSeason)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListEveryShift)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareSeason)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

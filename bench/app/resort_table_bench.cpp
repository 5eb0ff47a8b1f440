// Opening "Uporedi kuće" on a resort of 50 houses by 30 shifts (one of ten
// such resorts in the list, 3 000 units in all), against opening "Uporedi
// smene" for the same resort and party in the same run: the comparison
// worked out, the window filled, placed, shown and painted. Each reports the
// median of its openings in milliseconds of wall time (median_ms); the
// resort table also its ratio to the shift comparison's median
// (ratio_to_shift_comparison). Target: under 100 ms.
#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/compare_view.h"
#include "app/event_loop.h"
#include "app/fonts.h"
#include "app/main_window.h"
#include "app/resort_table.h"
#include "platform/text.h"
#include "pricelist/build.h"

namespace kalkulo {
namespace {

constexpr int Resorts = 10;
constexpr int Houses = 50;
constexpr int Shifts = 30;
constexpr int UnitsPerHouse = 6;

// dd.mm of a day of the season, day 0 being 1 May.
std::string seasonDate(int day) {
  static const int MonthDays[] = {31, 30, 31, 31, 30, 31};
  int month = 5;
  ++day;
  while (day > MonthDays[month - 5]) day -= MonthDays[month++ - 5];
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d.%02d", day % 100, month % 100);
  return buffer;
}

// Each house a block of its own with the 30 five-day shifts from 1 May;
// units of 2 to 7 beds, with a percentage and a euro discount class; prices
// differ by house and shift.
std::string generatedText() {
  // The header's fields set the grid's width: 8 fields and a price column
  // per shift.
  std::string text = "datum cenovnika,01.04.2026,x,2.5c,y,2026" + std::string(8 + Shifts - 6, ',') +
                     "\r\n"
      "cene prevoza\r\nBeograd,55,30\r\n@\r\n"
      "klase procentualnih popusta na zakup\r\n1,01.05,30.06,10,Popust\r\n0,01.05,30.09,0,Taksa\r\n@\r\n"
      "klase popusta u evrima\r\n,,,,,Beograd\r\nA,01.05,30.09,Evro,1,10;45\r\n@\r\n";
  std::string header = "grad,objekat,tip,kreveta,dete,proc,evro,kljuc";
  for (int s = 0; s < Shifts; ++s) header += "," + seasonDate(5 * s) + "-" + seasonDate(5 * s + 5);
  header += "\r\n,,,,,,,,cena\r\n";
  for (int r = 0; r < Resorts; ++r) {
    for (int h = 0; h < Houses; ++h) {
      text += header;
      for (int u = 0; u < UnitsPerHouse; ++u) {
        const std::string key = "K" + std::to_string(r) + "|" + std::to_string(h) + "|" + std::to_string(u);
        text += "Mesto" + std::to_string(r) + ",Kuca " + std::to_string(h) + ",apartman," + std::to_string(u + 2) +
                ",1,1,A," + key;
        for (int s = 0; s < Shifts; ++s) {
          const int price = 300 + (h * 37 + s * 11 + u * 13) % 400;
          text += "," + std::to_string(price) + (s % 3 == 0 ? "*/" + std::to_string(price / 4) : "");
        }
        text += "\r\n";
      }
    }
  }
  text += "@\r\n";
  return text;
}

// Every fifth unit of the resort sold in every third shift.
std::string generatedAvailability() {
  std::string text;
  int line = 0;
  for (int h = 0; h < Houses; ++h) {
    for (int u = 0; u < UnitsPerHouse; ++u) {
      if ((h * UnitsPerHouse + u) % 5 != 0) continue;
      for (int s = 0; s < Shifts; s += 3) {
        const std::string start = seasonDate(5 * s);
        text += std::to_string(++line) + ",K0,2026" + start.substr(3, 2) + start.substr(0, 2) + ",x," +
                std::to_string(h) + "," + std::to_string(u) + ",0\n";
      }
    }
  }
  return text;
}

struct Resort {
  PriceList list = buildPriceList(utf8ToUtf16(generatedText()));
  Availability availability = decodeAvailability(generatedAvailability());
  Fonts fonts = loadFonts();
  SelectionState selection;
  MainWindow window{fonts, WindowLeft, WindowTop, ClientWidth, ClientHeight};
  EventLoop loop{window, list, selection, availability, {}};
  ShiftComparer* shifts = new ShiftComparer(window, loop, list, selection, availability);
  HouseComparer* houses = new HouseComparer(window, loop, *shifts->button(), list, selection, availability);

  Resort() {
    window.setInitialControlStates(selection);
    selection.resort = u"Mesto0";
    selection.house = AllHousesItem;
    selection.adults = u"2";
    selection.children6to12 = u"1";
    selection.departure = u"Beograd";
    selection.totalPersons = totalPersons(selection);
    window.show();
  }
};

Resort& resort() {
  static Resort r;
  return r;
}

using Clock = std::chrono::steady_clock;

double median(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms.empty() ? 0 : ms[ms.size() / 2];
}

// Opens (timed) and closes (not timed) the window of toggle in turn.
template <typename Comparer, typename Window>
double openings(benchmark::State& state, Comparer* comparer, Window* (Comparer::*window)()) {
  std::vector<double> ms;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    comparer->toggle();
    (comparer->*window)()->repaint();
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    state.SetIterationTime(took / 1e3);
    ms.push_back(took);
    comparer->toggle();
    QCoreApplication::processEvents();
  }
  return median(std::move(ms));
}

double shiftComparisonMs = 0;  // the baseline's median, for the ratio

void BM_OpenShiftComparison(benchmark::State& state) {
  Resort& r = resort();
  shiftComparisonMs = openings(state, r.shifts, &ShiftComparer::comparisonWindow);
  state.counters["median_ms"] = shiftComparisonMs;
  state.counters["shifts"] = static_cast<double>(r.shifts->season().shifts.size());
}

void BM_OpenResortTable(benchmark::State& state) {
  Resort& r = resort();
  const double ms = openings(state, r.houses, &HouseComparer::tableWindow);
  state.counters["median_ms"] = ms;
  state.counters["houses"] = static_cast<double>(r.houses->resort().houses.size());
  state.counters["shifts"] = static_cast<double>(r.houses->resort().shifts.size());
  if (shiftComparisonMs > 0) state.counters["ratio_to_shift_comparison"] = ms / shiftComparisonMs;
}

// The comparisons alone, without the windows.
void BM_CompareShiftsAlone(benchmark::State& state) {
  Resort& r = resort();
  for (auto _ : state) benchmark::DoNotOptimize(compareShifts(r.list, r.selection, r.availability).shifts.data());
}

void BM_CompareHousesAlone(benchmark::State& state) {
  Resort& r = resort();
  for (auto _ : state) benchmark::DoNotOptimize(compareHouses(r.list, r.selection, r.availability).houses.data());
}

BENCHMARK(BM_CompareShiftsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareHousesAlone)->Unit(benchmark::kMillisecond);

// The baseline right before.
BENCHMARK(BM_OpenShiftComparison)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenResortTable)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace kalkulo

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

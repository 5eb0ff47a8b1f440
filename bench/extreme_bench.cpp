// The model build and the content check on very large price lists: the time
// per MB of the smallest size is the baseline, the time per MB of the larger
// sizes must stay close to it (a ratio near 1; a quadratic step would make it
// grow with the size: about 10 at ten times the size).
//
// Each larger run reports "ratio_to_first", its "ns_per_MB" against that of
// the first run of the same benchmark. BM_WideGrid is a grid as wide as it
// has column-header rows, BM_ManyClassesListing as many discount classes as
// units: shapes where a step that read the whole width, or every class, for
// every row would be quadratic.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "offers/listing.h"
#include "platform/text.h"
#include "pricelist/build.h"
#include "pricelist/check.h"
#include "support/generated_pricelist.h"

namespace {

using namespace kalkulo;

// A price list of about targetBytes: 50 resorts, a house per block of 20
// units, 150 shift periods, four of them per block.
std::string largePriceList(std::size_t targetBytes) {
  std::string text =
      "datum cenovnika,01.04.2026,x,2.5c,y,2026,,,,,,\r\n"
      "cene prevoza\r\nBeograd,55,30\r\n@\r\n"
      "klase procentualnih popusta na zakup\r\n1,01.05,30.09,10,Popust\r\n@\r\n"
      "klase popusta u evrima\r\n,,,,,Beograd\r\nA,01.05,30.09,Evro,1,10;45\r\n@\r\n";
  testdata::appendGeneratedAccommodation(text, targetBytes);
  return text;
}

// A grid as wide as it has blocks (about 10 000 per MB), every row with only
// nine fields: the shape on which testing every field of the grid for every
// column-header row grows with the square of the size.
std::string wideGridPriceList(std::size_t targetBytes) {
  const std::size_t blocks = targetBytes / 100;
  std::string text = "datum cenovnika,01.04.2026,x,2.5c,y,2026" + std::string(blocks, ',') + "\r\n@\r\n@\r\n@\r\n";
  text.reserve(targetBytes + 4096);
  for (std::size_t block = 0; block < blocks; ++block) {
    text.append("grad,objekat,tip,kreveta,dete,proc,evro,kljuc,10.07-20.07\r\n,,,,,,,,cena\r\nSarti,K");
    text.append(std::to_string(block)).append(",studio,2,0,1,,K|1|S,400\r\n");
  }
  text += "@\r\n";
  return text;
}

// As many percent and euro classes as units (about 2 000 of each per MB),
// every unit fitting the selection: the shape on which scanning every class
// for every unit grows with the square of the size.
std::string manyClassesPriceList(std::size_t targetBytes) {
  const std::size_t count = targetBytes / 100;
  std::string text = "datum cenovnika,01.04.2026,x,2.5c,y,2026,,,,,,\r\ncene prevoza\r\nBeograd,55,30\r\n@\r\n";
  for (std::size_t i = 0; i < count; ++i) text.append(std::to_string(i + 2)).append(",01.05,30.09,10,P\r\n");
  text += "1,01.05,30.09,10,P\r\n@\r\n,,,,,Beograd\r\n";
  for (std::size_t i = 0; i < count; ++i) text.append("E").append(std::to_string(i)).append(",01.05,30.09,E,1,10;5\r\n");
  text += "A,01.05,30.09,E,1,10;5\r\n@\r\ngrad,o,t,k,d,p,e,k,10.07-20.07\r\n,,,,,,,,cena\r\n";
  for (std::size_t i = 0; i < count; ++i) {
    text.append("Sarti,Vila,studio,2,0,1,A,K|").append(std::to_string(i)).append("|S,400*/100\r\n");
  }
  text += "@\r\n";
  return text;
}

enum class Shape { Blocks, WideGrid, ManyClasses };

const std::u16string& listOfMegabytes(Shape shape, std::int64_t megabytes) {
  static std::map<std::pair<Shape, std::int64_t>, std::u16string> cache;
  const auto key = std::make_pair(shape, megabytes);
  auto it = cache.find(key);
  if (it == cache.end()) {
    cache.clear();  // keep one large text at a time
    const std::size_t bytes = static_cast<std::size_t>(megabytes) << 20;
    const std::string text = shape == Shape::Blocks     ? largePriceList(bytes)
                             : shape == Shape::WideGrid ? wideGridPriceList(bytes)
                                                        : manyClassesPriceList(bytes);
    it = cache.emplace(key, utf8ToUtf16(text)).first;
  }
  return it->second;
}

// ns per MB of the first (smallest) run of each benchmark, the baseline of the ratio.
std::map<std::string, double>& baselines() {
  static std::map<std::string, double> values;
  return values;
}

// The baseline is the smallest size of each benchmark (its first run).
template <typename Work>
void perMegabyte(benchmark::State& state, const char* name, Shape shape, Work work) {
  const std::int64_t megabytes = state.range(0);
  const std::u16string& text = listOfMegabytes(shape, megabytes);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(work(text));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double nsPerMegabyte = seconds * 1e9 / static_cast<double>(state.iterations()) / static_cast<double>(megabytes);
  state.counters["ns_per_MB"] = nsPerMegabyte;
  state.SetBytesProcessed(state.iterations() * megabytes * (std::int64_t{1} << 20));
  const auto base = baselines().find(name);
  if (base == baselines().end()) {
    baselines()[name] = nsPerMegabyte;
  } else {
    state.counters["ratio_to_first"] = nsPerMegabyte / base->second;
  }
}

void BM_BuildPriceList(benchmark::State& state) {
  perMegabyte(state, "build", Shape::Blocks,
              [](const std::u16string& text) { return buildPriceList(text).resorts.size(); });
}
BENCHMARK(BM_BuildPriceList)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CheckPriceList(benchmark::State& state) {
  perMegabyte(state, "check", Shape::Blocks, [](const std::u16string& text) { return checkPriceList(text).size(); });
}
BENCHMARK(BM_CheckPriceList)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

// Build, check and one listing of a wide grid, 1 MB against 10 MB.
void BM_WideGrid(benchmark::State& state) {
  perMegabyte(state, "wide", Shape::WideGrid, [](const std::u16string& text) {
    const PriceList list = buildPriceList(text);
    SelectionState selection;
    selection.resort = u"Sarti";
    selection.house = AllHousesItem;
    selection.shift = u"20.07-30.07";  // in no block: every column-header row is searched
    selection.adults = u"2";
    selection.children6to12 = u"0";
    selection.totalPersons = 2;
    return checkPriceList(text).size() + listOfferItems(list, selection, {}).size();
  });
}
BENCHMARK(BM_WideGrid)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

// One listing by bus and one with the own car over as many classes as units,
// 1 MB against 4 MB (the model is built outside the timing, once per size).
void BM_ManyClassesListing(benchmark::State& state) {
  static std::map<std::int64_t, PriceList> models;
  perMegabyte(state, "classes", Shape::ManyClasses, [&state](const std::u16string& text) {
    PriceList& list = models[state.range(0)];
    if (list.accommodationTable.rowCount() == 0) list = buildPriceList(text);
    SelectionState selection;
    selection.resort = u"Sarti";
    selection.house = u"Vila";
    selection.shift = u"10.07-20.07";
    selection.departure = u"Beograd";
    selection.adults = u"2";
    selection.children6to12 = u"0";
    selection.totalPersons = 2;
    std::size_t items = listOfferItems(list, selection, {}).size();
    selection.byBus = true;
    return items + listOfferItems(list, selection, {}).size();
  });
}
BENCHMARK(BM_ManyClassesListing)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

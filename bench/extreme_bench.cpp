// The model build and the content check on very large price lists: the time
// per MB at 10 MB is the baseline, the time per MB at 100 MB must stay close
// to it (a ratio near 1; a quadratic step would make it about 10).
//
// Compare the "ns_per_MB" counters of the /10 and /100 runs of the same
// benchmark; the /100 run also reports "ratio_to_10MB" directly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "platform/text.h"
#include "pricelist/build.h"
#include "pricelist/check.h"

namespace {

using namespace kalkulo;

// A price list of about targetBytes: 50 resorts, a house per block of 20
// units, 150 shift periods, four of them per block.
std::string largePriceList(std::size_t targetBytes) {
  static const int MonthDays[] = {31, 30, 31, 31, 30, 31};  // May to October
  auto date = [](int dayOfSeason) {  // day 0 = 1 May, at most 160
    int month = 5;
    int day = dayOfSeason + 1;
    while (day > MonthDays[month - 5]) day -= MonthDays[month++ - 5];
    char text[24];
    std::snprintf(text, sizeof text, "%02d.%02d", day, month);
    return std::string(text);
  };
  std::string text =
      "datum cenovnika,01.04.2026,x,2.5c,y,2026,,,,,,\r\n"
      "cene prevoza\r\nBeograd,55,30\r\n@\r\n"
      "klase procentualnih popusta na zakup\r\n1,01.05,30.09,10,Popust\r\n@\r\n"
      "klase popusta u evrima\r\n,,,,,Beograd\r\nA,01.05,30.09,Evro,1,10;45\r\n@\r\n";
  text.reserve(targetBytes + 4096);
  for (int block = 0; text.size() < targetBytes; ++block) {
    text += "grad,objekat,tip,kreveta,dete,proc,evro,klju\xc4\x8d";
    for (int p = 0; p < 4; ++p) {
      const int start = (block * 7 + p * 37) % 150;
      text.append(",").append(date(start)).append("-").append(date(start + 10));
    }
    text += ",,,\r\n,,,,,,,,cena\r\n";
    const std::string number = std::to_string(block);
    for (int unit = 0; unit < 20; ++unit) {
      text.append("Mesto").append(std::to_string(block % 50)).append(",Kuca").append(number);
      text.append(",studio,").append(std::to_string(unit % 6 + 1)).append(",1,1,A,K|").append(number);
      text.append("|").append(std::to_string(unit)).append(",400,410,420*/90,430\r\n");
    }
  }
  text += "@\r\n";
  return text;
}

const std::u16string& listOfMegabytes(std::int64_t megabytes) {
  static std::map<std::int64_t, std::u16string> cache;
  auto it = cache.find(megabytes);
  if (it == cache.end()) {
    cache.clear();  // keep one large text at a time
    it = cache.emplace(megabytes, utf8ToUtf16(largePriceList(static_cast<std::size_t>(megabytes) << 20))).first;
  }
  return it->second;
}

// ns per MB of the 10 MB run of each benchmark, the baseline of the ratio.
std::map<std::string, double>& baselines() {
  static std::map<std::string, double> values;
  return values;
}

template <typename Work>
void perMegabyte(benchmark::State& state, const char* name, Work work) {
  const std::int64_t megabytes = state.range(0);
  const std::u16string& text = listOfMegabytes(megabytes);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(work(text));
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double nsPerMegabyte = seconds * 1e9 / static_cast<double>(state.iterations()) / static_cast<double>(megabytes);
  state.counters["ns_per_MB"] = nsPerMegabyte;
  state.SetBytesProcessed(state.iterations() * megabytes * (std::int64_t{1} << 20));
  if (megabytes == 10) {
    baselines()[name] = nsPerMegabyte;
  } else if (baselines().count(name) != 0) {
    state.counters["ratio_to_10MB"] = nsPerMegabyte / baselines()[name];
  }
}

void BM_BuildPriceList(benchmark::State& state) {
  perMegabyte(state, "build", [](const std::u16string& text) { return buildPriceList(text).resorts.size(); });
}
BENCHMARK(BM_BuildPriceList)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CheckPriceList(benchmark::State& state) {
  perMegabyte(state, "check", [](const std::u16string& text) { return checkPriceList(text).size(); });
}
BENCHMARK(BM_CheckPriceList)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The diff of two price lists of 64 MiB each against loading both (deciphering
// and decoding data.vk, then building the model), in the same run. Target:
// the diff within 3 times the loading.
//
// The new list is the old one with one price in every thousand changed and
// every block's first two units swapped. Times are the thread's processor
// time. Counters: load_both_ms, diff_ms (from
// the two decoded texts: both models built with their lines, then compared),
// compare_ms (the comparison alone) and diff_x_load (the ratio); changes, as
// a check that the diff found them.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <string>
#include <vector>

#include "offers/list_diff.h"
#include "platform/crypto.h"
#include "platform/text.h"
#include "pricelist/build.h"
#include "pricelist/load.h"
#include "support/generated_pricelist.h"

namespace {

using namespace kalkulo;

constexpr std::size_t ListBytes = std::size_t{64} << 20;

const CipherKey& benchKey() {
  static const CipherKey key{*parseHexBlock("2b7e151628aed2a6abf7158809cf4f3c"),
                             *parseHexBlock("000102030405060708090a0b0c0d0e0f")};
  return key;
}

std::string oldText() {
  std::string text =
      "datum cenovnika,01.04.2026,x,2.5c,y,2026,,,,,,\r\n"
      "cene prevoza\r\nBeograd,55,30\r\n@\r\n"
      "klase procentualnih popusta na zakup\r\n1,01.05,30.09,10,Popust\r\n@\r\n"
      "klase popusta u evrima\r\n,,,,,Beograd\r\nA,01.05,30.09,Evro,1,10;45\r\n@\r\n";
  testdata::appendGeneratedAccommodation(text, ListBytes);
  return text;
}

// One unit row in a thousand with another first price; the first two units of
// every block swapped (no change for a customer).
std::string newText(const std::string& old) {
  std::string text;
  text.reserve(old.size());
  std::size_t row = 0;
  std::size_t pos = 0;
  while (pos < old.size()) {
    std::size_t end = old.find("\r\n", pos);
    end = end == std::string::npos ? old.size() : end + 2;
    std::string line = old.substr(pos, end - pos);
    if (line.starts_with("Mesto") && ++row % 1000 == 0) {
      line.replace(line.find(",400,"), 5, ",440,");
    }
    text += line;
    pos = end;
  }
  // Swap the first two unit rows after each sub-header row.
  const std::string subHeader = ",,,,,,,,cena\r\n";
  for (std::size_t at = text.find(subHeader); at != std::string::npos; at = text.find(subHeader, at + 1)) {
    const std::size_t first = at + subHeader.size();
    const std::size_t second = text.find("\r\n", first) + 2;
    const std::size_t third = text.find("\r\n", second) + 2;
    if (text.compare(first, 5, "Mesto") != 0 || text.compare(second, 5, "Mesto") != 0) continue;
    const std::string a = text.substr(first, second - first);
    const std::string b = text.substr(second, third - second);
    text.replace(first, third - first, b + a);
  }
  return text;
}

std::string encipher(const std::string& text) {
  const auto bytes = encryptCts({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, benchKey());
  return std::string(bytes.begin(), bytes.end());
}

struct Lists {
  std::string oldCipher;
  std::string newCipher;
};

const Lists& lists() {
  static const Lists both = [] {
    const std::string old = oldText();
    return Lists{encipher(old), encipher(newText(old))};
  }();
  return both;
}

// The processor time of this thread, so that other work on a busy machine
// does not weigh on one side of the ratio more than on the other.
double threadSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double secondsOf(double start) { return threadSeconds() - start; }

void BM_DiffAgainstLoadingBoth(benchmark::State& state) {
  const Lists& input = lists();
  double load = 0;
  double diff = 0;
  double compare = 0;
  std::size_t changes = 0;
  for (auto _ : state) {
    // Loading both as the program loads one.
    auto start = threadSeconds();
    std::u16string oldDecoded;
    std::u16string newDecoded;
    if (decodePriceList(input.oldCipher, benchKey(), oldDecoded) != LoadFailure::None ||
        decodePriceList(input.newCipher, benchKey(), newDecoded) != LoadFailure::None) {
      state.SkipWithError("the bench lists did not decode");
      return;
    }
    {
      const PriceList a = buildPriceList(oldDecoded);
      const PriceList b = buildPriceList(newDecoded);
      benchmark::DoNotOptimize(a.resorts.size() + b.resorts.size());
    }
    load += secondsOf(start);

    // The diff of the decoded texts: the models with their lines, compared.
    start = threadSeconds();
    const LinedPriceList a = buildLinedPriceList(oldDecoded);
    const LinedPriceList b = buildLinedPriceList(newDecoded);
    const auto compareStart = threadSeconds();
    const PriceListDiff d = diffPriceLists(a, b);
    compare += secondsOf(compareStart);
    diff += secondsOf(start);
    changes = d.counts().changed;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["load_both_ms"] = load * 1e3 / n;
  state.counters["diff_ms"] = diff * 1e3 / n;
  state.counters["compare_ms"] = compare * 1e3 / n;
  state.counters["diff_x_load"] = diff / load;
  state.counters["changes"] = static_cast<double>(changes);
}
BENCHMARK(BM_DiffAgainstLoadingBoth)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

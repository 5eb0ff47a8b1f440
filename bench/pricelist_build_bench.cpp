// buildPriceList on a generated price list of 100 000 unit rows (about 10 MB
// of UTF-8 text), against a baseline pass that only finds every CR LF.
// Counters: bytes_per_second over the UTF-16 text; model_x_text = memory of
// the model (tables and vectors) as a multiple of the UTF-16 text size.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "platform/text.h"
#include "pricelist/build.h"
#include "pricelist/lines.h"

namespace {

using namespace kalkulo;

constexpr int UnitRows = 100000;
constexpr int UnitsPerBlock = 10;
constexpr int Resorts = 200;
constexpr int PriceColumns = 8;

void appendTwoDigits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

// Ten-night shifts counted in a 30-day-month calendar from 01.05.
std::string period(int start) {
  std::string s;
  for (const int d : {start, start + 10}) {
    if (!s.empty()) {
      s += '-';
    }
    appendTwoDigits(s, 1 + d % 30);
    s += '.';
    appendTwoDigits(s, 5 + d / 30);
  }
  return s;
}

// Every block is its own house; resorts repeat, so the lists have 200
// resorts with 50 houses each and many shift periods per month.
std::u16string generate() {
  std::string text = "datum cenovnika,15.03.2026,x,2.5c,y,2026,,,";
  text += std::string(PriceColumns, ',') + "\r\n";
  text += "cene prevoza,,\r\nmesto polaska,odrasli,deca\r\nBeograd,55,30\r\nNovi Sad,60,35\r\nNiš,50,25\r\n@\r\n";
  text += "klasa popusta,od,do,procenat,opis\r\n0,01.05,30.09,0,Boravišna taksa(novi_red)na licu mesta\r\n";
  text += "1,01.05,08.06,10,Rani termin\r\n@\r\nklasa popusta,od,do,opis,jedna osoba\r\n,,,,,Beograd,Novi Sad,Niš\r\n";
  text += "A,01.05,30.09,Autobus,1,10;45,10;50,10;40\r\n@\r\n";
  for (int u = 0; u < UnitRows; ++u) {
    const int block = u / UnitsPerBlock;
    if (u % UnitsPerBlock == 0) {
      text += "grad,objekat,tip smeštaja,kreveta,dete,klasa %,klasa €,raspoloživost";
      const int offset = (block * 7) % 40;
      for (int c = 0; c < PriceColumns; ++c) {
        text += ',';
        text += period(offset + c * 10);
      }
      text += "\r\n,,,,,,,,cena po smeni" + std::string(PriceColumns - 1, ',') + "\r\n";
    }
    const int resort = block % Resorts;
    const int capacity = 2 + u % 5;
    text += "Letovalište " + std::to_string(resort) + ",Vila " + std::to_string(block) + ",apartman," +
            std::to_string(capacity) + ",1,1,A,R" + std::to_string(resort) +
            "|" + std::to_string(block) + "|" + std::to_string(u % UnitsPerBlock);
    for (int c = 0; c < PriceColumns; ++c) {
      text += ',';
      if (c % 2 == 0) {
        text += std::to_string(200 + c * 10);
        text += "*/";
        text += std::to_string(80 + c);
      } else {
        text += std::to_string(450 + c * 25);
      }
    }
    text += "\r\n";
  }
  text += "@\r\n";
  return utf8ToUtf16(text);
}

const std::u16string& text() {
  static const std::u16string generated = generate();
  return generated;
}

std::size_t textBytes() { return text().size() * sizeof(char16_t); }

std::size_t stringBytes(const std::u16string& s) {
  // Short texts live inside the string object itself.
  return sizeof(s) + (s.capacity() > 7 ? (s.capacity() + 1) * sizeof(char16_t) : 0);
}

std::size_t modelBytes(const PriceList& list) {
  std::size_t bytes = sizeof(list) + list.euroDiscountTable.memoryBytes() + list.accommodationTable.memoryBytes();
  for (const TransportPrice& t : list.transportPrices) {
    bytes += sizeof(t) + stringBytes(t.place) - sizeof(t.place);
  }
  for (const PercentDiscountClass& c : list.percentDiscountClasses) {
    bytes += sizeof(c) + stringBytes(c.validFrom) + stringBytes(c.validTo) + stringBytes(c.text) - 3 * sizeof(std::u16string);
  }
  for (const Resort& r : list.resorts) {
    bytes += stringBytes(r.name) + r.houses.capacity() * sizeof(std::u16string);
    for (const std::u16string& h : r.houses) {
      bytes += stringBytes(h) - sizeof(h);
    }
  }
  bytes += list.resorts.capacity() * sizeof(Resort) - list.resorts.size() * sizeof(std::u16string);
  for (const MonthEntry& m : list.months) {
    bytes += stringBytes(m.name) - sizeof(m.name) + m.shifts.capacity() * sizeof(ShiftEntry);
    for (const ShiftEntry& s : m.shifts) {
      bytes += stringBytes(s.period) - sizeof(s.period);
      bytes += (s.resorts.capacity() + s.houses.capacity()) * sizeof(std::u16string);
      for (const auto& r : s.resorts) bytes += stringBytes(r) - sizeof(r);
      for (const auto& h : s.houses) bytes += stringBytes(h) - sizeof(h);
    }
  }
  return bytes;
}

// Baseline: one pass that finds every CR LF of the text.
void BM_FindLineEnds(benchmark::State& state) {
  const std::u16string_view view = text();
  for (auto _ : state) {
    std::size_t lines = 0;
    for (std::size_t pos = detail::findCrLf(view, 0); pos != std::u16string_view::npos;
         pos = detail::findCrLf(view, pos + 2)) {
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * textBytes()));
}
BENCHMARK(BM_FindLineEnds)->Unit(benchmark::kMillisecond);

void BM_BuildPriceList(benchmark::State& state) {
  std::size_t memory = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    const PriceList list = buildPriceList(text());
    state.PauseTiming();
    memory = modelBytes(list);
    rows = list.accommodationTable.rowCount();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * textBytes()));
  state.counters["text_MB"] = static_cast<double>(textBytes()) / 1e6;
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["model_x_text"] = static_cast<double>(memory) / static_cast<double>(textBytes());
}
BENCHMARK(BM_BuildPriceList)->Unit(benchmark::kMillisecond);

}  // namespace

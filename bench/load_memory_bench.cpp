// Peak heap memory of loading data.vk, as a multiple of the file's size:
// loadPriceList (pieces) against the one-pass path it replaced (the whole
// file read, then decoded into a second buffer, then converted), measured in
// the same run. Target: at most 2.5 times the file.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "platform/files.h"
#include "pricelist/load.h"

namespace {

std::atomic<std::size_t> current{0};
std::atomic<std::size_t> peak{0};

void* allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t now = current += malloc_usable_size(p);
  std::size_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return p;
}

void release(void* p) {
  if (p == nullptr) return;
  current -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace {

using kalkulo::CipherKey;

const CipherKey& benchKey() {
  static const CipherKey key{*kalkulo::parseHexBlock("2b7e151628aed2a6abf7158809cf4f3c"),
                             *kalkulo::parseHexBlock("000102030405060708090a0b0c0d0e0f")};
  return key;
}

// An enciphered price list of about size bytes in a temporary file.
std::filesystem::path listFile(std::size_t size) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("kalkulo-load-bench-" + std::to_string(::getpid()) + "-" +
                                                std::to_string(size) + ".vk");
  if (std::filesystem::exists(file)) return file;
  std::string text = "datum cenovnika,15.03.2026,x,2.5c,y,2026\r\n";
  const std::string row = "Sarti,Vila Đurđa,Studio 2+1,10.07-20.07,450,520,Sve kuće,Čanj\r\n";
  while (text.size() < size) text += row;
  text += "@\r\n@\r\n@\r\n@\r\n";
  const std::vector<std::uint8_t> cipher =
      kalkulo::encryptCts({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, benchKey());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(cipher.data()),
                                               static_cast<std::streamsize>(cipher.size()));
  return file;
}

template <typename Load>
void measure(benchmark::State& state, Load load) {
  const std::filesystem::path file = listFile(static_cast<std::size_t>(state.range(0)) << 20);
  const double fileSize = static_cast<double>(std::filesystem::file_size(file));
  double ratio = 0;
  for (auto _ : state) {
    const std::size_t before = current.load();
    peak = before;
    const std::size_t units = load(file);
    benchmark::DoNotOptimize(units);
    ratio = static_cast<double>(peak.load() - before) / fileSize;
  }
  state.counters["peak_per_file_byte"] = ratio;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fileSize));
  std::filesystem::remove(file);
}

void BM_LoadInPieces(benchmark::State& state) {
  measure(state, [](const std::filesystem::path& file) {
    const kalkulo::LoadedPriceList loaded = kalkulo::loadPriceList(file, benchKey());
    return loaded.text.size();
  });
}

// The former path: the file whole, the decoded bytes whole, then the text.
void BM_LoadInOnePass(benchmark::State& state) {
  measure(state, [](const std::filesystem::path& file) {
    kalkulo::LockedFile locked;
    std::string cipher;
    if (!locked.open(file) || !locked.readAll(cipher)) return std::size_t{0};
    const std::vector<std::uint8_t> plain =
        kalkulo::decryptCts({reinterpret_cast<const std::uint8_t*>(cipher.data()), cipher.size()}, benchKey());
    std::u16string text;
    kalkulo::priceListTextOf({reinterpret_cast<const char*>(plain.data()), plain.size()}, text);
    return text.size();
  });
}

BENCHMARK(BM_LoadInOnePass)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadInPieces)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

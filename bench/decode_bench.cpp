// Decoding a 10 MB price list (cipher, zero-byte cut, UTF-8 to UTF-16 and the
// signature check) against plain OpenSSL AES-128-CBC decryption of the same
// bytes, the floor that no decoder can beat.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "platform/text.h"
#include "pricelist/load.h"

namespace {

using kalkulo::CipherKey;

constexpr std::size_t TargetSize = 10u << 20;

const CipherKey& benchKey() {
  static const CipherKey key{*kalkulo::parseHexBlock("2b7e151628aed2a6abf7158809cf4f3c"),
                             *kalkulo::parseHexBlock("000102030405060708090a0b0c0d0e0f")};
  return key;
}

// The sample price list repeated to 10 MB (plus a few bytes, so that the
// stealing step runs too); a built-in text stands in when the sample is absent.
std::string plainText() {
  std::ifstream in(KALKULO_ASSETS_DIR "/sample/cenovnik.txt", std::ios::binary);
  std::string unit(std::istreambuf_iterator<char>(in), {});
  if (unit.size() < 64 || !unit.starts_with("dat")) {
    unit = "datum cenovnika,15.03.2026,x,2.5c,y,2026\r\n"
           "Sarti,Vila Đurđa,Studio 2+1,10.07-20.07,450,520,Sve kuće,Čanj\r\n";
  }
  std::string text;
  text.reserve(TargetSize + unit.size());
  while (text.size() < TargetSize) {
    text += unit;
  }
  text.resize(TargetSize + 7);
  return text;
}

const std::string& cipherText() {
  static const std::string cipher = [] {
    const std::string plain = plainText();
    const auto bytes =
        kalkulo::encryptCts({reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()}, benchKey());
    return std::string(bytes.begin(), bytes.end());
  }();
  return cipher;
}

void BM_DecodePriceList(benchmark::State& state) {
  const std::string& cipher = cipherText();
  std::u16string text;
  for (auto _ : state) {
    const auto failure = kalkulo::decodePriceList(cipher, benchKey(), text);
    if (failure != kalkulo::LoadFailure::None) {
      state.SkipWithError("the bench price list did not decode");
      break;
    }
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * cipher.size()));
}
BENCHMARK(BM_DecodePriceList)->Unit(benchmark::kMillisecond);

// Only the cipher of the decoder (no text conversion), for the breakdown.
void BM_DecryptCts(benchmark::State& state) {
  const std::string& cipher = cipherText();
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(cipher.data()), cipher.size());
  for (auto _ : state) {
    auto plain = kalkulo::decryptCts(bytes, benchKey());
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * cipher.size()));
}
BENCHMARK(BM_DecryptCts)->Unit(benchmark::kMillisecond);

// The baseline: OpenSSL CBC over the same bytes (whole blocks) into a
// buffer that is allocated once: the decryption alone.
void BM_PlainOpenSslCbc(benchmark::State& state) {
  const std::string& cipher = cipherText();
  const std::size_t n = cipher.size() / 16 * 16;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::vector<std::uint8_t> plain(cipher.size());
  for (auto _ : state) {
    int len = 0;
    int tail = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, benchKey().key.data(), benchKey().iv.data());
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_DecryptUpdate(ctx, plain.data(), &len, reinterpret_cast<const std::uint8_t*>(cipher.data()),
                      static_cast<int>(n));
    EVP_DecryptFinal_ex(ctx, plain.data() + len, &tail);
    benchmark::DoNotOptimize(plain.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * cipher.size()));
}
BENCHMARK(BM_PlainOpenSslCbc)->Unit(benchmark::kMillisecond);

// The text conversion alone.
void BM_Utf8ToUtf16(benchmark::State& state) {
  const std::string plain = plainText();
  for (auto _ : state) {
    auto text = kalkulo::utf8ToUtf16(plain);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(BM_Utf8ToUtf16)->Unit(benchmark::kMillisecond);

}  // namespace

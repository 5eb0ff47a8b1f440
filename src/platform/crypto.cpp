#include "platform/crypto.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>

#include <openssl/evp.h>

namespace kalkulo {

namespace {

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

constexpr std::size_t BlockSize = 16;
// EVP takes int lengths; long buffers go through in chunks of whole blocks,
// which keeps the chain running across the calls.
constexpr std::size_t ChunkSize = std::size_t{1} << 30;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Runs CBC (padding off) over whole blocks from in to out in one pass.
// The chaining value starts as iv. False when the library fails.
bool cbc(bool encrypt, const AesBlock& key, const std::uint8_t* iv, const std::uint8_t* in, std::size_t size,
         std::uint8_t* out) {
  if (size == 0) {
    return true;
  }
  CipherCtx ctx{EVP_CIPHER_CTX_new()};
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
    return false;
  }
  std::size_t done = 0;
  while (done < size) {
    const std::size_t part = std::min(ChunkSize, size - done);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out + done, &written, in + done, static_cast<int>(part)) != 1 ||
        static_cast<std::size_t>(written) != part) {
      return false;
    }
    done += part;
  }
  int tail = 0;
  return EVP_CipherFinal_ex(ctx.get(), out + done, &tail) == 1 && tail == 0;
}

// The bare block cipher on one block.
bool block(bool encrypt, const AesBlock& key, const std::uint8_t* in, std::uint8_t* out) {
  CipherCtx ctx{EVP_CIPHER_CTX_new()};
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
    return false;
  }
  int written = 0;
  return EVP_CipherUpdate(ctx.get(), out, &written, in, static_cast<int>(BlockSize)) == 1 &&
         written == static_cast<int>(BlockSize);
}

}  // namespace

std::optional<AesBlock> parseHexBlock(std::string_view hex) {
  if (hex.size() != 2 * BlockSize) {
    return std::nullopt;
  }
  AesBlock out{};
  for (std::size_t i = 0; i < BlockSize; ++i) {
    const int hi = hexValue(hex[2 * i]);
    const int lo = hexValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) {
      return std::nullopt;
    }
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

void decryptCtsInto(std::span<const std::uint8_t> cipher, std::span<std::uint8_t> plain, const CipherKey& key) {
  const std::size_t n = std::min(cipher.size(), plain.size());
  const std::size_t q = n / BlockSize;
  const std::size_t r = n % BlockSize;
  std::uint8_t* out = plain.data();
  const auto fail = [&plain] { std::fill(plain.begin(), plain.end(), std::uint8_t{0}); };
  if (q == 0 || plain.size() != cipher.size()) {
    // Shorter than one block: nothing can be decoded.
    fail();
    return;
  }
  const std::uint8_t* in = cipher.data();
  if (r == 0) {
    if (!cbc(false, key.key, key.iv.data(), in, n, out)) {
      fail();
    }
    return;
  }

  // Blocks 1 .. q-1 are plain CBC; the chaining value for block q is the
  // ciphertext block before it (or the IV when there is none).
  const std::size_t head = (q - 1) * BlockSize;
  const std::uint8_t* chain = q == 1 ? key.iv.data() : in + head - BlockSize;
  const std::uint8_t* z = in + head;              // the last full block
  const std::uint8_t* w = in + head + BlockSize;  // the r bytes after it

  AesBlock x{};
  AesBlock y{};
  AesBlock last{};
  if (!cbc(false, key.key, key.iv.data(), in, head, out) || !block(false, key.key, z, x.data())) {
    fail();
    return;
  }
  for (std::size_t i = 0; i < r; ++i) {
    out[head + BlockSize + i] = static_cast<std::uint8_t>(w[i] ^ x[i]);
    y[i] = w[i];
  }
  std::copy(x.begin() + static_cast<std::ptrdiff_t>(r), x.end(), y.begin() + static_cast<std::ptrdiff_t>(r));
  if (!block(false, key.key, y.data(), last.data())) {
    fail();
    return;
  }
  for (std::size_t i = 0; i < BlockSize; ++i) {
    out[head + i] = static_cast<std::uint8_t>(last[i] ^ chain[i]);
  }
}

std::vector<std::uint8_t> decryptCts(std::span<const std::uint8_t> cipher, const CipherKey& key) {
  std::vector<std::uint8_t> plain(cipher.size(), 0);
  decryptCtsInto(cipher, plain, key);
  return plain;
}

std::vector<std::uint8_t> encryptCts(std::span<const std::uint8_t> plain, const CipherKey& key) {
  const std::size_t n = plain.size();
  if (n < BlockSize) {
    return {};
  }
  std::vector<std::uint8_t> cipher(n, 0);
  const std::size_t q = n / BlockSize;
  const std::size_t r = n % BlockSize;
  const std::uint8_t* in = plain.data();
  std::uint8_t* out = cipher.data();
  if (r == 0) {
    return cbc(true, key.key, key.iv.data(), in, n, out) ? cipher : std::vector<std::uint8_t>{};
  }

  const std::size_t head = (q - 1) * BlockSize;
  if (!cbc(true, key.key, key.iv.data(), in, head, out)) {
    return {};
  }
  const std::uint8_t* chain = q == 1 ? key.iv.data() : out + head - BlockSize;
  // Y = E(P_q xor chain); its first r bytes are stored last (W), the rest,
  // with the short block folded into the front, is enciphered once more (Z).
  AesBlock y{};
  for (std::size_t i = 0; i < BlockSize; ++i) {
    y[i] = static_cast<std::uint8_t>(in[head + i] ^ chain[i]);
  }
  if (!block(true, key.key, y.data(), y.data())) {
    return {};
  }
  AesBlock x = y;
  for (std::size_t i = 0; i < r; ++i) {
    out[head + BlockSize + i] = y[i];
    x[i] = static_cast<std::uint8_t>(in[head + BlockSize + i] ^ y[i]);
  }
  if (!block(true, key.key, x.data(), out + head)) {
    return {};
  }
  return cipher;
}

}  // namespace kalkulo

#include "platform/crypto.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "platform/hex.h"
#include "platform/secret.h"

namespace kalkulo {

void CipherContextFree::operator()(evp_cipher_ctx_st* context) const { EVP_CIPHER_CTX_free(context); }

namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

constexpr std::size_t BlockSize = 16;
// EVP takes int lengths; long buffers go through in chunks of whole blocks,
// which keeps the chain running across the calls.
constexpr std::size_t ChunkSize = std::size_t{1} << 30;

// Runs a CBC context set up with padding off over whole blocks from in to
// out, chaining on from the blocks it was given before. False when the
// library fails.
bool cbcUpdate(EVP_CIPHER_CTX* ctx, const std::uint8_t* in, std::size_t size, std::uint8_t* out) {
  std::size_t done = 0;
  while (done < size) {
    const std::size_t part = std::min(ChunkSize, size - done);
    int written = 0;
    if (EVP_CipherUpdate(ctx, out + done, &written, in + done, static_cast<int>(part)) != 1 ||
        static_cast<std::size_t>(written) != part) {
      return false;
    }
    done += part;
  }
  return true;
}

// A CBC context with padding off whose chaining value starts as iv; null
// when the library fails.
CipherCtx cbcContext(bool encrypt, const AesBlock& key, const std::uint8_t* iv) {
  CipherCtx ctx{EVP_CIPHER_CTX_new()};
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
    return nullptr;
  }
  return ctx;
}

// Runs CBC (padding off) over whole blocks from in to out in one pass.
// The chaining value starts as iv. False when the library fails.
bool cbc(bool encrypt, const AesBlock& key, const std::uint8_t* iv, const std::uint8_t* in, std::size_t size,
         std::uint8_t* out) {
  if (size == 0) {
    return true;
  }
  const CipherCtx ctx = cbcContext(encrypt, key, iv);
  int tail = 0;
  return ctx && cbcUpdate(ctx.get(), in, size, out) && EVP_CipherFinal_ex(ctx.get(), out + size, &tail) == 1 &&
         tail == 0;
}

struct CipherFree {
  void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};

// OpenSSL's AES-128 CBC with ciphertext stealing, fetched once; null when the
// library does not provide it.
const EVP_CIPHER* ctsCipher() {
  static const std::unique_ptr<EVP_CIPHER, CipherFree> cipher{EVP_CIPHER_fetch(nullptr, "AES-128-CBC-CTS", nullptr)};
  return cipher.get();
}

// CBC with ciphertext stealing (CS2) over 16 to ChunkSize bytes, in one call
// as the library requires. False when the library fails.
bool cts(bool encrypt, const AesBlock& key, const std::uint8_t* iv, const std::uint8_t* in, std::size_t size,
         std::uint8_t* out) {
  char mode[] = "CS2";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_CIPHER_PARAM_CTS_MODE, mode, 0),
                               OSSL_PARAM_construct_end()};
  CipherCtx ctx{EVP_CIPHER_CTX_new()};
  int written = 0;
  int tail = 0;
  return ctx && ctsCipher() != nullptr &&
         EVP_CipherInit_ex2(ctx.get(), ctsCipher(), key.data(), iv, encrypt ? 1 : 0, params) == 1 &&
         EVP_CipherUpdate(ctx.get(), out, &written, in, static_cast<int>(size)) == 1 &&
         static_cast<std::size_t>(written) == size && EVP_CipherFinal_ex(ctx.get(), out + size, &tail) == 1 &&
         tail == 0;
}

// The whole cipher over n >= 16 bytes. Stealing touches only the last two
// blocks, so a text longer than one library call takes runs plain CBC over
// its leading blocks and the stealing cipher over the rest, chained on the
// last ciphertext block before it.
bool cipherCts(bool encrypt, const AesBlock& key, const AesBlock& iv, const std::uint8_t* in, std::size_t n,
               std::uint8_t* out) {
  const std::size_t head = n <= ChunkSize ? 0 : (n / BlockSize - 1) * BlockSize;
  if (!cbc(encrypt, key, iv.data(), in, head, out)) {
    return false;
  }
  const std::uint8_t* chain = head == 0 ? iv.data() : (encrypt ? out : in) + head - BlockSize;
  return cts(encrypt, key, chain, in + head, n - head, out + head);
}

}  // namespace

CipherKey::~CipherKey() {
  wipe(key);
  wipe(iv);
}

std::optional<AesBlock> parseHexBlock(std::string_view hex) {
  AesBlock out{};
  if (!parseHex(hex, out)) return std::nullopt;
  return out;
}

bool decryptCtsInto(std::span<const std::uint8_t> cipher, std::span<std::uint8_t> plain, const CipherKey& key) {
  if (plain.size() != cipher.size()) {
    return false;
  }
  // Shorter than one block, nothing can be decoded.
  if (cipher.size() < BlockSize) {
    std::fill(plain.begin(), plain.end(), std::uint8_t{0});
    return true;
  }
  if (!cipherCts(false, key.key, key.iv, cipher.data(), cipher.size(), plain.data())) {
    std::fill(plain.begin(), plain.end(), std::uint8_t{0});
    return false;
  }
  return true;
}


CtsDecipher::CtsDecipher(const CipherKey& key) : key_(key), chain_(key.iv) {}

CtsDecipher::~CtsDecipher() = default;

bool CtsDecipher::fail(std::span<std::uint8_t> plain) {
  failed_ = true;
  std::fill(plain.begin(), plain.end(), std::uint8_t{0});
  return false;
}

bool CtsDecipher::piece(std::span<const std::uint8_t> cipher, std::span<std::uint8_t> plain) {
  if (failed_ || plain.size() != cipher.size() || cipher.size() % BlockSize != 0) {
    return fail(plain);
  }
  if (cipher.empty()) {
    return true;
  }
  if (!cbc_) {
    cbc_ = cbcContext(false, key_.key, key_.iv.data());
    if (!cbc_) {
      return fail(plain);
    }
  }
  if (!cbcUpdate(cbc_.get(), cipher.data(), cipher.size(), plain.data())) {
    return fail(plain);
  }
  std::copy(cipher.end() - BlockSize, cipher.end(), chain_.begin());
  return true;
}

bool CtsDecipher::last(std::span<const std::uint8_t> cipher, std::span<std::uint8_t> plain) {
  // Pieces came before when the first of them made the context.
  const bool afterPieces = cbc_ != nullptr;
  if (failed_ || plain.size() != cipher.size() || (afterPieces && cipher.size() < 2 * BlockSize)) {
    return fail(plain);
  }
  if (!afterPieces) {
    return decryptCtsInto(cipher, plain, key_) || fail(plain);
  }
  if (!cipherCts(false, key_.key, chain_, cipher.data(), cipher.size(), plain.data())) {
    return fail(plain);
  }
  return true;
}

std::vector<std::uint8_t> decryptCts(std::span<const std::uint8_t> cipher, const CipherKey& key) {
  std::vector<std::uint8_t> plain(cipher.size(), 0);
  if (!decryptCtsInto(cipher, plain, key)) return {};
  return plain;
}

std::vector<std::uint8_t> encryptCts(std::span<const std::uint8_t> plain, const CipherKey& key) {
  if (plain.size() < BlockSize) {
    return {};
  }
  std::vector<std::uint8_t> cipher(plain.size(), 0);
  return cipherCts(true, key.key, key.iv, plain.data(), plain.size(), cipher.data()) ? cipher : std::vector<std::uint8_t>{};
}

}  // namespace kalkulo

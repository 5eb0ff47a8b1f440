// AES-128 in CBC mode with ciphertext stealing (variant CS2): the cipher of
// the price-list file, as OpenSSL provides it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// OpenSSL's cipher context (EVP_CIPHER_CTX), named here without its headers.
struct evp_cipher_ctx_st;

namespace kalkulo {

// Frees a cipher context (which wipes its key schedule).
struct CipherContextFree {
  void operator()(evp_cipher_ctx_st* context) const;
};

using AesBlock = std::array<std::uint8_t, 16>;

// The bytes of a text, as the cipher and the signature take them.
inline std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The key and the IV, wiped when the holder is destroyed. Pass it by
// reference: every copy is one more place that holds the key.
struct CipherKey {
  AesBlock key{};
  AesBlock iv{};
  ~CipherKey();
};

// Parses exactly 32 hexadecimal digits (either case); nothing else.
std::optional<AesBlock> parseHexBlock(std::string_view hex);

// Decodes n bytes into n bytes. n < 16 decodes to n zero bytes; a multiple of
// 16 is plain CBC with no padding removed. Empty (for n > 0) when the cipher
// library fails: that is no decoded file at all, never a wrong key.
std::vector<std::uint8_t> decryptCts(std::span<const std::uint8_t> cipher, const CipherKey& key);

// The same into a buffer of the caller (plain.size() == cipher.size()); every
// byte of plain is written. False when the cipher library fails (plain is
// then zeros).
[[nodiscard]] bool decryptCtsInto(std::span<const std::uint8_t> cipher, std::span<std::uint8_t> plain,
                                  const CipherKey& key);

// Decodes a text piece by piece, in order, into the bytes decryptCts gives
// for the whole: every piece but the last is a whole number of blocks, and
// the last holds the rest, at least two blocks when pieces came before it
// (the stealing swaps the last two). One cipher context serves every piece,
// so that pieces may be small enough to stay in the processor's cache. The
// key is not copied: it must outlive the decipher.
class CtsDecipher {
 public:
  explicit CtsDecipher(const CipherKey& key);
  ~CtsDecipher();
  CtsDecipher(const CtsDecipher&) = delete;
  CtsDecipher& operator=(const CtsDecipher&) = delete;

  // A piece before the last (plain.size() == cipher.size(), a multiple of
  // 16). False when the library fails or the piece is not whole blocks;
  // plain is then zeros and every later piece fails too.
  [[nodiscard]] bool piece(std::span<const std::uint8_t> cipher, std::span<std::uint8_t> plain);
  // The last piece, as decryptCtsInto decodes a whole text: a text shorter
  // than one block decodes to zeros. False as for piece, and when pieces
  // came before and this one is shorter than two blocks.
  [[nodiscard]] bool last(std::span<const std::uint8_t> cipher, std::span<std::uint8_t> plain);

 private:
  bool fail(std::span<std::uint8_t> plain);

  const CipherKey& key_;
  std::unique_ptr<evp_cipher_ctx_st, CipherContextFree> cbc_;  // made by the first piece
  AesBlock chain_{};  // the last cipher block given so far
  bool failed_ = false;
};

// The inverse of decryptCts for n >= 16. Texts shorter than 16 bytes cannot
// be enciphered (they would never decode); the result is then empty, as it is
// when the cipher library fails.
std::vector<std::uint8_t> encryptCts(std::span<const std::uint8_t> plain, const CipherKey& key);

}  // namespace kalkulo

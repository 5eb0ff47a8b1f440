// AES-128 in CBC mode with ciphertext stealing (variant CS2): the cipher of
// the price-list file, as OpenSSL provides it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kalkulo {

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
// The same with another chaining value than the key's IV (a text decoded in
// pieces), so that the key is not copied.
[[nodiscard]] bool decryptCtsInto(std::span<const std::uint8_t> cipher, std::span<std::uint8_t> plain,
                                  const CipherKey& key, const AesBlock& iv);

// The inverse of decryptCts for n >= 16. Texts shorter than 16 bytes cannot
// be enciphered (they would never decode); the result is then empty, as it is
// when the cipher library fails.
std::vector<std::uint8_t> encryptCts(std::span<const std::uint8_t> plain, const CipherKey& key);

}  // namespace kalkulo

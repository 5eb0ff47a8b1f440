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

struct CipherKey {
  AesBlock key{};
  AesBlock iv{};
};

// Parses exactly 32 hexadecimal digits (either case); nothing else.
std::optional<AesBlock> parseHexBlock(std::string_view hex);

// Decodes n bytes into n bytes. n < 16 decodes to n zero bytes; a multiple of
// 16 is plain CBC with no padding removed.
std::vector<std::uint8_t> decryptCts(std::span<const std::uint8_t> cipher, const CipherKey& key);

// The same into a buffer of the caller (plain.size() == cipher.size()); every
// byte of plain is written.
void decryptCtsInto(std::span<const std::uint8_t> cipher, std::span<std::uint8_t> plain, const CipherKey& key);

// The inverse of decryptCts for n >= 16. Texts shorter than 16 bytes cannot
// be enciphered (they would never decode); the result is then empty.
std::vector<std::uint8_t> encryptCts(std::span<const std::uint8_t> plain, const CipherKey& key);

}  // namespace kalkulo

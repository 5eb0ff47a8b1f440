// Hexadecimal forms of keys, IVs and fingerprints: the one reader and writer
// that the settings, the cipher, the signature and the tool share.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kalkulo {

// Fills out from exactly 2 * out.size() hexadecimal digits (either case).
// With a separator, it may also stand between any two pairs (never first,
// last or twice in a row), as in "AB:CD:EF". False for anything else; out is
// then zeros. Nothing is copied out of hex.
bool parseHex(std::string_view hex, std::span<std::uint8_t> out, char separator = '\0');

// Lower-case hexadecimal digits, no separators.
std::string toHex(std::span<const std::uint8_t> bytes);

}  // namespace kalkulo

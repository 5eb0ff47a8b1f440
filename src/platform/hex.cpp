/*
 * Converts between bytes and hexadecimal text. Parsing runs through one strict reader that stops
 * at the first misfit, and the public function then clears whatever had been written by that
 * point.
 */
#include "platform/hex.h"

#include <algorithm>

namespace kalkulo {

namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// For two bytes and "AB:CD", the first pair gives 10 * 16 + 11 = 171 and leaves at on the colon,
// which is skipped; the second pair ends at 5, the text's length. A second colon in a row would be
// taken for a digit and fail.
bool readPairs(std::string_view hex, std::span<std::uint8_t> out, char separator) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i > 0 && separator != '\0' && at < hex.size() && hex[at] == separator) ++at;
    // at never passes hex.size(), so the unsigned subtraction cannot wrap.
    if (hex.size() - at < 2) return false;
    const int hi = digitValue(hex[at]);
    const int lo = digitValue(hex[at + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    at += 2;
  }
  return at == hex.size();
}

}  // namespace

bool parseHex(std::string_view hex, std::span<std::uint8_t> out, char separator) {
  if (readPairs(hex, out, separator)) return true;
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  return false;
}

std::string toHex(std::span<const std::uint8_t> bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out += Digits[b >> 4];
    out += Digits[b & 0x0F];
  }
  return out;
}

}  // namespace kalkulo

// Exact text equality for the hot loops of the listing.
#pragma once

#include <cstddef>
#include <string_view>

namespace kalkulo {

// Exact, case-sensitive equality, as operator== of string_view, but without a
// branch per character: the listing compares a field of every one of many
// rows, mostly texts of equal length and equal beginnings (resort names),
// where the per-character branches of the library compare are mispredicted
// and cost several times the reading of the row itself.
inline bool sameText(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  for (std::size_t i = 0; i < n; ++i) {
    diff |= static_cast<unsigned>(a[i] ^ b[i]);
  }
  return diff == 0;
}

}  // namespace kalkulo

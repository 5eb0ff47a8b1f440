#include "platform/text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>

#include <utf8.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define KALKULO_AVX2_CONVERSION 1
#endif

namespace kalkulo {

namespace {

constexpr char16_t ReplacementChar = 0xFFFD;

int digitValue(char16_t c, int base) {
  int v = -1;
  if (c >= u'0' && c <= u'9') {
    v = c - u'0';
  } else if (c >= u'a' && c <= u'f') {
    v = c - u'a' + 10;
  } else if (c >= u'A' && c <= u'F') {
    v = c - u'A' + 10;
  }
  return v < base ? v : -1;
}

bool isTrail(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Bytes of the sequence that lead begins: 1 to 4, or 0 for a byte that
// cannot begin one (a continuation byte, or F8 to FF).
int sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 0;
}

// Widening of plain ASCII, as fast as the processor allows: from it, the
// plain bytes (not zero with StopAtZero) are written to dst as units, a
// chunk at a time. Stops at the first other byte, or where fewer bytes than
// a chunk are left; the conversion's loop takes the bytes from there. Scalar
// leaves every byte to that loop.
struct Scalar {
  template <bool StopAtZero>
  static void widen(const unsigned char*&, const unsigned char*, char16_t*&) {}
};

#if defined(__SSE2__)
struct Sse2 {
  template <bool StopAtZero>
  [[gnu::always_inline]] static inline void widen(const unsigned char*& it, const unsigned char* const end,
                                                  char16_t*& dst) {
    // Sixteen bytes are widened to sixteen units; where the chunk holds
    // another byte (or a zero byte that ends the text) only its plain start
    // counts, and the units stored after it are overwritten afterwards
    // (there is room: the output never runs ahead of the input).
    const __m128i zeros = _mm_setzero_si128();
    // Two chunks at a time while both are plain.
    while (end - it >= 32) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(it));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(it + 16));
      __m128i special = _mm_or_si128(a, b);
      if constexpr (StopAtZero) {
        // The smaller of two bytes is zero where either is.
        special = _mm_or_si128(special, _mm_cmpeq_epi8(_mm_min_epu8(a, b), zeros));
      }
      if (_mm_movemask_epi8(special) != 0) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(a, zeros));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_unpackhi_epi8(a, zeros));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_unpacklo_epi8(b, zeros));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 24), _mm_unpackhi_epi8(b, zeros));
      it += 32;
      dst += 32;
    }
    while (end - it >= 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(it));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(chunk, zeros));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_unpackhi_epi8(chunk, zeros));
      int special = _mm_movemask_epi8(chunk);
      if constexpr (StopAtZero) {
        special |= _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, zeros));
      }
      if (special != 0) {
        const int plain = __builtin_ctz(static_cast<unsigned>(special));
        it += plain;
        dst += plain;
        break;
      }
      it += 16;
      dst += 16;
    }
  }
};
#endif

#if defined(KALKULO_AVX2_CONVERSION)
// Thirty-two bytes at a time, each half widened by one instruction; where
// they hold another byte the widening stops there at once (the units stored
// after it are overwritten afterwards). Fewer than 32 bytes go as Sse2.
struct Avx2 {
  template <bool StopAtZero>
  [[gnu::target("avx2")]] static inline void widen(const unsigned char*& it, const unsigned char* const end,
                                                   char16_t*& dst) {
    while (end - it >= 32) {
      const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(it));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(chunk)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 16),
                          _mm256_cvtepu8_epi16(_mm256_extracti128_si256(chunk, 1)));
      auto special = static_cast<unsigned>(_mm256_movemask_epi8(chunk));
      if constexpr (StopAtZero) {
        special |= static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, _mm256_setzero_si256())));
      }
      if (special != 0) {
        const int plain = __builtin_ctz(special);
        it += plain;
        dst += plain;
        return;
      }
      it += 32;
      dst += 32;
    }
    Sse2::widen<StopAtZero>(it, end, dst);
  }
};
#endif

struct Converted {
  std::size_t bytes = 0;  // bytes of the input converted
  std::size_t units = 0;  // units written
  bool zero = false;      // stopped at a zero byte
};

// Converts [begin, end) to UTF-16 at out, which has room for one unit per
// input byte (no sequence gives more units than it has bytes). skipping
// says that continuation bytes at the start still belong to an invalid
// sequence of the text before, and is left so for the text after. When
// final is false, a sequence cut by end is left unconverted (the result's
// bytes stop before it). With StopAtZero the text ends at a zero byte.
//
// Plain widens the ASCII runs; two- and three-byte sequences, the other
// characters of the price lists, are decoded here; every other sequence
// (four bytes, or invalid) is validated and decoded by utfcpp.
template <bool StopAtZero, typename Plain>
Converted convertUtf8(const unsigned char* const begin, const unsigned char* const end, char16_t* const out,
                      bool& skipping, bool final) {
  const unsigned char* it = begin;
  char16_t* dst = out;
  bool zero = false;
  while (skipping && it != end && isTrail(*it)) ++it;
  skipping = it == end && skipping;
  while (it != end) {
    Plain::template widen<StopAtZero>(it, end, dst);
    if (it == end) break;
    const unsigned char lead = *it;
    if (lead < 0x80) {
      if (StopAtZero && lead == 0) {
        zero = true;
        break;
      }
      *dst++ = lead;
      ++it;
      continue;
    }
    const int length = sequenceLength(lead);
    const std::ptrdiff_t left = end - it;
    if (length == 2 && lead >= 0xC2 && left >= 2 && isTrail(it[1])) {
      *dst++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (it[1] & 0x3F));
      it += 2;
      continue;
    }
    if (length == 3 && left >= 3 && isTrail(it[1]) && isTrail(it[2])) {
      // The other letters of the price lists (the euro sign): valid unless
      // overlong or a surrogate.
      const auto unit = static_cast<char16_t>(((lead & 0x0F) << 12) | ((it[1] & 0x3F) << 6) | (it[2] & 0x3F));
      if (unit >= 0x800 && (unit < 0xD800 || unit > 0xDFFF)) {
        *dst++ = unit;
        it += 3;
        continue;
      }
    }
    if (length == 0) {  // a byte that begins no sequence: one U+FFFD on its own
      *dst++ = ReplacementChar;
      ++it;
      continue;
    }
    if (!final && left < length) {
      // Cut by the end when every byte up to it continues the sequence:
      // the rest of it comes with the next piece of the text.
      const unsigned char* p = it + 1;
      while (p != end && isTrail(*p)) ++p;
      if (p == end) break;
    }
    const unsigned char* const window = it + std::min<std::ptrdiff_t>(length, left);
    if (utf8::find_invalid(it, window) != it) {
      // utfcpp takes the position by reference; a copy keeps it out of
      // memory in the loops above.
      const unsigned char* next = it;
      std::uint32_t cp = utf8::unchecked::next(next);
      it = next;
      if (cp < 0x10000) {
        *dst++ = static_cast<char16_t>(cp);
      } else {
        cp -= 0x10000;
        *dst++ = static_cast<char16_t>(0xD800 + (cp >> 10));
        *dst++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      }
      continue;
    }
    // Invalid: cut short, overlong, a surrogate or beyond U+10FFFF. One
    // U+FFFD stands for it and for the continuation bytes after its first
    // byte, also where they go on in the next piece.
    *dst++ = ReplacementChar;
    ++it;
    while (it != end && isTrail(*it)) ++it;
    skipping = it == end;
  }
  return {static_cast<std::size_t>(it - begin), static_cast<std::size_t>(dst - out), zero};
}

#if defined(__SSE2__)
using Widening = Sse2;
#else
using Widening = Scalar;
#endif

#if defined(KALKULO_AVX2_CONVERSION)
// The conversion compiled for processors with AVX2, everything it calls
// inlined into it.
template <bool StopAtZero>
[[gnu::target("avx2"), gnu::flatten]] Converted convertUtf8Avx2(const unsigned char* begin, const unsigned char* end,
                                                                 char16_t* out, bool& skipping, bool final) {
  return convertUtf8<StopAtZero, Avx2>(begin, end, out, skipping, final);
}
#endif

std::atomic<bool> avx2Allowed{true};

// convertUtf8 for this processor.
template <bool StopAtZero>
Converted convert(const unsigned char* begin, const unsigned char* end, char16_t* out, bool& skipping, bool final) {
#if defined(KALKULO_AVX2_CONVERSION)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2 && avx2Allowed.load(std::memory_order_relaxed)) {
    return convertUtf8Avx2<StopAtZero>(begin, end, out, skipping, final);
  }
#endif
  return convertUtf8<StopAtZero, Widening>(begin, end, out, skipping, final);
}

const unsigned char* bytesOf(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// Converts utf8 onto the end of out; see convertUtf8. The new units are
// written in place, not over zeros written first.
template <bool StopAtZero>
Converted appendConverted(std::string_view utf8, std::u16string& out, bool& skipping, bool final) {
  const std::size_t old = out.size();
  Converted done;
  // The operation is given at least the size asked for; it writes no further.
  out.resize_and_overwrite(old + utf8.size(), [&](char16_t* data, std::size_t) {
    done = convert<StopAtZero>(bytesOf(utf8), bytesOf(utf8) + utf8.size(), data + old, skipping, final);
    return old + done.units;
  });
  return done;
}

}  // namespace

void detail::allowAvx2Conversion(bool allowed) { avx2Allowed.store(allowed, std::memory_order_relaxed); }

void utf8ToUtf16(std::string_view utf8, std::u16string& out) {
  out.clear();
  bool skipping = false;
  appendConverted<false>(utf8, out, skipping, true);
}

void utf8ToUtf16UntilZero(std::string_view utf8, std::u16string& out) {
  out.clear();
  bool skipping = false;
  appendConverted<true>(utf8, out, skipping, true);
}

void appendUtf8AsUtf16(std::string_view utf8, std::u16string& out) {
  bool skipping = false;
  appendConverted<false>(utf8, out, skipping, true);
}

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  utf8ToUtf16(utf8, out);
  return out;
}

template <bool StopAtZero>
bool Utf8ToUtf16Appender::appendPiece(std::string_view piece) {
  if (carryBytes_ > 0) {
    // The cut sequence with enough of this piece to end it (a sequence is at
    // most four bytes), then the piece from where that stopped.
    std::array<char, 2 * MaxCut> joined{};
    std::copy_n(carry_.begin(), carryBytes_, joined.begin());
    const std::size_t taken = std::min(piece.size(), MaxCut);
    std::copy_n(piece.begin(), taken, joined.begin() + static_cast<std::ptrdiff_t>(carryBytes_));
    const std::size_t joinedBytes = carryBytes_ + taken;
    const Converted done = appendConverted<StopAtZero>({joined.data(), joinedBytes}, out_, skipping_, false);
    if (done.zero) {
      carryBytes_ = 0;
      return true;
    }
    if (done.bytes < carryBytes_) {  // still cut: the piece was shorter than the rest of the sequence
      std::copy_n(joined.begin(), joinedBytes, carry_.begin());
      carryBytes_ = joinedBytes;
      return false;
    }
    piece.remove_prefix(done.bytes - carryBytes_);
    carryBytes_ = 0;
  }
  const Converted done = appendConverted<StopAtZero>(piece, out_, skipping_, false);
  if (done.zero) return true;
  carryBytes_ = piece.size() - done.bytes;
  std::copy_n(piece.begin() + static_cast<std::ptrdiff_t>(done.bytes), carryBytes_, carry_.begin());
  return false;
}

void Utf8ToUtf16Appender::append(std::string_view piece) { appendPiece<false>(piece); }

bool Utf8ToUtf16Appender::appendUntilZero(std::string_view piece) { return appendPiece<true>(piece); }

void Utf8ToUtf16Appender::finish() {
  appendConverted<false>({carry_.data(), carryBytes_}, out_, skipping_, true);
  carryBytes_ = 0;
  skipping_ = false;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    std::uint32_t cp = utf16[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00u);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = ReplacementChar;
    }
    utf8::append(cp, std::back_inserter(out));
  }
  return out;
}

IntegerReading readIntegerPrefix(std::u16string_view text) {
  IntegerReading reading;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == u'$') {
    base = 16;
    ++i;
  } else if (i < text.size() && text[i] == u'%') {
    base = 2;
    ++i;
  }
  // Accumulate the magnitude as unsigned; past the limit of the sign the
  // result saturates.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63
                                       : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t magnitude = 0;
  bool saturated = false;
  for (; i < text.size(); ++i) {
    const int d = digitValue(text[i], base);
    if (d < 0) {
      break;
    }
    reading.digits = true;
    if (!saturated) {
      if (magnitude > (limit - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) {
        saturated = true;
        magnitude = limit;
      } else {
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
      }
    }
  }
  reading.end = i;
  if (!negative) {
    reading.value = static_cast<std::int64_t>(magnitude);
  } else if (magnitude == (std::uint64_t{1} << 63)) {
    reading.value = std::numeric_limits<std::int64_t>::min();
  } else {
    reading.value = -static_cast<std::int64_t>(magnitude);
  }
  return reading;
}

std::int64_t readInteger(std::u16string_view text) { return readIntegerPrefix(text).value; }

std::u16string_view field(std::u16string_view text, std::u16string_view separator, std::size_t k) {
  if (k == 0 || separator.empty()) {
    return {};
  }
  std::size_t start = 0;
  for (std::size_t n = 1; n < k; ++n) {
    const std::size_t at = text.find(separator, start);
    if (at == std::u16string_view::npos) {
      return {};
    }
    start = at + separator.size();
  }
  const std::size_t end = text.find(separator, start);
  return text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
}

std::size_t fieldCount(std::u16string_view text, std::u16string_view separator) {
  if (separator.empty()) {
    return 1;
  }
  std::size_t count = 1;
  for (std::size_t at = text.find(separator); at != std::u16string_view::npos;
       at = text.find(separator, at + separator.size())) {
    ++count;
  }
  return count;
}

std::u16string_view leftChars(std::u16string_view text, std::size_t n) { return text.substr(0, n); }

std::u16string_view midChars(std::u16string_view text, std::size_t pos, std::size_t n) {
  const std::size_t start = pos == 0 ? 0 : pos - 1;
  if (start >= text.size()) {
    return {};
  }
  return text.substr(start, n);
}

std::u16string_view rightChars(std::u16string_view text, std::size_t n) {
  return n >= text.size() ? text : text.substr(text.size() - n);
}

std::u16string decimalText(std::int64_t value) {
  const std::string s = std::to_string(value);
  return std::u16string(s.begin(), s.end());
}

std::u16string moneyText(std::int64_t euros) { return decimalText(euros) + u"\u20AC"; }

}  // namespace kalkulo

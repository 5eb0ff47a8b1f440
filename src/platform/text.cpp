#include "platform/text.h"

#include <algorithm>
#include <limits>

#include <utf8.h>

#if defined(__SSE2__)
#include <emmintrin.h>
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

// Converts into out, which has room for one unit per input byte (no UTF-8
// sequence gives more UTF-16 units than it has bytes); returns the units
// written. With StopAtZero the text ends at the first zero byte.
template <bool StopAtZero>
std::size_t convertUtf8(std::string_view utf8, char16_t* const out) {
  const char* it = utf8.data();
  const char* const end = it + utf8.size();
  char16_t* dst = out;
  while (it != end) {
#if defined(__SSE2__)
    // ASCII is the common case: sixteen bytes at a time are widened to
    // sixteen units. Where a chunk holds other bytes (or a zero byte that
    // ends the text), only its plain start counts; the rest of the stored
    // units is overwritten afterwards (there is room, since the output never
    // runs ahead of the input).
    while (end - it >= 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(it));
      const __m128i zero = _mm_setzero_si128();
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(chunk, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_unpackhi_epi8(chunk, zero));
      int special = _mm_movemask_epi8(chunk);
      if constexpr (StopAtZero) {
        special |= _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, zero));
      }
      if (special != 0) {
        const int ascii = __builtin_ctz(static_cast<unsigned>(special));
        it += ascii;
        dst += ascii;
        break;
      }
      it += 16;
      dst += 16;
    }
    if (it == end) {
      break;
    }
#endif
    const auto byte = static_cast<unsigned char>(*it);
    if (StopAtZero && byte == 0) {
      break;
    }
    if (byte < 0x80) {
      *dst++ = static_cast<char16_t>(byte);
      ++it;
      continue;
    }
    // The library validates every other sequence (one is at most four bytes
    // long, so the first invalid place within four bytes is past it when it
    // is valid); an invalid or truncated one becomes one U+FFFD, together
    // with the continuation bytes that follow its first byte.
    const char* const window = it + std::min<std::ptrdiff_t>(4, end - it);
    if (utf8::find_invalid(it, window) != it) {
      std::uint32_t cp = utf8::unchecked::next(it);
      if (cp < 0x10000) {
        *dst++ = static_cast<char16_t>(cp);
      } else {
        cp -= 0x10000;
        *dst++ = static_cast<char16_t>(0xD800 + (cp >> 10));
        *dst++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      }
    } else {
      *dst++ = ReplacementChar;
      ++it;
      while (it != end && (static_cast<unsigned char>(*it) & 0xC0) == 0x80) {
        ++it;
      }
    }
  }
  return static_cast<std::size_t>(dst - out);
}

template <bool StopAtZero>
void convertInto(std::string_view utf8, std::u16string& out) {
#if defined(__cpp_lib_string_resize_and_overwrite)
  out.resize_and_overwrite(utf8.size(),
                           [utf8](char16_t* buffer, std::size_t) { return convertUtf8<StopAtZero>(utf8, buffer); });
#else
  out.resize(utf8.size());
  out.resize(convertUtf8<StopAtZero>(utf8, out.data()));
#endif
}

}  // namespace

void utf8ToUtf16(std::string_view utf8, std::u16string& out) { convertInto<false>(utf8, out); }

void utf8ToUtf16UntilZero(std::string_view utf8, std::u16string& out) { convertInto<true>(utf8, out); }

void appendUtf8AsUtf16(std::string_view utf8, std::u16string& out) {
  const std::size_t old = out.size();
  out.resize(old + utf8.size());
  out.resize(old + convertUtf8<false>(utf8, out.data() + old));
}

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  utf8ToUtf16(utf8, out);
  return out;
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

std::int64_t readInteger(std::u16string_view text) {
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
    if (!saturated) {
      if (magnitude > (limit - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) {
        saturated = true;
        magnitude = limit;
      } else {
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
      }
    }
  }
  if (negative) {
    if (magnitude == (std::uint64_t{1} << 63)) {
      return std::numeric_limits<std::int64_t>::min();
    }
    return -static_cast<std::int64_t>(magnitude);
  }
  return static_cast<std::int64_t>(magnitude);
}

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

#include "platform/text.h"

#include <limits>

#include <utf8.h>

namespace kalkulo {

namespace {

constexpr char16_t ReplacementChar = 0xFFFD;

void appendCodePoint(std::u16string& out, std::uint32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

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

}  // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  const char* it = utf8.data();
  const char* const end = it + utf8.size();
  while (it != end) {
    // ASCII runs are the common case and need no decoder.
    const auto byte = static_cast<unsigned char>(*it);
    if (byte < 0x80) {
      out.push_back(static_cast<char16_t>(byte));
      ++it;
      continue;
    }
    // The library validates every other sequence; an invalid one is replaced
    // by one U+FFFD and its stray continuation bytes are skipped, as
    // utf8::replace_invalid does.
    std::uint32_t cp = 0;
    const char* seq = it;
    if (utf8::internal::validate_next(seq, end, cp) == utf8::internal::UTF8_OK) {
      appendCodePoint(out, cp);
      it = seq;
    } else {
      out.push_back(ReplacementChar);
      ++it;
      while (it != end && utf8::internal::is_trail(*it)) {
        ++it;
      }
    }
  }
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

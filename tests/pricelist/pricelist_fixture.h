// Small price-list texts for the price-list tests.
#pragma once

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "pricelist/model.h"

namespace kalkulo::testing {

// Lines joined with CR LF, each line ended by one.
inline std::u16string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return utf8ToUtf16(text);
}

inline std::string utf8(std::u16string_view text) { return utf16ToUtf8(text); }

inline std::vector<std::string> utf8(const std::vector<std::u16string>& texts) {
  std::vector<std::string> out;
  for (const auto& t : texts) {
    out.push_back(utf16ToUtf8(t));
  }
  return out;
}

// The periods of a month's shift list, in list order.
inline std::vector<std::string> periods(const PriceList& list, std::size_t month) {
  std::vector<std::string> out;
  for (const ShiftEntry& shift : list.months[month].shifts) {
    out.push_back(utf16ToUtf8(shift.period));
  }
  return out;
}

inline std::string readBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// tests/data/sample/cenovnik.txt: the demo's earlier, smaller season (4
// resorts, 9 houses), whose content the tests rely on.
inline std::u16string sampleText() {
  return utf8ToUtf16(readBytes(std::string(KALKULO_TEST_DATA_DIR) + "/sample/cenovnik.txt"));
}

// assets/sample/cenovnik.txt: the demo's season as shipped.
inline std::u16string shippedSampleText() {
  return utf8ToUtf16(readBytes(std::string(KALKULO_ASSETS_DIR) + "/sample/cenovnik.txt"));
}

// tests/data/pricelist/small.txt, a clean list of width 12 and 27 lines:
// line 1 header; 2-6 transport ("Novi Sad", "Beograd"); 7-11 percent classes
// 0 and 1; 12-16 euro classes (place header line 14, class "A" line 15);
// 17-27 accommodation: blocks at lines 17 (Polihrono / Vila Eleni),
// 20 (Sarti / Vila Olga) and 24 (Sarti / Vila Marija), terminator line 27.
inline std::string smallPath() { return std::string(KALKULO_TEST_DATA_DIR) + "/pricelist/small.txt"; }

// The lines of small.txt, without their CR LF.
inline std::vector<std::string> smallLines() {
  const std::string bytes = readBytes(smallPath());
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(pos));
      break;
    }
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

}  // namespace kalkulo::testing

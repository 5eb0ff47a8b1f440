// The header values, the window title and the local stamp.
#include "pricelist/header.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace kalkulo {
namespace {

struct HeaderCase {
  const char* name;
  std::string text;
  std::string date;
  std::int64_t year;
  std::string version;
  std::string stamp;
};

class ReadHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ReadHeader, Values) {
  const HeaderCase& c = GetParam();
  const PriceListHeader header = readHeader(utf8ToUtf16(c.text));
  EXPECT_EQ(utf16ToUtf8(header.priceListDate), c.date);
  EXPECT_EQ(header.priceListYear, c.year);
  EXPECT_EQ(utf16ToUtf8(header.requiredVersion), c.version);
  EXPECT_EQ(utf16ToUtf8(localStamp(header)), c.stamp);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadHeader,
    ::testing::Values(
        HeaderCase{"sixFields", "datum cenovnika,15.03.2025,x,2.5c,y,2025\r\ncene prevoza,,\r\n", "15.03.2025", 2025,
                   "2.5c", "15032025"},
        HeaderCase{"wideGrid", "datum cenovnika,15.03.2026,x,2.5c,y,2026,,,,,,\r\n", "15.03.2026", 2026, "2.5c",
                   "15032026"},
        // The date is cut after character 30 of the text, then split.
        HeaderCase{"dateCutAt30", "datum cenovnika,15.03.2025-izmena-2,x,2.5c,y,2025\r\n", "15.03.2025-izm", 2025,
                   "2.5c", "15032025-izm"},
        HeaderCase{"versionKeptExactly", "datum cenovnika,01.04.2026,x,2.5C ,y,2026\r\n", "01.04.2026", 2026, "2.5C ",
                   "01042026"},
        // Fields 4 and 6 counted in the whole text: a short header borrows them
        // from the following lines.
        HeaderCase{"shortHeader", "datum cenovnika,01.04.2026,x\r\nBeograd,55,30\r\n@,2027\r\n", "01.04.2026", 2027,
                   "55", "01042026"},
        HeaderCase{"yearWithoutDigits", "datum cenovnika,01.04.2026,x,2.5c,y,leto\r\n", "01.04.2026", 0, "2.5c",
                   "01042026"},
        HeaderCase{"empty", "", "", 0, "", ""}),
    [](const ::testing::TestParamInfo<HeaderCase>& p) { return std::string(p.param.name); });

TEST(WindowTitle, Form) {
  const PriceListHeader header = readHeader(u"datum cenovnika,15.03.2025,x,2.5c,y,2025\r\n");
  EXPECT_EQ(utf16ToUtf8(windowTitle(AppTitle, header)), "Veluna Kalkulo v2.5c - Datum cenovnika: 15.03.2025 (x64)");
  EXPECT_EQ(utf16ToUtf8(windowTitle(AppTitle, PriceListHeader{})), "Veluna Kalkulo v2.5c - Datum cenovnika:  (x64)");
}

}  // namespace
}  // namespace kalkulo

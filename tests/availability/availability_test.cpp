/*
 * Checks how the text of an availability list becomes records grouped by start date, and how a
 * shift and a unit key are then looked up in them. The table test passes the parser's nested
 * result through a flattening helper, so that each input line can be compared with one flat
 * record. The grouping and lookup tests use the nested result directly. The last test runs parser
 * and lookup together on a sample file.
 */
#include "availability/availability.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "platform/text.h"

namespace kalkulo {
namespace {

// One record per line: start date, key and count.
struct Flat {
  std::u16string date;
  // Fields 2, 5 and 6 of the line joined by "|", with their blanks and case kept.
  std::u16string key;
  std::int32_t available;
  bool operator==(const Flat&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Flat; a
// failed comparison then prints readable UTF-8.
void PrintTo(const Flat& f, std::ostream* os) {
  *os << "{" << utf16ToUtf8(f.date) << ", " << utf16ToUtf8(f.key) << ", " << f.available << "}";
}

// Goes group by group, so records come out in the order of their start dates' first appearance,
// which differs from line order when dates alternate.
std::vector<Flat> flatten(const Availability& a) {
  std::vector<Flat> out;
  for (const ShiftAvailability& s : a) {
    for (const UnitAvailability& u : s.units) {
      out.push_back({s.startDate, u.unitKey, u.available});
    }
  }
  return out;
}

// A quoted comma shifts the later fields: in the row with "A,1", field 3 is 1, field 5 is x, field
// 6 is 2 and field 7 is S, which gives the key A|x|2 and the count 0.
TEST(ParseAvailability, LineTable) {
  // 4294967296 is 2^32: cut to 32 bits it would become 0, and the unit would count as sold.
  constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::u16string text;
    std::vector<Flat> records;
  } cases[] = {
      {u"1,A1,20260615,x,2,S,0\n", {{u"15.06", u"A1|2|S", 0}}},
      {u"1,A1,20260615,x,2,S,1\r\n", {{u"15.06", u"A1|2|S", 1}}},        // CR after field 7 is harmless
      {u"1,A1,20260615,x,2,S\r\n", {{u"15.06", u"A1|2|S\r", 0}}},        // ... but stays in a last field 6
      {u"\"1\",\"A1\",\"2026\"0615\",x,\"2\",S\",\"7\"\n", {{u"15.06", u"A1|2|S", 7}}},  // quotes anywhere
      {u"1,\"A,1\",20260615,x,2,S,1\n", {{u".", u"A|x|2", 0}}},          // a quoted comma still cuts
      {u"\n", {{u".", u"||", 0}}},                                      // empty line
      {u"1,A1,20260615,x,2,S,0", {}},                                   // no line feed: nothing read
      {u"1,A1,20260615,x,2,S,0\n2,A2,20260615,x,2,S,0", {{u"15.06", u"A1|2|S", 0}}},
      {u"", {}},
      {u"\uFEFF1,A1,20260615,x,2,S,1\n", {{u"15.06", u"A1|2|S", 1}}},   // a BOM sits in field 1
      {u"1, A1 ,20260615,x,2,S ,1\n", {{u"15.06", u" A1 |2|S ", 1}}},   // blanks stay in the key
      {u"1,A1,5,x,2,S,1\n", {{u".", u"A1|2|S", 1}}},                    // short date fields
      {u"1,A1,15,x,2,S,1\n", {{u"15.", u"A1|2|S", 1}}},
      {u"1,A1,615,x,2,S,1\n", {{u"56.15", u"A1|2|S", 1}}},
      {u"1,A1,0615,x,2,S,1,extra,more\n", {{u"15.06", u"A1|2|S", 1}}},
      {u"1,A1,20260615,x,2,S,99999999999\n", {{u"15.06", u"A1|2|S", Max32}}},  // clamped, never 0
      {u"1,A1,20260615,x,2,S,4294967296\n", {{u"15.06", u"A1|2|S", Max32}}},
      {u"1,A1,20260615,x,2,S,-3\n", {{u"15.06", u"A1|2|S", -3}}},
      {u"1,A1,20260615,x,2,S,ne\n", {{u"15.06", u"A1|2|S", 0}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(flatten(parseAvailability(c.text)), c.records) << utf16ToUtf8(c.text);
  }
}

TEST(ParseAvailability, StartDatesInOrderOfFirstAppearance) {
  const Availability a = parseAvailability(
      u"1,A,20260615,x,1,S,1\n"
      u"2,B,20260701,x,1,S,0\n"
      u"3,C,20260615,x,1,S,0\n"
      u"4,C,20260615,x,1,S,0\n"
      u"5,D,20260520,x,1,S,1\n");
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].startDate, u"15.06");
  EXPECT_EQ(a[1].startDate, u"01.07");
  EXPECT_EQ(a[2].startDate, u"20.05");
  ASSERT_EQ(a[0].units.size(), 3u);  // duplicates are kept
  EXPECT_EQ(a[0].units[0].unitKey, u"A|1|S");
  EXPECT_EQ(a[0].units[1].unitKey, u"C|1|S");
  EXPECT_EQ(a[0].units[2].unitKey, u"C|1|S");
}

// A shift matches by its start date, so "15.06-25.06" and "15.06" find the same group. C is sold
// from 01.07 only, hence false for 15.06; an unknown date or key also gives false.
TEST(IsSold, Lookup) {
  const Availability a = parseAvailability(
      u"1,A,20260615,x,1,S,1\n"
      u"2,A,20260615,x,1,S,0\n"  // one sold record is enough
      u"3,B,20260615,x,1,S,2\n"
      u"4,C,20260701,x,1,S,0\n");
  const struct {
    const char16_t* shift;
    const char16_t* key;
    bool sold;
  } cases[] = {
      {u"15.06-25.06", u"A|1|S", true}, {u"15.06-25.06", u"B|1|S", false}, {u"15.06-25.06", u"C|1|S", false},
      {u"01.07-11.07", u"C|1|S", true}, {u"01.07-11.07", u"A|1|S", false}, {u"20.05-30.05", u"A|1|S", false},
      {u"15.06", u"A|1|S", true},       {u"", u"A|1|S", false},             {u"15.06-25.06", u"a|1|S", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isSold(a, c.shift, c.key), c.sold) << utf16ToUtf8(c.shift) << " " << utf16ToUtf8(c.key);
  }
  EXPECT_FALSE(isSold({}, u"15.06-25.06", u"A|1|S"));
  // An empty line's record: the start date "." and the key "||".
  EXPECT_TRUE(isSold(parseAvailability(u"\n"), u".", u"||"));
}

TEST(ParseAvailability, SampleFile) {
  // The demo's earlier availability file, whose content this test relies on.
  std::ifstream in(KALKULO_TEST_DATA_DIR "/sample/raspolozivost.TXT", std::ios::binary);
  ASSERT_TRUE(in);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const Availability a = parseAvailability(utf8ToUtf16(bytes.str()));
  // Stops here on an empty result, since the next line reads the first group.
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a[0].startDate, u"30.05");
  EXPECT_TRUE(isSold(a, u"09.06-19.06", u"SOL|1|S"));
  EXPECT_FALSE(isSold(a, u"19.06-29.06", u"SOL|1|S"));
}

}  // namespace
}  // namespace kalkulo

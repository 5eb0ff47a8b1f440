// The shared text helpers: UTF-8/UTF-16, the integer reader, the field rule,
// character positions and money text.
#include "platform/text.h"

#include <gtest/gtest.h>
#include <utf8.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace kalkulo {
namespace {

constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();

TEST(IntegerReader, Table) {
  const struct {
    std::u16string_view text;
    std::int64_t value;
  } cases[] = {
      {u"", 0},
      {u"   ", 0},
      {u"abc", 0},
      {u"-", 0},
      {u"+", 0},
      {u"42", 42},
      {u"  \t 42", 42},
      {u"+17", 17},
      {u"-17", -17},
      {u"- 17", 0},                // nothing may stand between sign and digits
      {u"+-5", 0},                 // one sign only
      {u"\n5", 0},                 // only blanks and tabs are skipped
      {u"2025\r\nKOMENTAR", 2025},  // stops at the line end
      {u"12.75", 12},              // no fraction
      {u"12,5", 12},
      {u"007", 7},
      {u"1 000", 1},
      {u"$ff", 255},
      {u"$FF", 255},
      {u"-$10", -16},
      {u"$", 0},
      {u"$fg", 15},
      {u"%1011", 11},
      {u"-%11", -3},
      {u"%102", 2},
      {u"%", 0},
      {u"9223372036854775807", Max},
      {u"9223372036854775808", Max},
      {u"99999999999999999999999", Max},
      {u"-9223372036854775808", Min},
      {u"-9223372036854775809", Min},
      {u"-99999999999999999999999", Min},
      {u"$7fffffffffffffff", Max},
      {u"$8000000000000000", Max},
      {u"-$8000000000000000", Min},
      {u"$ffffffffffffffffffff", Max},
      {u"%111111111111111111111111111111111111111111111111111111111111111", Max},
      {u"%1111111111111111111111111111111111111111111111111111111111111111", Max},
      {u"\uFF11\uFF12", 0},  // full-width digits are not digits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readInteger(c.text), c.value) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(readIntegerPrefix(c.text).value, c.value) << std::string(c.text.begin(), c.text.end());
  }
}

// Where the reader stops, and whether it read a digit: what a checker needs
// to tell a number read whole from one read otherwise than it looks.
TEST(IntegerReader, TellsWhereItStopped) {
  const struct {
    std::u16string_view text;
    bool digits;
    std::size_t end;
  } cases[] = {
      {u"", false, 0},      {u"  +", false, 3},   {u"$", false, 1},      {u"12", true, 2},
      {u" -$1F!", true, 5}, {u"%101 ", true, 4},  {u"0x10", true, 1},    {u"\t7\r", true, 2},
  };
  for (const auto& c : cases) {
    const IntegerReading reading = readIntegerPrefix(c.text);
    EXPECT_EQ(reading.digits, c.digits) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(reading.end, c.end) << std::string(c.text.begin(), c.text.end());
  }
}

TEST(FieldRule, Table) {
  const struct {
    std::u16string_view text;
    std::u16string_view separator;
    std::size_t k;
    std::u16string_view field;
  } cases[] = {
      {u"a,b,c", u",", 1, u"a"},
      {u"a,b,c", u",", 3, u"c"},
      {u"a,b,c", u",", 4, u""},
      {u"a,b,c", u",", 0, u""},
      {u"a,,c", u",", 2, u""},
      {u",a", u",", 1, u""},
      {u"a,", u",", 2, u""},
      {u"", u",", 1, u""},
      {u"abc", u",", 1, u"abc"},
      {u"abc", u"", 1, u""},
      {u"x;y", u";", 2, u"y"},
      {u"a*/b*/c", u"*/", 2, u"b"},
      {u"a*b/c*/d", u"*/", 1, u"a*b/c"},
      {u"a**/b", u"*/", 1, u"a*"},
      {u"prvi red(novi_red)drugi(novi_red)", u"(novi_red)", 2, u"drugi"},
      {u"prvi red(novi_red)drugi(novi_red)", u"(novi_red)", 3, u""},
      {u"(novi_red(novi_red)x", u"(novi_red)", 1, u"(novi_red"},
      {u"kuća,čamac", u",", 2, u"čamac"},
      {u"aaa", u"aa", 2, u"a"},  // occurrences do not overlap
  };
  for (const auto& c : cases) {
    EXPECT_EQ(field(c.text, c.separator, c.k), c.field)
        << std::string(c.text.begin(), c.text.end()) << " #" << c.k;
  }
  EXPECT_EQ(fieldCount(u"a,b,c", u","), 3u);
  EXPECT_EQ(fieldCount(u"", u","), 1u);
  EXPECT_EQ(fieldCount(u"aaaa", u"aa"), 3u);
  EXPECT_EQ(fieldCount(u"a*/b*/", u"*/"), 3u);
}

TEST(Positions, CountUtf16UnitsFromOne) {
  const std::u16string text = u"Čanj😀ab";  // the emoji takes two units
  EXPECT_EQ(leftChars(text, 3), u"Čan");
  EXPECT_EQ(leftChars(text, 100), text);
  EXPECT_EQ(leftChars(text, 0), u"");
  EXPECT_EQ(midChars(text, 1, 2), u"Ča");
  EXPECT_EQ(midChars(text, 0, 2), u"Ča");
  EXPECT_EQ(midChars(text, 5, 2), u"😀");
  EXPECT_EQ(midChars(text, 7, 10), u"ab");
  EXPECT_EQ(midChars(text, 9, 1), u"");
  EXPECT_EQ(midChars(text, 100, 1), u"");
  EXPECT_EQ(rightChars(text, 2), u"ab");
  EXPECT_EQ(rightChars(text, 100), text);
  EXPECT_EQ(rightChars(text, 0), u"");
}

TEST(MoneyText, DecimalWithMinusAndEuroSign) {
  EXPECT_EQ(moneyText(0), u"0€");
  EXPECT_EQ(moneyText(1250), u"1250€");
  EXPECT_EQ(moneyText(-35), u"-35€");
  EXPECT_EQ(moneyText(Max), u"9223372036854775807€");
  EXPECT_EQ(moneyText(Min), u"-9223372036854775808€");
  EXPECT_EQ(decimalText(-7), u"-7");
}

// Every conversion test runs with the processor's AVX2 instructions (where
// it has them) and without.
class Utf8ToUtf16 : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { detail::allowAvx2Conversion(GetParam()); }
  void TearDown() override { detail::allowAvx2Conversion(true); }
};

INSTANTIATE_TEST_SUITE_P(Widening, Utf8ToUtf16, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "Avx2" : "Sse2"; });

TEST_P(Utf8ToUtf16, ValidText) {
  EXPECT_EQ(utf8ToUtf16(""), u"");
  EXPECT_EQ(utf8ToUtf16("Sarti, Sve kuće\r\n"), u"Sarti, Sve kuće\r\n");
  EXPECT_EQ(utf8ToUtf16("10\xE2\x82\xAC"), u"10€");
  // Beyond the basic plane: a surrogate pair.
  const std::u16string smile = utf8ToUtf16("\xF0\x9F\x98\x80");
  ASSERT_EQ(smile.size(), 2u);
  EXPECT_EQ(smile[0], 0xD83D);
  EXPECT_EQ(smile[1], 0xDE00);
  EXPECT_EQ(utf8ToUtf16("\xF4\x8F\xBF\xBF"), std::u16string({char16_t(0xDBFF), char16_t(0xDFFF)}));
  // A byte-order mark is kept.
  EXPECT_EQ(utf8ToUtf16("\xEF\xBB\xBF" "dat"), u"\uFEFFdat");
}

TEST_P(Utf8ToUtf16, InvalidSequencesBecomeReplacementCharacters) {
  const struct {
    std::string_view utf8;
    std::u16string_view text;
  } cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},
      {"a\x80" "b", u"a\uFFFDb"},                      // stray continuation byte
      {"a\xC3", u"a\uFFFD"},                           // truncated at the end
      {"a\xE2\x82" "b", u"a\uFFFDb"},                  // truncated in the middle
      {"\xC0\xAF", u"\uFFFD"},                         // overlong
      {"\xED\xA0\x80", u"\uFFFD"},                     // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},                 // beyond U+10FFFF
      {"\xFE\xFF", u"\uFFFD\uFFFD"},
      {"x\xC3(y", u"x\uFFFD(y"},
      {"\xE2\x82\xAC\xFF\xE2\x82\xAC", u"€\uFFFD€"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8ToUtf16(c.utf8), c.text);
  }
}

// Long texts go through the converter sixteen bytes at a time; texts built
// from pieces with known results put every kind of piece at every offset of
// such a chunk.
TEST_P(Utf8ToUtf16, RandomMixturesAcrossChunkBoundaries) {
  struct Piece {
    std::string_view utf8;
    std::u16string_view text;
  };
  const Piece pieces[] = {
      {"a", u"a"},
      {"0123456789abcdefXYZ", u"0123456789abcdefXYZ"},
      {"\xC4\x8D", u"č"},
      {"\xE2\x82\xAC", u"€"},
      {"\xF0\x9F\x98\x80", u"😀"},
      {"\xFF", u"\uFFFD"},
      {"\xE2\x82", u"\uFFFD"},       // truncated
      {"\xC0\xAF", u"\uFFFD"},       // overlong
      {std::string_view("\0", 1), std::u16string_view(u"\0", 1)},
  };
  std::mt19937 gen(2025);
  for (int round = 0; round < 3000; ++round) {
    std::string utf8;
    std::u16string all;
    std::u16string untilZero;
    bool zeroSeen = false;
    const int count = static_cast<int>(gen() % 60) + 1;
    for (int i = 0; i < count; ++i) {
      // Mostly ASCII, as in a price list.
      const std::size_t pick = gen() % 4 == 0 ? gen() % std::size(pieces) : gen() % 2;
      const Piece& piece = pieces[pick];
      utf8 += piece.utf8;
      all += piece.text;
      zeroSeen = zeroSeen || piece.utf8 == std::string_view("\0", 1);
      if (!zeroSeen) {
        untilZero += piece.text;
      }
    }
    ASSERT_EQ(utf8ToUtf16(utf8), all) << "round " << round;
    std::u16string out = u"previous content that is longer than most of the texts above";
    utf8ToUtf16UntilZero(utf8, out);
    ASSERT_EQ(out, untilZero) << "round " << round;
  }
}

// What the library makes of the bytes: its replacement of invalid sequences,
// then its conversion of the valid text.
std::u16string libraryConversion(std::string_view utf8) {
  std::string valid;
  utf8::replace_invalid(utf8.begin(), utf8.end(), std::back_inserter(valid));
  std::u16string text;
  utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(text));
  return text;
}

// The text converted in pieces, cut at the given places.
std::u16string inPieces(std::string_view utf8, const std::vector<std::size_t>& cuts) {
  std::u16string text = u"kept";
  Utf8ToUtf16Appender appender(text);
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    appender.append(utf8.substr(from, cut - from));
    from = cut;
  }
  appender.append(utf8.substr(from));
  appender.finish();
  return text.substr(4);
}

// Each case at every place of a sixteen-byte chunk, whole, and in two pieces
// cut at every byte and in pieces of one byte, gives what the library gives.
TEST_P(Utf8ToUtf16, AsTheLibraryAtChunkAndPieceBoundaries) {
  const std::string_view cases[] = {
      "",
      "plain ASCII text",
      "\xC4\x8D",                  // č, two bytes
      "\xC2\x80",                  // U+0080, the smallest of two bytes
      "\xDF\xBF",                  // U+07FF
      "\xE2\x82\xAC",              // €, three bytes
      "\xE0\xA0\x80",              // U+0800, the smallest of three bytes
      "\xED\x9F\xBF",              // U+D7FF, just below the surrogates
      "\xEE\x80\x80",              // U+E000, just above them
      "\xEF\xBF\xBF",              // U+FFFF
      "\xF0\x9F\x98\x80",          // U+1F600, four bytes: a surrogate pair
      "\xF0\x90\x80\x80",          // U+10000
      "\xF4\x8F\xBF\xBF",          // U+10FFFF
      "\xC0\x80",                  // overlong zero
      "\xC1\xBF",                  // overlong
      "\xE0\x80\x80",              // overlong
      "\xE0\x9F\xBF",              // overlong
      "\xF0\x80\x80\x80",          // overlong
      "\xF0\x8F\xBF\xBF",          // overlong
      "\xED\xA0\x80",              // high surrogate
      "\xED\xBF\xBF",              // low surrogate
      "\xED\xA0\xBD\xED\xB8\x80",  // a surrogate pair encoded as two sequences
      "\xF4\x90\x80\x80",          // beyond U+10FFFF
      "\xF5\x80\x80\x80",
      "\xF7\xBF\xBF\xBF",
      "\x80",                      // continuation bytes without a first byte
      "\xBF\x80\x80",
      "\xF8\x88\x80\x80\x80",      // five-byte form
      "\xFC\xFE\xFF",
      "\xC3",                      // cut short: at the end, and before other bytes
      "\xE2\x82",
      "\xF0\x9F\x98",
      "\xE2" "A",
      "\xF0\x9F" "A",
      "\xC3\xC3\xA9",
      "\xC0\xAF\x80\x80" "x",      // continuation bytes after an overlong belong to it
      "\xED\xA0\x80\x80\x80" "y",
      "\xFF\x80",                  // but not after a byte that begins nothing
      "\xE2\x82\xAC\xFF\xE2\x82\xAC",
      "a\xC4\x8D\xE2\x82\xAC\xF0\x9F\x98\x80z",
  };
  for (const std::string_view c : cases) {
    for (std::size_t before = 0; before <= 17; ++before) {
      const std::string utf8 = std::string(before, 'a') + std::string(c) + "0123456789abcdefghij";
      const std::u16string expected = libraryConversion(utf8);
      ASSERT_EQ(utf8ToUtf16(utf8), expected) << testing::PrintToString(c) << " after " << before;
      std::vector<std::size_t> everyByte;
      for (std::size_t cut = 0; cut <= utf8.size(); ++cut) {
        ASSERT_EQ(inPieces(utf8, {cut}), expected) << testing::PrintToString(c) << " cut at " << cut;
        everyByte.push_back(cut);
      }
      ASSERT_EQ(inPieces(utf8, everyByte), expected) << testing::PrintToString(c) << " in single bytes";
    }
    // At the very end of the text.
    ASSERT_EQ(utf8ToUtf16(c), libraryConversion(c)) << testing::PrintToString(c);
    ASSERT_EQ(inPieces(c, {c.size() / 2}), libraryConversion(c)) << testing::PrintToString(c);
  }
}

// Text converted onto a string's end keeps what the string held, whether the
// string grows for it or already has the room; the units written are all the
// string holds after it.
TEST_P(Utf8ToUtf16, AppendingKeepsTheTextBefore) {
  const std::u16string before[] = {u"", u"kept", std::u16string(100, u'k') + u"č"};
  const std::string added[] = {"", "a", "Sve ku\xC4\x87" "e \xE2\x82\xAC \xF0\x9F\x98\x80 \xFF", std::string(40, 'x')};
  for (const std::u16string& start : before) {
    for (const std::string_view utf8 : added) {
      for (const std::size_t room : {std::size_t{0}, std::size_t{1000}}) {
        std::u16string text = start;
        text.reserve(room);
        appendUtf8AsUtf16(utf8, text);
        EXPECT_EQ(text, start + libraryConversion(utf8)) << testing::PrintToString(utf8) << " room " << room;

        std::u16string pieces = start;
        pieces.reserve(room);
        Utf8ToUtf16Appender appender(pieces);
        appender.append(utf8.substr(0, utf8.size() / 2));
        appender.append(utf8.substr(utf8.size() / 2));
        appender.finish();
        EXPECT_EQ(pieces, text) << testing::PrintToString(utf8) << " room " << room;
      }
    }
  }
}

// Random bytes, mostly ASCII with every kind of first and continuation byte
// among them, whole and cut at random places.
TEST_P(Utf8ToUtf16, RandomBytesAsTheLibrary) {
  const unsigned char bytes[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xC4, 0xDF, 0xE0,
                                 0xE2, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8, 0xFF};
  std::mt19937 gen(22);
  for (int round = 0; round < 4000; ++round) {
    std::string utf8;
    const std::size_t length = gen() % 200;
    while (utf8.size() < length) {
      if (gen() % 3 == 0) {
        utf8.push_back(static_cast<char>(bytes[gen() % std::size(bytes)]));
      } else {
        utf8.append(gen() % 20, static_cast<char>('a' + gen() % 26));
      }
    }
    const std::u16string expected = libraryConversion(utf8);
    ASSERT_EQ(utf8ToUtf16(utf8), expected) << testing::PrintToString(utf8);
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; at < utf8.size(); at += gen() % 40) cuts.push_back(at);
    ASSERT_EQ(inPieces(utf8, cuts), expected) << testing::PrintToString(utf8);
  }
}

// Long texts with sequences, valid and invalid, all through them, and a zero
// byte far into the text.
TEST_P(Utf8ToUtf16, LongTextsAsTheLibrary) {
  const std::string_view sequences[] = {"\xC4\x8D", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF", "\xE2\x82", "\x80\x80"};
  std::mt19937 gen(7);
  for (int round = 0; round < 40; ++round) {
    std::string utf8;
    const std::size_t length = 20000 + gen() % 30000;
    while (utf8.size() < length) {
      if (gen() % 4 == 0) {
        utf8 += sequences[gen() % std::size(sequences)];
      } else {
        utf8.append(gen() % 30, static_cast<char>('a' + gen() % 26));
      }
    }
    ASSERT_EQ(utf8ToUtf16(utf8), libraryConversion(utf8)) << "round " << round;
    std::string withZero = utf8;
    const std::size_t zeroAt = 9000 + gen() % 10000;
    withZero[zeroAt] = '\0';
    std::u16string untilZero;
    utf8ToUtf16UntilZero(withZero, untilZero);
    ASSERT_EQ(untilZero, libraryConversion(withZero.substr(0, zeroAt))) << "round " << round;
  }
}

TEST(Utf16ToUtf8, PairsAndLoneSurrogates) {
  EXPECT_EQ(utf16ToUtf8(u"kuća 😀"), "kuća \xF0\x9F\x98\x80");
  EXPECT_EQ(utf16ToUtf8(std::u16string({char16_t(0xD83D)})), "\xEF\xBF\xBD");
  EXPECT_EQ(utf16ToUtf8(std::u16string({char16_t(0xDE00), u'a'})), "\xEF\xBF\xBD" "a");
  EXPECT_EQ(utf16ToUtf8(std::u16string({char16_t(0xD83D), u'a'})), "\xEF\xBF\xBD" "a");
  const std::string mixed = "Đerdap 😀 €";
  EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(mixed)), mixed);
}

}  // namespace
}  // namespace kalkulo

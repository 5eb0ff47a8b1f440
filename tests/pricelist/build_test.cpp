// buildPriceList: sections, tables, resorts, months and their order, and
// texts that do not keep to the format.
#include "pricelist/build.h"
#include "pricelist/check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pricelist_fixture.h"

namespace kalkulo {
namespace {

using testing::crlf;
using testing::periods;
using testing::utf8;

// A header of width 12 and three empty sections, then the given
// accommodation lines and the fourth terminator.
std::u16string withAccommodation(const std::vector<std::string>& rows) {
  // The header's 12 fields set the grid width, and the three bare terminators close the transport,
  // percent and euro sections, so the given rows land in the fourth. The last terminator is added
  // here: a caller must not pass one in rows, or the rows after it would go unread.
  std::vector<std::string> lines = {"datum cenovnika,01.04.2026,x,2.5c,y,2026,,,,,,", "@", "@", "@"};
  lines.insert(lines.end(), rows.begin(), rows.end());
  lines.push_back("@");
  return crlf(lines);
}

// Eight fixed fields come first, so periodsCsv starts at field 9 and fills fields 9 to 12:
// "01.07-10.07,10.07-20.07,," gives two periods and two empty cells. An empty first period gets
// the whole row dropped, as field 9 decides whether a line is kept.
std::string header(const std::string& periodsCsv) { return "grad,o,t,k,d,p,e,kl," + periodsCsv; }
// Eight commas put the text in field 9, which keeps this second row of a block from being dropped.
// Units are looked for from the third row of a block on, so leaving this one out would put the
// first unit row in its place.
const std::string SubHeader = ",,,,,,,,cena";
// Resort and house are fields 1 and 2; the four prices in fields 9 to 12 stand under the four
// period cells of header().
std::string unit(const std::string& resort, const std::string& house) {
  return resort + "," + house + ",studio,2,0,1,,x,100,100,100,100";
}

// Goes through the small list section by section, where the later tests vary one rule at a time.
// Sizes are asserted before elements are read, so that a wrong count stops the test instead of
// indexing past the end.
TEST(BuildPriceList, SmallListSections) {
  const PriceList list = buildPriceList(crlf(testing::smallLines()));
  EXPECT_EQ(list.priceListColumnCount, 12u);
  EXPECT_EQ(list.priceListYear, 2026);
  EXPECT_EQ(utf8(list.priceListDate), "01.04.2026");
  ASSERT_EQ(list.transportPrices.size(), 2u);
  EXPECT_EQ(utf8(list.transportPrices[1].place), "Beograd");
  EXPECT_EQ(list.transportPrices[1].adultPrice, 55);
  EXPECT_EQ(list.transportPrices[1].childPrice, 30);
  ASSERT_EQ(list.percentDiscountClasses.size(), 2u);
  const PercentDiscountClass& early = list.percentDiscountClasses[1];
  EXPECT_EQ(early.classNumber, 1);
  EXPECT_EQ(utf8(early.validFrom), "01.05");
  EXPECT_EQ(utf8(early.validTo), "30.06");
  EXPECT_EQ(early.percent, 10);
  EXPECT_EQ(utf8(early.text), "Rani termin(novi_red)do 30.06.");
  ASSERT_EQ(list.euroDiscountTable.rowCount(), 2u);
  // Columns are counted from 1, so cell(0, 6) is the sixth field of the place header row.
  EXPECT_EQ(utf8(list.euroDiscountTable.cell(0, 6)), "Beograd");
  EXPECT_EQ(utf8(list.euroDiscountTable.cell(1, 7)), "10;50");
  ASSERT_EQ(list.accommodationTable.rowCount(), 10u);
  // Row 1 holds periods and row 3 prices: a block is a column-header row, a sub-header row and
  // then its unit rows.
  EXPECT_EQ(utf8(list.accommodationTable.cell(1, 12)), "25.06-05.07");
  EXPECT_EQ(utf8(list.accommodationTable.cell(3, 9)), "300*/120");
  ASSERT_EQ(list.resorts.size(), 2u);
  EXPECT_EQ(utf8(list.resorts[1].name), "Sarti");
  EXPECT_EQ(utf8(list.resorts[1].houses), (std::vector<std::string>{"Vila Olga", "Vila Marija"}));
  EXPECT_EQ(utf8(list.months[6].name), "Jun");
  // A period is entered under the month it starts in and the month it ends in, so 25.05-05.06
  // stands under 5 and again under 6, and 25.06-05.07 under 6 and 7.
  EXPECT_EQ(periods(list, 5), (std::vector<std::string>{"25.05-05.06"}));
  EXPECT_EQ(periods(list, 6), (std::vector<std::string>{"25.05-05.06", "05.06-15.06", "15.06-25.06", "25.06-05.07"}));
  EXPECT_EQ(periods(list, 7), (std::vector<std::string>{"25.06-05.07", "05.07-15.07"}));
  // 15.06-25.06 is offered by all three blocks; 25.06-05.07 not by Vila Marija,
  // whose column-header cell there is empty.
  const ShiftEntry& shared = list.months[6].shifts[2];
  EXPECT_EQ(utf8(shared.resorts), (std::vector<std::string>{"Polihrono", "Sarti"}));
  EXPECT_EQ(utf8(shared.houses), (std::vector<std::string>{"Vila Eleni", "Vila Olga", "Vila Marija"}));
  EXPECT_EQ(utf8(list.months[6].shifts[3].houses), (std::vector<std::string>{"Vila Eleni", "Vila Olga"}));
  EXPECT_TRUE(list.months[8].shifts.empty());
}

TEST(BuildPriceList, GridWidthCutsAndPadsTableRows) {
  const PriceList list = buildPriceList(crlf({
      "datum cenovnika,01.04.2026,x,2.5c,y,2026,,,,,,",
      "@",
      "@",
      ",,,,,P6,P7,P8,P9,P10,P11,P12,P13,P14,P15",
      "B,1,2,3,4,5,6",
      "@",
      "@",
  }));
  ASSERT_EQ(list.priceListColumnCount, 12u);
  EXPECT_EQ(utf8(list.euroDiscountTable.cell(0, 12)), "P12");
  // Reading past the width gives an empty text instead of failing.
  EXPECT_EQ(utf8(list.euroDiscountTable.cell(0, 13)), "");
  EXPECT_EQ(utf8(list.euroDiscountTable.rowText(0)), ",,,,,P6,P7,P8,P9,P10,P11,P12");
  EXPECT_EQ(utf8(list.euroDiscountTable.cell(1, 7)), "6");
  EXPECT_EQ(utf8(list.euroDiscountTable.cell(1, 8)), "");
}

// Checks which lines a section skips, which it records and what ends it. A missed terminator would
// shift the later lines into the wrong section and upset several of the counts below at once.
TEST(BuildPriceList, KeywordLinesAndTerminators) {
  const PriceList list = buildPriceList(crlf({
      "datum cenovnika,01.04.2026,x,2.5c,y,2026,,,,,,",
      "cene prevoza",
      "mesto polaska,odrasli,deca",
      "@,,,",  // a terminator with further fields
      "klase procentualnih popusta na zakup",
      "klasa popusta",
      "Klasa popusta,x",  // misspelt keyword: a class record
      "",                 // an empty line: a class 0 record
      "@",
      "klase popusta u evrima",
      "A,01.05,30.09,looks like a class,1,10;45",  // first non-keyword line: the place header
      "klasa popusta",
      "B,01.05,30.09,class,1,5;5",
      "@",
      "@",
  }));
  // Both lines before the first terminator are headings, so no transport record is left. The empty
  // list also shows that "@,,," ended the section, or the class lines after it would have been
  // read as places.
  EXPECT_TRUE(list.transportPrices.empty());
  ASSERT_EQ(list.percentDiscountClasses.size(), 2u);
  // Keywords are matched with their case: "Klasa popusta" with a capital K becomes a record, whose
  // first field, not being a number, reads as class 0 and whose second field becomes validFrom.
  EXPECT_EQ(list.percentDiscountClasses[0].classNumber, 0);
  EXPECT_EQ(utf8(list.percentDiscountClasses[0].validFrom), "x");
  EXPECT_EQ(utf8(list.percentDiscountClasses[1].text), "");
  // Of the three lines after the section heading, "klasa popusta" is skipped, which leaves two
  // rows. The A line becomes row 0 by its position, whatever its fields look like.
  ASSERT_EQ(list.euroDiscountTable.rowCount(), 2u);
  EXPECT_EQ(utf8(list.euroDiscountTable.cell(0, 1)), "A");
  EXPECT_EQ(utf8(list.euroDiscountTable.cell(1, 1)), "B");
}

// Row 0 is there even when the section has no lines, so it can be read without a check of the row
// count; its cells are then empty texts.
TEST(BuildPriceList, EmptyEuroSectionStillHasPlaceHeaderRow) {
  const PriceList list = buildPriceList(crlf({"datum cenovnika,d,x,2.5c,y,2026,,,,,,", "@", "@", "@", "@"}));
  ASSERT_EQ(list.euroDiscountTable.rowCount(), 1u);
  EXPECT_EQ(list.euroDiscountTable.firstRow(), 0u);
  EXPECT_EQ(utf8(list.euroDiscountTable.cell(0, 6)), "");
  EXPECT_EQ(list.accommodationTable.rowCount(), 0u);
  EXPECT_TRUE(list.resorts.empty());
  // Starts at 1 because entry 0 is an extra one, for periods whose month reads as 0.
  for (std::size_t m = 1; m <= 12; ++m) {
    EXPECT_TRUE(list.months[m].shifts.empty());
  }
  EXPECT_EQ(utf8(list.months[12].name), "Decembar");
}

// Seven lines go in and the two with an empty field 9 are dropped, which leaves 5 rows. Without
// its column-header row the second block is no block of its own: 20.07-30.07 becomes no shift, and
// the rows after it count as further rows of the first block.
TEST(BuildPriceList, DroppedColumnHeaderRowJoinsRowsToPreviousBlock) {
  const PriceList list = buildPriceList(withAccommodation({
      "naslov,,,,,,,,",  // title line: field 9 empty, dropped
      header("01.07-10.07,10.07-20.07,,"),
      SubHeader,
      unit("Sarti", "A"),
      "grad,o,t,k,d,p,e,kl,,20.07-30.07,,",  // field 9 empty: dropped
      SubHeader,
      unit("Sarti", "B"),
  }));
  EXPECT_EQ(list.accommodationTable.rowCount(), 5u);
  EXPECT_EQ(periods(list, 7), (std::vector<std::string>{"01.07-10.07", "10.07-20.07"}));
  // B is absent because a shift takes its house from the block's first unit row, which is A's.
  EXPECT_EQ(utf8(list.months[7].shifts[0].houses), (std::vector<std::string>{"A"}));
}

// Houses are collected per resort without duplicates: the second Sarti A row adds nothing, D from
// the third block is appended to Sarti, and A is listed once more under Hanioti because the two
// resorts keep separate lists.
TEST(BuildPriceList, ResortsInOrderOfFirstAppearance) {
  const PriceList list = buildPriceList(withAccommodation({
      header("01.07-10.07,,,"), SubHeader, unit("Sarti", "A"), unit("Sarti", "A"), unit("Sarti", "B"),
      header("01.07-10.07,,,"), SubHeader, unit("Hanioti", "C"),
      header("01.07-10.07,,,"), SubHeader, unit("Sarti", "D"), unit("Hanioti", "A"),
  }));
  ASSERT_EQ(list.resorts.size(), 2u);
  EXPECT_EQ(utf8(list.resorts[0].name), "Sarti");
  EXPECT_EQ(utf8(list.resorts[0].houses), (std::vector<std::string>{"A", "B", "D"}));
  EXPECT_EQ(utf8(list.resorts[1].houses), (std::vector<std::string>{"C", "A"}));
  // One July entry: both resorts once each, houses of the first unit rows.
  ASSERT_EQ(list.months[7].shifts.size(), 1u);
  EXPECT_EQ(utf8(list.months[7].shifts[0].resorts), (std::vector<std::string>{"Sarti", "Hanioti"}));
  // B and Hanioti's A are left out here, though the resorts list them, because neither stands in
  // the first unit row of its block.
  EXPECT_EQ(utf8(list.months[7].shifts[0].houses), (std::vector<std::string>{"A", "C", "D"}));
}

struct MonthCase {
  // Becomes the test's suffix through the lambda below, so it must be unique and made of letters
  // and digits.
  const char* name;
  std::vector<std::string> rows;
  // Index into PriceList::months: 1 to 12 for the calendar months, 0 for the entry of unreadable
  // ones.
  std::size_t month;
  std::vector<std::string> expected;
};

class BuildMonths : public ::testing::TestWithParam<MonthCase> {};

TEST_P(BuildMonths, ShiftList) {
  const PriceList list = buildPriceList(withAccommodation(GetParam().rows));
  // The lists are compared whole, so a missing, an extra and a misplaced period all fail.
  EXPECT_EQ(periods(list, GetParam().month), GetParam().expected);
}

// The sort keys fit day plus 30 times month: 31.05 gives 31 + 150 = 181 and 01.06 gives 1 + 180 =
// 181, a tie the text settles because "01" sorts before "31"; 03.01 gives 33. Both halves of a
// period need a month from 0 to 12: 10.13-20.07 and 01.07-10.14 are skipped whole although their
// other half falls in July, while the letters in xx.xx read as 0 and pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildMonths,
    ::testing::Values(
        MonthCase{"spanningPeriodInJune", {header("25.06-05.07,05.07-15.07,,"), SubHeader, unit("S", "A")}, 6,
                  {"25.06-05.07"}},
        MonthCase{"spanningPeriodInJuly", {header("25.06-05.07,05.07-15.07,,"), SubHeader, unit("S", "A")}, 7,
                  {"25.06-05.07", "05.07-15.07"}},
        MonthCase{"sortedByStartDate",
                  {header("20.08-30.08,01.08-11.08,10.08-20.08,"), SubHeader, unit("S", "A")}, 8,
                  {"01.08-11.08", "10.08-20.08", "20.08-30.08"}},
        // 31.05 and 01.06 share the key 181; the period text decides.
        MonthCase{"equalKeysByText", {header("31.05-10.06,01.06-11.06,,"), SubHeader, unit("S", "A")}, 6,
                  {"01.06-11.06", "31.05-10.06"}},
        // A month with one entry is left as built.
        MonthCase{"singleEntryUnsorted", {header("31.05-10.06,,,"), SubHeader, unit("S", "A")}, 5,
                  {"31.05-10.06"}},
        // Key below 100 is padded: 033 sorts before 181.
        MonthCase{"paddedKey", {header("15.01-25.01,03.01-13.01,,"), SubHeader, unit("S", "A")}, 1,
                  {"03.01-13.01", "15.01-25.01"}},
        MonthCase{"emptyHeaderCellNoEntry", {header("10.07-20.07,,20.07-30.07,"), SubHeader, unit("S", "A")}, 7,
                  {"10.07-20.07", "20.07-30.07"}},
        // Months read outside 0 to 12 cannot be placed: the column is skipped.
        MonthCase{"monthAbove12Skipped", {header("10.13-20.07,10.07-20.07,01.07-10.14,"), SubHeader, unit("S", "A")},
                  7, {"10.07-20.07"}},
        MonthCase{"negativeMonthSkipped", {header("10.-1-20.07,10.07-20.07,,"), SubHeader, unit("S", "A")}, 7,
                  {"10.07-20.07"}},
        // Month 0 lands in entry 0, never shown.
        MonthCase{"monthZeroInEntry0", {header("xx.xx-yy.yy,10.07-20.07,,"), SubHeader, unit("S", "A")}, 0,
                  {"xx.xx-yy.yy"}},
        // A column-header row without two rows after it has no unit row.
        MonthCase{"headerAtEnd", {header("10.07-20.07,,,")}, 7, {}},
        MonthCase{"headerWithOneRowAfter", {header("10.07-20.07,,,"), SubHeader}, 7, {}},
        MonthCase{"lastBlockShort",
                  {header("01.07-10.07,,,"), SubHeader, unit("S", "A"), header("10.07-20.07,,,"), SubHeader}, 7,
                  {"01.07-10.07"}}),
    [](const ::testing::TestParamInfo<MonthCase>& p) { return std::string(p.param.name); });

// Texts that break the line or section rules: each ends with a defined model.
struct MalformedCase {
  const char* name;
  // Raw text and not lines for crlf(), because several cases vary the line ends themselves.
  std::u16string text;
  std::size_t columns;
  std::size_t transport;
  std::size_t rows;
  std::size_t resorts;
};

class BuildMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(BuildMalformed, DefinedResult) {
  const MalformedCase& c = GetParam();
  const PriceList list = buildPriceList(c.text);
  EXPECT_EQ(list.priceListColumnCount, c.columns);
  EXPECT_EQ(list.transportPrices.size(), c.transport);
  EXPECT_EQ(list.accommodationTable.rowCount(), c.rows);
  EXPECT_EQ(list.resorts.size(), c.resorts);
  // Holds for all the cases and so needs no column in the table: the place header row exists even
  // when the text ends before the euro section.
  EXPECT_EQ(list.euroDiscountTable.rowCount() >= 1, true);
}

// Carries its own CR LF, so section lines can be appended directly.
const std::string Head = "datum cenovnika,01.04.2026,x,2.5c,y,2026,,,,,,\r\n";
// One complete block of three rows with nine fields each, hence 3 rows and 1 resort where it is
// read. It has no final CR LF, so a case can end the text right here or add the line end itself.
const std::string Block = "grad,o,t,k,d,p,e,kl,10.07-20.07\r\n,,,,,,,,c\r\nSarti,A,s,2,0,1,,x,100";

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildMalformed,
    ::testing::Values(
        MalformedCase{"empty", u"", 1, 0, 0, 0},
        // No CR LF at all: the whole text is line 1, the header, not a record.
        MalformedCase{"noLineEnd", u"datum cenovnika,01.04.2026,x,2.5c,y,2026", 6, 0, 0, 0},
        MalformedCase{"headerOnly", utf8ToUtf16(Head), 12, 0, 0, 0},
        // Not terminated: section 1 runs to the end of the text.
        MalformedCase{"noTerminator", utf8ToUtf16(Head + "Beograd,1,2\r\nNiš,3,4\r\n"), 12, 2, 0, 0},
        // Accommodation not terminated, its last line without CR LF: still read.
        MalformedCase{"lastLineWithoutCrLf", utf8ToUtf16(Head + "@\r\n@\r\n@\r\n" + Block), 12, 0, 3, 1},
        MalformedCase{"lastLineWithCrLf", utf8ToUtf16(Head + "@\r\n@\r\n@\r\n" + Block + "\r\n"), 12, 0, 3, 1},
        // Lines after the fourth terminator are not read.
        MalformedCase{"afterFourthTerminator",
                      utf8ToUtf16(Head + "@\r\n@\r\n@\r\n@\r\n" + Block + "\r\n@\r\nX,1,2\r\n"), 12, 0, 0, 0},
        // LF alone does not end a line: the LF-only text is one header line.
        MalformedCase{"lfOnly", u"datum cenovnika,d,x,2.5c,y,2026\nBeograd,1,2\n@\n@\n@\n@\n", 8, 0, 0, 0},
        // A lone CR before a line end and a final lone CR.
        MalformedCase{"strayCarriageReturns", utf8ToUtf16(Head + "Beograd,1,2\r\r\n@\r"), 12, 2, 0, 0},
        MalformedCase{"onlyTerminators", u"@\r\n@\r\n@\r\n@\r\n@\r\n@", 1, 0, 0, 0}),
    [](const ::testing::TestParamInfo<MalformedCase>& p) { return std::string(p.param.name); });

// A number is read from the front of its field: leading blanks are skipped, a minus sign is
// accepted, and reading stops without an error at the first character that does not belong to it.
TEST(BuildPriceList, IntegersAreReadLeniently) {
  const PriceList list = buildPriceList(crlf({
      "datum cenovnika,01.04.2026,x,2.5c,y, 2026abc",
      "Beograd, 55 EUR,-5",
      "X,99999999999,",
      "@",
      "7.5,01.05,30.09,12.5,t",
      "@",
      "@",
      "@",
  }));
  EXPECT_EQ(list.priceListYear, 2026);
  ASSERT_EQ(list.transportPrices.size(), 2u);
  EXPECT_EQ(list.transportPrices[0].adultPrice, 55);
  EXPECT_EQ(list.transportPrices[0].childPrice, -5);
  EXPECT_EQ(list.transportPrices[1].adultPrice, 2147483647);  // beyond 32 bits: held at the limit
  // An empty field reads as 0, so the model cannot tell it from a price of 0.
  EXPECT_EQ(list.transportPrices[1].childPrice, 0);
  ASSERT_EQ(list.percentDiscountClasses.size(), 1u);
  // "7.5" and "12.5" stop at the point and give 7 and 12: the fraction is cut, not rounded.
  EXPECT_EQ(list.percentDiscountClasses[0].classNumber, 7);
  EXPECT_EQ(list.percentDiscountClasses[0].percent, 12);
}

TEST(BuildPriceList, YearFromSixthFieldRunningIntoLineTwo) {
  // Line 1 has exactly six fields: field 6 runs on into line 2.
  const PriceList list = buildPriceList(crlf({"datum cenovnika,01.04.2026,x,2.5c,y,2027", "cene prevoza,,", "@"}));
  // The field holds "2027", a line end and "cene prevoza"; the lenient reading stops at the line
  // end and still yields the year.
  EXPECT_EQ(list.priceListYear, 2027);
  EXPECT_EQ(list.priceListColumnCount, 6u);
}

// These counts describe the sample text in the fixture and have to change together with it.
TEST(BuildPriceList, SampleListModel) {
  const PriceList list = buildPriceList(testing::sampleText());
  EXPECT_EQ(list.priceListColumnCount, 20u);
  EXPECT_EQ(list.priceListYear, 2026);
  EXPECT_EQ(list.transportPrices.size(), 5u);
  EXPECT_EQ(list.percentDiscountClasses.size(), 8u);
  EXPECT_EQ(list.euroDiscountTable.rowCount(), 6u);
  ASSERT_EQ(list.resorts.size(), 4u);
  EXPECT_EQ(utf8(list.resorts[0].houses), (std::vector<std::string>{"Vila Olga", "Vila Marija", "Vila Sofija"}));
  // More than one shift is the condition on which the selector cascade offers a month, as "Maj" in
  // the small list shows with its single one.
  for (std::size_t m = 5; m <= 9; ++m) {
    EXPECT_GT(list.months[m].shifts.size(), 1u) << m;
  }
  // This period starts in September and reaches October with its end date alone.
  EXPECT_EQ(periods(list, 10), (std::vector<std::string>{"22.09-02.10"}));
}

}  // namespace
}  // namespace kalkulo

namespace kalkulo {
namespace {

// Texts cut from the pieces the format is made of, in random order: the
// build and the checker end, and the model keeps its invariants.
TEST(BuildPriceList, RandomTextsKeepInvariants) {
  // The pieces are joined without separators, so fields run together, and a CR piece followed by
  // an LF piece forms a real line end.
  const std::vector<std::u16string> pieces = {
      u"datum cenovnika,01.04.2026,x,2.5c,y,2026,,,,", u"\r\n", u"\r", u"\n", u",", u"@", u"grad", u"Sarti",
      u"Vila", u"10.07-20.07", u"25.06-05.07", u"99.99-99.99", u"-1", u"", u"klasa popusta", u"1;2", u"300*/120",
      u"Sve ku\u0107e", u",,,,,,,,"};
  // The fixed seed gives the same texts on each run, so a failing round can be reproduced.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The low 8 bits are
    // shifted out because they repeat in short cycles, which the small moduli below would
    // otherwise show.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 2000; ++round) {
    std::u16string text;
    // Gives 0 to 79 pieces, so the empty text is among the possible inputs.
    const std::uint32_t count = next() % 80;
    for (std::uint32_t i = 0; i < count; ++i) {
      text += pieces[next() % pieces.size()];
    }
    const PriceList list = buildPriceList(text);
    for (const Resort& resort : list.resorts) {
      EXPECT_FALSE(resort.houses.empty());
    }
    // Entry 0 is included, so periods with an unreadable month are held to the same rule: a shift
    // names at least one resort and one house.
    for (const MonthEntry& month : list.months) {
      for (const ShiftEntry& shift : month.shifts) {
        EXPECT_FALSE(shift.resorts.empty());
        EXPECT_FALSE(shift.houses.empty());
      }
    }
    EXPECT_GE(list.euroDiscountTable.rowCount(), 1u);
    (void)checkPriceList(text);
  }
}

}  // namespace
}  // namespace kalkulo

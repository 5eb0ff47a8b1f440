// Extreme price-list content through the whole road, text to result lines:
// amounts and percentages at and beyond the 64-bit (and 32-bit) limits,
// 10 000 discount classes, and a 100 MB price list. Every case has a defined
// result; the sanitizer build runs these tests to show that none of them
// reaches undefined behaviour.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "availability/availability.h"
#include "offers/listing.h"
#include "platform/text.h"
#include "pricelist/build.h"
#include "pricelist/check.h"
#include "pricelist/selection.h"
#include "support/generated_pricelist.h"

namespace kalkulo {
namespace {

// One block with one unit of resort Sarti, house Vila, shift 10.07-20.07 (in
// season, deduction 50), percent class 1 and euro class A.
struct ListText {
  std::string year = "2026";
  std::string adultFare = "55";
  std::string childFare = "30";
  std::string percent = "10";
  std::string pair = "10;45";
  std::string capacity = "2";
  std::string price = "1000";

  std::string text() const {
    return "datum cenovnika,01.04.2026,x,2.5c,y," + year + ",,,,,,\r\n"
           "cene prevoza\r\n"
           "Beograd," + adultFare + "," + childFare + "\r\n"
           "@\r\n"
           "klase procentualnih popusta na zakup\r\n"
           "1,01.05,30.09," + percent + ",Popust\r\n"
           "@\r\n"
           "klase popusta u evrima\r\n"
           ",,,,,Beograd\r\n"
           "A,01.05,30.09,Evro,1," + pair + "\r\n"
           "@\r\n"
           "grad,objekat,tip,kreveta,dete,proc,evro,klju\xc4\x8d,10.07-20.07\r\n"
           ",,,,,,,,cena\r\n"
           "Sarti,Vila,studio," + capacity + ",0,1,A,SOL|1|S," + price + "\r\n"
           "@\r\n";
  }
};

SelectionState selection(int adults, int children6to12, bool byBus) {
  SelectionState s;
  s.resort = u"Sarti";
  s.house = u"Vila";
  s.shift = u"10.07-20.07";
  s.departure = u"Beograd";
  s.adults = decimalText(adults);
  s.children6to12 = decimalText(children6to12);
  s.totalPersons = totalPersons(s);
  s.byBus = byBus;
  return s;
}

std::vector<std::string> lines(const std::vector<OfferItem>& items) {
  std::vector<std::string> out;
  for (const OfferItem& item : items) out.push_back(std::to_string(item.depth) + ":" + utf16ToUtf8(item.text));
  return out;
}

const std::string Own = "0: Sme\xc5\xa1taj (studio) u ku\xc4\x87i Vila ko\xc5\xa1ta: ";
const std::string Bus = "0: Sme\xc5\xa1taj (studio) u ku\xc4\x87i Vila, sa prevozom ko\xc5\xa1ta: ";
const std::string Final = "Kona\xc4\x8dna cena: ";

struct ExtremeCase {
  const char* label;
  ListText list;
  SelectionState selection;
  std::vector<std::string> expected;
};

ListText with(std::string ListText::*field, std::string value, ListText base = {}) {
  base.*field = std::move(value);
  return base;
}

TEST(ExtremeContent, AmountsAtTheLimitsHaveDefinedResults) {
  ListText maxPrice = with(&ListText::price, "9223372036854775807");
  ListText minSplit = with(&ListText::price, "-9223372036854775808*/1",
                           with(&ListText::pair, "-9223372036854775808;-9223372036854775808",
                                with(&ListText::capacity, "1")));
  ListText maxSplit = with(&ListText::price, "9223372036854775807*/1", with(&ListText::pair, "50;9223372036854775807"));
  ListText hugeFares = with(&ListText::adultFare, "99999999999",
                            with(&ListText::childFare, "-99999999999", with(&ListText::price, "1",
                                                                              with(&ListText::capacity, "3"))));
  const std::vector<ExtremeCase> cases = {
      // Sums and products saturate at the limits instead of wrapping; a
      // figure with a percentage is computed in double precision and clamped.
      {"largest price", maxPrice, selection(2, 0, false),
       {Own + "9223372036854775807\xe2\x82\xac",
        "1:Popust popust je 10%. " + Final + "9131138316486227968\xe2\x82\xac"}},
      {"price beyond the 64-bit range reads as the largest",
       with(&ListText::price, "99999999999999999999"), selection(2, 0, false),
       {Own + "9223372036854775807\xe2\x82\xac",
        "1:Popust popust je 10%. " + Final + "9131138316486227968\xe2\x82\xac"}},
      {"smallest price", with(&ListText::price, "-99999999999999999999"), selection(2, 0, false),
       {Own + "-9223372036854775808\xe2\x82\xac",
        "1:Popust popust je 10%. " + Final + "-9131138316486227968\xe2\x82\xac"}},
      {"largest price by bus: the fares cannot push it over", maxPrice, selection(2, 0, true),
       {Bus + "9223372036854775807\xe2\x82\xac",
        "1:Popust popust je 10%. " + Final + "9131138316486227968\xe2\x82\xac"}},
      {"percentage beyond 32 bits is clamped", with(&ListText::percent, "-99999999999"), selection(2, 0, false),
       {Own + "1000\xe2\x82\xac", "1:Popust popust je -2147483648%. " + Final + "21474837480\xe2\x82\xac"}},
      {"fares beyond 32 bits are clamped", hugeFares, selection(2, 1, true),
       {Bus + "2147483647\xe2\x82\xac", "1:Popust popust je 10%. " + Final + "1932735282\xe2\x82\xac"}},
      {"euro reckoning at the top", maxSplit, selection(2, 0, true),
       {Bus + "9223372036854775807\xe2\x82\xac",
        "1:Evro popust je 50% po osobi. " + Final + "9223372036854775807\xe2\x82\xac"}},
      {"lone traveller, euro reckoning at the bottom", minSplit, selection(1, 0, true),
       {Bus + "-9223372036854775808\xe2\x82\xac",
        "1:Evro popust je -9223372036854775808% po osobi. " + Final + "-9223372036854775808\xe2\x82\xac"}},
      {"year beyond the range: no valid date, every class still read",
       with(&ListText::year, "99999999999999999999"), selection(2, 0, false),
       {Own + "1000\xe2\x82\xac", "1:Popust popust je 10%. " + Final + "900\xe2\x82\xac"}},
  };
  for (const ExtremeCase& c : cases) {
    SCOPED_TRACE(c.label);
    const PriceList list = buildPriceList(utf8ToUtf16(c.list.text()));
    EXPECT_EQ(lines(listOfferItems(list, c.selection, {})), c.expected);
  }
}

TEST(ExtremeContent, TenThousandDiscountClasses) {
  std::string percentClasses;
  std::string euroClasses;
  for (int i = 0; i < 10000; ++i) {
    percentClasses += "1,01.05,30.09," + std::to_string(i % 100 + 1) + ",P" + std::to_string(i) + "\r\n";
    euroClasses += "A,01.05,30.09,E" + std::to_string(i) + ",1," + std::to_string(i % 100 + 1) + ";1\r\n";
  }
  std::string text = ListText{}.text();
  text.insert(text.find("@\r\nklase popusta u evrima"), percentClasses);
  text.insert(text.find("@\r\ngrad"), euroClasses);
  const PriceList list = buildPriceList(utf8ToUtf16(text));
  ASSERT_EQ(list.percentDiscountClasses.size(), 10001u);
  ASSERT_EQ(list.euroDiscountTable.rowCount(), 10002u);  // place header + 10 001 classes

  // Own transport: the unit line and one line per percent class.
  const std::vector<OfferItem> own = listOfferItems(list, selection(2, 0, false), {});
  ASSERT_EQ(own.size(), 1u + 10001u);
  EXPECT_EQ(utf16ToUtf8(own.back().text), "P9999 popust je 100%. " + Final + "0\xe2\x82\xac");

  // By bus with a split price: one line per euro class.
  ListText split = with(&ListText::price, "100*/50");
  std::string splitText = split.text();
  splitText.insert(splitText.find("@\r\ngrad"), euroClasses);
  const PriceList euro = buildPriceList(utf8ToUtf16(splitText));
  const std::vector<OfferItem> bus = listOfferItems(euro, selection(2, 0, true), {});
  ASSERT_EQ(bus.size(), 1u + 10001u);
  // 100 % of (100 × 2) off, plus 1 € per bed for the 2 beds.
  EXPECT_EQ(utf16ToUtf8(bus.back().text), "E9999 popust je 100% po osobi. " + Final + "2\xe2\x82\xac");
}

// A grid 100 000 fields wide with 20 000 blocks whose rows have only nine
// fields, and one last block that also uses the last field. The model, the checker
// and the listing look only at the fields a row has: testing every field of
// the grid for every column-header row made this 2 MB list take minutes.
TEST(ExtremeContent, AWideGridWithManyColumnHeaderRows) {
  constexpr std::size_t Width = 100000;
  std::string text = ListText{}.text();
  text.erase(text.find("grad,objekat"));
  text.replace(text.find("2026,,,,,,"), 10, "2026" + std::string(Width - 6, ','));
  for (int block = 0; block < 20000; ++block) {
    text.append("grad,objekat,tip,kreveta,dete,proc,evro,klju\xc4\x8d,10.07-20.07\r\n,,,,,,,,cena\r\n");
    text.append("Sarti,Kuca").append(std::to_string(block)).append(",studio,2,0,1,,K|1|S,400\r\n");
  }
  const std::string gap(Width - 10, ',');  // fields 10 to Width - 1 empty
  text.append("grad,objekat,tip,kreveta,dete,proc,evro,klju\xc4\x8d,10.07-20.07,").append(gap).append("20.07-30.07\r\n");
  text.append(",,,,,,,,cena\r\n");
  text.append("Sarti,Poslednja,studio,2,0,1,,K|2|S,400,").append(gap).append("500\r\n@\r\n");

  const std::u16string wide = utf8ToUtf16(text);
  const PriceList list = buildPriceList(wide);
  ASSERT_EQ(list.priceListColumnCount, Width);
  std::vector<std::u16string> july;
  for (const ShiftEntry& shift : list.months[7].shifts) july.push_back(shift.period);
  EXPECT_EQ(july, (std::vector<std::u16string>{u"10.07-20.07", u"20.07-30.07"}));
  EXPECT_EQ(list.months[7].shifts[0].houses.size(), 20001u);

  for (const ContentProblem& problem : checkPriceList(wide)) {
    EXPECT_EQ(problem.message.find("shift period"), std::string::npos) << problem.message;
  }

  SelectionState s = selection(2, 0, false);
  s.house = u"Sve ku\u0107e";
  s.shift = u"20.07-30.07";
  EXPECT_EQ(lines(listOfferItems(list, s, {})),
            (std::vector<std::string>{"0: Sme\xc5\xa1taj (studio) u ku\xc4\x87i Poslednja ko\xc5\xa1ta: 500\xe2\x82\xac",
                                      "1:Popust popust je 10%. " + Final + "450\xe2\x82\xac"}));
  s.shift = u"10.07-20.07";
  EXPECT_EQ(listOfferItems(list, s, {}).size(), 2u * 20001u);  // each unit and its discount
}

// A price list of about 100 MB: 50 resorts, a house per block, 150 shift
// periods in use; every block offers four of them.
std::string largePriceList(std::size_t targetBytes) {
  std::string text = ListText{}.text();
  text.erase(text.find("grad,objekat"));
  testdata::appendGeneratedAccommodation(text, targetBytes);
  return text;
}

TEST(ExtremeContent, AHundredMegabytePriceList) {
  const std::string utf8 = largePriceList(std::size_t{100} * 1024 * 1024);
  const PriceList list = buildPriceList(utf8ToUtf16(utf8));
  const std::size_t blocks = list.accommodationTable.rowCount() / 22;
  ASSERT_GT(blocks, 50000u);
  EXPECT_EQ(list.accommodationTable.rowCount(), blocks * 22);
  ASSERT_EQ(list.resorts.size(), 50u);
  EXPECT_EQ(list.resorts[0].houses.size(), (blocks + 49) / 50);
  std::set<std::u16string> periods;
  for (std::size_t m = 1; m <= 12; ++m) {
    for (const ShiftEntry& shift : list.months[m].shifts) {
      periods.insert(shift.period);
      ASSERT_FALSE(shift.houses.empty());
    }
  }
  EXPECT_EQ(periods.size(), 150u);

  // One selection over the whole table: every 3-bed unit of Mesto0 whose block
  // offers the first block's first period.
  SelectionState s = selection(3, 0, false);
  s.resort = u"Mesto0";
  s.house = u"Sve ku\u0107e";
  s.shift = list.accommodationTable.cell(1, 9);
  const std::vector<OfferItem> items = listOfferItems(list, s, {});
  ASSERT_GT(items.size(), 2u);
  EXPECT_EQ(utf16ToUtf8(items.front().text).rfind(" Sme\xc5\xa1taj (studio) u ku\xc4\x87i Kuca0 ko\xc5\xa1ta: ", 0), 0u);
}

}  // namespace
}  // namespace kalkulo

#include "offers/quote.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "offers_fixture.h"

namespace kalkulo {
namespace {

using testing::AllHouses;
using testing::ListBuilder;
using testing::party;

constexpr std::int64_t Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Min = std::numeric_limits<std::int64_t>::min();

// Fares: Beograd 50/25; euro classes priced per departure place in fields 6
// (Beograd) and 7 (Novi Sad).
ListBuilder euroList() {
  ListBuilder b;
  b.fare("Beograd", 50, 25).fare("Novi Sad", 60, 30);
  b.euroRow(",,,,,Beograd,Novi Sad");
  return b;
}

TEST(RoundToEuros, HalvesToEvenAndClamps) {
  const struct {
    double in;
    std::int64_t out;
  } cases[] = {
      {142.5, 142}, {161.5, 162}, {94.5, 94},     {151.5, 152},   {154.5, 154},  {-0.5, 0},
      {-1.5, -2},   {2.5000001, 3}, {1e300, Max}, {-1e300, Min},  {9223372036854775808.0, Max},
      {-9223372036854775808.0, Min}, {std::nan(""), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roundToEuros(c.in), c.out) << c.in;
  }
}

TEST(QuoteUnit, OwnTransportPercentClass) {
  ListBuilder b;
  b.percentClass(1, "01.06", "30.06", 10, "Rani booking");
  b.row("Sarti,Vila A,studio,2,0,1,,K|1|S,420");
  const auto q = quoteUnit(b.list, party("Sarti", "Vila A", "24.06-04.07", 2), 1, 9);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->capacity, 2);
  EXPECT_EQ(q->basePrice, 420);
  EXPECT_EQ(q->discountKind, DiscountKind::Percent);
  ASSERT_EQ(q->entries.size(), 1u);
  EXPECT_EQ(q->entries[0].entryKind, EntryKind::PercentDiscount);
  EXPECT_EQ(q->entries[0].percent, 10);
  EXPECT_EQ(q->entries[0].finalPrice, 378);
  EXPECT_EQ(q->unitFigure, 420);
  EXPECT_FALSE(q->dropUnitLine);
}

TEST(QuoteUnit, BusOneFigureAddsEveryTravellersFare) {
  ListBuilder b;
  b.fare("Beograd", 50, 25).percentClass(1, "01.06", "30.06", 10, "x");
  b.row("Sarti,Vila A,apartman,4,0,1,,K|1|A,420");
  const auto q = quoteUnit(b.list, party("Sarti", "Vila A", "24.06-04.07", 2, 1, 1, true), 1, 9);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->basePrice, 420 + 100 + 25 + 25);
  ASSERT_EQ(q->entries.size(), 1u);
  EXPECT_EQ(q->entries[0].finalPrice, 513);
  EXPECT_EQ(q->unitFigure, 570);
}

TEST(QuoteUnit, FaresOfTheDeparturePlace) {
  // One-figure cells take the last record of the place, the small child's
  // fare of a split cell the first; an unknown place has fares 0.
  ListBuilder b;
  b.fare("Beograd", 50, 25).fare("Beograd", 60, 30);
  b.euroRow(",,,,,Beograd");
  b.row("Sarti,Vila A,studio,2,1,0,,K|1|S,420");
  b.row("Sarti,Vila A,studio,2,1,0,,K|1|S,200*/80");
  EXPECT_EQ(quoteUnit(b.list, party("Sarti", "Vila A", "04.07-14.07", 2, 0, 0, true), 1, 9)->basePrice, 540);
  EXPECT_EQ(quoteUnit(b.list, party("Sarti", "Vila A", "04.07-14.07", 2, 0, 1, true), 2, 9)->childTransportExtra,
            25);
  const auto nowhere = party("Sarti", "Vila A", "04.07-14.07", 2, 0, 0, true, "Pariz");
  EXPECT_EQ(quoteUnit(b.list, nowhere, 1, 9)->basePrice, 420);
  EXPECT_EQ(quoteUnit(b.list, party("Sarti", "Vila A", "04.07-14.07", 2, 0, 1, true, ""), 2, 9)->childTransportExtra,
            0);
}

TEST(QuoteUnit, FitTest) {
  ListBuilder b;
  b.row("Sarti,Vila A,studio,2,1,0,,K,100");     // 1
  b.row("Sarti,Vila A,studio,04,0,0,,K,100");    // 2: capacity written 04
  b.row("Sarti,Vila A,studio,4 ,0,0,,K,100");    // 3: trailing blank
  b.row("Sarti,Vila A,studio,2,0,0,,K,0");       // 4: not offered
  b.row("Sarti,Vila A,studio,2,0,0,,K,");        // 5: empty cell fits, priced 0
  b.row("Sarti,Vila B,studio,2,0,0,,K,100");     // 6: another house
  b.row("Hanioti,Vila A,studio,2,0,0,,K,100");   // 7: another resort
  b.row("Sarti,Vila A,studio,2,0,0,,K,0 ");      // 8: "0 " is not "0"
  const struct {
    std::size_t row;
    const char* house;
    const char* shift;
    int adults, kids, small;
    bool fits;
  } cases[] = {
      {1, "Vila A", "04.07-14.07", 2, 0, 0, true},
      {1, AllHouses, "04.07-14.07", 2, 0, 0, true},
      {1, "Vila A", "04.07-14.07", 3, 0, 0, false},
      {1, "Vila A", "04.07-14.07", 2, 0, 1, true},   // extra small child, field 5 = 1
      {1, "Vila A", "04.07-14.07", 2, 1, 0, false},  // a child 6-12 needs a bed
      {1, "Vila A", "04.07-14.07", 1, 0, 0, false},  // lone adult in season
      {1, "Vila A", "01.06-11.06", 1, 0, 0, true},   // lone adult before 9 June
      {1, "Vila A", "16.09-26.09", 1, 0, 0, true},   // lone adult after 15 September
      {1, "Vila A", "01.06-11.06", 0, 1, 0, false},  // a lone child is not an adult
      {2, "Vila A", "04.07-14.07", 4, 0, 0, false},
      {3, "Vila A", "04.07-14.07", 4, 0, 0, false},
      {4, "Vila A", "04.07-14.07", 2, 0, 0, false},
      {5, "Vila A", "04.07-14.07", 2, 0, 0, true},
      {6, "Vila A", "04.07-14.07", 2, 0, 0, false},
      {6, AllHouses, "04.07-14.07", 2, 0, 0, true},
      {7, AllHouses, "04.07-14.07", 2, 0, 0, false},
      {8, "Vila A", "04.07-14.07", 2, 0, 0, true},
  };
  for (const auto& c : cases) {
    const auto q = quoteUnit(b.list, party("Sarti", c.house, c.shift, c.adults, c.kids, c.small), c.row, 9);
    EXPECT_EQ(q.has_value(), c.fits) << "row " << c.row << " " << c.adults << "+" << c.kids << "+" << c.small
                                     << " " << c.shift;
  }
  EXPECT_EQ(quoteUnit(b.list, party("Sarti", "Vila A", "04.07-14.07", 2), 5, 9)->basePrice, 0);
}

TEST(QuoteUnit, SplitCellWithEachTransport) {
  ListBuilder b = euroList();
  b.euroRow("A,01.05,30.09,Opis,1,10;45,5;40");
  b.row("Sarti,Vila A,apartman,4,1,0,A,K,300*/120");   // 1
  b.row("Sarti,Vila A,studio,2,1,0,A,K,200*/80");      // 2
  b.row("Sarti,Vila A,studio,2,1,0,A,K,300*/");        // 3: no second part
  b.row("Sarti,Vila A,studio,2,1,0,A,K,300*/80*/99");  // 4: second part ends at the next marker
  const struct {
    std::size_t row;
    int adults, kids, small;
    bool bus;
    std::int64_t basePrice;
    DiscountKind kind;
    std::int64_t childExtra, unitEuro, unitFigure;
  } cases[] = {
      // own transport: second part per bed, minus the deduction (40 on 24.06) per traveller
      {1, 4, 0, 0, false, 120 * 4 - 4 * 40, DiscountKind::Percent, 0, 0, 320},
      {2, 2, 0, 1, false, 80 * 2 - 3 * 40, DiscountKind::Percent, 0, 0, 40},
      {3, 2, 0, 0, false, -80, DiscountKind::Percent, 0, 0, -80},
      {4, 2, 0, 0, false, 160 - 80, DiscountKind::Percent, 0, 0, 80},
      // bus: first part per person, euro reckoning
      {1, 4, 0, 0, true, 300, DiscountKind::Euro, 0, 45, 1200 + 180},
      {1, 3, 0, 1, true, 300, DiscountKind::Euro, 0, 45, 1200 + 180},  // small child with a bed: no extra
      {2, 2, 0, 1, true, 200, DiscountKind::Euro, 25, 45, 400 + 90 + 25},
  };
  for (const auto& c : cases) {
    const auto q =
        quoteUnit(b.list, party("Sarti", "Vila A", "24.06-04.07", c.adults, c.kids, c.small, c.bus), c.row, 9);
    ASSERT_TRUE(q) << "row " << c.row;
    EXPECT_EQ(q->basePrice, c.basePrice) << "row " << c.row << " bus " << c.bus;
    EXPECT_EQ(q->discountKind, c.kind) << "row " << c.row;
    EXPECT_EQ(q->childTransportExtra, c.childExtra) << "row " << c.row;
    EXPECT_EQ(q->unitEuro, c.unitEuro) << "row " << c.row;
    EXPECT_EQ(q->unitFigure, c.unitFigure) << "row " << c.row << " bus " << c.bus;
  }
}

TEST(QuoteUnit, EuroReckoningWorkedCases) {
  ListBuilder b = euroList();
  b.euroRow("A,01.05,30.09,Autobus,1,10;45,5;40");
  b.euroRow("B,01.05,30.09,Autobus,1,10;40,5;40");
  b.row("Sarti,Vila A,apartman,4,0,0,A,K,300*/120");  // 1
  b.row("Sarti,Vila A,studio,2,0,0,A,K,300*/120");    // 2
  b.row("Sarti,Vila A,studio,2,1,0,B,K,200*/80");     // 3
  b.row("Sarti,Vila A,studio,2,0,0,B,K,200*/80");     // 4: field 5 = 0

  auto four = quoteUnit(b.list, party("Sarti", "Vila A", "04.07-14.07", 4, 0, 0, true), 1, 9);
  ASSERT_TRUE(four);
  ASSERT_EQ(four->entries.size(), 1u);
  EXPECT_EQ(four->entries[0].entryKind, EntryKind::EuroDiscount);
  EXPECT_EQ(four->entries[0].percent, 10);
  EXPECT_EQ(four->entries[0].finalPrice, 1260);  // 0.9 × 1200 + 45 × 4
  EXPECT_EQ(four->unitEuro, 45);
  EXPECT_EQ(four->unitFigure, 1380);

  auto alone = quoteUnit(b.list, party("Sarti", "Vila A", "01.06-11.06", 1, 0, 0, true), 2, 9);
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->entries.at(0).finalPrice, 450);  // 300 × 1.5 × 0.9 + 45
  EXPECT_EQ(alone->unitFigure, 495);                // 450 + 45
  EXPECT_FALSE(quoteUnit(b.list, party("Sarti", "Vila A", "04.07-14.07", 1, 0, 0, true), 2, 9));

  auto child = quoteUnit(b.list, party("Sarti", "Vila A", "04.07-14.07", 2, 0, 1, true), 3, 9);
  ASSERT_TRUE(child);
  EXPECT_EQ(child->childTransportExtra, 25);
  EXPECT_EQ(child->entries.at(0).finalPrice, 465);  // 0.9 × 400 + 80 + 25
  EXPECT_EQ(child->unitFigure, 505);                // 400 + 80 + 25
  EXPECT_FALSE(quoteUnit(b.list, party("Sarti", "Vila A", "04.07-14.07", 2, 0, 1, true), 4, 9));

  // Novi Sad takes the pair of its own column.
  auto noviSad = quoteUnit(b.list, party("Sarti", "Vila A", "04.07-14.07", 4, 0, 0, true, "Novi Sad"), 1, 9);
  EXPECT_EQ(noviSad->entries.at(0).finalPrice, 1300);  // 0.95 × 1200 + 40 × 4
  // A place without a column: no pair, no entry.
  auto nis = quoteUnit(b.list, party("Sarti", "Vila A", "04.07-14.07", 4, 0, 0, true, "Subotica"), 1, 9);
  EXPECT_TRUE(nis->entries.empty());
  EXPECT_EQ(nis->unitFigure, 1200);
}

TEST(QuoteUnit, HalvesGoToTheEvenEuro) {
  ListBuilder b = euroList();
  b.percentClass(1, "01.05", "30.09", 5, "Pet");
  b.euroRow("A,01.05,30.09,Opis,1,0;0");
  b.row("Sarti,Vila A,studio,2,0,1,,K,150");     // 1: 150 - 7.5 = 142.5
  b.row("Sarti,Vila A,studio,2,0,1,,K,170");     // 2: 170 - 8.5 = 161.5
  b.row("Sarti,Vila A,studio,2,0,0,A,K,101*/1"); // 3: 101 × 1.5 = 151.5
  b.row("Sarti,Vila A,studio,2,0,0,A,K,103*/1"); // 4: 103 × 1.5 = 154.5
  const auto own = party("Sarti", "Vila A", "04.07-14.07", 2);
  EXPECT_EQ(quoteUnit(b.list, own, 1, 9)->entries.at(0).finalPrice, 142);
  EXPECT_EQ(quoteUnit(b.list, own, 2, 9)->entries.at(0).finalPrice, 162);
  const auto lone = party("Sarti", "Vila A", "01.06-11.06", 1, 0, 0, true);
  EXPECT_EQ(quoteUnit(b.list, lone, 3, 9)->unitFigure, 152);
  EXPECT_EQ(quoteUnit(b.list, lone, 4, 9)->unitFigure, 154);
}

TEST(QuoteUnit, PercentClassesInArrayOrder) {
  ListBuilder b;
  b.percentClass(0, "01.05", "30.09", 15, "Info(novi_red)druga")  // class 0: information whatever its percent
      .percentClass(1, "01.05", "30.09", 0, "Nula")               // percent 0: nothing
      .percentClass(1, "01.05", "30.06", 10, "Jun")               // not valid for July
      .percentClass(1, "01.07", "31.07", 7, "Jul")
      .percentClass(2, "01.07", "31.07", 20, "Druga klasa")
      .percentClass(1, "01.07", "31.08", 3, "Leto");
  b.row("Sarti,Vila A,studio,2,0,01,,K,200");  // class 01 reads as 1
  b.row("Sarti,Vila A,studio,2,0,,,K,200");    // empty class reads as 0
  const auto sel = party("Sarti", "Vila A", "04.07-14.07", 2);
  const auto q = quoteUnit(b.list, sel, 1, 9);
  ASSERT_TRUE(q);
  ASSERT_EQ(q->entries.size(), 2u);
  EXPECT_EQ(q->entries[0].text, u"Jul");
  EXPECT_EQ(q->entries[0].finalPrice, 186);
  EXPECT_EQ(q->entries[1].text, u"Leto");
  EXPECT_EQ(q->entries[1].finalPrice, 194);
  const auto info = quoteUnit(b.list, sel, 2, 9);
  ASSERT_EQ(info->entries.size(), 1u);
  EXPECT_EQ(info->entries[0].entryKind, EntryKind::Information);
  EXPECT_EQ(info->entries[0].text, u"Info(novi_red)druga");
}

TEST(QuoteUnit, UnitEuroIsSetUntilTheFirstEntry) {
  const struct {
    const char* first;
    const char* second;
    std::int64_t unitEuro;
    std::size_t entries;
  } cases[] = {
      {"0;30", "10;45", 45, 1},  // the first gives no entry, the second overwrites
      {"10;45", "0;30", 45, 1},  // after the first entry it stays
      {"5;30", "10;45", 30, 2},
      {"0;30", "0;45", 45, 0},
  };
  for (const auto& c : cases) {
    ListBuilder b = euroList();
    b.euroRow((std::string("A,01.05,30.09,Prvi,1,") + c.first).c_str());
    b.euroRow("C,01.05,30.09,Tudji,1,50;99");
    b.euroRow((std::string("A,01.05,30.09,Drugi,1,") + c.second).c_str());
    b.row("Sarti,Vila A,studio,2,0,0,A,K,300*/120");
    const auto q = quoteUnit(b.list, party("Sarti", "Vila A", "04.07-14.07", 2, 0, 0, true), 1, 9);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->unitEuro, c.unitEuro) << c.first << " then " << c.second;
    EXPECT_EQ(q->entries.size(), c.entries) << c.first << " then " << c.second;
    EXPECT_EQ(q->unitFigure, 600 + 2 * c.unitEuro);
  }
}

TEST(QuoteUnit, LoneTravellerMarkerDropsTheUnitLine) {
  ListBuilder b = euroList();
  b.euroRow("0,01.05,30.09,Samo info,0,10;45");  // applies to units of class "0"
  b.euroRow("A,01.05,30.09,Za dvoje,0,10;45");
  b.euroRow("A,01.05,31.05,Van roka,0,10;45");   // not valid in June
  b.row("Sarti,Vila A,studio,2,0,0,0,K,300*/120");
  b.row("Sarti,Vila A,studio,2,0,0,A,K,300*/120");
  const auto lone = party("Sarti", "Vila A", "01.06-11.06", 1, 0, 0, true);
  const auto info = quoteUnit(b.list, lone, 1, 9);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->dropUnitLine);
  ASSERT_EQ(info->entries.size(), 1u);
  EXPECT_EQ(info->entries[0].entryKind, EntryKind::Information);
  EXPECT_EQ(info->entries[0].text, u"Samo info");
  EXPECT_EQ(info->unitEuro, 0);

  const auto pair = quoteUnit(b.list, lone, 2, 9);
  ASSERT_TRUE(pair);
  EXPECT_TRUE(pair->dropUnitLine);
  ASSERT_EQ(pair->entries.size(), 1u);
  EXPECT_EQ(pair->entries[0].finalPrice, 450);
  // Two travellers: the marker does nothing.
  EXPECT_FALSE(quoteUnit(b.list, party("Sarti", "Vila A", "01.06-11.06", 2, 0, 0, true), 2, 9)->dropUnitLine);
}

TEST(QuoteUnit, AmountsAtTheLimitsSaturate) {
  ListBuilder b = euroList();
  b.percentClass(1, "01.05", "30.09", 10, "x");
  b.euroRow("A,01.05,30.09,Opis,1,10;45");
  b.row("Sarti,Vila A,studio,2,0,1,,K,9223372036854775807");      // 1
  b.row("Sarti,Vila A,studio,2,0,0,A,K,9223372036854775807*/1");  // 2
  b.row("Sarti,Vila A,studio,2,0,1,A,K,0*/-9223372036854775807"); // 3
  b.row("Sarti,Vila A,studio,2,0,1,,K,99999999999999999999999");  // 4: read saturates too
  // By bus the fares are added to the largest price: it stays the largest.
  const auto bus2 = party("Sarti", "Vila A", "04.07-14.07", 2, 0, 0, true);
  const auto one = quoteUnit(b.list, bus2, 1, 9);
  EXPECT_EQ(one->basePrice, Max);
  EXPECT_EQ(one->entries.at(0).finalPrice, roundToEuros(static_cast<double>(Max) - static_cast<double>(Max) / 100.0));
  // Euro reckoning: basePrice × totalPersons saturates; the rounded figure clamps.
  const auto split = quoteUnit(b.list, bus2, 2, 9);
  EXPECT_EQ(split->unitFigure, Max);
  EXPECT_EQ(split->entries.at(0).finalPrice, roundToEuros((1.0 - 0.1) * static_cast<double>(Max) + 90.0));
  const auto alone = quoteUnit(b.list, party("Sarti", "Vila A", "01.06-11.06", 1, 0, 0, true), 2, 9);
  EXPECT_EQ(alone->unitFigure, Max);
  // Own transport: second part × capacity saturates low, the deduction keeps it there.
  EXPECT_EQ(quoteUnit(b.list, party("Sarti", "Vila A", "04.07-14.07", 2), 3, 9)->basePrice, Min);
  EXPECT_EQ(quoteUnit(b.list, party("Sarti", "Vila A", "04.07-14.07", 2), 4, 9)->basePrice, Max);
}

TEST(QuoteUnit, InvalidYearMakesEveryClassValid) {
  ListBuilder b(0);
  b.percentClass(1, "01.06", "30.06", 10, "x");
  b.row("Sarti,Vila A,studio,2,0,1,,K,420");
  const auto q = quoteUnit(b.list, party("Sarti", "Vila A", "04.07-14.07", 2), 1, 9);
  ASSERT_EQ(q->entries.size(), 1u);
  // ... and no shift is out of season, so a lone adult is never offered a pair.
  EXPECT_FALSE(quoteUnit(b.list, party("Sarti", "Vila A", "01.06-11.06", 1), 1, 9));
}

}  // namespace
}  // namespace kalkulo

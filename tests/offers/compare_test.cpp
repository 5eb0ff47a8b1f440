#include "offers/compare.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "offers_fixture.h"
#include "platform/text.h"
#include "pricelist/build.h"
#include "pricelist/selectors.h"
#include "support/generated_pricelist.h"

namespace kalkulo {
namespace {

using testing::AllHouses;
using testing::party;

std::string readText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// tests/data/offers/compare.txt: Sarti with Vila A and Vila B (each a block of
// its own), five shifts in June and July, a 10 % discount only for the shift
// starting 15.06, euro class A (10 %, 45 per bed from Beograd).
PriceList fixtureList() { return buildPriceList(utf8ToUtf16(readText(KALKULO_TEST_DATA_DIR "/offers/compare.txt"))); }

// VB|1|S sold on 05.06, both studios sold on 15.07.
Availability fixtureAvailability() {
  return decodeAvailability(readText(KALKULO_TEST_DATA_DIR "/offers/compare-availability.TXT"));
}

// One shift as "month shift price free/sold", price "-" when none.
std::string row(const ShiftComparison& s) {
  return utf16ToUtf8(s.month) + " " + utf16ToUtf8(s.shift) + " " +
         (s.lowestPrice ? std::to_string(*s.lowestPrice) : std::string("-")) + " " + std::to_string(s.freeUnits) +
         "/" + std::to_string(s.soldUnits);
}

std::vector<std::string> rows(const SeasonComparison& season) {
  std::vector<std::string> out;
  for (const ShiftComparison& s : season.shifts) out.push_back(row(s));
  return out;
}

TEST(CompareShifts, SeasonForTwoAdultsByOwnTransportAndByBus) {
  const PriceList list = fixtureList();
  struct Case {
    const char* label;
    SelectionState selection;
    std::vector<std::string> rows;
    std::size_t cheapest;
    std::int64_t unitPrice;      // the cheapest unit's own price
    std::int64_t discountPrice;  // the final price of its discount that gives the lowest price
  };
  const std::vector<Case> cases = {
      // 25.06-05.07 touches June and July and is listed once, under June. On
      // 05.06 the cheaper Vila B is sold, so Vila A's price counts. On 25.06
      // the studios' cells are "0" (nothing fits); on 15.07 both are sold.
      // Without the discount of 15.06 (420) the shift of 05.07 would be the
      // cheapest; with it (378), 15.06-25.06 is.
      {"own transport",
       party("Sarti", AllHouses, "", 2),
       {"Jun 05.06-15.06 400 1/1", "Jun 15.06-25.06 378 2/0", "Jun 25.06-05.07 - 0/0", "Jul 05.07-15.07 380 2/0",
        "Jul 15.07-25.07 - 0/2"},
       1, 420, 378},
      // Plain cells plus two fares of 50; the split cells of 05.07 in the
      // euro reckoning: 0.9 x (200 x 2) + 45 x 2 = 450 for Vila A, whose
      // unit line shows 490.
      {"bus",
       party("Sarti", AllHouses, "", 2, 0, 0, true, "Beograd"),
       {"Jun 05.06-15.06 500 1/1", "Jun 15.06-25.06 468 2/0", "Jun 25.06-05.07 - 0/0", "Jul 05.07-15.07 450 2/0",
        "Jul 15.07-25.07 - 0/2"},
       3, 490, 450},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const SeasonComparison season = compareShifts(list, c.selection, fixtureAvailability());
    EXPECT_EQ(rows(season), c.rows);
    ASSERT_EQ(season.cheapest, std::optional<std::size_t>(c.cheapest));
    const ShiftComparison& cheapest = season.shifts[c.cheapest];
    ASSERT_TRUE(cheapest.cheapestOffer);
    EXPECT_EQ(cheapest.cheapestOffer->house, u"Vila A");
    EXPECT_EQ(cheapest.cheapestOffer->price, c.unitPrice);
    ASSERT_TRUE(cheapest.cheapestDiscount);
    EXPECT_EQ(cheapest.cheapestOffer->discounts[*cheapest.cheapestDiscount].finalPrice, c.discountPrice);

    ASSERT_EQ(season.shifts.size(), 5u);
    EXPECT_FALSE(season.shifts[0].cheapestDiscount);  // Vila A's own price
    EXPECT_EQ(season.shifts[0].cheapestOffer->house, u"Vila A");
    EXPECT_TRUE(season.shifts[2].nothingFits());
    EXPECT_FALSE(season.shifts[2].allSold());
    EXPECT_TRUE(season.shifts[4].allSold());
    EXPECT_FALSE(season.shifts[4].nothingFits());
    EXPECT_FALSE(season.shifts[4].cheapestOffer);
  }
}

TEST(CompareShifts, SelectionsWithoutACheapestShift) {
  const PriceList list = fixtureList();
  struct Case {
    const char* label;
    SelectionState selection;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"three adults: no unit of three beds",
       party("Sarti", AllHouses, "", 3),
       {"Jun 05.06-15.06 - 0/0", "Jun 15.06-25.06 - 0/0", "Jun 25.06-05.07 - 0/0", "Jul 05.07-15.07 - 0/0",
        "Jul 15.07-25.07 - 0/0"}},
      {"a resort without shifts", party("Nigde", AllHouses, "", 2), {}},
      {"a house that heads no block", party("Sarti", "Vila C", "", 2), {}},
      {"an empty price list", party("Sarti", AllHouses, "", 2), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const SeasonComparison season = compareShifts(
        std::string(c.label) == "an empty price list" ? PriceList{} : list, c.selection, fixtureAvailability());
    EXPECT_EQ(rows(season), c.rows);
    EXPECT_FALSE(season.cheapest);
  }
}

TEST(CompareShifts, OneHouseAndTheShiftOfTheSelectionIsNotRead) {
  const PriceList list = fixtureList();
  // Four persons: only Vila B's apartment (a note instead of a key: never sold).
  SelectionState s = party("Sarti", "Vila B", "15.07-25.07", 2, 2);
  const SeasonComparison season = compareShifts(list, s, fixtureAvailability());
  EXPECT_EQ(rows(season), (std::vector<std::string>{
                              "Jun 05.06-15.06 700 1/0",
                              "Jun 15.06-25.06 800 1/0",
                              "Jun 25.06-05.07 900 1/0",
                              "Jul 05.07-15.07 1000 1/0",
                              "Jul 15.07-25.07 1100 1/0",
                          }));
  EXPECT_EQ(season.cheapest, std::optional<std::size_t>(0));
}

TEST(CompareShifts, EqualLowestPricesTakeTheFirstShiftAndUnit) {
  const PriceList list = buildPriceList(
      u"datum cenovnika,01.03.2024,x,2.5c,y,2024,,,,\r\n@\r\n@\r\n@\r\n"
      u"grad,,,,,,,,10.07-20.07,20.07-30.07\r\n,,,,,,,,cena\r\n"
      u"Sarti,Vila A,studio,2,0,0,,na upit,500,400\r\n"
      u"Sarti,Vila A,studio,2,0,0,,VA|2|S,400,400\r\n@\r\n");
  const SeasonComparison season = compareShifts(list, party("Sarti", AllHouses, "", 2), {});
  EXPECT_EQ(rows(season),
            (std::vector<std::string>{"Jul 10.07-20.07 400 2/0", "Jul 20.07-30.07 400 2/0"}));
  EXPECT_EQ(season.cheapest, std::optional<std::size_t>(0));
  EXPECT_EQ(season.shifts[0].cheapestOffer->availabilityKey, u"VA|2|S");
  EXPECT_EQ(season.shifts[1].cheapestOffer->note, u"na upit");
}

// The price at the end of a rendered line ("... 420€"), or -1.
std::int64_t trailingPrice(std::u16string_view line) {
  if (line.size() < 2 || line.back() != u'\u20AC') return -1;
  std::size_t start = line.size() - 1;
  while (start > 0 && ((line[start - 1] >= u'0' && line[start - 1] <= u'9') || line[start - 1] == u'-')) --start;
  return start + 1 == line.size() ? -1 : readInteger(line.substr(start, line.size() - 1 - start));
}

// For every shift of the season, the comparison's lowest price is the lowest
// price printed on the unsold lines of that shift's listing (unit lines and
// discount lines alike), and its counts are the listing's.
void expectAgreement(const PriceList& list, const SelectionState& selection, const Availability& availability,
                     std::size_t& shiftsSeen, std::size_t& soldSeen) {
  const SeasonComparison season = compareShifts(list, selection, availability);
  for (const ShiftComparison& s : season.shifts) {
    SCOPED_TRACE(utf16ToUtf8(selection.resort + u" " + selection.house + u" " + s.shift) +
                 (selection.byBus ? " bus " : " own ") + std::to_string(selection.totalPersons));
    SelectionState one = selection;
    one.shift = s.shift;
    const OfferListing listing = listOffers(list, one, availability);
    std::optional<std::int64_t> lowest;
    std::size_t sold = 0;
    for (const OfferItem& item : offerItems(listing, selection.byBus)) {
      const std::int64_t price = item.depth <= 1 && !item.sold ? trailingPrice(item.text) : -1;
      if (price >= 0 && (!lowest || price < *lowest)) lowest = price;
    }
    for (const Offer& offer : listing.offers) sold += offer.sold ? 1 : 0;
    EXPECT_EQ(s.lowestPrice, lowest);
    EXPECT_EQ(s.soldUnits, sold);
    EXPECT_EQ(s.freeUnits + s.soldUnits, listing.offers.size());
    ++shiftsSeen;
    soldSeen += sold;
  }
}

TEST(CompareShifts, AgreesWithTheListingOnTheSample) {
  const PriceList list = buildPriceList(utf8ToUtf16(readText(KALKULO_ASSETS_DIR "/sample/cenovnik.txt")));
  const Availability availability = decodeAvailability(readText(KALKULO_ASSETS_DIR "/sample/raspolozivost.TXT"));
  std::size_t shifts = 0;
  std::size_t sold = 0;
  for (const Resort& resort : list.resorts) {
    for (const std::u16string& house : houseSelector(list, resort.name).items) {
      const std::array<std::array<int, 3>, 4> parties = {{{2, 0, 0}, {1, 0, 0}, {3, 0, 1}, {2, 2, 0}}};
      for (const auto& [adults, children, under6] : parties) {
        for (const bool bus : {false, true}) {
          SelectionState s = party("", "", "", adults, children, under6, bus, "Novi Sad");
          s.resort = resort.name;
          s.house = house;
          expectAgreement(list, s, availability, shifts, sold);
        }
      }
    }
  }
  EXPECT_GT(shifts, 200u);
  EXPECT_GT(sold, 0u);
}

TEST(CompareShifts, AgreesWithTheListingOnAGeneratedList) {
  std::string text =
      "datum cenovnika,01.04.2026,x,2.5c,y,2026,,,,,,\r\n"
      "cene prevoza\r\nBeograd,55,30\r\n@\r\n"
      "klase procentualnih popusta na zakup\r\n1,01.05,30.06,10,Popust\r\n@\r\n"
      "klase popusta u evrima\r\n,,,,,Beograd\r\nA,01.07,30.09,Evro,1,10;45\r\n@\r\n";
  testdata::appendGeneratedAccommodation(text, 200 * 1024);
  const PriceList list = buildPriceList(utf8ToUtf16(text));
  // Every third unit of the first blocks sold under the start date of its
  // block's first period.
  std::string availabilityText;
  for (std::size_t block = 0; block < 90 && block * 22 + 22 <= list.accommodationTable.rowCount(); ++block) {
    const std::string period = utf16ToUtf8(list.accommodationTable.cell(1 + block * 22, 9));
    const std::string date = "2026" + period.substr(3, 2) + period.substr(0, 2);
    for (int unit = 0; unit < 20; unit += 3) {
      availabilityText += "1,K," + date + ",x," + std::to_string(block) + "," + std::to_string(unit) + ",0\n";
    }
  }
  Availability availability = decodeAvailability(availabilityText);
  std::size_t shifts = 0;
  std::size_t sold = 0;
  for (const char* resort : {"Mesto0", "Mesto7"}) {
    for (const bool bus : {false, true}) {
      for (const int adults : {1, 3}) {
        SelectionState s = party(resort, AllHouses, "", adults, 0, 0, bus);
        expectAgreement(list, s, availability, shifts, sold);
      }
    }
  }
  EXPECT_GT(shifts, 40u);
  EXPECT_GT(sold, 0u);
}

}  // namespace
}  // namespace kalkulo

namespace kalkulo {
namespace {

// One house's row as "house: cell cell ...", a cell being its lowest price,
// "sold" when every unit that fits is sold, "-" when nothing fits, and "*"
// after the lowest price of its shift.
std::string houseRow(const ResortComparison& resort, std::size_t h) {
  const HouseComparison& house = resort.houses[h];
  std::string out = utf16ToUtf8(house.house) + ":";
  for (std::size_t s = 0; s < house.cells.size(); ++s) {
    const ShiftComparison& cell = house.cells[s];
    out += " ";
    out += cell.lowestPrice ? std::to_string(*cell.lowestPrice) : cell.allSold() ? "sold" : "-";
    if (resort.isCheapest(h, s)) out += "*";
  }
  return out;
}

std::vector<std::string> houseRows(const ResortComparison& resort) {
  std::vector<std::string> out;
  for (std::size_t h = 0; h < resort.houses.size(); ++h) out.push_back(houseRow(resort, h));
  return out;
}

std::vector<std::string> columns(const ResortComparison& resort) {
  std::vector<std::string> out;
  for (const ShiftComparison& s : resort.shifts) out.push_back(utf16ToUtf8(s.month + u" " + s.shift));
  return out;
}

TEST(CompareHouses, TheResortsCellsAndTheCheapestOfEachShift) {
  const PriceList list = fixtureList();
  struct Case {
    const char* label;
    SelectionState selection;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      // Vila B's studio is sold on 05.06 and 15.07, Vila A's on 15.07;
      // 25.06 has no price (nothing fits). The house and shift chosen are
      // not read.
      {"two adults by own transport",
       party("Sarti", "Vila B", "05.07-15.07", 2),
       {"Vila A: 400* 378* - 380* sold", "Vila B: sold 500 - 420 sold"}},
      {"two adults by bus",
       party("Sarti", AllHouses, "", 2, 0, 0, true, "Beograd"),
       {"Vila A: 500* 468* - 450* sold", "Vila B: sold 600 - 612 sold"}},
      // Only Vila B's apartment takes four; it has no key, so it is never sold.
      {"four persons", party("Sarti", AllHouses, "", 2, 2), {"Vila A: - - - - -", "Vila B: 700* 800* 900* 1000* 1100*"}},
      {"three adults: nothing fits", party("Sarti", AllHouses, "", 3), {"Vila A: - - - - -", "Vila B: - - - - -"}},
      {"a resort without houses", party("Nigde", AllHouses, "", 2), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ResortComparison resort = compareHouses(list, c.selection, fixtureAvailability());
    EXPECT_EQ(houseRows(resort), c.rows);
    if (!c.rows.empty()) {
      EXPECT_EQ(columns(resort), (std::vector<std::string>{"Jun 05.06-15.06", "Jun 15.06-25.06", "Jun 25.06-05.07",
                                                           "Jul 05.07-15.07", "Jul 15.07-25.07"}));
    }
  }
  // The cells tell the sold-out shift from the one where nothing fits.
  const ResortComparison resort = compareHouses(list, party("Sarti", AllHouses, "", 2), fixtureAvailability());
  EXPECT_TRUE(resort.houses[1].cells[0].allSold());
  EXPECT_EQ(resort.houses[1].cells[0].soldUnits, 1u);
  EXPECT_TRUE(resort.houses[1].cells[2].nothingFits());
  EXPECT_FALSE(resort.houses[1].cells[2].allSold());
  EXPECT_EQ(resort.cheapest, (std::vector<std::optional<std::size_t>>{0, 0, std::nullopt, 0, std::nullopt}));
}

TEST(CompareHouses, EveryHouseTiedAtTheLowestPriceIsMarked) {
  const PriceList list = buildPriceList(
      u"datum cenovnika,01.03.2024,x,2.5c,y,2024,,,,\r\n@\r\n@\r\n@\r\n"
      u"grad,,,,,,,,10.07-20.07,20.07-30.07\r\n,,,,,,,,cena\r\n"
      u"Sarti,Vila A,studio,2,0,0,,VA|1|S,400,500\r\n"
      u"Sarti,Vila B,studio,2,0,0,,VB|1|S,400,450\r\n"
      u"Sarti,Vila C,studio,2,0,0,,VC|1|S,450,450\r\n@\r\n");
  const ResortComparison resort = compareHouses(list, party("Sarti", AllHouses, "", 2), {});
  EXPECT_EQ(houseRows(resort), (std::vector<std::string>{"Vila A: 400* 500", "Vila B: 400* 450*", "Vila C: 450 450*"}));
  EXPECT_EQ(resort.cheapest, (std::vector<std::optional<std::size_t>>{0, 1}));
}

// Each house's row holds, under every shift the house offers, the cell that
// compareShifts gives for that house alone, and where it offers none a cell
// where nothing fits; the resort's columns are the shifts of all its houses.
void expectRowsOfOneHouseComparison(const PriceList& list, const SelectionState& selection,
                                    const Availability& availability, std::size_t& cellsSeen) {
  const ResortComparison resort = compareHouses(list, selection, availability);
  SelectionState all = selection;
  all.house = AllHousesItem;
  const SeasonComparison season = compareShifts(list, all, availability);
  ASSERT_EQ(resort.shifts.size(), season.shifts.size());
  for (std::size_t s = 0; s < season.shifts.size(); ++s) {
    EXPECT_EQ(resort.shifts[s].shift, season.shifts[s].shift);
    EXPECT_EQ(resort.shifts[s].month, season.shifts[s].month);
  }
  ASSERT_EQ(resort.houses.size() + 1, houseSelector(list, selection.resort).items.size());
  for (std::size_t h = 0; h < resort.houses.size(); ++h) {
    SelectionState one = selection;
    one.house = resort.houses[h].house;
    SCOPED_TRACE(utf16ToUtf8(one.resort + u" " + one.house) + (one.byBus ? " bus " : " own ") +
                 std::to_string(one.totalPersons));
    const SeasonComparison ofHouse = compareShifts(list, one, availability);
    ASSERT_EQ(resort.houses[h].cells.size(), resort.shifts.size());
    std::size_t matched = 0;
    for (std::size_t s = 0; s < resort.shifts.size(); ++s) {
      const ShiftComparison& cell = resort.houses[h].cells[s];
      EXPECT_EQ(cell.shift, resort.shifts[s].shift);
      if (matched < ofHouse.shifts.size() && ofHouse.shifts[matched].shift == cell.shift) {
        const ShiftComparison& expected = ofHouse.shifts[matched++];
        EXPECT_EQ(cell.lowestPrice, expected.lowestPrice) << utf16ToUtf8(cell.shift);
        EXPECT_EQ(cell.freeUnits, expected.freeUnits);
        EXPECT_EQ(cell.soldUnits, expected.soldUnits);
        EXPECT_EQ(cell.cheapestOffer, expected.cheapestOffer);
        EXPECT_EQ(cell.cheapestDiscount, expected.cheapestDiscount);
      } else {
        EXPECT_TRUE(cell.nothingFits()) << utf16ToUtf8(cell.shift);
      }
      ++cellsSeen;
    }
    EXPECT_EQ(matched, ofHouse.shifts.size());
  }
  // The cheapest of each shift is the lowest of its cells.
  for (std::size_t s = 0; s < resort.shifts.size(); ++s) {
    std::optional<std::int64_t> lowest;
    for (const HouseComparison& house : resort.houses) {
      const std::optional<std::int64_t>& price = house.cells[s].lowestPrice;
      if (price && (!lowest || *price < *lowest)) lowest = price;
    }
    EXPECT_EQ(lowest.has_value(), resort.cheapest[s].has_value());
    if (lowest) {
      EXPECT_EQ(resort.houses[*resort.cheapest[s]].cells[s].lowestPrice, lowest);
    }
  }
}

TEST(CompareHouses, EachRowIsTheComparisonOfItsHouseOnTheSample) {
  const PriceList list = buildPriceList(utf8ToUtf16(readText(KALKULO_ASSETS_DIR "/sample/cenovnik.txt")));
  const Availability availability = decodeAvailability(readText(KALKULO_ASSETS_DIR "/sample/raspolozivost.TXT"));
  std::size_t cells = 0;
  for (const Resort& resort : list.resorts) {
    for (const auto& [adults, children, under6] : std::array<std::array<int, 3>, 3>{{{2, 0, 0}, {3, 0, 1}, {2, 2, 0}}}) {
      for (const bool bus : {false, true}) {
        SelectionState s = party("", AllHouses, "", adults, children, under6, bus, "Novi Sad");
        s.resort = resort.name;
        expectRowsOfOneHouseComparison(list, s, availability, cells);
      }
    }
  }
  EXPECT_GT(cells, 500u);
}

}  // namespace
}  // namespace kalkulo

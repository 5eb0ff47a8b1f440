// The demo's season (assets/sample), as scripts/demo and the README's
// pictures show it: it must stay large and varied enough to show what the
// program is for.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "offers/compare.h"
#include "offers/listing.h"
#include "offers_fixture.h"
#include "platform/text.h"
#include "pricelist/build.h"
#include "pricelist/selectors.h"

namespace kalkulo {
namespace {

using testing::AllHouses;
using testing::party;

std::string readText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class DemoSeason : public ::testing::Test {
 protected:
  PriceList list = buildPriceList(utf8ToUtf16(readText(KALKULO_ASSETS_DIR "/sample/cenovnik.txt")));
  Availability availability = decodeAvailability(readText(KALKULO_ASSETS_DIR "/sample/raspolozivost.TXT"));
};

TEST_F(DemoSeason, HousesUnitsAndDeparturesOverSeveralResorts) {
  std::size_t houses = 0;
  for (const Resort& resort : list.resorts) houses += resort.houses.size();
  EXPECT_GE(list.resorts.size(), 5u);
  EXPECT_GE(houses, 20u);
  EXPECT_GE(list.transportPrices.size(), 5u);
  // Units: the rows of the accommodation table under a resort's name.
  std::set<std::u16string> types;
  std::size_t units = 0;
  for (std::size_t r = 0; r < list.accommodationTable.rowCount(); ++r) {
    const std::size_t row = list.accommodationTable.firstRow() + r;
    for (const Resort& resort : list.resorts) {
      if (list.accommodationTable.cell(row, 1) == resort.name) {
        ++units;
        types.insert(std::u16string(list.accommodationTable.cell(row, 3)));
      }
    }
  }
  EXPECT_GE(units, 60u);
  EXPECT_GE(types.size(), 6u);
}

TEST_F(DemoSeason, EveryResortHasSoldUnitsAndEveryDiscountKindIsAtWork) {
  std::map<std::u16string, std::size_t> sold;
  std::set<EntryKind> kinds;
  bool unitLineDropped = false;
  for (const Resort& resort : list.resorts) {
    for (const int adults : {1, 2, 3, 4}) {
      for (const bool bus : {false, true}) {
        SelectionState s = party("", AllHouses, "", adults, 0, 0, bus, "Niš");
        s.resort = resort.name;
        const ResortComparison table = compareHouses(list, s, availability);
        for (const HouseComparison& house : table.houses) {
          for (const ShiftComparison& cell : house.cells) {
            sold[resort.name] += cell.soldUnits;
            if (!cell.cheapestOffer) continue;
            for (const DiscountEntry& d : cell.cheapestOffer->discounts) kinds.insert(d.entryKind);
          }
        }
        for (const ShiftComparison& shift : table.shifts) {
          s.shift = shift.shift;
          for (const Offer& offer : listOffers(list, s, availability).offers) {
            for (const DiscountEntry& d : offer.discounts) kinds.insert(d.entryKind);
            unitLineDropped = unitLineDropped || !offer.unitLineShown;
          }
        }
      }
    }
    EXPECT_GT(sold[resort.name], 0u) << utf16ToUtf8(resort.name);
  }
  EXPECT_EQ(kinds, (std::set<EntryKind>{EntryKind::Information, EntryKind::PercentDiscount, EntryKind::EuroDiscount}));
  EXPECT_TRUE(unitLineDropped);  // a lone traveller's family offer
}

TEST_F(DemoSeason, TheFirstViewListsSeveralOffersWithDiscountsAndSoldUnits) {
  // As the window starts: the selected resort, all houses, the first shift
  // of the first month, two adults, own transport.
  SelectionState s = party("", AllHouses, "", 2);
  s.resort = resortSelector(list).text();
  const SelectorItems month = monthSelector(list);
  s.shift = shiftSelector(list, month.text(), s.resort, AllHousesItem).text();
  const OfferListing listing = listOffers(list, s, availability);
  std::size_t sold = 0;
  std::size_t discounted = 0;
  std::set<std::u16string> houses;
  for (const Offer& offer : listing.offers) {
    sold += offer.sold ? 1 : 0;
    houses.insert(offer.house);
    for (const DiscountEntry& d : offer.discounts) discounted += d.isDiscount() && !offer.sold ? 1 : 0;
  }
  EXPECT_GE(listing.offers.size(), 4u);
  EXPECT_GE(houses.size(), 3u);
  EXPECT_GE(sold, 1u);
  EXPECT_GE(discounted, 2u);
}

}  // namespace
}  // namespace kalkulo

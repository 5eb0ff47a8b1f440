// The five selectors after start-up and in the cascade.
#include "pricelist/selectors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pricelist/build.h"
#include "pricelist_fixture.h"

namespace kalkulo {
namespace {

using testing::crlf;
using testing::utf8;
using Items = std::vector<std::string>;

PriceList withTransport(const std::vector<std::string>& places) {
  std::vector<std::string> lines = {"datum cenovnika,01.04.2026,x,2.5c,y,2026,,,,,,"};
  for (const std::string& p : places) {
    lines.push_back(p + ",1,1");
  }
  lines.insert(lines.end(), {"@", "@", "@", "@"});
  return buildPriceList(crlf(lines));
}

TEST(DepartureSelector, LastBeogradSelected) {
  struct Case {
    std::vector<std::string> places;
    std::optional<std::size_t> selected;
  };
  for (const Case& c : std::vector<Case>{{{"Niš", "Beograd", "Subotica"}, 1},
                                         {{"Beograd", "Niš", "Beograd"}, 2},
                                         {{"Niš", "beograd", "Beograd "}, std::nullopt},
                                         {{}, std::nullopt}}) {
    const SelectorItems s = departureSelector(withTransport(c.places));
    EXPECT_EQ(utf8(s.items), c.places);
    EXPECT_EQ(s.selected, c.selected);
  }
}

TEST(Selectors, SmallListStartUp) {
  const PriceList list = buildPriceList(crlf(testing::smallLines()));
  const SelectorItems resort = resortSelector(list);
  EXPECT_EQ(utf8(resort.items), (Items{"Polihrono", "Sarti"}));
  EXPECT_EQ(resort.selected, 1u);
  const SelectorItems house = houseSelector(list, DefaultResort);
  EXPECT_EQ(utf8(house.items), (Items{"Sve kuće", "Vila Olga", "Vila Marija"}));
  EXPECT_EQ(house.selected, 0u);
  // May holds one shift only: not offered.
  const SelectorItems month = monthSelector(list);
  EXPECT_EQ(utf8(month.items), (Items{"Jun", "Jul"}));
  EXPECT_EQ(month.selected, 0u);
  const SelectorItems shift = shiftSelector(list, month.text(), resort.text(), house.text());
  EXPECT_EQ(utf8(shift.items), (Items{"05.06-15.06", "15.06-25.06", "25.06-05.07"}));
  EXPECT_EQ(shift.selected, 0u);
  EXPECT_EQ(utf8(shift.text()), "05.06-15.06");
}

struct ShiftCase {
  const char* month;
  const char* resort;
  const char* house;
  Items expected;
};

TEST(ShiftSelector, ResortHouseAndMonth) {
  const PriceList list = buildPriceList(crlf(testing::smallLines()));
  for (const ShiftCase& c : std::vector<ShiftCase>{
           {"Jun", "Sarti", "Vila Marija", {"05.06-15.06", "15.06-25.06"}},
           {"Jun", "Polihrono", "Sve kuće", {"25.05-05.06", "05.06-15.06", "15.06-25.06", "25.06-05.07"}},
           {"Jul", "Sarti", "Sve kuće", {"25.06-05.07", "05.07-15.07"}},
           {"Jul", "Sarti", "Vila Marija", {"05.07-15.07"}},
           {"Jul", "Polihrono", "Sve kuće", {"25.06-05.07"}},
           // A shift entry does not tie its houses to its resorts: Vila Olga of
           // Sarti and the resort Polihrono both offer 25.06-05.07.
           {"Jul", "Polihrono", "Vila Olga", {"25.06-05.07"}},
           {"Jul", "Polihrono", "Vila Marija", {}},
           // A resort without shifts, a month not offered.
           {"Jul", "Hanioti", "Sve kuće", {}},
           {"Avgust", "Sarti", "Sve kuće", {}},
           {"", "Sarti", "Sve kuće", {}},
       }) {
    const SelectorItems s = shiftSelector(list, utf8ToUtf16(c.month), utf8ToUtf16(c.resort), utf8ToUtf16(c.house));
    EXPECT_EQ(utf8(s.items), c.expected) << c.month << " " << c.resort << " " << c.house;
    EXPECT_EQ(s.selected, c.expected.empty() ? std::nullopt : std::optional<std::size_t>(0));
  }
}

TEST(Selectors, NoSartiLeavesResortUnselectedAndShiftsEmpty) {
  std::vector<std::string> lines = testing::smallLines();
  for (std::string& line : lines) {
    if (line.rfind("Sarti,", 0) == 0) {
      line.replace(0, 5, "Kalithea");
    }
  }
  const PriceList list = buildPriceList(crlf(lines));
  const SelectorItems resort = resortSelector(list);
  EXPECT_EQ(utf8(resort.items), (Items{"Polihrono", "Kalithea"}));
  EXPECT_EQ(resort.selected, std::nullopt);
  EXPECT_EQ(utf8(resort.text()), "");
  const SelectorItems house = houseSelector(list, DefaultResort);
  EXPECT_EQ(utf8(house.items), (Items{"Sve kuće"}));
  const SelectorItems shift = shiftSelector(list, monthSelector(list).text(), resort.text(), house.text());
  EXPECT_TRUE(shift.items.empty());
  EXPECT_EQ(shift.selected, std::nullopt);
  // The cascade after the user picks a resort.
  EXPECT_EQ(utf8(houseSelector(list, u"Kalithea").items), (Items{"Sve kuće", "Vila Olga", "Vila Marija"}));
}

TEST(Selectors, EmptyPriceList) {
  const PriceList list = buildPriceList(crlf({"datum cenovnika,01.04.2026,x,2.5c,y,2026", "@", "@", "@", "@"}));
  EXPECT_TRUE(departureSelector(list).items.empty());
  EXPECT_TRUE(resortSelector(list).items.empty());
  EXPECT_EQ(utf8(houseSelector(list, DefaultResort).items), (Items{"Sve kuće"}));
  const SelectorItems month = monthSelector(list);
  EXPECT_TRUE(month.items.empty());
  EXPECT_EQ(month.selected, std::nullopt);
  EXPECT_TRUE(shiftSelector(list, month.text(), u"", AllHousesItem).items.empty());
}

TEST(Selectors, SampleListStartUp) {
  const PriceList list = buildPriceList(testing::sampleText());
  const SelectorItems departure = departureSelector(list);
  EXPECT_EQ(utf8(departure.text()), "Beograd");
  EXPECT_EQ(utf8(resortSelector(list).text()), "Sarti");
  EXPECT_EQ(utf8(monthSelector(list).items), (Items{"Maj", "Jun", "Jul", "Avgust", "Septembar"}));
  EXPECT_EQ(utf8(shiftSelector(list, u"Septembar", u"Sarti", u"Vila Marija").items),
            (Items{"23.08-02.09", "02.09-12.09", "12.09-22.09", "22.09-02.10"}));
}

}  // namespace
}  // namespace kalkulo

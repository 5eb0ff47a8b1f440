// The selector cascade: the start-up fill, and the refills after each kind of
// choice, on the small price list and two variants of it.
#include "pricelist/cascade.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pricelist/build.h"
#include "pricelist_fixture.h"

namespace kalkulo {
namespace {

using testing::crlf;
using testing::utf8;
using Items = std::vector<std::string>;
using Choices = std::vector<std::pair<Selector, const char*>>;

// small.txt: Sarti (Vila Olga, Vila Marija) and Polihrono (Vila Eleni);
// months "Jun" and "Jul" offered, "Maj" not (one shift only).
std::vector<std::string> smallLines() { return testing::smallLines(); }

// Vila Marija without June: its block prices only 05.07-15.07.
std::vector<std::string> marijaOnlyInJuly() {
  // The indices are positions in the small list: 23 is the column-header row of Vila Marija's
  // block and 25 its unit row, two below. Lines added above them would shift both, and at() throws
  // if the list becomes too short. Period and price both stand in field 9, so 520 belongs to
  // 05.07-15.07.
  std::vector<std::string> lines = testing::smallLines();
  lines.at(23) = "grad,objekat,tip,kreveta,dete,proc,evro,ključ,05.07-15.07,,,";
  lines.at(25) = "Sarti,Vila Marija,studio,3,0,0,,na upit,520,,,";
  return lines;
}

// No resort "Sarti": its rows belong to "Kalithea".
std::vector<std::string> withoutSarti() {
  std::vector<std::string> lines = testing::smallLines();
  for (std::string& line : lines) {
    // rfind with position 0 tests for a prefix. The five letters of the name are replaced and the
    // comma stays, so the fields keep their places and Kalithea takes Sarti's position after
    // Polihrono.
    if (line.rfind("Sarti,", 0) == 0) line.replace(0, 5, "Kalithea");
  }
  return lines;
}

struct Shown {
  Items items;
  // Index into items; nothing when the list is empty or the text in effect is no item.
  std::optional<std::size_t> selected;
};

struct Case {
  const char* name;
  // A function and not a list, so the cases share three texts and a fresh copy is made when a case
  // runs.
  std::vector<std::string> (*lines)();
  // Applied in this order, which matters: a resort choice resets the house, while a house choice
  // keeps the month.
  Choices choices;
  Shown house;
  Shown shift;
  // In the small list 0 is Polihrono and 1 is Sarti; for the month below, 0 is Jun and 1 is Jul.
  std::optional<std::size_t> resortSelected;
  std::optional<std::size_t> monthSelected;
  // The texts in effect afterwards.
  const char* resort;
  // The house text, apart from the list in house: Vila Olga chosen under Polihrono selects no
  // item, yet the text stays and filters the shifts.
  const char* house_;
  // Empty when no shift is left to choose.
  const char* shiftChosen;
};

// The shifts expected are those of the month in effect that name both the resort and the house in
// effect, with the first one selected after a refill. For Sarti in June 25.05-05.06 is missing,
// and for Vila Marija 25.06-05.07 as well. Resort and house are matched separately: Polihrono with
// Vila Olga keeps the three June shifts that name both, although that house is in Sarti.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"start-up", smallLines, {},
       {{"Sve kuće", "Vila Olga", "Vila Marija"}, 0}, {{"05.06-15.06", "15.06-25.06", "25.06-05.07"}, 0},
       1, 0, "Sarti", "Sve kuće", "05.06-15.06"},
      {"resort refills houses and shifts", smallLines, {{Selector::Resort, "Polihrono"}},
       {{"Sve kuće", "Vila Eleni"}, 0}, {{"25.05-05.06", "05.06-15.06", "15.06-25.06", "25.06-05.07"}, 0},
       0, 0, "Polihrono", "Sve kuće", "25.05-05.06"},
      {"house refills shifts", smallLines, {{Selector::House, "Vila Marija"}},
       {{"Sve kuće", "Vila Olga", "Vila Marija"}, 2}, {{"05.06-15.06", "15.06-25.06"}, 0},
       1, 0, "Sarti", "Vila Marija", "05.06-15.06"},
      {"month refills shifts for resort and house", smallLines,
       {{Selector::House, "Vila Marija"}, {Selector::Month, "Jul"}},
       {{"Sve kuće", "Vila Olga", "Vila Marija"}, 2}, {{"05.07-15.07"}, 0},
       1, 1, "Sarti", "Vila Marija", "05.07-15.07"},
      {"house after month keeps the month", smallLines,
       {{Selector::Month, "Jul"}, {Selector::House, "Vila Olga"}},
       {{"Sve kuće", "Vila Olga", "Vila Marija"}, 1}, {{"25.06-05.07", "05.07-15.07"}, 0},
       1, 1, "Sarti", "Vila Olga", "25.06-05.07"},
      {"resort resets the house, keeps the month", smallLines,
       {{Selector::House, "Vila Marija"}, {Selector::Month, "Jul"}, {Selector::Resort, "Polihrono"}},
       {{"Sve kuće", "Vila Eleni"}, 0}, {{"25.06-05.07"}, 0},
       0, 1, "Polihrono", "Sve kuće", "25.06-05.07"},
      {"shift and departure refill nothing", smallLines,
       {{Selector::Shift, "15.06-25.06"}, {Selector::Departure, "Novi Sad"}},
       {{"Sve kuće", "Vila Olga", "Vila Marija"}, 0}, {{"05.06-15.06", "15.06-25.06", "25.06-05.07"}, 1},
       1, 0, "Sarti", "Sve kuće", "15.06-25.06"},
      {"month with no shift for the house", marijaOnlyInJuly, {{Selector::House, "Vila Marija"}},
       {{"Sve kuće", "Vila Olga", "Vila Marija"}, 2}, {{}, std::nullopt},
       1, 0, "Sarti", "Vila Marija", ""},
      {"the next month has one", marijaOnlyInJuly, {{Selector::House, "Vila Marija"}, {Selector::Month, "Jul"}},
       {{"Sve kuće", "Vila Olga", "Vila Marija"}, 2}, {{"05.07-15.07"}, 0},
       1, 1, "Sarti", "Vila Marija", "05.07-15.07"},
      {"no Sarti: no resort, no houses, no shifts", withoutSarti, {},
       {{"Sve kuće"}, 0}, {{}, std::nullopt},
       std::nullopt, 0, "", "Sve kuće", ""},
      {"no Sarti, then a resort picked", withoutSarti, {{Selector::Resort, "Kalithea"}},
       {{"Sve kuće", "Vila Olga", "Vila Marija"}, 0}, {{"05.06-15.06", "15.06-25.06", "25.06-05.07"}, 0},
       1, 0, "Kalithea", "Sve kuće", "05.06-15.06"},
      // Texts that are no item (the quote tool passes them on): the selector
      // selects nothing, the text is in effect for the refills.
      {"a resort that is no item has no houses", smallLines, {{Selector::Resort, "Hanioti"}},
       {{"Sve kuće"}, 0}, {{}, std::nullopt},
       std::nullopt, 0, "Hanioti", "Sve kuće", ""},
      {"a house of another resort", smallLines, {{Selector::Resort, "Polihrono"}, {Selector::House, "Vila Olga"}},
       {{"Sve kuće", "Vila Eleni"}, std::nullopt}, {{"05.06-15.06", "15.06-25.06", "25.06-05.07"}, 0},
       0, 0, "Polihrono", "Vila Olga", "05.06-15.06"},
      {"a month that is not offered", smallLines, {{Selector::Resort, "Polihrono"}, {Selector::Month, "Maj"}},
       {{"Sve kuće", "Vila Eleni"}, 0}, {{"25.05-05.06"}, 0},
       0, std::nullopt, "Polihrono", "Sve kuće", "25.05-05.06"},
  };
  return table;
}

TEST(SelectorCascade, StartUpAndRefills) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const PriceList list = buildPriceList(crlf(c.lines()));
    // Construction does the start-up fill. Sarti is selected by name, at index 1 in the small
    // list; where it is missing, no other resort takes its place.
    SelectorCascade cascade(list);
    for (const auto& [which, text] : c.choices) cascade.choose(which, utf8ToUtf16(text));

    EXPECT_EQ(utf8(cascade.house().items), c.house.items);
    EXPECT_EQ(cascade.house().selected, c.house.selected);
    EXPECT_EQ(utf8(cascade.shift().items), c.shift.items);
    EXPECT_EQ(cascade.shift().selected, c.shift.selected);
    EXPECT_EQ(cascade.resort().selected, c.resortSelected);
    EXPECT_EQ(cascade.month().selected, c.monthSelected);
    EXPECT_EQ(utf8(cascade.chosen(Selector::Resort)), c.resort);
    EXPECT_EQ(utf8(cascade.chosen(Selector::House)), c.house_);
    EXPECT_EQ(utf8(cascade.chosen(Selector::Shift)), c.shiftChosen);
    // Departure, resort and month keep their start-up items.
    EXPECT_EQ(cascade.month().items.size(), 2u);
    // This holds for the variants too: Kalithea replaces Sarti one for one, and June keeps enough
    // shifts without Vila Marija to stay offered.
    EXPECT_EQ(cascade.resort().items.size(), 2u);
    EXPECT_EQ(utf8(cascade.departure().items), (Items{"Novi Sad", "Beograd"}));
  }
}

// Two departures share a text, so the index alone shows which one is selected. Start-up and a
// later choice differ: the first takes the last match, the second the first.
TEST(SelectorCascade, DepartureChoiceTakesTheFirstEqualItem) {
  const PriceList list = buildPriceList(crlf({"datum cenovnika,01.04.2026,x,2.5c,y,2026,,,,,,", "Beograd,1,1",
                                              "Niš,1,1", "Beograd,1,1", "@", "@", "@", "@"}));
  SelectorCascade cascade(list);
  EXPECT_EQ(cascade.departure().selected, 2u);  // start-up: the last "Beograd"
  // Moves the selection off index 2, so that the next choice has to search again and cannot simply
  // stay where start-up left it.
  cascade.choose(Selector::Departure, u"Niš");
  EXPECT_EQ(cascade.departure().selected, 1u);
  cascade.choose(Selector::Departure, u"Beograd");
  EXPECT_EQ(cascade.departure().selected, 0u);
  // The text is the same for index 0 and index 2, so this holds whichever of the two is selected.
  EXPECT_EQ(utf8(cascade.chosen(Selector::Departure)), "Beograd");
}

}  // namespace
}  // namespace kalkulo

#include "offers/list_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"

namespace kalkulo {
namespace {

// Lines: 1 header; 3-4 fares; 7-8 percent classes; 11 the euro table's
// places, 12 class A; 14 and 18 column-header rows; 16-17 Vila A, 20 Vila B.
const std::string Base =
    "datum cenovnika,01.03.2026,x,2.5c,y,2026,,,,,\r\n"
    "cene prevoza\r\n"
    "Beograd,55,30\r\n"
    "Novi Sad,60,35\r\n"
    "@\r\n"
    "klase procentualnih popusta na zakup\r\n"
    "0,01.05,30.09,0,Boravi\xc5\xa1na taksa\r\n"
    "1,01.05,30.06,10,Rani booking\r\n"
    "@\r\n"
    "klase popusta u evrima\r\n"
    ",,,,,Beograd,Novi Sad\r\n"
    "A,01.05,30.09,Autobus,1,10;45,5;40\r\n"
    "@\r\n"
    "grad,objekat,tip,kreveta,dete,proc,evro,kljuc,01.07-11.07,11.07-21.07,21.07-31.07\r\n"
    ",,,,,,,,cena\r\n"
    "Sarti,Vila A,studio,2,1,1,A,A1|2|S,420,450,480\r\n"
    "Sarti,Vila A,apartman,4,0,1,A,A2|4|S,600,650,300*/700\r\n"
    "grad,objekat,tip,kreveta,dete,proc,evro,kljuc,01.07-11.07,11.07-21.07\r\n"
    ",,,,,,,,cena\r\n"
    "Sarti,Vila B,studio,3,0,1,A,B1|3|S,500,520\r\n"
    "@\r\n";

const std::string StudioA = "Sarti,Vila A,studio,2,1,1,A,A1|2|S,420,450,480\r\n";
const std::string ApartmentA = "Sarti,Vila A,apartman,4,0,1,A,A2|4|S,600,650,300*/700\r\n";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

PriceListDiff diffOf(const std::string& after, const Availability& availability = {},
                     const DiffThresholds& thresholds = {}) {
  return diffPriceLists(buildLinedPriceList(utf8ToUtf16(Base)), buildLinedPriceList(utf8ToUtf16(after)),
                        availability, thresholds);
}

// The diff in a line per change: "what kind lineOld>lineNew", for a table.
std::vector<std::string> described(const PriceListDiff& d) {
  const auto kind = [](ChangeKind k) {
    return std::string(k == ChangeKind::Changed ? "changed" : k == ChangeKind::Added ? "added" : "removed");
  };
  const auto at = [](std::size_t oldLine, std::size_t newLine) {
    return " " + std::to_string(oldLine) + ">" + std::to_string(newLine);
  };
  std::vector<std::string> out;
  for (const HeaderChange& h : d.header) out.push_back("header " + utf16ToUtf8(h.before) + ">" + utf16ToUtf8(h.after));
  for (const FareChange& f : d.fares) {
    out.push_back("fare " + kind(f.kind) + " " + utf16ToUtf8(f.kind == ChangeKind::Removed ? f.before.place : f.after.place) +
                  at(f.oldLine, f.newLine));
  }
  for (const PercentClassChange& c : d.percentClasses) {
    out.push_back("percent " + kind(c.kind) + at(c.oldLine, c.newLine));
  }
  for (const EuroClassChange& c : d.euroClasses) out.push_back("euro " + kind(c.kind) + at(c.oldLine, c.newLine));
  for (const HouseDiff& h : d.houses) {
    const std::string house = utf16ToUtf8(h.house);
    if (h.whole) out.push_back("house " + kind(*h.whole) + " " + house + at(h.oldLine, h.newLine));
    for (const PriceChange& p : h.prices) {
      out.push_back("price " + kind(p.kind) + " " + house + " " + utf16ToUtf8(p.unit.type) + " " +
                    utf16ToUtf8(p.shift) + " " + std::to_string(p.before.price) + ">" + std::to_string(p.after.price) +
                    at(p.oldLine, p.newLine));
    }
    for (const UnitChange& u : h.units) {
      out.push_back("unit " + kind(u.kind) + " " + house + " " + utf16ToUtf8(u.unit.type) + at(u.oldLine, u.newLine));
    }
    for (const ShiftChange& s : h.shifts) {
      out.push_back("shift " + kind(s.kind) + " " + house + " " + utf16ToUtf8(s.shift) + " units " +
                    std::to_string(s.units));
    }
  }
  return out;
}

TEST(ListDiff, EachKindOfChangeIsFoundWithItsLines) {
  struct Case {
    const char* label;
    std::string after;
    std::vector<std::string> changes;
  };
  const std::string WithoutB = "grad,objekat,tip,kreveta,dete,proc,evro,kljuc,01.07-11.07,11.07-21.07\r\n";
  const std::vector<Case> cases = {
      {"a price", replaced(Base, "420,450,480", "420,460,480"),
       {"price changed Vila A studio 11.07-21.07 450>460 16>16"}},
      {"a price below a line with a lone LF",
       replaced(replaced(Base, StudioA, "Vila A\n,,,,,,,,\r\n" + StudioA), "420,450,480", "420,460,480"),
       {"price changed Vila A studio 11.07-21.07 450>460 16>18"}},
      {"a split price", replaced(Base, "300*/700", "300*/770"),
       {"price changed Vila A apartman 21.07-31.07 300>300 17>17"}},
      {"a unit added", replaced(Base, ApartmentA, ApartmentA + "Sarti,Vila A,vila,6,0,1,A,A3|6|S,900,950,990\r\n"),
       {"unit added Vila A vila 0>18"}},
      {"a unit removed", replaced(Base, ApartmentA, ""), {"unit removed Vila A apartman 17>16"}},
      {"a unit's discount class", replaced(Base, "studio,2,1,1,A", "studio,2,1,2,A"),
       {"unit changed Vila A studio 16>16"}},
      {"a shift added", replaced(replaced(Base, WithoutB, replaced(WithoutB, "\r\n", ",21.07-31.07\r\n")),
                                 "500,520", "500,520,540"),
       {"shift added Vila B 21.07-31.07 units 1"}},
      {"a shift removed", replaced(Base, "01.07-11.07,11.07-21.07\r\n", "01.07-11.07,\r\n"),
       {"shift removed Vila B 11.07-21.07 units 1"}},
      {"a house removed", replaced(replaced(Base, WithoutB + ",,,,,,,,cena\r\n", ""), "Sarti,Vila B,studio,3,0,1,A,B1|3|S,500,520\r\n", ""),
       {"house removed Vila B 20>14"}},
      {"a percent discount", replaced(Base, "30.06,10,Rani", "30.06,15,Rani"), {"percent changed 8>8"}},
      {"a discount's validity", replaced(Base, "01.05,30.06,10", "01.05,15.06,10"), {"percent changed 8>8"}},
      {"a discount added", replaced(Base, "Rani booking\r\n", "Rani booking\r\n2,01.05,30.09,5,Last minute\r\n"),
       {"percent added 0>9"}},
      {"a euro discount", replaced(Base, "10;45", "10;50"), {"euro changed 12>12"}},
      {"a lone-traveller rule", replaced(Base, "Autobus,1", "Autobus,0"), {"euro changed 12>12"}},
      {"a bus price", replaced(Base, "Beograd,55,30", "Beograd,65,30"), {"fare changed Beograd 3>3"}},
      {"a departure place removed", replaced(Base, "Novi Sad,60,35\r\n", ""), {"fare removed Novi Sad 4>4"}},
      {"the date", replaced(Base, "01.03.2026", "15.03.2026"), {"header 01.03.2026>15.03.2026"}},
      {"the required version", replaced(Base, "2.5c", "2.6"), {"header 2.5c>2.6"}},
  };
  for (const Case& c : cases) {
    const PriceListDiff d = diffOf(c.after);
    EXPECT_EQ(described(d), c.changes) << c.label;
    EXPECT_FALSE(d.empty()) << c.label;
  }
}

TEST(ListDiff, RowsThatOnlyMovedOrChangedFormAreNoChange) {
  struct Case {
    const char* label;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"the same text", Base},
      {"units of a block in another order", replaced(Base, StudioA + ApartmentA, ApartmentA + StudioA)},
      {"fares in another order",
       replaced(Base, "Beograd,55,30\r\nNovi Sad,60,35\r\n", "Novi Sad,60,35\r\nBeograd,55,30\r\n")},
      {"percent classes in another order",
       replaced(Base, "0,01.05,30.09,0,Boravi\xc5\xa1na taksa\r\n1,01.05,30.06,10,Rani booking\r\n",
                "1,01.05,30.06,10,Rani booking\r\n0,01.05,30.09,0,Boravi\xc5\xa1na taksa\r\n")},
      {"euro places in another column", replaced(replaced(Base, ",,,,,Beograd,Novi Sad", ",,,,,Novi Sad,Beograd"),
                                                 "10;45,5;40", "5;40,10;45")},
      {"blank lines and a title line in the accommodation",
       replaced(Base, ",,,,,,,,cena\r\nSarti,Vila A", ",,,,,,,,cena\r\n\r\nVila A,,,,,,,,\r\nSarti,Vila A")},
      {"a figure written with a blank and a plus", replaced(Base, "420,450,480", " 420,+450,480")},
      {"a pair of zeros for a place", replaced(Base, ",,,,,Beograd,Novi Sad\r\nA,01.05,30.09,Autobus,1,10;45,5;40",
                                               ",,,,,Beograd,Novi Sad,Ni\xc5\xa1\r\nA,01.05,30.09,Autobus,1,10;45,5;40,0;0")},
      {"a terminator with separators", replaced(Base, "@\r\nklase popusta", "@,,,\r\nklase popusta")},
      {"a block split in two", replaced(Base, ApartmentA,
                                        "grad,objekat,tip,kreveta,dete,proc,evro,kljuc,21.07-31.07,01.07-11.07,"
                                        "11.07-21.07\r\n,,,,,,,,cena\r\n"
                                        "Sarti,Vila A,apartman,4,0,1,A,A2|4|S,300*/700,600,650\r\n")},
  };
  for (const Case& c : cases) {
    const PriceListDiff d = diffOf(c.after);
    EXPECT_TRUE(d.empty()) << c.label << ": " << ::testing::PrintToString(described(d));
    EXPECT_TRUE(d.warnings.empty()) << c.label;
  }
}

std::string warningText(const DiffWarning& w) {
  static const char* names[] = {"large", "tenfold", "zero", "discount", "sold", "fare"};
  return std::string(names[static_cast<int>(w.kind)]) + " line " + std::to_string(w.newLine) + " " +
         utf16ToUtf8(w.part) + " " + std::to_string(w.before) + ">" + std::to_string(w.after);
}

TEST(ListDiff, LikelySlipsAreWarnedNamingTheLineOfTheNewList) {
  // A2|4|S is sold for the shift from 01.07.
  const Availability sold = decodeAvailability("x,A2,20260701,x,4,S,0\n");
  struct Case {
    const char* label;
    std::string after;
    DiffThresholds thresholds;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {"a price ten times as high", replaced(Base, "420,450,480", "420,4500,480"), {}, {"tenfold line 16 price 450>4500"}},
      {"a price a tenth", replaced(Base, "420,450,480", "42,450,480"), {}, {"tenfold line 16 price 420>42"}},
      {"a price grown by more than half", replaced(Base, "420,450,480", "420,700,480"), {},
       {"large line 16 price 450>700"}},
      {"the same under a higher threshold", replaced(Base, "420,450,480", "420,700,480"), {60, 50}, {}},
      {"a price fallen by more than half", replaced(Base, "420,450,480", "420,200,480"), {},
       {"large line 16 price 450>200"}},
      {"a price that becomes 0", replaced(Base, "420,450,480", "420,450,0"), {}, {"zero line 16 price 480>0"}},
      {"a split price's part", replaced(Base, "300*/700", "3000*/700"), {}, {"tenfold line 17 bus 300>3000"}},
      {"a bus fare", replaced(Base, "Beograd,55,30", "Beograd,55,300"), {}, {"tenfold line 3 child 30>300"}},
      {"a discount over half", replaced(Base, "30.06,10,Rani", "30.06,60,Rani"), {}, {"discount line 8  10>60"}},
      {"a euro discount over half", replaced(Base, "10;45", "100;45"), {}, {"discount line 12  10>100"}},
      {"a departure place dropped", replaced(Base, "Novi Sad,60,35\r\n", ""), {}, {"fare line 4  0>0"}},
      {"a sold unit dropped", replaced(Base, ApartmentA, ""), {}, {"sold line 16  0>0"}},
      {"a sold unit's shift no longer offered", replaced(Base, "4,0,1,A,A2|4|S,600", "4,0,1,A,A2|4|S,0"), {},
       {"zero line 17 price 600>0", "sold line 17  0>0"}},
      {"a sold unit moved to another row", replaced(Base, StudioA + ApartmentA, ApartmentA + StudioA), {}, {}},
  };
  for (const Case& c : cases) {
    const PriceListDiff d = diffOf(c.after, sold, c.thresholds);
    std::vector<std::string> got;
    for (const DiffWarning& w : d.warnings) got.push_back(warningText(w));
    EXPECT_EQ(got, c.warnings) << c.label;
  }
}

TEST(ListDiff, ChangesComeInTheSelectorsOrder) {
  // The studio's prices changed in all three shifts.
  const std::string after = replaced(Base, "420,450,480", "421,451,481");
  const PriceListDiff d = diffOf(after);
  ASSERT_EQ(d.houses.size(), 1u);
  std::vector<std::string> shifts;
  for (const PriceChange& p : d.houses[0].prices) shifts.push_back(utf16ToUtf8(p.shift));
  EXPECT_EQ(shifts, (std::vector<std::string>{"01.07-11.07", "11.07-21.07", "21.07-31.07"}));
  const PriceListDiff::Counts counts = d.counts();
  EXPECT_EQ(counts.changed, 3u);
  EXPECT_EQ(counts.added + counts.removed, 0u);
}

}  // namespace
}  // namespace kalkulo

/*
 * Builds small price lists row by row, asks for the offers of one party, and compares the result
 * with the expected lines. A line is an OfferItem: depth 0 for a unit, 1 for a discount or an
 * information entry, 2 for further text of a discount, plus the sold flag. A unit row holds
 * resort, house, description and beds in fields 0 to 3, percent class, euro class and key or note
 * in fields 5 to 7, and prices from field 8 on. Most tests go straight to the lines through
 * listOfferItems; OffersAsData takes the two steps apart, listOffers for the data and offerItems
 * for the lines.
 */
#include "offers/listing.h"

#include <gtest/gtest.h>

#include <ostream>

#include "offers_fixture.h"

namespace kalkulo {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of OfferItem; in the unnamed namespace below it would not be found and failures would lose their
// readable text.
void PrintTo(const OfferItem& item, std::ostream* os) {
  *os << "{" << item.depth << ", \"" << utf16ToUtf8(item.text) << "\", " << (item.sold ? "sold" : "free") << "}";
}

namespace {

using testing::AllHouses;
using testing::ListBuilder;
using testing::party;

// Sets only the three members the comparisons look at. The offer index is left at its default, and
// OffersAsData still matches such items against lines of offers 1 and 2, so equality must not take
// that index in.
OfferItem item(int depth, const char* text, bool sold = false) { return {depth, u16(text), sold}; }

const std::vector<OfferItem> AdviceLines = {
    item(0, "U ponudi ne postoji smeštaj za uneti broj putnika."),
    item(0, "Promenite izabranu kuću ili povećajte broj putnika radi izlistavanja ponuda za smeštaj veće "
            "strukture."),
};

// The class ends on 30.06 and the shift on 04.07, yet the discount applies: it is enough here that
// the shift starts within the class period. 10% of 420 is 42, which leaves 378. The text after
// (novi_red) becomes a line of its own at depth 2.
TEST(ListOffers, WorkedGroup) {
  ListBuilder b;
  b.percentClass(1, "01.06", "30.06", 10, "Rani booking(novi_red)uplata do 31.03.");
  b.row("grad,,,,,,,,24.06-04.07,04.07-14.07");
  b.row(",,,,,,,,cena");
  b.row("Sarti,Vila A,studio,2,0,1,,VA|1|S,420,500");
  const auto items = listOfferItems(b.list, party("Sarti", AllHouses, "24.06-04.07", 2), {});
  EXPECT_EQ(items, (std::vector<OfferItem>{
                       item(0, " Smeštaj (studio) u kući Vila A košta: 420€"),
                       item(1, "Rani booking popust je 10%. Konačna cena: 378€"),
                       item(2, "uplata do 31.03."),
                   }));
}

// Reaches the same two lines by different ways: three persons for two beds, a shift that no header
// has, an empty shift, and a price list without any content.
TEST(ListOffers, NothingFitsShowsTheTwoAdviceLines) {
  ListBuilder b;
  // The trailing commas matter: they make the empty header cells that an empty shift could wrongly
  // match further down.
  b.row("grad,,,,,,,,24.06-04.07,,");
  b.row(",,,,,,,,cena");
  b.row("Sarti,Vila A,studio,2,0,1,,VA|1|S,420,");
  EXPECT_EQ(listOfferItems(b.list, party("Sarti", AllHouses, "24.06-04.07", 3), {}), AdviceLines);
  EXPECT_EQ(listOfferItems(b.list, party("Sarti", AllHouses, "01.07-11.07", 2), {}), AdviceLines);  // no such shift
  // An empty shift lists nothing, although the empty header cells would match it.
  EXPECT_EQ(listOfferItems(b.list, party("Sarti", AllHouses, "", 2), {}), AdviceLines);
  EXPECT_EQ(listOfferItems(PriceList{}, party("Sarti", AllHouses, "24.06-04.07", 2), {}), AdviceLines);
}

// A key is looked up under the start date of the shift, and a count of 0 marks the unit sold; the
// flag then passes to its discount and continuation lines. A last field that is no key is printed
// in parentheses instead. The prefix is followed by a space even when it is empty, hence the
// leading space in the expected texts of free units.
TEST(ListOffers, StatusPrefixAndSoldGreying) {
  ListBuilder b;
  b.percentClass(1, "01.05", "30.09", 10, "Popust(novi_red)druga linija");
  // Units with 0 in field 5 get this class. With a deduction of 0 it yields plain information,
  // without percentage or final price.
  b.percentClass(0, "01.05", "30.09", 0, "Info");
  b.row("grad,,,,,,,,24.06-04.07");
  b.row(",,,,,,,,cena");
  b.row("Sarti,Vila A,studio,2,0,1,,VA|1|S,400");   // sold
  b.row("Sarti,Vila A,studio,2,0,1,,VA|2|S,400");   // record with available 3
  b.row("Sarti,Vila A,studio,2,0,1,,VA|3|S,400");   // no record
  b.row("Sarti,Vila A,studio,2,0,0,,na upit,400");  // a note
  b.row("Sarti,Vila A,studio,2,0,0,,,400");         // empty note
  b.row("Sarti,Vila A,studio,2,0,0,,VA|4|S,400");   // sold only under another start date
  // The key VA|1|S stands twice in the first 24.06 record, with 1 and then 0, and must come out as
  // sold.
  Availability availability = {
      {u"01.07", {{u"VA|4|S", 0}}},
      {u"24.06", {{u"VA|1|S", 1}, {u"VA|1|S", 0}, {u"VA|2|S", 3}, {u"VA|4|S", 1}}},
      {u"24.06", {{u"VA|3|S", 0}}},  // only the first record of a start date counts
  };
  const auto items = listOfferItems(b.list, party("Sarti", AllHouses, "24.06-04.07", 2), availability);
  EXPECT_EQ(items, (std::vector<OfferItem>{
                       item(0, "(prodato) Smeštaj (studio) u kući Vila A košta: 400€", true),
                       item(1, "Popust popust je 10%. Konačna cena: 360€", true),
                       item(2, "druga linija", true),
                       item(0, " Smeštaj (studio) u kući Vila A košta: 400€"),
                       item(1, "Popust popust je 10%. Konačna cena: 360€"),
                       item(2, "druga linija"),
                       item(0, " Smeštaj (studio) u kući Vila A košta: 400€"),
                       item(1, "Popust popust je 10%. Konačna cena: 360€"),
                       item(2, "druga linija"),
                       item(0, "(na upit) Smeštaj (studio) u kući Vila A košta: 400€"),
                       item(1, "Info"),
                       item(0, "() Smeštaj (studio) u kući Vila A košta: 400€"),
                       item(1, "Info"),
                       item(0, " Smeštaj (studio) u kući Vila A košta: 400€"),
                       item(1, "Info"),
                   }));
}

// The same unit is listed twice, because transport decides which classes show: own transport gives
// the percent classes, the bus gives the euro class of the departure place.
TEST(ListOffers, DescriptionPieces) {
  ListBuilder b;
  b.fare("Beograd", 50, 25);
  b.percentClass(0, "01.05", "30.09", 0, "prva(novi_red)druga(novi_red)treća");
  // A separator at the end leaves an empty last piece, and the empty name below is one empty
  // piece, so these two classes account for the two empty lines expected.
  b.percentClass(0, "01.05", "30.09", 0, "kraj(novi_red)");
  b.percentClass(0, "01.05", "30.09", 0, "");
  b.euroRow(",,,,,Beograd");
  // The pair under Beograd is a percentage and an amount per bed. By bus the two beds cost 300 × 2
  // + 2 × 45 = 690; the discount takes 10% of 600, so 690 - 60 = 630.
  b.euroRow("A,01.05,30.09,Autobus(novi_red)po krevetu(novi_red),1,10;45");
  b.row("grad,,,,,,,,24.06-04.07");
  b.row(",,,,,,,,cena");
  b.row("Sarti,Vila A,studio,2,0,0,A,VA|1|S,300*/120");
  // Pieces of an information entry all stay at depth 1, whereas those of a discount, in the second
  // listing below, move to depth 2 after the first piece.
  EXPECT_EQ(listOfferItems(b.list, party("Sarti", "Vila A", "24.06-04.07", 2), {}),
            (std::vector<OfferItem>{
                item(0, " Smeštaj (studio) u kući Vila A košta: 160€"),  // 120 × 2 - 2 × 40
                item(1, "prva"),
                item(1, "druga"),
                item(1, "treća"),
                item(1, "kraj"),
                item(1, ""),
                item(1, ""),
            }));
  EXPECT_EQ(listOfferItems(b.list, party("Sarti", "Vila A", "24.06-04.07", 2, 0, 0, true), {}),
            (std::vector<OfferItem>{
                item(0, " Smeštaj (studio) u kući Vila A, sa prevozom košta: 690€"),
                item(1, "Autobus popust je 10% po osobi. Konačna cena: 630€"),
                item(2, "po krevetu"),
                item(2, ""),
            }));
}

// The column of the shift has to be found anew for each block. Here 04.07-14.07 stands in field 9
// of the first block and in field 10 of the last, so Vila A is read as 110 but Vila C as 302 and
// Vila D as 402. Keeping the column of the first block would give 301 and 401.
TEST(ListOffers, BlocksOfTheShiftOnly) {
  ListBuilder b;
  b.row("grad,,,,,,,,24.06-04.07,04.07-14.07");
  b.row(",,,,,,,,cena");
  b.row("Sarti,Vila A,studio,2,0,0,,VA|1|S,100,110");
  b.row("Hanioti,Vila H,studio,2,0,0,,VH|1|S,120,130");  // another resort in the block
  b.row("grad,,,,,,,,01.07-11.07,,,");                    // a block without the shift
  b.row(",,,,,,,,cena");
  b.row("Sarti,Vila B,studio,2,0,0,,VB|1|S,200");
  b.row("grad,,,,,,,,,,04.07-14.07");                     // the shift in another column
  b.row(",,,,,,,,cena");
  b.row("Sarti,Vila C,studio,2,0,0,,VC|1|S,300,301,302");
  b.row("Sarti,Vila D,studio,2,0,0,,VD|1|S,400,401,402");
  EXPECT_EQ(listOfferItems(b.list, party("Sarti", AllHouses, "04.07-14.07", 2), {}),
            (std::vector<OfferItem>{
                item(0, " Smeštaj (studio) u kući Vila A košta: 110€"),
                item(0, " Smeštaj (studio) u kući Vila C košta: 302€"),
                item(0, " Smeštaj (studio) u kući Vila D košta: 402€"),
            }));
  EXPECT_EQ(listOfferItems(b.list, party("Sarti", "Vila D", "04.07-14.07", 2), {}),
            (std::vector<OfferItem>{item(0, " Smeštaj (studio) u kući Vila D košta: 402€")}));
}

// For one person by bus the two-bed unit gets no line of its own, but its euro discount is still
// listed and so follows the line of the unit before it. The sold flag comes from the discount's
// own unit, VA|2|S, which is why a sold entry stands under a free unit.
TEST(ListOffers, DroppedUnitLineLeavesItsEntriesUnderThePreviousUnit) {
  ListBuilder b;
  b.fare("Beograd", 50, 25);
  b.euroRow(",,,,,Beograd");
  b.euroRow("A,01.05,30.09,Za dvoje,0,10;45");
  b.row("grad,,,,,,,,01.06-11.06");
  b.row(",,,,,,,,cena");
  b.row("Sarti,Vila A,soba,1,0,0,,VA|1|S,200");         // priced as usual
  b.row("Sarti,Vila A,studio,2,0,0,A,VA|2|S,300*/120"); // lone traveller marker
  const std::vector<OfferItem> expected = {
      item(0, " Smeštaj (soba) u kući Vila A, sa prevozom košta: 250€"),
      item(1, "Za dvoje popust je 10% po osobi. Konačna cena: 450€", true),
  };
  Availability availability = {{u"01.06", {{u"VA|2|S", 0}}}};
  EXPECT_EQ(listOfferItems(b.list, party("Sarti", AllHouses, "01.06-11.06", 1, 0, 0, true), availability), expected);
  // Without a unit before it, the entry line is the first item.
  ListBuilder alone = b;
  // Replacing only the accommodation table drops the one-bed unit while the copy keeps its fares
  // and euro classes.
  alone.list.accommodationTable = TextTable(1, 12);
  alone.row("grad,,,,,,,,01.06-11.06").row(",,,,,,,,cena").row("Sarti,Vila A,studio,2,0,0,A,VA|2|S,300*/120");
  EXPECT_EQ(listOfferItems(alone.list, party("Sarti", AllHouses, "01.06-11.06", 1, 0, 0, true), {}),
            (std::vector<OfferItem>{item(1, "Za dvoje popust je 10% po osobi. Konačna cena: 450€")}));
}

// The listing as data: what each unit line and discount line is made of,
// the sold flag, the lowest listed price, and "nothing fits" as a result.
TEST(ListOffers, OffersAsData) {
  ListBuilder b;
  b.fare("Beograd", 50, 25);
  b.percentClass(1, "01.05", "30.09", 10, "Rani booking");
  b.percentClass(1, "01.05", "30.09", 20, "Last minute");
  b.percentClass(0, "01.05", "30.09", 0, "Info");
  b.euroRow(",,,,,Beograd");
  b.euroRow("A,01.05,30.09,Za dvoje,0,10;45");
  b.row("grad,,,,,,,,01.06-11.06");
  b.row(",,,,,,,,cena");
  b.row("Sarti,Vila A,soba,1,0,1,,VA|1|S,200");          // two discounts, by bus: fares 50
  b.row("Sarti,Vila B,studio,2,0,0,A,VA|2|S,300*/120");  // lone traveller: no unit line of its own
  b.row("Sarti,Vila C,soba,1,0,0,,na upit,180");         // a note, no discounts
  const Availability availability = {{u"01.06", {{u"VA|2|S", 0}}}};
  // The price list holds three units that give an offer, including the one whose unit line is not
  // shown; offerItems later turns this same listing into lines.
  const OfferListing listing =
      listOffers(b.list, party("Sarti", AllHouses, "01.06-11.06", 1, 0, 0, true), availability);
  ASSERT_EQ(listing.offers.size(), 3u);
  EXPECT_FALSE(listing.nothingFits());

  const Offer& a = listing.offers[0];
  EXPECT_EQ(a.house, u"Vila A");
  EXPECT_EQ(a.description, u"soba");
  EXPECT_EQ(a.capacity, 1);
  EXPECT_EQ(a.availabilityKey, u"VA|1|S");
  EXPECT_EQ(a.note, u"");
  // The price already contains the fare: 200 + 50 = 250.
  EXPECT_EQ(a.price, 250);
  EXPECT_EQ(a.transport, 50);
  EXPECT_FALSE(a.sold);
  EXPECT_TRUE(a.unitLineShown);
  // Each discount is reckoned from the full 250 including the fare, not from the result of the one
  // before: 10% off gives 225 and 20% off gives 200, where chaining them would give 180.
  EXPECT_EQ(a.discounts, (std::vector<DiscountEntry>{{EntryKind::PercentDiscount, u"Rani booking", 10, 225},
                                                     {EntryKind::PercentDiscount, u"Last minute", 20, 200}}));
  EXPECT_EQ(a.lowestPrice(), 200);

  const Offer& lone = listing.offers[1];
  EXPECT_FALSE(lone.unitLineShown);
  EXPECT_TRUE(lone.sold);
  EXPECT_EQ(lone.discounts, (std::vector<DiscountEntry>{{EntryKind::EuroDiscount, u"Za dvoje", 10, 450}}));
  EXPECT_EQ(lone.lowestPrice(), 450);  // its own price is not listed

  const Offer& noted = listing.offers[2];
  EXPECT_EQ(noted.note, u"na upit");
  EXPECT_EQ(noted.availabilityKey, u"");
  EXPECT_EQ(noted.discounts, (std::vector<DiscountEntry>{{EntryKind::Information, u"Info", 0, 0}}));
  // 180 plus the fare of 50. Counting the 0 stored in the information entry would make the lowest
  // price 0.
  EXPECT_EQ(noted.lowestPrice(), 230);  // information entries carry no price

  // The second argument says that the party goes by bus, which adds the words about transport to
  // the unit lines.
  EXPECT_EQ(offerItems(listing, true), (std::vector<OfferItem>{
                                           item(0, " Smeštaj (soba) u kući Vila A, sa prevozom košta: 250€"),
                                           item(1, "Rani booking popust je 10%. Konačna cena: 225€"),
                                           item(1, "Last minute popust je 20%. Konačna cena: 200€"),
                                           item(1, "Za dvoje popust je 10% po osobi. Konačna cena: 450€", true),
                                           item(0, "(na upit) Smeštaj (soba) u kući Vila C, sa prevozom košta: 230€"),
                                           item(1, "Info"),
                                       }));
  // Each line knows the offer it belongs to.
  const std::vector<OfferItem> items = offerItems(listing, true);
  // Position cannot tell the owner: item 3 stands below the line of offer 0 but belongs to offer
  // 1, so whoever picks a line must go by this index.
  EXPECT_EQ(items[2].offer, 0u);
  EXPECT_EQ(items[3].offer, 1u);
  EXPECT_EQ(items[5].offer, 2u);

  EXPECT_TRUE(listOffers(b.list, party("Sarti", AllHouses, "01.06-11.06", 3), {}).nothingFits());
}

// Header rows at the end of the table, with no unit rows after them, must give the advice lines.
// The last two cases put a new header inside an unfinished block.
TEST(ListOffers, MalformedBlocksNeverReadPastTheTable) {
  const struct {
    std::vector<const char*> rows;
    std::vector<const char*> units;  // houses listed, in order
  } cases[] = {
      {{"grad,,,,,,,,24.06-04.07"}, {}},
      {{"grad,,,,,,,,24.06-04.07", ",,,,,,,,cena"}, {}},
      {{"Sarti,Vila A,studio,2,0,0,,K,100", "grad,,,,,,,,24.06-04.07"}, {}},
      // A column-header row where the sub-header row should be starts its own block.
      {{"grad,,,,,,,,24.06-04.07", "grad,,,,,,,,,24.06-04.07", ",,,,,,,,cena", "Sarti,Vila B,studio,2,0,0,,K|2,1,200"},
       {"Vila B"}},
      // ... and where the first unit row should be.
      {{"grad,,,,,,,,24.06-04.07", ",,,,,,,,cena", "grad,,,,,,,,,24.06-04.07", ",,,,,,,,cena",
        "Sarti,Vila C,studio,2,0,0,,K|3,1,300"},
       {"Vila C"}},
  };
  // In both cases with a unit, the shift is in field 9 of the inner header and field 8 of the unit
  // holds 1. A price of 1€ would therefore show that the column of the outer header had been used.
  for (const auto& c : cases) {
    ListBuilder b;
    for (const char* row : c.rows) {
      b.row(row);
    }
    std::vector<OfferItem> expected;
    for (const char* house : c.units) {
      expected.push_back(item(0, (std::string(" Smeštaj (studio) u kući ") + house + " košta: " +
                                  (std::string(house) == "Vila B" ? "200€" : "300€"))
                                     .c_str()));
    }
    // A listing without units is not empty: it consists of the two advice lines.
    if (expected.empty()) {
      expected = AdviceLines;
    }
    EXPECT_EQ(listOfferItems(b.list, party("Sarti", AllHouses, "24.06-04.07", 2), {}), expected) << c.rows.size();
  }
}

}  // namespace
}  // namespace kalkulo

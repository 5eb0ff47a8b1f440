/*
 * Checks the plain text made from chosen offers of a listing, and the helpers for its dates, its
 * file name and the place of the final price. offersText takes the listing, the positions of the
 * offers wanted and a context with the selection and the year, and puts a heading before the
 * offers and a fixed ending after them. The fixture supplies a listing of three offers, of which
 * the second is sold and the third has no unit line.
 */
#include "offers/offer_text.h"

#include <gtest/gtest.h>

#include "offers/copy_fixture.h"

namespace kalkulo {
namespace {

using testing::CopyEnding;
using testing::copyHeading;
using testing::CopyFixture;
using testing::StudioCopy;
using testing::party;

// The heading names the house of the chosen offer, while the whole listing from the same context
// is headed "Sve kuće".
TEST(OfferText, OneOfferWithTwoDiscounts) {
  CopyFixture f;
  ASSERT_EQ(f.listing.offers.size(), 3u);
  EXPECT_EQ(offersText(f.listing, {0}, f.context),
            copyHeading(u"Vila Marija") + StudioCopy + CopyEnding);
}

TEST(OfferText, SoldOfferKeepsItsMark) {
  CopyFixture f;
  EXPECT_EQ(offersText(f.listing, {1}, f.context),
            copyHeading(u"Vila Marija") +
                u"(prodato) Smeštaj (apartman) u kući Vila Marija, sa prevozom košta: 310€\n"
                u"  Taksa nije uključena\n" +
                CopyEnding);
}

TEST(OfferText, WholeListingNamesAUnitThatHasNoLineOfItsOwn) {
  // In the tree the lone traveller's euro discount of Vila Đurđica hangs under
  // the sold apartment; the text names its unit instead.
  CopyFixture f;
  ASSERT_FALSE(f.listing.offers[2].unitLineShown);
  // Without a unit line there is no price of its own to show, so the last unit is named without
  // "košta" and only its discount carries an amount.
  EXPECT_EQ(offersText(f.listing, allOffers(f.listing), f.context),
            copyHeading(u"Sve kuće") + StudioCopy +
                u"\n"
                u"(prodato) Smeštaj (apartman) u kući Vila Marija, sa prevozom košta: 310€\n"
                u"  Taksa nije uključena\n"
                u"\n"
                u"Smeštaj (studio) u kući Vila Đurđica\n"
                u"  Autobus popust je 5% po osobi. Konačna cena: 325€\n" +
                CopyEnding);
  // The result holds positions in the listing, so it can be passed to offersText as it is.
  EXPECT_EQ(freeOffers(f.listing), (std::vector<std::size_t>{0, 2}));
}

// With no offers the house in the heading comes from the selection, and the advice lines take the
// place of the offers.
TEST(OfferText, FamilyWithOwnTransportAndNothingListed) {
  QuoteContext context;
  context.selection = party("Sarti", "Vila A", "04.07-14.07", 2, 1, 2);
  context.year = 2024;
  context.priceListDate = u"01.03.2024";
  EXPECT_EQ(offersText(OfferListing{}, {}, context),
            u"Letovalište: Sarti\n"
            u"Kuća: Vila A\n"
            u"Smena: 04.07.2024-14.07.2024\n"
            u"Odrasli: 2\n"
            u"Deca od 6 do 12: 1\n"
            u"Deca do 6: 2\n"
            u"Vid prevoza: Sopstveni\n"
            u"\n"
            u"U ponudi ne postoji smeštaj za uneti broj putnika.\n"
            u"Promenite izabranu kuću ili povećajte broj putnika radi izlistavanja ponuda za smeštaj veće "
            u"strukture.\n" +
                CopyEnding);
}

// The year is added only to the exact form dd.mm-dd.mm and only when it is not 0; other texts come
// back unchanged.
TEST(OfferText, ShiftWithYear) {
  const struct {
    const char16_t* shift;
    std::int64_t year;
    const char16_t* expected;
  } cases[] = {
      {u"04.07-14.07", 2024, u"04.07.2024-14.07.2024"},
      {u"28.12-07.01", 2025, u"28.12.2025-07.01.2025"},  // the season's year, as the price list counts it
      {u"04.07-14.07", 0, u"04.07-14.07"},
      {u"", 2024, u""},
      {u"bilo šta", 2024, u"bilo šta"},
      {u"4.07-14.07", 2024, u"4.07-14.07"},
      {u"04.07-14.07x", 2024, u"04.07-14.07x"},
      {u"04.07/14.07", 2024, u"04.07/14.07"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shiftWithYear(c.shift, c.year), c.expected);
  }
}

// Empty parts are left out along with their joining underscore. Each blank, tab or character such
// as / : * ? is replaced one for one, so "E?<>|" becomes "E____". An underscore goes in front when
// the name would otherwise start with a dot.
TEST(OfferText, SheetFileName) {
  const struct {
    const char16_t* resort;
    const char16_t* house;
    const char16_t* shift;
    const char16_t* expected;
  } cases[] = {
      {u"Sarti", u"Vila Marija", u"04.07-14.07", u"Sarti_Vila_Marija_04.07-14.07.pdf"},
      {u"Sarti", u"Sve kuće", u"04.07-14.07", u"Sarti_Sve_kuće_04.07-14.07.pdf"},
      {u"Nea/Fokea", u"Vila \"A\"*", u"", u"Nea_Fokea_Vila__A__.pdf"},
      {u"..", u"", u"", u"_...pdf"},
      {u"", u"", u"", u"_.pdf"},
      {u"A\tB", u"C:\\D", u"E?<>|", u"A_B_C__D_E____.pdf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sheetFileName(c.resort, c.house, c.shift, u"pdf"), c.expected);
  }
}

TEST(OfferText, DiscountLinesMarkWhereTheFinalPriceBegins) {
  CopyFixture f;
  const std::vector<OfferItem> items = standaloneOfferItems(f.listing.offers[0], true);
  // Must stop the test on failure, since the lines below index up to 3.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].finalPriceAt, std::u16string::npos);
  // finalPriceAt is an offset into the text of the same item; lines without a final price hold
  // npos, on which substr would throw.
  EXPECT_EQ(items[1].text.substr(items[1].finalPriceAt), u"324€");
  EXPECT_EQ(items[2].finalPriceAt, std::u16string::npos);
  EXPECT_EQ(items[3].text.substr(items[3].finalPriceAt), u"342€");
}

}  // namespace
}  // namespace kalkulo

// The offers of a lone traveller by bus, for the copy text, the sheet and
// the window's tests.
#pragma once

#include <string>
#include <string_view>

#include "availability/availability.h"
#include "offers/listing.h"
#include "offers/offer_text.h"
#include "offers/offers_fixture.h"

namespace kalkulo::testing {

// A lone traveller by bus from Novi Sad in Sarti, shift 04.07-14.07 of 2024:
// a studio with two percent discounts, a sold apartment with an information
// line, and a studio whose euro class has no line of its own for one person.
struct CopyFixture {
  CopyFixture() {
    ListBuilder b(2024);
    b.fare("Beograd", 50, 25).fare("Novi Sad", 60, 30);
    b.percentClass(1, "01.06", "30.09", 10, "Rani booking(novi_red)va\xc5\xbei uz uplatu do 31.03.");
    b.percentClass(1, "01.06", "30.09", 5, "Popust za penzionere");
    b.percentClass(0, "01.05", "30.09", 0, "Taksa nije uklju\xc4\x8d" "ena");
    b.euroRow(",,,,,Beograd,Novi Sad");
    b.euroRow("B,01.05,30.09,Autobus,0,10;20,5;40");
    b.row("grad,objekat,tip,kreveta,dete,proc,evro,kljuc,04.07-14.07,14.07-24.07");
    b.row(",,,,,,,,cena");
    b.row("Sarti,Vila Marija,studio,1,0,1,,VM|1|S,300,310");
    b.row("Sarti,Vila Marija,apartman,1,0,0,,VM|2|A,250,260");
    b.row("Sarti,Vila \xc4\x90ur\xc4\x91ica,studio,1,0,0,B,VS|1|S,200*/90,210*/90");
    list = b.list;
    list.priceListDate = u"01.03.2024";
    availability = parseAvailability(u"1,VM,20240704,20240714,2,A,0\n");
    context.selection = party("Sarti", AllHouses, "04.07-14.07", 1, 0, 0, true, "Novi Sad");
    context.year = list.priceListYear;
    context.priceListDate = list.priceListDate;
    listing = listOffers(list, context.selection, availability);
  }
  PriceList list;
  Availability availability;
  QuoteContext context;
  OfferListing listing;
};

// The fixture's copied texts, written out: the selection lines (with the
// house named) and the empty line after them, the studio of Vila Marija's
// lines, and the ending.
inline std::u16string copyHeading(std::u16string_view house) {
  return u"Letovali\u0161te: Sarti\n"
         u"Ku\u0107a: " + std::u16string(house) + u"\n"
         u"Smena: 04.07.2024-14.07.2024\n"
         u"Odrasli: 1\n"
         u"Vid prevoza: Autobusom\n"
         u"Mesto polaska: Novi Sad\n"
         u"\n";
}
inline const std::u16string StudioCopy =
    u"Sme\u0161taj (studio) u ku\u0107i Vila Marija, sa prevozom ko\u0161ta: 360\u20AC\n"
    u"  Rani booking popust je 10%. Kona\u010Dna cena: 324\u20AC\n"
    u"    va\u017Ei uz uplatu do 31.03.\n"
    u"  Popust za penzionere popust je 5%. Kona\u010Dna cena: 342\u20AC\n";
inline const std::u16string CopyEnding =
    u"\nDatum cenovnika: 01.03.2024\n"
    u"Sve izlistane cene su informativnog karaktera. Za precizne podatke kontaktirajte Va\u0161eg agenta.\n";

}  // namespace kalkulo::testing

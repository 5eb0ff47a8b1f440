// An offer put into words for a customer: the selection it was made for,
// the offer's lines, the price list's date and the disclaimer. The window's
// copy, its offer sheet and the tool all take their text from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "offers/listing.h"
#include "pricelist/selection.h"

namespace kalkulo {

// Captions the window's selectors carry, which the offer texts use as labels.
inline constexpr std::u16string_view AdultsCaption = u"Odrasli";
inline constexpr std::u16string_view Children6to12Caption = u"Deca od 6 do 12";
inline constexpr std::u16string_view ChildrenUnder6Caption = u"Deca do 6";
inline constexpr std::u16string_view TransportCaption = u"Vid prevoza";
inline constexpr std::u16string_view DepartureCaption = u"Mesto polaska";
inline constexpr std::u16string_view ResortCaption = u"Letovali\u0161te";
inline constexpr std::u16string_view HouseCaption = u"Ku\u0107a";
inline constexpr std::u16string_view ShiftCaption = u"Smena";
// The transport button's captions, naming the mode of transport.
inline constexpr std::u16string_view OwnTransportCaption = u"Sopstveni";
inline constexpr std::u16string_view BusCaption = u"Autobusom";

inline constexpr std::u16string_view Disclaimer =
    u"Sve izlistane cene su informativnog karaktera. Za precizne podatke kontaktirajte Va\u0161eg agenta.";

// What an offer text says besides the offers.
struct QuoteContext {
  SelectionState selection;
  std::int64_t year = 0;         // the season's year, added to the shift's dates
  std::u16string priceListDate;  // e.g. 01.03.2024
};

// DD.MM-DD.MM with the year added to both dates (04.07.2024-14.07.2024); a
// text of another form, or a year of 0, is given back as it stands.
std::u16string shiftWithYear(std::u16string_view shift, std::int64_t year);

// The selection as "Caption: value" lines: resort, house, shift with the
// year, adults, the children groups that are not 0, transport and, by bus,
// the departure place. house is the house named (one offer's own house, or
// the selected one).
std::vector<std::u16string> selectionLines(const QuoteContext& context, std::u16string_view house);

// "Datum cenovnika: <date>".
std::u16string priceListDateLine(std::u16string_view date);

// One offer's lines, as the tree shows them but without the blank that
// begins a unit line without a status; an offer without a unit line of its
// own gets its name (unitName) at depth 0 first, so that its discount lines
// are never read as another unit's.
std::vector<OfferItem> standaloneOfferItems(const Offer& offer, bool byBus);

// The house an offer or sheet names: the offer's own house for one offer,
// the selected house for the listing.
std::u16string_view namedHouse(const OfferListing& listing, const std::vector<std::size_t>& offers,
                               const SelectionState& selection);

// Plain text of the offers with the given indices of listing (all of them
// when the listing has none: the two advice lines): the selection lines, an
// empty line, each offer's lines indented by two blanks per depth with an
// empty line between offers, an empty line, the price list's date and the
// disclaimer. Lines end with "\n".
std::u16string offersText(const OfferListing& listing, const std::vector<std::size_t>& offers,
                          const QuoteContext& context);

// The indices of every offer, and of the offers not sold.
std::vector<std::size_t> allOffers(const OfferListing& listing);
std::vector<std::size_t> freeOffers(const OfferListing& listing);

// A file name for a sheet: resort, house and shift joined by "_" with the
// extension, e.g. Sarti_Vila_Marija_04.07-14.07.pdf; blanks and characters
// that a file name cannot hold become "_".
std::u16string sheetFileName(std::u16string_view resort, std::u16string_view house, std::u16string_view shift,
                             std::u16string_view extension);

}  // namespace kalkulo

// The words of the window that are not messages (those are in messages.*):
// names, captions, menu entries, headers and the offer sheet's texts. With
// messages.* and the captions the offer texts share (offers/offer_text.h),
// this is where the user's language lives. Header only, so that the sheet
// (Qt Gui, no widgets) uses it too.
#pragma once

#include <string_view>

namespace kalkulo {

// The main window.
inline constexpr std::u16string_view MonthCaption = u"Mesec";
inline constexpr std::u16string_view LogoName = u"Veluna";            // the logo, for assistive technology
inline constexpr std::u16string_view OffersName = u"Ponude";          // the result tree
inline constexpr std::u16string_view OfferColumnName = u"Ponuda";     // its text column
inline constexpr std::u16string_view PriceColumnName = u"Cena";       // its price column

// The result tree's context menu and the save dialog.
inline constexpr std::u16string_view CopyOfferCaption = u"Kopiraj ponudu";
inline constexpr std::u16string_view CopyAllCaption = u"Kopiraj sve ponude";
inline constexpr std::u16string_view PrintCaption = u"\u0160tampaj ponudu...";
inline constexpr std::u16string_view SaveCaption = u"Sa\u010Duvaj ponudu kao PDF...";
inline constexpr std::u16string_view SaveDialogTitle = u"Sa\u010Duvaj ponudu kao PDF";
inline constexpr std::u16string_view PdfFilter = u"PDF (*.pdf)";
inline constexpr std::u16string_view PdfSuffix = u"pdf";  // of the offer sheet's file name

// "Uporedi smene".
inline constexpr std::u16string_view CompareCaptionText = u"Uporedi smene";
inline constexpr std::u16string_view CompareShiftHeader = u"Smena";
inline constexpr std::u16string_view CompareMonthHeader = u"Mesec";
inline constexpr std::u16string_view CompareLowestHeader = u"Najni\u017Ea cena";
inline constexpr std::u16string_view CompareFreeHeader = u"Slobodno";
inline constexpr std::u16string_view CompareTableName = u"Smene i najni\u017Ee cene";
inline constexpr std::u16string_view CompareChartName = u"Najni\u017Ea cena po smeni";
inline constexpr std::u16string_view GapNothingFits = u"nema sme\u0161taja";
inline constexpr std::u16string_view GapAllSold = u"sve prodato";
inline constexpr std::u16string_view GapNoPrice = u"bez cene";
// The cheapest shift, for assistive technology (beside its colour and weight).
inline constexpr std::u16string_view CheapestMark = u"najni\u017Ea cena";

// The status line about the availability (states of availability/status.h).
inline constexpr std::u16string_view AvailabilityOfflineText = u"Rad bez veze sa serverom: raspoloživost se ne prikazuje";
inline constexpr std::u16string_view AvailabilityRunningText = u"Raspoloživost se osvežava…";
inline constexpr std::u16string_view AvailabilityRefreshedAt = u"Raspoloživost osvežena u ";        // + time
inline constexpr std::u16string_view AvailabilityStaleText = u"Raspoloživost je zastarela: ";       // + last time
inline constexpr std::u16string_view AvailabilityLastTime = u"poslednji put osvežena u ";          // + time
inline constexpr std::u16string_view AvailabilityNeverRead = u"raspoloživost još nije preuzeta";
inline constexpr std::u16string_view AvailabilityFailedText = u"Osvežavanje raspoloživosti nije uspelo";
inline constexpr std::u16string_view AvailabilityNoFileText = u"Na serveru nema datoteke raspoloživosti";
inline constexpr std::u16string_view AvailabilityListingText = u"Spisak datoteka na serveru ne može da se pročita";
// The line in the tree area while the availability is not known.
inline constexpr std::u16string_view AvailabilityCheckingBanner = u"Provera raspoloživosti…";
inline constexpr std::u16string_view AvailabilityNotCheckedBanner =
    u"Raspoloživost još nije proverena: prodate jedinice nisu označene.";
inline constexpr std::u16string_view AvailabilityCouldNotCheckBanner =
    u"Raspoloživost nije mogla da se proveri: prodate jedinice nisu označene.";
inline constexpr std::u16string_view AvailabilityOfflineBanner = u"Rad bez veze sa serverom: prodate jedinice nisu ozna\u010Dene.";

// "Uporedi kuće": the resort's houses by shifts. A cell without a price
// says why in the words of the shift comparison's gaps.
inline constexpr std::u16string_view ResortCompareCaption = u"Uporedi ku\u0107e";
inline constexpr std::u16string_view ResortTableName = u"Ku\u0107e i najni\u017Ee cene po smenama";
inline constexpr std::u16string_view ResortCheapestNote = u"najni\u017Ea cena smene";
inline constexpr std::u16string_view ResortFreeNote = u"slobodno";
inline constexpr std::u16string_view ResortSoldNote = u"prodato";

// The offer sheet.
inline constexpr std::u16string_view SheetTitle = u"Ponuda";
inline constexpr std::u16string_view IssueDateCaption = u"Datum izdavanja";
inline constexpr std::u16string_view PageCaption = u"Strana";
inline constexpr std::u16string_view PageOfCaption = u"od";

}  // namespace kalkulo

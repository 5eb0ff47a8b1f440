// The offer sheet: an A4 page for the customer with the agency's logo and
// web address, the dates of issue and of the price list, the selection, the
// offers with their final prices in bold and each line's own price in a
// column at the right, and the disclaimer. A listing
// longer than a page goes on over further pages, each with the header.
#pragma once

#include <QPagedPaintDevice>
#include <QString>
#include <cstddef>
#include <string>
#include <vector>

#include "offers/listing.h"
#include "offers/offer_text.h"

namespace kalkulo {

// What a sheet prints, owned by the sheet: a listing replaced meanwhile (the
// availability refresh while the print or save dialog is open) changes
// nothing on it.
struct OfferSheet {
  QuoteContext context;
  OfferListing listing;
  std::vector<std::size_t> offers;  // indices into listing; none: the two advice lines
  std::u16string webHost;           // the agency's web address; no line when empty
  std::u16string issueDate;         // DD.MM.YYYY
};

// Today's date as DD.MM.YYYY.
std::u16string issueDateToday();

// The sheet's file name: resort, house and shift, e.g.
// Sarti_Vila_Marija_04.07-14.07.pdf.
QString offerSheetFileName(const OfferSheet& sheet);

// Paints the sheet on the device, whose pages are A4 and whose coordinates
// start at the page's corner; returns the number of pages.
int paintOfferSheet(QPagedPaintDevice& device, const OfferSheet& sheet);

enum class SheetSaveOutcome {
  Saved,
  CannotCreate,  // the folder does not let a file be made (read-only, missing)
  WriteFailed,   // writing or the final rename failed; nothing is left behind
};

// Writes the sheet as a PDF through a temporary file in the same folder,
// renamed to file when complete (an existing file is replaced: the caller
// asks first).
SheetSaveOutcome saveOfferSheetPdf(const QString& file, const OfferSheet& sheet);

}  // namespace kalkulo

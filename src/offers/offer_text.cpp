#include "offers/offer_text.h"

#include "platform/text.h"
#include "pricelist/header.h"

namespace kalkulo {

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// DD.MM
bool isDayAndMonth(std::u16string_view text) {
  return text.size() == 5 && isDigit(text[0]) && isDigit(text[1]) && text[2] == u'.' && isDigit(text[3]) &&
         isDigit(text[4]);
}

std::u16string captioned(std::u16string_view caption, std::u16string_view value) {
  std::u16string line(caption);
  line.append(u": ").append(value);
  return line;
}

void appendLine(std::u16string& out, std::u16string_view line) {
  out.append(line);
  out.push_back(u'\n');
}

}  // namespace

std::u16string shiftWithYear(std::u16string_view shift, std::int64_t year) {
  if (year == 0 || shift.size() != 11 || shift[5] != u'-' || !isDayAndMonth(shift.substr(0, 5)) ||
      !isDayAndMonth(shift.substr(6))) {
    return std::u16string(shift);
  }
  const std::u16string yearText = decimalText(year);
  std::u16string out(shift.substr(0, 5));
  out.append(u".").append(yearText).append(u"-").append(shift.substr(6)).append(u".").append(yearText);
  return out;
}

std::vector<std::u16string> selectionLines(const QuoteContext& context, std::u16string_view house) {
  const SelectionState& s = context.selection;
  std::vector<std::u16string> lines;
  lines.push_back(captioned(ResortCaption, s.resort));
  lines.push_back(captioned(HouseCaption, house));
  lines.push_back(captioned(ShiftCaption, shiftWithYear(s.shift, context.year)));
  lines.push_back(captioned(AdultsCaption, s.adults));
  if (readInteger(s.children6to12) != 0) {
    lines.push_back(captioned(Children6to12Caption, s.children6to12));
  }
  if (s.childrenUnder6 != 0) {
    lines.push_back(captioned(ChildrenUnder6Caption, decimalText(s.childrenUnder6)));
  }
  lines.push_back(captioned(TransportCaption, s.byBus ? BusCaption : OwnTransportCaption));
  if (s.byBus) {
    lines.push_back(captioned(DepartureCaption, s.departure));
  }
  return lines;
}

std::u16string priceListDateLine(std::u16string_view date) { return captioned(PriceListDateCaption, date); }

std::vector<OfferItem> standaloneOfferItems(const Offer& offer, bool byBus) {
  std::vector<OfferItem> items;
  if (!offer.unitLineShown) {
    items.push_back({0, unitName(offer), offer.sold, 0});
  }
  appendOfferItems(offer, byBus, 0, items);
  // A unit line without a status begins with the blank that separates the
  // status in the tree; standing alone it has nothing to separate.
  for (OfferItem& item : items) {
    if (item.depth == 0 && !item.text.empty() && item.text.front() == u' ') {
      item.text.erase(0, 1);
      if (item.finalPriceAt != std::u16string::npos) --item.finalPriceAt;
    }
  }
  return items;
}

std::u16string_view namedHouse(const OfferListing& listing, const std::vector<std::size_t>& offers,
                               const SelectionState& selection) {
  if (offers.size() == 1 && offers.front() < listing.offers.size()) {
    return listing.offers[offers.front()].house;
  }
  return selection.house;
}

std::u16string offersText(const OfferListing& listing, const std::vector<std::size_t>& offers,
                          const QuoteContext& context) {
  std::u16string out;
  for (const std::u16string& line : selectionLines(context, namedHouse(listing, offers, context.selection))) {
    appendLine(out, line);
  }
  auto appendItems = [&out](const std::vector<OfferItem>& items) {
    for (const OfferItem& item : items) {
      out.append(static_cast<std::size_t>(item.depth) * 2, u' ');
      appendLine(out, item.text);
    }
  };
  if (offers.empty()) {
    out.push_back(u'\n');
    appendItems(offerItems(OfferListing{}, context.selection.byBus));
  }
  for (const std::size_t index : offers) {
    if (index < listing.offers.size()) {
      out.push_back(u'\n');
      appendItems(standaloneOfferItems(listing.offers[index], context.selection.byBus));
    }
  }
  out.push_back(u'\n');
  appendLine(out, priceListDateLine(context.priceListDate));
  appendLine(out, Disclaimer);
  return out;
}

std::vector<std::size_t> allOffers(const OfferListing& listing) {
  std::vector<std::size_t> indices(listing.offers.size());
  for (std::size_t i = 0; i < indices.size(); ++i) {
    indices[i] = i;
  }
  return indices;
}

std::vector<std::size_t> freeOffers(const OfferListing& listing) {
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < listing.offers.size(); ++i) {
    if (!listing.offers[i].sold) {
      indices.push_back(i);
    }
  }
  return indices;
}

std::u16string sheetFileName(std::u16string_view resort, std::u16string_view house, std::u16string_view shift,
                             std::u16string_view extension) {
  std::u16string name;
  for (const std::u16string_view part : {resort, house, shift}) {
    if (part.empty()) {
      continue;
    }
    if (!name.empty()) {
      name.push_back(u'_');
    }
    for (const char16_t c : part) {
      const bool unfit = c < 0x20 || c == 0x7f || std::u16string_view(u" /\\:*?\"<>|").find(c) != std::u16string_view::npos;
      name.push_back(unfit ? u'_' : c);
    }
  }
  if (name.empty() || name.front() == u'.') {
    name.insert(name.begin(), u'_');
  }
  name.append(u".").append(extension);
  return name;
}

}  // namespace kalkulo

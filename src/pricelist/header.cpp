#include "pricelist/header.h"

#include "platform/text.h"

namespace kalkulo {

PriceListHeader readHeader(std::u16string_view priceListText) {
  PriceListHeader header;
  header.priceListDate = std::u16string(field(leftChars(priceListText, DateWindow), FieldSeparator, HeaderDateField));
  header.requiredVersion = std::u16string(field(priceListText, FieldSeparator, HeaderVersionField));
  header.priceListYear = readInteger(field(priceListText, FieldSeparator, HeaderYearField));
  return header;
}

std::u16string windowTitle(std::u16string_view currentTitle, const PriceListHeader& header) {
  std::u16string title(currentTitle);
  title += u" v";
  title += AppVersion;
  title += u" - ";
  title += PriceListDateCaption;
  title += u": ";
  title += header.priceListDate;
  title += u" (";
  title += PlatformTag;
  title += u")";
  return title;
}

std::u16string localStamp(const PriceListHeader& header) {
  std::u16string stamp;
  stamp.reserve(header.priceListDate.size());
  for (const char16_t c : header.priceListDate) {
    if (c != u'.') {
      stamp.push_back(c);
    }
  }
  return stamp;
}

}  // namespace kalkulo

#include "pricelist/header.h"

#include "platform/text.h"

namespace kalkulo {

namespace {
// The date is read from this many characters at the start of the text.
constexpr std::size_t DateWindow = 30;
}  // namespace

PriceListHeader readHeader(std::u16string_view priceListText) {
  PriceListHeader header;
  header.priceListDate = std::u16string(field(leftChars(priceListText, DateWindow), u",", 2));
  // Fields 4 and 6 are counted in the whole text: with a header line of six
  // fields, field 6 runs on into line 2, and the integer reader stops at the
  // line end.
  header.requiredVersion = std::u16string(field(priceListText, u",", 4));
  header.priceListYear = readInteger(field(priceListText, u",", 6));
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

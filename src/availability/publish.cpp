#include "availability/publish.h"

#include <algorithm>
#include <cstdio>

#include <utf8.h>

#include "availability/refresh.h"
#include "platform/text.h"

namespace kalkulo {

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool endsInMonthDay(std::u16string_view dateField) {
  const std::u16string_view r = rightChars(dateField, 4);
  if (r.size() != 4 || !std::all_of(r.begin(), r.end(), isDigit)) return false;
  const int month = (r[0] - u'0') * 10 + (r[1] - u'0');
  const int day = (r[2] - u'0') * 10 + (r[3] - u'0');
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// A number as the client's integer reader reads it (decimal, "$" hexadecimal,
// "%" binary, with blanks and a sign before it), and nothing after it but
// blanks or the CR of a CR LF line end: "0x10" or "12 kom" would be read
// otherwise than they look.
bool isNumber(std::u16string_view text) {
  const IntegerReading reading = readIntegerPrefix(text);
  return reading.digits && text.substr(reading.end).find_first_not_of(u" \t\r") == std::u16string_view::npos;
}

}  // namespace

std::vector<AvailabilityProblem> checkAvailabilityFile(std::string_view bytes, std::size_t maxBytes,
                                                       std::size_t maxLines) {
  using Kind = AvailabilityProblem::Kind;
  std::vector<AvailabilityProblem> problems;
  if (bytes.size() > maxBytes) problems.push_back({0, Kind::TooLarge});
  const std::size_t zero = bytes.find('\0');
  const std::string_view text = bytes.substr(0, zero);
  if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) > maxLines) {
    problems.push_back({0, Kind::TooManyLines});
  }
  std::size_t number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    ++number;
    const std::size_t lf = text.find('\n', start);
    const std::string_view raw = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    start = lf == std::string_view::npos ? text.size() : lf + 1;
    if (lf == std::string_view::npos) {
      problems.push_back({number, Kind::NoLineFeed});
      break;
    }
    if (!utf8::is_valid(raw.begin(), raw.end())) {
      problems.push_back({number, Kind::NotUtf8});
      continue;
    }
    std::u16string line = utf8ToUtf16(raw);
    std::erase(line, u'"');
    if (fieldCount(line, u",") < 7) {
      problems.push_back({number, Kind::TooFewFields});
      continue;
    }
    if (!endsInMonthDay(field(line, u",", 3))) problems.push_back({number, Kind::NoDate});
    const std::u16string_view count = field(line, u",", 7);
    if (!isNumber(count)) problems.push_back({number, Kind::NoCount, readInteger(count)});
  }
  if (zero != std::string_view::npos) {
    problems.push_back({static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1, Kind::ZeroByte});
  }
  return problems;
}

std::string newAvailabilityName(const std::tm& localTime, const std::vector<std::u16string>& takenStamps) {
  std::tm time = localTime;
  for (int attempt = 0; attempt < 24 * 60; ++attempt) {
    char name[80];
    std::snprintf(name, sizeof name, "%02d%02d%02d%02d-%04d.TXT", time.tm_mon + 1, time.tm_mday, time.tm_hour,
                  time.tm_min, time.tm_year + 1900);
    const std::u16string stamp = availabilityStamp(name);
    if (std::find(takenStamps.begin(), takenStamps.end(), stamp) == takenStamps.end()) return name;
    ++time.tm_min;
    std::mktime(&time);  // carries the minute over into the hour, day, month and year
  }
  return {};
}

bool sameRecords(const Availability& a, const Availability& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ShiftAvailability& x, const ShiftAvailability& y) {
    return x.startDate == y.startDate &&
           std::equal(x.units.begin(), x.units.end(), y.units.begin(), y.units.end(),
                      [](const UnitAvailability& u, const UnitAvailability& v) {
                        return u.unitKey == v.unitKey && u.available == v.available;
                      });
  });
}

}  // namespace kalkulo

#include "availability/availability.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "platform/text.h"

namespace kalkulo {

namespace {

// The start date DD.MM from field 3, whose last four characters are MMDD:
// the last four characters twice over, characters 3 to 6 of that, and a "."
// after the first two. Shorter fields give shorter, odd dates; the record is
// made all the same.
std::u16string startDateOf(std::u16string_view dateField) {
  const std::u16string_view r = rightChars(dateField, 4);
  std::u16string twice;
  twice.reserve(r.size() * 2);
  twice.append(r);
  twice.append(r);
  const std::u16string_view m = midChars(twice, 3, 4);
  std::u16string date(leftChars(m, 2));
  date.push_back(u'.');
  if (m.size() > 2) {
    date.append(m.substr(2));
  }
  return date;
}

// Field 7 is a 32-bit number where 0 means sold. A number outside that range
// is clamped rather than cut to its low bits, so that a huge count never
// turns into 0 and marks a unit sold.
std::int32_t availableCount(std::u16string_view text) {
  const std::int64_t v = readInteger(text);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

Availability parseAvailability(std::u16string_view text) {
  Availability result;
  // Index of each start date's record in result, so that a file with many
  // dates is still read in linear time; result keeps the order of first
  // appearance.
  std::unordered_map<std::u16string, std::size_t> byDate;
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n'));
  byDate.reserve(std::min<std::size_t>(lines, 1u << 16));
  std::u16string line;
  std::size_t start = 0;
  // Only text ended by a line feed is read; the rest after the last one is not.
  for (std::size_t lf = text.find(u'\n'); lf != std::u16string_view::npos; lf = text.find(u'\n', start)) {
    line.clear();
    for (const char16_t c : text.substr(start, lf - start)) {
      if (c != u'"') {
        line.push_back(c);
      }
    }
    start = lf + 1;

    std::u16string date = startDateOf(field(line, u",", 3));
    auto [it, added] = byDate.try_emplace(std::move(date), result.size());
    if (added) {
      result.push_back(ShiftAvailability{it->first, {}});
    }
    std::u16string key;
    const std::u16string_view f2 = field(line, u",", 2);
    const std::u16string_view f5 = field(line, u",", 5);
    const std::u16string_view f6 = field(line, u",", 6);
    key.reserve(f2.size() + f5.size() + f6.size() + 2);
    key.append(f2).append(u"|").append(f5).append(u"|").append(f6);
    result[it->second].units.push_back(UnitAvailability{std::move(key), availableCount(field(line, u",", 7))});
  }
  return result;
}

const ShiftAvailability* findShiftAvailability(const Availability& availability, std::u16string_view shift) {
  const std::u16string_view startDate = leftChars(shift, 5);
  for (const ShiftAvailability& s : availability) {
    if (s.startDate == startDate) {
      return &s;
    }
  }
  return nullptr;
}

bool isSold(const Availability& availability, std::u16string_view shift, std::u16string_view unitKey) {
  const ShiftAvailability* records = findShiftAvailability(availability, shift);
  if (records == nullptr) {
    return false;
  }
  return std::any_of(records->units.begin(), records->units.end(),
                     [&](const UnitAvailability& u) { return u.available == 0 && u.unitKey == unitKey; });
}

Availability decodeAvailability(std::string_view fileBytes) {
  std::u16string text;
  utf8ToUtf16UntilZero(fileBytes, text);
  return parseAvailability(text);
}

}  // namespace kalkulo

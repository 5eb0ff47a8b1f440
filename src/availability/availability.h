// Which accommodation units are sold, as published in the agency's
// availability file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalkulo {

struct UnitAvailability {
  std::u16string unitKey;        // fields 2, 5 and 6 joined with "|"
  std::int32_t available = 0;    // 0 means sold
};

struct ShiftAvailability {
  std::u16string startDate;      // DD.MM, unique within the list
  std::vector<UnitAvailability> units;
};

using Availability = std::vector<ShiftAvailability>;

// The records of an availability file's text (already decoded from UTF-8 and
// cut at the first zero byte).
Availability parseAvailability(std::u16string_view text);

// The records of the shift's start date (its first five characters): the
// first entry with that startDate, or nullptr.
const ShiftAvailability* findShiftAvailability(const Availability& availability, std::u16string_view shift);

// The records of an availability file's bytes: UTF-8 text read up to the
// first zero byte.
Availability decodeAvailability(std::string_view fileBytes);

// True when the unit with this key has a record with available == 0 under the
// start date of shift (its first five characters).
bool isSold(const Availability& availability, std::u16string_view shift, std::u16string_view unitKey);

}  // namespace kalkulo

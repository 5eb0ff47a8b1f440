// Publishing an availability file: the lines that a client could not read as
// meant, and the name under which a new file reaches every client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "availability/availability.h"

namespace kalkulo {

struct AvailabilityProblem {
  enum class Kind {
    NotUtf8,         // the line is not valid UTF-8
    ZeroByte,        // a zero byte: the client's text ends there
    NoLineFeed,      // the last line has no line feed: the client does not read it
    TooFewFields,    // fewer than seven comma-separated fields (an empty line too): read as sold
    NoDate,          // field 3 does not end in a date MMDD
    NoCount,         // field 7 is not a number in a form the client reads whole: misread
    TooLarge,        // the file is larger than a client takes (line 0)
    TooManyLines,    // the file has more lines than a client takes (line 0)
  };
  std::size_t line = 0;  // 1-based; 0 for the whole file
  Kind kind = Kind::NotUtf8;
  std::int64_t readAs = 0;  // for NoCount: the number a client reads from the field
};

// Every problem of an availability file's bytes, by line, read with the rules
// of the client (quotes removed, fields cut at commas, field 3's last four
// characters MMDD, field 7 by the integer reader). maxBytes and maxLines are
// the limits of the client.
std::vector<AvailabilityProblem> checkAvailabilityFile(std::string_view bytes, std::size_t maxBytes,
                                                       std::size_t maxLines);

// A name for a new availability file: "MMDDHHMM-YYYY.TXT" of the time given,
// whose first eight characters (the stamp clients compare) differ from each
// of the stamps given; the minute is moved on until they do.
std::string newAvailabilityName(const std::tm& localTime, const std::vector<std::u16string>& takenStamps);

// Whether two sets of records are the same, entry by entry.
bool sameRecords(const Availability& a, const Availability& b);

}  // namespace kalkulo

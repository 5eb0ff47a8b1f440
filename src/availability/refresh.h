// Fetching the availability file from the agency's FTP server.
//
// The file is read into memory only; nothing is written into the working
// directory (the name comes from the server).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "availability/availability.h"
#include "platform/ftp.h"

namespace kalkulo {

// Larger availability files, or ones with more lines (each line is a
// record), are not taken: the records stay as they were. A real file holds a
// line per unit and shift, a few thousand.
inline constexpr std::size_t MaxAvailabilityBytes = std::size_t{8} * 1024 * 1024;
inline constexpr std::size_t MaxAvailabilityRecords = 200000;

// The records and the stamp of the last file processed (empty at start, so
// that the first file found is always processed).
struct AvailabilityFeed {
  Availability records;
  std::u16string lastStamp;
};

enum class RefreshOutcome {
  Replaced,        // a file with a new stamp was read; the records are its records
  DownloadFailed,  // a file with a new stamp could not be read whole, or passed a limit; records and stamp unchanged
  Kept,            // the listed file has the stamp already processed; records unchanged
  NoFile,          // the listing names no file ending in "TXT"; records unchanged
  Unreachable,     // connection, login or listing failed; records unchanged
};

// The first entry, in listing order, whose name ends in "TXT" (case-sensitive),
// folders included; nullptr when there is none.
const ListEntry* findAvailabilityFile(const std::vector<ListEntry>& entries);

// The first eight characters of the name (UTF-16 code units), the whole name
// when it is shorter.
std::u16string availabilityStamp(std::string_view fileName);

// One refresh: connect, list, and fetch the availability file when its stamp
// is new. Opens and always closes its own connection.
RefreshOutcome refreshAvailability(const FtpEndpoint& endpoint, AvailabilityFeed& feed,
                                   const FtpLimits& limits = {},
                                   std::size_t maxBytes = MaxAvailabilityBytes,
                                   std::size_t maxRecords = MaxAvailabilityRecords);

}  // namespace kalkulo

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

// The records, and the stamp, size and modification time (as the listing
// showed them) of the last file processed; all empty at start, so that the
// first file found is always processed.
struct AvailabilityFeed {
  Availability records;
  std::u16string lastStamp;
  std::string lastSize;
  std::string lastModified;
};

enum class RefreshOutcome {
  Replaced,           // a new or changed file was read; the records are its records
  DownloadFailed,     // a new or changed file could not be read whole, or passed a limit; feed unchanged
  Kept,               // the listed file is the one processed last (stamp, size and time); records unchanged
  NoFile,             // the listing, read whole, names no file ending in "TXT"; feed unchanged
  ListingUnreadable,  // the listing was cut off (within a line, or before the size its reply announced), or
                      // names no such file but holds lines that cannot be taken apart (another listing
                      // format); feed unchanged
  Unreachable,        // connection, login or listing refused or failed otherwise; feed unchanged
};

// The entries whose name ends in "TXT" (case-sensitive), folders included,
// in listing order.
std::vector<const ListEntry*> availabilityFiles(const std::vector<ListEntry>& entries);

// The newest of availabilityFiles (a careless administrator may leave an
// older file beside it): by the time in their names when both carry one
// ("MMDDHHMM-YYYY" first, as publish-availability names them), else by the
// listing's time ("Mar 15 10:00" of the last half year, or "Dec 31 2024");
// of equals, the first listed. nullptr when there is none.
const ListEntry* findAvailabilityFile(const std::vector<ListEntry>& entries);

// The first eight characters of the name (UTF-16 code units), the whole name
// when it is shorter.
std::u16string availabilityStamp(std::string_view fileName);

// Whether the listed file is the one the feed processed last: the same stamp
// with the same size and modification time.
bool isProcessedFile(const AvailabilityFeed& feed, const ListEntry& file);

// One refresh: connect, list, and fetch the availability file unless it is
// the one processed last. Opens and always closes its own connection.
RefreshOutcome refreshAvailability(const FtpEndpoint& endpoint, AvailabilityFeed& feed,
                                   const FtpLimits& limits = {},
                                   std::size_t maxBytes = MaxAvailabilityBytes,
                                   std::size_t maxRecords = MaxAvailabilityRecords);
// The same on a connection of the caller's (opened here, not closed).
RefreshOutcome refreshAvailability(FtpReader& connection, AvailabilityFeed& feed,
                                   std::size_t maxBytes = MaxAvailabilityBytes,
                                   std::size_t maxRecords = MaxAvailabilityRecords);

}  // namespace kalkulo

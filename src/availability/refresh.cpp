#include "availability/refresh.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/system.h"
#include "platform/text.h"

namespace kalkulo {

namespace {

// A time as one number, YYYYMMDDHHMM.
using TimeKey = std::int64_t;

std::optional<int> digitsOf(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "MMDDHHMM-YYYY" at the start of a name.
std::optional<TimeKey> nameTime(std::string_view name) {
  if (name.size() < 13 || name[8] != '-') return std::nullopt;
  const std::optional<int> monthDay = digitsOf(name.substr(0, 4));
  const std::optional<int> hourMinute = digitsOf(name.substr(4, 4));
  const std::optional<int> year = digitsOf(name.substr(9, 4));
  if (!monthDay || !hourMinute || !year) return std::nullopt;
  return TimeKey{*year} * 100000000 + TimeKey{*monthDay} * 10000 + *hourMinute;
}

// The listing's time column: "Mar 15 10:00" (of the last half year: this
// year, or the last one for a day after today) or "Dec 31 2024".
std::optional<TimeKey> listedTime(std::string_view modified, const std::tm& today) {
  static constexpr std::string_view Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::size_t first = modified.find(' ');
  const std::size_t second = modified.find(' ', first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
  const auto month = std::find(std::begin(Months), std::end(Months), modified.substr(0, first));
  const std::optional<int> day = digitsOf(modified.substr(first + 1, second - first - 1));
  const std::string_view last = modified.substr(second + 1);
  if (month == std::end(Months) || !day) return std::nullopt;
  const int monthNumber = static_cast<int>(month - std::begin(Months)) + 1;
  std::optional<int> year;
  int hourMinute = 0;
  if (last.size() == 5 && last[2] == ':') {
    const std::optional<int> hour = digitsOf(last.substr(0, 2));
    const std::optional<int> minute = digitsOf(last.substr(3));
    if (!hour || !minute) return std::nullopt;
    hourMinute = *hour * 100 + *minute;
    const bool afterToday = monthNumber * 100 + *day > (today.tm_mon + 1) * 100 + today.tm_mday;
    year = today.tm_year + 1900 - (afterToday ? 1 : 0);
  } else {
    year = digitsOf(last);
    if (!year) return std::nullopt;
  }
  return TimeKey{*year} * 100000000 + TimeKey{monthNumber} * 1000000 + TimeKey{*day} * 10000 + hourMinute;
}

bool isNewer(const ListEntry& a, const ListEntry& b, const std::tm& today) {
  const std::optional<TimeKey> aName = nameTime(a.name);
  const std::optional<TimeKey> bName = nameTime(b.name);
  if (aName && bName) return *aName > *bName;
  return listedTime(a.modified, today) > listedTime(b.modified, today);  // a time is later than none
}

}  // namespace

std::vector<const ListEntry*> availabilityFiles(const std::vector<ListEntry>& entries) {
  std::vector<const ListEntry*> files;
  for (const ListEntry& entry : entries) {
    if (std::string_view(entry.name).ends_with("TXT")) files.push_back(&entry);
  }
  return files;
}

const ListEntry* findAvailabilityFile(const std::vector<ListEntry>& entries) {
  const std::tm today = utcTime(std::time(nullptr));
  const ListEntry* newest = nullptr;
  for (const ListEntry* file : availabilityFiles(entries)) {
    if (newest == nullptr || isNewer(*file, *newest, today)) newest = file;
  }
  return newest;
}

std::u16string availabilityStamp(std::string_view fileName) {
  return std::u16string(leftChars(utf8ToUtf16(fileName), 8));
}

bool isProcessedFile(const AvailabilityFeed& feed, const ListEntry& file) {
  // A file replaced under the same name (or the same first eight
  // characters) shows another size or time in the listing.
  return availabilityStamp(file.name) == feed.lastStamp && file.size == feed.lastSize &&
         file.modified == feed.lastModified;
}

RefreshOutcome refreshAvailability(const FtpEndpoint& endpoint, AvailabilityFeed& feed, const FtpLimits& limits,
                                   std::size_t maxBytes, std::size_t maxRecords) {
  FtpConnection connection(endpoint, limits);  // closed on every way out
  return refreshAvailability(connection, feed, maxBytes, maxRecords);
}

RefreshOutcome refreshAvailability(FtpReader& ftp, AvailabilityFeed& feed, std::size_t maxBytes,
                                   std::size_t maxRecords) {
  if (!ftp.connect()) return RefreshOutcome::Unreachable;
  const std::optional<std::string> listing = ftp.list();
  // A listing that broke off (or ended before the size its reply
  // announced) was reached but cannot be read whole.
  if (!listing) {
    return ftp.lastError() == FtpError::Transfer ? RefreshOutcome::ListingUnreadable : RefreshOutcome::Unreachable;
  }

  // A listing cut off within a line may lack the newest file.
  const Listing read = readListing(*listing);
  if (!read.whole) return RefreshOutcome::ListingUnreadable;
  const ListEntry* file = findAvailabilityFile(read.entries);
  if (file == nullptr) return read.foreignLines ? RefreshOutcome::ListingUnreadable : RefreshOutcome::NoFile;
  if (isProcessedFile(feed, *file)) return RefreshOutcome::Kept;

  // A new file replaces all records, and only a complete one: a failed
  // download changes nothing, so the next refresh tries that file again.
  const std::optional<std::string> bytes = ftp.downloadToMemory(file->name, maxBytes);
  if (!bytes) return RefreshOutcome::DownloadFailed;
  // One record per line feed, counted before any is built.
  const std::string_view text(bytes->data(), std::min(bytes->size(), bytes->find('\0')));
  if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) > maxRecords) {
    return RefreshOutcome::DownloadFailed;
  }
  feed.records = decodeAvailability(*bytes);
  feed.lastStamp = availabilityStamp(file->name);
  feed.lastSize = file->size;
  feed.lastModified = file->modified;
  return RefreshOutcome::Replaced;
}

}  // namespace kalkulo

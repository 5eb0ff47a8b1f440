#include "availability/refresh.h"

#include <algorithm>
#include <optional>

#include "platform/text.h"

namespace kalkulo {

const ListEntry* findAvailabilityFile(const std::vector<ListEntry>& entries) {
  for (const ListEntry& entry : entries) {
    if (std::string_view(entry.name).ends_with("TXT")) return &entry;
  }
  return nullptr;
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
  if (!listing) return RefreshOutcome::Unreachable;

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

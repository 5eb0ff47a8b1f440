#include "platform/ftp_listing.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalkulo {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isBlankLine(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

// "total 8": the count of blocks that "ls -l" puts before its entries.
bool isTotalLine(std::string_view line) {
  constexpr std::string_view total = "total";
  if (!line.starts_with(total)) return false;
  line.remove_prefix(total.size());
  const std::size_t digits = line.find_first_not_of(" \t");
  if (digits == 0 || digits == std::string_view::npos) return false;
  line.remove_prefix(digits);
  return line.find_first_not_of("0123456789") == std::string_view::npos;
}

// The entry of one line; nothing for a line with fewer than nine columns.
std::optional<ListEntry> readEntry(std::string_view line) {
  std::size_t pos = 0;
  std::string_view columns[8];
  for (std::string_view& column : columns) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    if (pos == line.size()) return std::nullopt;
    const std::size_t start = pos;
    while (pos < line.size() && !isBlank(line[pos])) ++pos;
    column = line.substr(start, pos - start);
  }
  while (pos < line.size() && isBlank(line[pos])) ++pos;
  if (pos == line.size()) return std::nullopt;  // no name column

  ListEntry entry;
  entry.isFolder = columns[0].front() == 'd';
  entry.name = std::string(line.substr(pos));
  entry.size = std::string(columns[4]);
  entry.modified = std::string(columns[5]) + ' ' + std::string(columns[6]) + ' ' + std::string(columns[7]);
  return entry;
}

void skip(Listing& listing, std::string_view line) {
  if (listing.skipped.size() < MaxSkippedKept) listing.skipped.emplace_back(line);
  ++listing.skippedCount;
  if (!isTotalLine(line)) listing.foreignLines = true;
}

}  // namespace

Listing readListing(std::string_view listText) {
  Listing listing;
  while (!listText.empty()) {
    const std::size_t end = listText.find('\n');
    if (end == std::string_view::npos) {
      // Cut off within its last line, or a last line that a blank
      // completes: only blanks are no loss.
      listing.whole = isBlankLine(listText);
      break;
    }
    std::string_view line = listText.substr(0, end);
    listText.remove_prefix(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (isBlankLine(line)) continue;
    if (std::optional<ListEntry> entry = readEntry(line)) {
      listing.entries.push_back(std::move(*entry));
    } else {
      skip(listing, line);
    }
  }
  return listing;
}

std::vector<ListEntry> parseListing(std::string_view listText) { return readListing(listText).entries; }

}  // namespace kalkulo

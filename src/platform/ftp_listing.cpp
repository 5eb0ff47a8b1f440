#include "platform/ftp_listing.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalkulo {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

Listing readListing(std::string_view listText) {
  Listing listing;
  while (!listText.empty()) {
    const std::size_t end = listText.find('\n');
    std::string_view line = listText.substr(0, end);
    const std::string_view rest = end == std::string_view::npos ? std::string_view() : listText.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::size_t pos = 0;
    std::string_view columns[8];
    int count = 0;
    for (; count < 8; ++count) {
      while (pos < line.size() && isBlank(line[pos])) ++pos;
      if (pos == line.size()) break;
      const std::size_t start = pos;
      while (pos < line.size() && !isBlank(line[pos])) ++pos;
      columns[count] = line.substr(start, pos - start);
    }
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    if (count < 8 || pos == line.size()) {  // no name column
      listing.whole = listText.find_first_not_of(" \t\r\n") == std::string_view::npos;
      break;
    }
    listText = rest;

    ListEntry entry;
    entry.isFolder = columns[0].front() == 'd';
    entry.name = std::string(line.substr(pos));
    entry.size = std::string(columns[4]);
    entry.modified = std::string(columns[5]) + ' ' + std::string(columns[6]) + ' ' + std::string(columns[7]);
    listing.entries.push_back(std::move(entry));
  }
  return listing;
}

std::vector<ListEntry> parseListing(std::string_view listText) { return readListing(listText).entries; }

}  // namespace kalkulo

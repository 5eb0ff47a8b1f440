// The server's directory listing (the reply to LIST) taken apart: plain
// text in, entries out; no connection involved.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalkulo {

// One entry of the server's long listing.
struct ListEntry {
  bool isFolder = false;  // the permissions column begins with "d"
  std::string name;       // everything after the eighth column, as sent
  // Set from the listing; an entry made in code may leave them out.
  std::string size{};      // column 5, as sent
  std::string modified{};  // columns 6 to 8 (month, day, time or year), one blank between them
  bool operator==(const ListEntry&) const = default;
};

// The LIST reply taken apart.
struct Listing {
  std::vector<ListEntry> entries;  // in the server's order
  // Every line up to the end of the reply was read. False when reading
  // stopped at a line it cannot take apart (another listing format, such
  // as "03-15-26  10:22AM  <DIR>  name"), which is then the end of entries.
  bool whole = true;
};

// Takes the LIST reply apart, in the server's order. Lines end with LF (a CR
// before it is dropped); columns are cut at runs of blanks and tabs; column 1
// is the permissions, columns 2 to 8 link count, owner, group, size, month,
// day and time or year, and the rest of the line is the name. Reading stops
// at the first line with fewer than nine columns; blank lines at the end of
// the reply leave it whole.
Listing readListing(std::string_view listText);
// The entries of readListing.
std::vector<ListEntry> parseListing(std::string_view listText);

}  // namespace kalkulo

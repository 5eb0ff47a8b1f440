// The server's directory listing (the reply to LIST) taken apart: plain
// text in, entries out; no connection involved.
#pragma once

#include <cstddef>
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
  // The reply ends with a line end. False when it ends within a line: the
  // listing was cut off (whatever the server's final reply said), and what
  // it lacks is unknown; that last line is no entry.
  bool whole = true;
  // The lines that are not entries, as sent (without the line end), in the
  // server's order: a "total 8" line as "ls -l" begins with, a line of
  // another listing format ("03-15-26  10:22AM  <DIR>  name"), the rest of a
  // name that holds a line feed. The first MaxSkippedKept are kept;
  // skippedCount counts them all. Blank lines are neither.
  std::vector<std::string> skipped;
  std::size_t skippedCount = 0;
  // Some skipped line is other than a "total" line: an entry may be hidden
  // in a line that cannot be taken apart.
  bool foreignLines = false;
};

inline constexpr std::size_t MaxSkippedKept = 20;

// Takes the LIST reply apart, in the server's order. Lines end with LF (a CR
// before it is dropped); columns are cut at runs of blanks and tabs; column 1
// is the permissions, columns 2 to 8 link count, owner, group, size, month,
// day and time or year, and the rest of the line is the name. A line with
// fewer than nine columns is skipped, and reading goes on with the next.
Listing readListing(std::string_view listText);
// The entries of readListing.
std::vector<ListEntry> parseListing(std::string_view listText);

}  // namespace kalkulo

/*
 * Feeds hand-written listing texts to the parser and compares what comes out with what each text
 * should give. A table of cases covers entries, skipped lines and cut-off listings. Two further
 * tests cover what the table leaves out: how many skipped lines are kept, and how size and time
 * come through. The parser works on plain strings, so no server is needed here.
 */
#include "platform/ftp_listing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kalkulo {

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay
// outside the unnamed namespace below. The quotes make blanks at either end of a name visible.
void PrintTo(const ListEntry& entry, std::ostream* os) {
  *os << (entry.isFolder ? "folder '" : "file '") << entry.name << "' " << entry.size << " '" << entry.modified << "'";
}

namespace {

// One row of the table: the text to parse, then the result expected for it. The last two fields
// have defaults, so a row that leaves them out expects no skipped line and no foreign one.
struct ListingCase {
  const char* label;
  std::string text;
  std::vector<std::pair<bool, std::string>> expected;  // folder or not, and name
  bool whole;
  std::vector<std::string> skipped{};
  // Not the same as having skipped something: "total 8" is skipped yet leaves this false, while
  // "total 8x" sets it.
  bool foreignLines = false;
};

TEST(ParseListing, TakesTheServersLinesApart) {
  // Eight columns and a closing blank, so whatever a row appends becomes the name. Used alone, it
  // is the line without a name.
  const std::string dir = "drwxr-xr-x   2 owner    group        4096 Mar 15 10:00 ";
  const std::string file = "-rw-r--r--   1 owner    group          42 Mar 15 10:00 ";
  const std::vector<ListingCase> cases = {
      {"files before the first folder", file + "a.txt\n" + file + "b.TXT\n" + dir + "20250315\n" + dir + "z\n",
       {{false, "a.txt"}, {false, "b.TXT"}, {true, "20250315"}, {true, "z"}}, true},
      {"CR LF line ends", file + "a.txt\r\n" + dir + "20250315\r\n", {{false, "a.txt"}, {true, "20250315"}}, true},
      {"names with blanks keep them", dir + "two  words \n" + file + "a\tb\n",
       {{true, "two  words "}, {false, "a\tb"}}, true},
      {"tabs and runs of blanks cut columns",
       "drwxr-xr-x\t2\towner\tgroup\t4096\tMar\t15\t2024\tfolder\n",
       {{true, "folder"}}, true},
      {"a link or any other kind is a file",
       "lrwxrwxrwx 1 o g 7 Mar 15 10:00 link -> target\n" + dir + "f\n",
       {{false, "link -> target"}, {true, "f"}}, true},
      {"blank lines at the end", file + "a\r\n\r\n \n", {{false, "a"}}, true},
      {"a last line of blanks without a line end", file + "a\r\n  ", {{false, "a"}}, true},
      {"empty listing", "", {}, true},
      // Cut off within a line, whatever the final reply said: the cut line
      // (here a folder "2004" of "20042026") is no entry, and the listing is
      // not whole.
      {"last line without a line end", file + "a.txt\n" + dir + "2004", {{false, "a.txt"}}, false},
      {"cut after the line's CR", file + "a.txt\r", {}, false},
      // What is not an entry is skipped, and the rest is read.
      {"a total line first", "total 8\n" + dir + "15032026\n" + dir + "20042026\n",
       {{true, "15032026"}, {true, "20042026"}}, true, {"total 8"}, false},
      {"a line with too few columns", file + "a\ntotal 12\n" + dir + "later\n",
       {{false, "a"}, {true, "later"}}, true, {"total 12"}, false},
      {"a name with a line feed", file + "AVAIL\nB.TXT\r\n" + dir + "20042026\r\n",
       {{false, "AVAIL"}, {true, "20042026"}}, true, {"B.TXT"}, true},
      {"eight columns and no name", file + "a\n" + dir + "\n" + dir + "later\n", {{false, "a"}, {true, "later"}},
       true, {dir}, true},
      {"an empty line", file + "a\n\n" + dir + "later\n", {{false, "a"}, {true, "later"}}, true},
      {"another format", "03-15-26  10:22AM       <DIR>          15032026\r\n", {}, true,
       {"03-15-26  10:22AM       <DIR>          15032026"}, true},
      {"not a total line", "totally 8\ntotal\ntotal 8x\n", {}, true, {"totally 8", "total", "total 8x"}, true},
  };
  for (const ListingCase& c : cases) {
    const Listing listing = readListing(c.text);
    EXPECT_EQ(listing.whole, c.whole) << c.label;
    // Only kind and name are compared here, which keeps the rows short.
    std::vector<std::pair<bool, std::string>> read;
    for (const ListEntry& entry : listing.entries) read.emplace_back(entry.isFolder, entry.name);
    EXPECT_EQ(read, c.expected) << c.label;
    EXPECT_EQ(listing.skipped, c.skipped) << c.label;
    // Holds because no row skips more than three lines; a row with more than MaxSkippedKept would
    // have a count above the number kept.
    EXPECT_EQ(listing.skippedCount, c.skipped.size()) << c.label;
    EXPECT_EQ(listing.foreignLines, c.foreignLines) << c.label;
    // The shorter call must give the same entries as the full one, also for listings that are cut
    // off.
    EXPECT_EQ(parseListing(c.text), listing.entries) << c.label;
  }
}

// A listing of nothing but lines of another format is read to its end, and
// keeps only the first of them.
TEST(ParseListing, KeepsTheFirstSkippedLinesAndCountsThemAll) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "03-15-26  10:22AM       <DIR>          f" + std::to_string(i) + "\r\n";
  const Listing listing = readListing(text);
  EXPECT_TRUE(listing.whole);
  EXPECT_TRUE(listing.entries.empty());
  EXPECT_EQ(listing.skippedCount, 1000u);
  // Must be an ASSERT, since front() on an empty vector is undefined.
  ASSERT_EQ(listing.skipped.size(), MaxSkippedKept);
  EXPECT_EQ(listing.skipped.front(), "03-15-26  10:22AM       <DIR>          f0");
}

// Size and time tell a file replaced under the same name.
TEST(ParseListing, KeepsSizeAndTimeAsSent) {
  const std::vector<ListEntry> entries = parseListing(
      "-rw-r--r--   1 owner    group        1234 Mar  5 10:07 AVAIL001TXT\r\n"
      "-rw-r--r--\t1\towner\tgroup\t99\tDec\t31\t2024\told.TXT\r\n");
  ASSERT_EQ(entries.size(), 2u);
  // The columns are joined again with single blanks, so "Mar  5 10:07" is expected as "Mar 5
  // 10:07". The size stays text.
  EXPECT_EQ(entries[0], (ListEntry{false, "AVAIL001TXT", "1234", "Mar 5 10:07"}));
  EXPECT_EQ(entries[1], (ListEntry{false, "old.TXT", "99", "Dec 31 2024"}));
}

}  // namespace
}  // namespace kalkulo

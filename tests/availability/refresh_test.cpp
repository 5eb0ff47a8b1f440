#include "availability/refresh.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "support/fake_ftp.h"
#include "support/ftp_server.h"

namespace kalkulo {
namespace {

namespace fs = std::filesystem;
using ftptest::FtpServer;
using ftptest::ScratchDir;
using ftptest::shortLimits;
using ftptest::writeFile;

// "date|key|available" for every record, in order.
std::vector<std::string> summary(const Availability& records) {
  std::vector<std::string> out;
  for (const ShiftAvailability& shift : records) {
    for (const UnitAvailability& unit : shift.units) {
      out.push_back(utf16ToUtf8(shift.startDate) + " " + utf16ToUtf8(unit.unitKey) + " " +
                    std::to_string(unit.available));
    }
  }
  return out;
}

using Lines = std::vector<std::string>;

class RefreshAgainstServer : public ::testing::Test {
 protected:
  void SetUp() override {
    server = FtpServer::pyftpdlib(root.path());
    ASSERT_TRUE(server.running()) << server.log();
  }
  RefreshOutcome refresh() { return refreshAvailability(server.endpoint(), feed, shortLimits()); }

  ScratchDir root{"kalkulo-ftp-root"};
  FtpServer server;
  AvailabilityFeed feed;
};

// Sets the file's modification time this many minutes from now (the listing
// shows minutes).
void touchMinutes(const fs::path& file, int minutes) {
  fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::minutes(minutes));
}

// The stamp, size and time come from a real server's listing: a file
// replaced under its name with the same size shows another time.
TEST_F(RefreshAgainstServer, AFileReplacedUnderItsNameIsFetchedAgain) {
  writeFile(root / "AVAIL001TXT", "x,A1,20250615,x,2,S,1\nx,B2,20250701,x,3,L,1\n");
  touchMinutes(root / "AVAIL001TXT", -30);
  EXPECT_EQ(refresh(), RefreshOutcome::Replaced);
  EXPECT_EQ(summary(feed.records), (Lines{"15.06 A1|2|S 1", "01.07 B2|3|L 1"}));
  EXPECT_EQ(feed.lastStamp, u"AVAIL001");
  EXPECT_EQ(refresh(), RefreshOutcome::Kept);

  writeFile(root / "AVAIL001TXT", "x,A1,20250615,x,2,S,0\nx,B2,20250701,x,3,L,1\n");
  touchMinutes(root / "AVAIL001TXT", -20);
  EXPECT_EQ(refresh(), RefreshOutcome::Replaced);
  EXPECT_EQ(summary(feed.records), (Lines{"15.06 A1|2|S 0", "01.07 B2|3|L 1"}));
  EXPECT_EQ(refresh(), RefreshOutcome::Kept);
}

TEST_F(RefreshAgainstServer, NothingIsWrittenIntoTheWorkingDirectory) {
  writeFile(root / "AVAIL001TXT", "x,A1,20250615,x,2,S,0\n");
  writeFile(root / "data.vkTXT", "x,A1,20250615,x,2,S,0\n");  // never a local name
  ScratchDir work;
  writeFile(work / "AVAIL001TXT", "the user's own file");
  const fs::path before = fs::current_path();
  fs::current_path(work.path());
  const RefreshOutcome outcome = refresh();
  fs::current_path(before);
  EXPECT_EQ(outcome, RefreshOutcome::Replaced);
  EXPECT_EQ(ftptest::folderNames(work.path()), Lines{"AVAIL001TXT"});
  EXPECT_EQ(ftptest::readFile(work / "AVAIL001TXT"), "the user's own file");
}

// The server refuses the login (it pauses before it refuses), or is down.
TEST_F(RefreshAgainstServer, AnUnreachableServerLeavesEverythingAsItWas) {
  writeFile(root / "AVAIL001TXT", "x,A1,20250615,x,2,S,0\n");
  FtpEndpoint refused = server.endpoint();
  refused.password = "wrong";
  const FtpEndpoint down{"127.0.0.1", ftptest::closedPort(), "u", "p"};
  for (const FtpEndpoint& endpoint : {refused, down}) {
    SCOPED_TRACE(endpoint.port);
    feed.records = decodeAvailability("x,OLD,20250615,x,2,S,0\n");
    feed.lastStamp = u"previous";
    EXPECT_EQ(refreshAvailability(endpoint, feed), RefreshOutcome::Unreachable);
    EXPECT_EQ(summary(feed.records), (Lines{"15.06 OLD|2|S 0"}));
    EXPECT_EQ(feed.lastStamp, u"previous");
  }
}

// The misbehaving server lists AVAIL001TXT and breaks (or stalls) every
// download midway: the records of the previous file stay, and its stamp, so
// that the next refresh fetches AVAIL001TXT again.
TEST(RefreshFailures, ADownloadFailingMidwayLeavesThePreviousRecords) {
  for (const char* mode : {"drop-data", "stall-data", "short-226"}) {
    FtpServer server = FtpServer::misbehaving(mode);
    ASSERT_TRUE(server.running()) << server.log();
    AvailabilityFeed feed;
    feed.records = decodeAvailability("x,OLD,20250615,x,2,S,0\n");
    feed.lastStamp = u"previous";
    EXPECT_EQ(refreshAvailability(server.endpoint(), feed, shortLimits()), RefreshOutcome::DownloadFailed) << mode;
    EXPECT_EQ(summary(feed.records), (Lines{"15.06 OLD|2|S 0"})) << mode;
    EXPECT_EQ(feed.lastStamp, u"previous") << mode;
  }
}

TEST(AvailabilityFile, TheNameEndingAndTheStamp) {
  auto entry = [](bool folder, const char* name) { return ListEntry{folder, name, "42", "Mar 15 10:00"}; };
  const std::vector<ListEntry> entries = {
      entry(false, "a.txt"), entry(false, "b.Txt"), entry(true, "folderTXT"), entry(false, "c.TXT")};
  ASSERT_NE(findAvailabilityFile(entries), nullptr);
  EXPECT_EQ(findAvailabilityFile(entries)->name, "folderTXT");  // kinds are not told apart
  EXPECT_EQ(findAvailabilityFile({entry(false, "a.txt"), entry(false, "TX")}), nullptr);
  EXPECT_EQ(findAvailabilityFile({entry(false, "TXT")})->name, "TXT");

  EXPECT_EQ(availabilityStamp("AVAIL001TXT"), u"AVAIL001");
  EXPECT_EQ(availabilityStamp("ATXT"), u"ATXT");
  EXPECT_EQ(availabilityStamp("ŠđČćŽšĐčXTXT"), u"ŠđČćŽšĐč");  // characters, not bytes
}

TEST(AvailabilityFile, DecodesUtf8AndStopsAtTheFirstZeroByte) {
  using namespace std::string_literals;
  EXPECT_EQ(summary(decodeAvailability("x,Šator,20250615,x,2,S,0\n\0x,B,20250615,x,2,S,0\n"s)),
            (Lines{"15.06 Šator|2|S 0"}));
  EXPECT_TRUE(decodeAvailability("\0x,B,20250615,x,2,S,0\n"s).empty());
  EXPECT_TRUE(decodeAvailability("").empty());
}

// The rule of the refresh on the in-process server: which file, when it is
// fetched again, and what every failure leaves.
class RefreshLogic : public ::testing::Test {
 protected:
  RefreshOutcome refresh(std::size_t maxBytes = MaxAvailabilityBytes,
                         std::size_t maxRecords = MaxAvailabilityRecords) {
    return refreshAvailability(server, feed, maxBytes, maxRecords);
  }
  // A feed that holds other records already.
  void holdPrevious() {
    feed.records = decodeAvailability("x,OLD,20250615,x,2,S,0\n");
    feed.lastStamp = u"previous";
  }
  void expectPrevious() {
    EXPECT_EQ(summary(feed.records), (Lines{"15.06 OLD|2|S 0"}));
    EXPECT_EQ(feed.lastStamp, u"previous");
  }

  ftptest::FakeFtp server;
  AvailabilityFeed feed;
};

TEST_F(RefreshLogic, FetchesAFileAgainOnlyWhenItChanged) {
  server.putFile("AVAIL001TXT", "x,A1,20250615,x,2,S,1\nx,B2,20250701,x,3,L,1\n", "Jun 15 10:00");
  EXPECT_EQ(refresh(), RefreshOutcome::Replaced);
  EXPECT_EQ(summary(feed.records), (Lines{"15.06 A1|2|S 1", "01.07 B2|3|L 1"}));
  EXPECT_EQ(feed.lastStamp, u"AVAIL001");
  EXPECT_EQ(refresh(), RefreshOutcome::Kept);
  EXPECT_EQ(server.downloads().size(), 1u) << "unchanged: only the listing is fetched";

  // Replaced under the same name, with a unit newly sold and the same size:
  // the listing shows another time, and the file is fetched again.
  server.putFile("AVAIL001TXT", "x,A1,20250615,x,2,S,0\nx,B2,20250701,x,3,L,1\n", "Jun 15 10:10");
  EXPECT_EQ(refresh(), RefreshOutcome::Replaced);
  EXPECT_EQ(summary(feed.records), (Lines{"15.06 A1|2|S 0", "01.07 B2|3|L 1"}));
  EXPECT_EQ(refresh(), RefreshOutcome::Kept);

  // Another name with the same first eight characters: the same size and
  // time count as the same file; another size does not.
  server.remove("AVAIL001TXT");
  server.putFile("AVAIL001-secondTXT", "x,A1,20250615,x,2,S,0\nx,B2,20250701,x,3,L,1\n", "Jun 15 10:10");
  EXPECT_EQ(refresh(), RefreshOutcome::Kept);
  server.putFile("AVAIL001-secondTXT", "x,C3,20250801,x,1,M,0\n", "Jun 15 10:10");
  EXPECT_EQ(refresh(), RefreshOutcome::Replaced);
  EXPECT_EQ(summary(feed.records), (Lines{"01.08 C3|1|M 0"}));

  // A new stamp: every old record goes, also those of dates no longer named.
  server.remove("AVAIL001-secondTXT");
  server.putFile("AVAIL002TXT", "x,D4,20250901,x,1,M,0\n", "Jun 15 10:10");
  EXPECT_EQ(refresh(), RefreshOutcome::Replaced);
  EXPECT_EQ(summary(feed.records), (Lines{"01.09 D4|1|M 0"}));
  EXPECT_EQ(feed.lastStamp, u"AVAIL002");
}

// Two availability files on the server (an old one not removed): the newest
// is read, by the time in the names when both carry one, else by the
// listing's time; the listing's order (by name) does not count.
TEST_F(RefreshLogic, OfSeveralFilesTheNewestIsRead) {
  struct File {
    const char* name;
    const char* modified;
  };
  struct Case {
    const char* label;
    std::vector<File> files;  // listed by name
    std::string taken;
  };
  const std::vector<Case> cases = {
      {"the later stamp, listed second", {{"01011200-2026.TXT", "Jan 1 2026"}, {"03150900-2026.TXT", "Jan 1 2026"}},
       "03150900-2026.TXT"},
      {"the stamp's year counts", {{"01010900-2026.TXT", "Jan 1 2026"}, {"12311200-2025.TXT", "Jan 1 2026"}},
       "01010900-2026.TXT"},
      {"no stamps: the listing's time", {{"AVAIL001TXT", "Jan 5 2025"}, {"raspolozivost.TXT", "Mar 1 2025"}},
       "raspolozivost.TXT"},
      {"one stamp: the listing's time", {{"03150900-2026.TXT", "Mar 15 2026"}, {"staro.TXT", "Apr 1 2026"}},
       "staro.TXT"},
      {"the same time: the first listed", {{"a.TXT", "Mar 15 10:00"}, {"b.TXT", "Mar 15 10:00"}}, "a.TXT"},
      {"the same day: the later minute", {{"a.TXT", "Mar 15 10:00"}, {"b.TXT", "Mar 15 10:01"}}, "b.TXT"},
      {"a time this half year is later than a year", {{"a.TXT", "Dec 31 2020"}, {"b.TXT", "Jan 1 00:00"}}, "b.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ftptest::FakeFtp fresh;
    for (const File& file : c.files) {
      fresh.putFile(file.name, "x," + std::string(file.name) + ",20250615,x,2,S,0\n", file.modified);
    }
    AvailabilityFeed read;
    EXPECT_EQ(refreshAvailability(fresh, read), RefreshOutcome::Replaced);
    EXPECT_EQ(fresh.downloads(), Lines{c.taken});
    EXPECT_EQ(read.lastStamp, availabilityStamp(c.taken));
  }
}

TEST_F(RefreshLogic, LowerCaseTxtIsPassedOver) {
  server.putFile("A-first.txt", "x,LOW,20250615,x,1,1,0\n");
  server.putFile("B-second.TXT", "x,UP,20250615,x,1,1,0\n");
  server.putFile("C-third.TXT", "x,LATER,20250615,x,1,1,0\n");
  EXPECT_EQ(refresh(), RefreshOutcome::Replaced);
  EXPECT_EQ(summary(feed.records), (Lines{"15.06 UP|1|1 0"}));
  EXPECT_EQ(feed.lastStamp, u"B-second");
  EXPECT_EQ(server.downloads(), Lines{"B-second.TXT"});
}

TEST_F(RefreshLogic, NoFileKeepsTheRecords) {
  server.putFile("AVAIL001TXT", "x,A1,20250615,x,2,S,0\n");
  ASSERT_EQ(refresh(), RefreshOutcome::Replaced);
  server.remove("AVAIL001TXT");
  server.putFile("only.txt", "x,B,20250615,x,2,S,0\n");
  EXPECT_EQ(refresh(), RefreshOutcome::NoFile);
  EXPECT_EQ(summary(feed.records), (Lines{"15.06 A1|2|S 0"}));
  EXPECT_EQ(feed.lastStamp, u"AVAIL001");
}

// A listing in another format (here as Windows servers send it) cannot be
// read: that is not "no file", and the records stay.
TEST_F(RefreshLogic, AListingThatCannotBeReadIsNoAnswer) {
  const std::string dos =
      "03-15-26  10:22AM       <DIR>          15032026\r\n"
      "03-15-26  10:25AM                   22 AVAIL002TXT\r\n";
  const std::string unix = "-rw-r--r--   1 owner    group          42 Mar 15 10:00 ";
  struct Case {
    const char* label;
    std::string listing;
    RefreshOutcome outcome;
  };
  const std::vector<Case> cases = {
      {"DOS style", dos, RefreshOutcome::ListingUnreadable},
      {"readable lines, then DOS style", unix + "a.txt\r\n" + dos, RefreshOutcome::ListingUnreadable},
      {"the file before an unreadable line", unix + "AVAIL002TXT\r\n" + dos, RefreshOutcome::Replaced},
      {"read whole, no file", unix + "a.txt\r\n\r\n", RefreshOutcome::NoFile},
      {"empty", "", RefreshOutcome::NoFile},
      // Lines that are not entries are skipped, and the rest is read.
      {"a total line first", "total 8\r\n" + unix + "AVAIL002TXT\r\n", RefreshOutcome::Replaced},
      {"a total line, no file", "total 8\r\n" + unix + "a.txt\r\n", RefreshOutcome::NoFile},
      {"a name with a line feed first", unix + "x\ny.TXT\r\n" + unix + "AVAIL002TXT\r\n", RefreshOutcome::Replaced},
      // Cut off within its last line, whatever the final reply said: what
      // it lacks may be a newer file.
      {"cut within the last line", unix + "AVAIL002TXT\r\n" + unix + "AVA", RefreshOutcome::ListingUnreadable},
  };
  server.putFile("AVAIL002TXT", "x,NEW,20250615,x,2,S,0\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    server.loginListing = c.listing;
    holdPrevious();
    EXPECT_EQ(refresh(), c.outcome);
    if (c.outcome == RefreshOutcome::Replaced) {
      EXPECT_EQ(summary(feed.records), (Lines{"15.06 NEW|2|S 0"}));
      continue;
    }
    expectPrevious();
  }
}

// A file past a limit is not taken, whole or in part: the records of the
// file before stay, and its stamp, so that a later file is still new.
TEST_F(RefreshLogic, AFilePastALimitIsNotTaken) {
  struct Case {
    const char* label;
    std::string file;
    std::size_t maxBytes;
    std::size_t maxRecords;
    RefreshOutcome outcome;
  };
  const std::string line = "x,A1,20250615,x,2,S,0\n";  // 22 bytes
  std::string huge;
  while (huge.size() <= MaxAvailabilityBytes) huge += line;
  const std::vector<Case> cases = {
      {"exactly the byte limit", line, 22, MaxAvailabilityRecords, RefreshOutcome::Replaced},
      {"a byte past the byte limit", line, 21, MaxAvailabilityRecords, RefreshOutcome::DownloadFailed},
      // Empty lines would give a record each, with far fewer bytes than
      // the byte limit.
      {"exactly the record limit", line + "\n\n", MaxAvailabilityBytes, 3, RefreshOutcome::Replaced},
      {"a line past the record limit", line + "\n\n\n", MaxAvailabilityBytes, 3, RefreshOutcome::DownloadFailed},
      {"the program's record limit, with bytes to spare", std::string(MaxAvailabilityRecords + 1, '\n'),
       MaxAvailabilityBytes, MaxAvailabilityRecords, RefreshOutcome::DownloadFailed},
      {"the program's byte limit", huge, MaxAvailabilityBytes, MaxAvailabilityRecords,
       RefreshOutcome::DownloadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ftptest::FakeFtp fresh;
    fresh.putFile("AVAIL002TXT", c.file);
    holdPrevious();
    EXPECT_EQ(refreshAvailability(fresh, feed, c.maxBytes, c.maxRecords), c.outcome);
    if (c.outcome == RefreshOutcome::Replaced) {
      EXPECT_EQ(feed.lastStamp, u"AVAIL002");
      EXPECT_FALSE(feed.records.empty());
      continue;
    }
    expectPrevious();
  }
}

// A download that fails, however, leaves the previous records and stamp, so
// that the next refresh fetches the file again; a server that cannot be
// reached or listed leaves them too.
TEST_F(RefreshLogic, EveryFailureLeavesThePreviousRecords) {
  struct Case {
    const char* label;
    std::function<void(ftptest::FakeFtp&)> serve;
    RefreshOutcome outcome;
  };
  auto breaking = [](FtpError error) {
    return [error](ftptest::FakeFtp& f) { f.brokenDownloads["AVAIL001TXT"] = error; };
  };
  const std::vector<Case> cases = {
      {"login refused", [](ftptest::FakeFtp& f) { f.connectError = FtpError::Login; }, RefreshOutcome::Unreachable},
      {"no connection", [](ftptest::FakeFtp& f) { f.connectError = FtpError::Connect; }, RefreshOutcome::Unreachable},
      {"listing refused", [](ftptest::FakeFtp& f) { f.listError = FtpError::Refused; }, RefreshOutcome::Unreachable},
      {"listing stalled", [](ftptest::FakeFtp& f) { f.listError = FtpError::Timeout; }, RefreshOutcome::Unreachable},
      {"listing broken off", [](ftptest::FakeFtp& f) { f.listError = FtpError::Transfer; },
       RefreshOutcome::ListingUnreadable},
      {"download broken off", breaking(FtpError::Transfer), RefreshOutcome::DownloadFailed},
      {"download stalled", breaking(FtpError::Timeout), RefreshOutcome::DownloadFailed},
      {"download refused", breaking(FtpError::Refused), RefreshOutcome::DownloadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ftptest::FakeFtp fresh;
    fresh.putFile("AVAIL001TXT", "x,A1,20250615,x,2,S,0\n");
    c.serve(fresh);
    holdPrevious();
    EXPECT_EQ(refreshAvailability(fresh, feed), c.outcome);
    expectPrevious();
  }
}

}  // namespace
}  // namespace kalkulo

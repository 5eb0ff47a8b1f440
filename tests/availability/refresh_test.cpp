#include "availability/refresh.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/text.h"
#include "support/ftp_server.h"
#include "support/scripted_ftp_server.h"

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

TEST_F(RefreshAgainstServer, FetchesAFileAgainOnlyWhenItChanged) {
  writeFile(root / "AVAIL001TXT", "x,A1,20250615,x,2,S,1\nx,B2,20250701,x,3,L,1\n");
  touchMinutes(root / "AVAIL001TXT", -30);
  EXPECT_EQ(refresh(), RefreshOutcome::Replaced);
  EXPECT_EQ(summary(feed.records), (Lines{"15.06 A1|2|S 1", "01.07 B2|3|L 1"}));
  EXPECT_EQ(feed.lastStamp, u"AVAIL001");
  EXPECT_EQ(refresh(), RefreshOutcome::Kept);  // unchanged: only the listing is fetched

  // Replaced under the same name, with a unit newly sold and the same size:
  // the listing shows another time, and the file is fetched again.
  writeFile(root / "AVAIL001TXT", "x,A1,20250615,x,2,S,0\nx,B2,20250701,x,3,L,1\n");
  touchMinutes(root / "AVAIL001TXT", -20);
  EXPECT_EQ(refresh(), RefreshOutcome::Replaced);
  EXPECT_EQ(summary(feed.records), (Lines{"15.06 A1|2|S 0", "01.07 B2|3|L 1"}));
  EXPECT_EQ(refresh(), RefreshOutcome::Kept);

  // Another name with the same first eight characters: the same size and
  // time count as the same file; another size does not.
  const auto time = fs::last_write_time(root / "AVAIL001TXT");
  fs::rename(root / "AVAIL001TXT", root / "AVAIL001-secondTXT");
  fs::last_write_time(root / "AVAIL001-secondTXT", time);
  EXPECT_EQ(refresh(), RefreshOutcome::Kept);
  writeFile(root / "AVAIL001-secondTXT", "x,C3,20250801,x,1,M,0\n");
  fs::last_write_time(root / "AVAIL001-secondTXT", time);
  EXPECT_EQ(refresh(), RefreshOutcome::Replaced);
  EXPECT_EQ(summary(feed.records), (Lines{"01.08 C3|1|M 0"}));

  // A new stamp: every old record goes, also those of dates no longer named.
  fs::remove(root / "AVAIL001-secondTXT");
  writeFile(root / "AVAIL002TXT", "x,D4,20250901,x,1,M,0\n");
  EXPECT_EQ(refresh(), RefreshOutcome::Replaced);
  EXPECT_EQ(summary(feed.records), (Lines{"01.09 D4|1|M 0"}));
  EXPECT_EQ(feed.lastStamp, u"AVAIL002");
}

TEST_F(RefreshAgainstServer, LowerCaseTxtIsPassedOver) {
  writeFile(root / "A-first.txt", "x,LOW,20250615,x,1,1,0\n");
  writeFile(root / "B-second.TXT", "x,UP,20250615,x,1,1,0\n");
  writeFile(root / "C-third.TXT", "x,LATER,20250615,x,1,1,0\n");
  EXPECT_EQ(refresh(), RefreshOutcome::Replaced);
  EXPECT_EQ(summary(feed.records), (Lines{"15.06 UP|1|1 0"}));
  EXPECT_EQ(feed.lastStamp, u"B-second");
}

TEST_F(RefreshAgainstServer, NoFileKeepsTheRecords) {
  writeFile(root / "AVAIL001TXT", "x,A1,20250615,x,2,S,0\n");
  ASSERT_EQ(refresh(), RefreshOutcome::Replaced);
  fs::remove(root / "AVAIL001TXT");
  writeFile(root / "only.txt", "x,B,20250615,x,2,S,0\n");
  EXPECT_EQ(refresh(), RefreshOutcome::NoFile);
  EXPECT_EQ(summary(feed.records), (Lines{"15.06 A1|2|S 0"}));
  EXPECT_EQ(feed.lastStamp, u"AVAIL001");
}

// A listing in another format (here as Windows servers send it) cannot be
// read: that is not "no file", and the records stay.
TEST(RefreshFailures, AListingThatCannotBeReadIsNoAnswer) {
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ftptest::ScriptedServer server({c.listing, false, "x,NEW,20250615,x,2,S,0\n"});
    ASSERT_TRUE(server.running());
    AvailabilityFeed feed;
    feed.records = decodeAvailability("x,OLD,20250615,x,2,S,0\n");
    feed.lastStamp = u"previous";
    EXPECT_EQ(refreshAvailability(server.endpoint(), feed, shortLimits()), c.outcome);
    if (c.outcome == RefreshOutcome::Replaced) continue;
    EXPECT_EQ(summary(feed.records), (Lines{"15.06 OLD|2|S 0"}));
    EXPECT_EQ(feed.lastStamp, u"previous");
  }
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

TEST_F(RefreshAgainstServer, AFileOverTheLimitIsNotTaken) {
  writeFile(root / "AVAIL001TXT", "x,A1,20250615,x,2,S,0\n");  // 22 bytes
  EXPECT_EQ(refreshAvailability(server.endpoint(), feed, shortLimits(), 22), RefreshOutcome::Replaced);
  EXPECT_EQ(summary(feed.records).size(), 1u);

  fs::remove(root / "AVAIL001TXT");
  writeFile(root / "AVAIL002TXT", "x,A1,20250615,x,2,S,0\n");
  EXPECT_EQ(refreshAvailability(server.endpoint(), feed, shortLimits(), 21), RefreshOutcome::DownloadFailed);
  EXPECT_EQ(summary(feed.records).size(), 1u);  // the records of AVAIL001 stay
  EXPECT_EQ(feed.lastStamp, u"AVAIL001");
}

// Bytes are not the only bound: a file of empty lines would give a record
// for each (the limit is passed with far fewer bytes than the byte limit).
TEST_F(RefreshAgainstServer, MoreLinesThanTheRecordLimitAreNotTaken) {
  writeFile(root / "AVAIL001TXT", "x,A1,20250615,x,2,S,0\n\n\n");
  EXPECT_EQ(refreshAvailability(server.endpoint(), feed, shortLimits(), MaxAvailabilityBytes, 3),
            RefreshOutcome::Replaced);
  EXPECT_EQ(summary(feed.records).size(), 3u);
  writeFile(root / "AVAIL002TXT", "x,A1,20250615,x,2,S,0\n\n\n\n");
  fs::remove(root / "AVAIL001TXT");
  EXPECT_EQ(refreshAvailability(server.endpoint(), feed, shortLimits(), MaxAvailabilityBytes, 3),
            RefreshOutcome::DownloadFailed);
  EXPECT_EQ(summary(feed.records).size(), 3u);  // the records of AVAIL001 stay
  EXPECT_EQ(feed.lastStamp, u"AVAIL001");

  // At the program's own limit, with bytes to spare.
  writeFile(root / "AVAIL003TXT", std::string(MaxAvailabilityRecords + 1, '\n'));
  fs::remove(root / "AVAIL002TXT");
  EXPECT_EQ(refresh(), RefreshOutcome::DownloadFailed);
  EXPECT_EQ(summary(feed.records).size(), 3u);
  EXPECT_EQ(feed.lastStamp, u"AVAIL001");
}

TEST_F(RefreshAgainstServer, TheRealLimitHoldsForAHugeFile) {
  {
    std::string line = "x,A1,20250615,x,2,S,0\n";
    std::string big;
    big.reserve(MaxAvailabilityBytes + line.size());
    while (big.size() <= MaxAvailabilityBytes) big += line;
    writeFile(root / "HUGE0001TXT", big);
  }
  EXPECT_EQ(refresh(), RefreshOutcome::DownloadFailed);
  EXPECT_TRUE(feed.records.empty());
  EXPECT_TRUE(feed.lastStamp.empty());
}

TEST_F(RefreshAgainstServer, RefusedLoginLeavesEverythingAsItWas) {
  writeFile(root / "AVAIL001TXT", "x,A1,20250615,x,2,S,0\n");
  feed.records = decodeAvailability("x,OLD,20250615,x,2,S,0\n");
  feed.lastStamp = u"previous";
  FtpEndpoint refused = server.endpoint();
  refused.password = "wrong";
  EXPECT_EQ(refreshAvailability(refused, feed), RefreshOutcome::Unreachable);  // the server pauses before it refuses
  EXPECT_EQ(summary(feed.records), (Lines{"15.06 OLD|2|S 0"}));
  EXPECT_EQ(feed.lastStamp, u"previous");
}

TEST(RefreshFailures, ServerDownLeavesEverythingAsItWas) {
  AvailabilityFeed feed;
  feed.records = decodeAvailability("x,OLD,20250615,x,2,S,0\n");
  feed.lastStamp = u"previous";
  const FtpEndpoint down{"127.0.0.1", ftptest::closedPort(), "u", "p"};
  EXPECT_EQ(refreshAvailability(down, feed, shortLimits()), RefreshOutcome::Unreachable);
  EXPECT_EQ(summary(feed.records), (Lines{"15.06 OLD|2|S 0"}));
  EXPECT_EQ(feed.lastStamp, u"previous");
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

}  // namespace
}  // namespace kalkulo

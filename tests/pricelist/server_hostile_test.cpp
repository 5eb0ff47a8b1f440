// Hostile or broken FTP servers against the three operations that talk to
// the agency's server: the first download of data.vk, the remote date check
// and the availability refresh. Every case must end in a defined outcome,
// within our time limits, and write nothing but data.vk in the program's
// working directory (nothing beside it, nothing above it).
//
// Listings that no real file system can hold (names with "/" or "..") come
// from the scripted server; size limits and silence from pyftpdlib and the
// misbehaving test server.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "availability/refresh.h"
#include "platform/crypto.h"
#include "platform/ftp.h"
#include "pricelist/header.h"
#include "pricelist/load.h"
#include "pricelist/remote.h"
#include "support/ftp_server.h"
#include "support/scripted_ftp_server.h"

namespace kalkulo {
namespace {

namespace fs = std::filesystem;
using ftptest::folderNames;
using ftptest::FtpServer;
using ftptest::ScratchDir;
using ftptest::ScriptedServer;
using ftptest::shortLimits;
using ftptest::TestPassword;
using ftptest::TestUser;
using ftptest::writeFile;

// ---------------------------------------------------------------------------
// The program runs in its own directory; here a fresh "work" folder inside a
// scratch folder, made the current directory for the test, so that a file
// written by a relative name, or one that climbs out with "..", is seen.

class HostileServer : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    fs::create_directory(work);
    fs::current_path(work);
  }
  void TearDown() override { fs::current_path(previous); }

  // Nothing but the entries named may be in the working directory, and
  // nothing but the working directory beside it.
  void expectOnlyIn(const std::vector<std::string>& names) {
    EXPECT_EQ(folderNames(work), names);
    EXPECT_EQ(folderNames(scratch.path()), std::vector<std::string>{"work"});
  }

  ScratchDir scratch{"kalkulo-hostile"};
  const fs::path work = scratch / "work";
  fs::path previous;
};

const std::string FileLine = "-rw-r--r--   1 owner    group          42 Mar 15 10:00 ";
const std::string FolderLine = "drwxr-xr-x   2 owner    group        4096 Mar 15 10:00 ";
CipherKey testKey() {
  CipherKey key;
  key.key.fill(0x42);
  key.iv.fill(0x24);
  return key;
}

DownloadRules rules() {
  DownloadRules rules;
  rules.cipher = testKey();
  return rules;
}

// A whole price list, enciphered: only such a download becomes data.vk.
const std::string PriceListBytes = [] {
  const std::string_view text = "datum cenovnika,15.03.2026,x,2.5c,y,2026\r\n@\r\n@\r\n@\r\n@\r\n";
  const std::vector<std::uint8_t> cipher =
      encryptCts({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, testKey());
  return std::string(cipher.begin(), cipher.end());
}();
const std::string AvailabilityBytes = "1,A1,20260710,x,2,S,0\n";

struct Outcomes {
  LocalCopy copy;
  RefreshOutcome refresh;
  std::size_t records;
};

// The first download, then one availability refresh.
Outcomes runAgainst(const FtpEndpoint& endpoint, const fs::path& directory) {
  Outcomes outcomes{};
  FtpConnection ftp(endpoint, shortLimits());
  const bool offline = !connectFtp(ftp);
  outcomes.copy = ensureLocalPriceList(directory, offline, ftp, rules()).copy;
  ftp.close();
  AvailabilityFeed feed;
  outcomes.refresh = refreshAvailability(endpoint, feed, shortLimits());
  outcomes.records = feed.records.size();
  return outcomes;
}

// Nothing is taken from the server's listing: no folder is chosen, no
// download starts, and the refresh says the listing cannot be read.
void expectNothingTakenFrom(const ScriptedServer& server) {
  FtpConnection ftp(server.endpoint(), shortLimits());
  ASSERT_TRUE(connectFtp(ftp));
  EXPECT_EQ(findPriceListFolder(ftp), std::nullopt);
  ftp.close();
  const Outcomes outcomes = runAgainst(server.endpoint(), fs::current_path());
  EXPECT_EQ(outcomes.copy, LocalCopy::ServerUnusable);
  EXPECT_EQ(outcomes.refresh, RefreshOutcome::ListingUnreadable);
}

struct NameCase {
  const char* label;
  std::string folder;        // the first folder of the listing
  std::string availability;  // the first name ending in "TXT"
  bool fetched;              // whether the downloads can be asked for at all
};

// Names from the server are remote paths only: whatever they hold, the local
// copy is data.vk in the working directory, and the availability file is
// read into memory. The server serves every path it is asked for.
TEST_F(HostileServer, ServerNamesNeverBecomeLocalPaths) {
  const std::vector<NameCase> cases = {
      {"parent folder", "..", "../AVAILTXT", true},
      {"climbing path", "../../escape", "../../escape/AVAILTXT", true},
      {"absolute path", "/tmp/kalkulo-hostile-abs", "/tmp/kalkulo-hostile-absTXT", true},
      {"slash inside", "a/b", "x/yTXT", true},
      {"current folder", ".", "./TXT", true},
      {"longest usual names", std::string(255, 'f'), std::string(252, 'a') + "TXT", true},
      // Longer than any request line the FTP client sends: the download
      // fails before it starts, and the partial file is removed.
      {"very long names", std::string(100000, 'f'), std::string(100000, 'a') + "TXT", false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedServer server({FolderLine + c.folder + "\r\n" + FileLine + c.availability + "\r\n", false,
                           PriceListBytes});
    ASSERT_TRUE(server.running());
    const Outcomes outcomes = runAgainst(server.endpoint(), fs::current_path());
    // "." and ".." are never taken for the price-list folder.
    const bool dots = c.folder == "." || c.folder == "..";
    EXPECT_EQ(outcomes.copy, dots        ? LocalCopy::ServerUnusable
                             : c.fetched ? LocalCopy::Downloaded
                                         : LocalCopy::DownloadFailed);
    EXPECT_EQ(outcomes.refresh, c.fetched ? RefreshOutcome::Replaced : RefreshOutcome::DownloadFailed);
    if (c.fetched && !dots) {
      expectOnlyIn({"data.vk"});
      EXPECT_EQ(ftptest::readFile(work / "data.vk"), PriceListBytes);
      fs::remove(work / "data.vk");
    } else {
      expectOnlyIn({});
    }
    EXPECT_FALSE(fs::exists("/tmp/kalkulo-hostile-abs"));
    EXPECT_FALSE(fs::exists("/tmp/kalkulo-hostile-absTXT"));
  }
}

TEST_F(HostileServer, AHundredThousandEntriesAreReadToTheEnd) {
  std::string listing;
  for (int i = 0; i < 99998; ++i) listing += FileLine + "file" + std::to_string(i) + ".txt\r\n";
  listing += FolderLine + "20260315\r\n" + FileLine + "AVAIL001TXT\r\n";
  ScriptedServer server({listing, false, AvailabilityBytes});
  ASSERT_TRUE(server.running());

  FtpConnection ftp(server.endpoint(), shortLimits());
  ASSERT_TRUE(ftp.connect());
  const std::optional<std::string> text = ftp.list();
  ASSERT_TRUE(text.has_value());
  const std::vector<ListEntry> entries = parseListing(*text);
  ASSERT_EQ(entries.size(), 100000u);
  EXPECT_EQ(findPriceListFolder(ftp), "20260315");
  ftp.close();

  // The one file this server serves is the availability file: no price
  // list, so it never becomes data.vk.
  const Outcomes outcomes = runAgainst(server.endpoint(), fs::current_path());
  EXPECT_EQ(outcomes.copy, LocalCopy::DownloadFailed);
  EXPECT_EQ(outcomes.refresh, RefreshOutcome::Replaced);
  EXPECT_EQ(outcomes.records, 1u);
  expectOnlyIn({});
}

// The listing's data connection closes within a line and the server
// answers 226 as for a whole listing: what it lacks (here the rest of the
// folder 20042026, and whatever came after) may be the newest list or
// availability file, so nothing is taken from it.
TEST_F(HostileServer, AListingCutWithinALineIsNoListing) {
  ScriptedServer server({FileLine + "AVAIL001TXT\r\n" + FolderLine + "15032026\r\n" + FolderLine + "2004", false,
                         PriceListBytes});
  ASSERT_TRUE(server.running());
  expectNothingTakenFrom(server);
  expectOnlyIn({});
}

// The listing's 150 reply announces its size, the data connection closes
// after whole lines but before that size, and the server answers 226: the
// lines that are missing may be the newest folder, so nothing is taken.
// The size as sent (CR LF) is the whole listing; more bytes than announced
// are no fault either (a server may count LF where it sends CR LF).
TEST_F(HostileServer, AListingShorterThanItsReplyAnnouncedIsNoListing) {
  const std::string listing = FileLine + "AVAIL001TXT\r\n" + FolderLine + "15032026\r\n";
  ScriptedServer server({listing, false, PriceListBytes});
  ASSERT_TRUE(server.running());
  server.announceListingSize(listing.size() + FolderLine.size() + 10);
  {
    FtpConnection ftp(server.endpoint(), shortLimits());
    ASSERT_TRUE(connectFtp(ftp));
    EXPECT_EQ(ftp.list(), std::nullopt);
    EXPECT_EQ(ftp.lastError(), FtpError::Transfer);
  }
  expectNothingTakenFrom(server);
  expectOnlyIn({});

  // The size exactly, and less: the listing is read.
  for (const std::size_t announced : {listing.size(), listing.size() - 20}) {
    server.announceListingSize(announced);
    FtpConnection again(server.endpoint(), shortLimits());
    ASSERT_TRUE(connectFtp(again));
    EXPECT_EQ(findPriceListFolder(again), "15032026") << announced;
  }
}

TEST_F(HostileServer, AListingBeyondItsLimitIsNoListing) {
  std::string listing;
  for (int i = 0; i < 2000; ++i) listing += FileLine + "file" + std::to_string(i) + ".txt\r\n";
  listing += FolderLine + "20260315\r\n" + FileLine + "AVAIL001TXT\r\n";
  ScriptedServer server({listing, false, AvailabilityBytes});
  ASSERT_TRUE(server.running());
  FtpLimits limits = shortLimits();
  limits.maxListingBytes = 64 * 1024;

  FtpConnection ftp(server.endpoint(), limits);
  ASSERT_TRUE(connectFtp(ftp));
  EXPECT_EQ(ensureLocalPriceList(fs::current_path(), false, ftp, rules()).copy, LocalCopy::ServerUnusable);
  AvailabilityFeed feed;
  feed.lastStamp = u"OLD00001";
  feed.records = decodeAvailability(AvailabilityBytes);
  EXPECT_EQ(refreshAvailability(server.endpoint(), feed, limits), RefreshOutcome::Unreachable);
  EXPECT_EQ(feed.records.size(), 1u);  // unchanged
  expectOnlyIn({});
}

// Login succeeds, LIST is refused: the start-up treats the server as
// unusable, the date check is skipped, the refresh keeps its records.
TEST_F(HostileServer, AFailingListAfterAGoodLogin) {
  ScriptedServer server({"", true, PriceListBytes});
  ASSERT_TRUE(server.running());

  FtpConnection ftp(server.endpoint(), shortLimits());
  ASSERT_TRUE(connectFtp(ftp));
  EXPECT_EQ(ensureLocalPriceList(fs::current_path(), false, ftp, rules()).copy, LocalCopy::ServerUnusable);
  expectOnlyIn({});

  AvailabilityFeed feed;
  feed.lastStamp = u"OLD00001";
  feed.records = decodeAvailability(AvailabilityBytes);
  EXPECT_EQ(refreshAvailability(server.endpoint(), feed, shortLimits()), RefreshOutcome::Unreachable);
  EXPECT_EQ(feed.lastStamp, u"OLD00001");
  EXPECT_EQ(feed.records.size(), 1u);

  writeFile(work / "data.vk", PriceListBytes);
  LockedFile local;
  ASSERT_TRUE(local.open(work / "data.vk"));
  PriceListHeader header{u"15.03.2026", 2026, std::u16string(AppVersion)};
  const UpdateOutcome update =
      checkForUpdates(header, false, server.endpoint(), rules(), local, work / "data.vk", shortLimits());
  EXPECT_EQ(update.check, UpdateCheck::UpToDate);
  EXPECT_FALSE(update.remoteChecked);
  expectOnlyIn({"data.vk"});

  // The server saw LIST and refused it; no file was ever asked for.
  for (const std::string& command : server.commands()) EXPECT_NE(command.rfind("RETR", 0), 0u) << command;
}

// A server that accepts the connection and never says a word, and one that
// logs in and then falls silent: each operation gives up within our limits.
TEST_F(HostileServer, ASilentServerEndsEveryOperation) {
  for (const char* mode : {"silent", "stall-reply"}) {
    SCOPED_TRACE(mode);
    FtpServer server = FtpServer::misbehaving(mode);
    ASSERT_TRUE(server.running()) << server.log();
    const auto start = std::chrono::steady_clock::now();

    FtpConnection ftp(server.endpoint(), shortLimits());
    const bool online = connectFtp(ftp);
    EXPECT_EQ(online, std::string(mode) == "stall-reply");
    const LocalCopy copy = ensureLocalPriceList(fs::current_path(), !online, ftp, rules()).copy;
    EXPECT_EQ(copy, online ? LocalCopy::ServerUnusable : LocalCopy::Missing);
    ftp.close();

    AvailabilityFeed feed;
    EXPECT_EQ(refreshAvailability(server.endpoint(), feed, shortLimits()), RefreshOutcome::Unreachable);
    EXPECT_TRUE(feed.lastStamp.empty());

    writeFile(work / "data.vk", PriceListBytes);
    LockedFile local;
    ASSERT_TRUE(local.open(work / "data.vk"));
    PriceListHeader header{u"15.03.2026", 2026, std::u16string(AppVersion)};
    const UpdateOutcome update =
        checkForUpdates(header, false, server.endpoint(), rules(), local, work / "data.vk", shortLimits());
    EXPECT_EQ(update.check, UpdateCheck::UpToDate);
    EXPECT_FALSE(update.remoteChecked);
    expectOnlyIn({"data.vk"});
    local.close();
    fs::remove(work / "data.vk");

    // Each of the four waits is bounded by the 2-second limits (with room
    // for a loaded machine); without them this would never end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  }
}

// The availability file is read into memory up to a limit; a larger file is
// not taken (the records and the stamp stay as they were, so the next
// refresh tries it again) and is written nowhere. The size the server
// announces, and the bytes as they come, are held against the limit.
TEST_F(HostileServer, AnAvailabilityFilePastALimitIsNotTaken) {
  ScratchDir root{"kalkulo-hostile-root"};
  std::string lines;
  while (lines.size() < 4096) lines += AvailabilityBytes;
  struct LimitCase {
    const char* label;
    std::uintmax_t fileSize;  // lines, or a sparse file of this size
    std::size_t maxBytes;
    RefreshOutcome expected;
  };
  const std::vector<LimitCase> cases = {
      {"a byte past a limit", lines.size(), lines.size() - 1, RefreshOutcome::DownloadFailed},
      {"exactly a limit", lines.size(), lines.size(), RefreshOutcome::Replaced},
      {"one MiB past the program's limit", MaxAvailabilityBytes + 1024 * 1024, MaxAvailabilityBytes,
       RefreshOutcome::DownloadFailed},
  };
  FtpServer server = FtpServer::pyftpdlib(root.path());
  ASSERT_TRUE(server.running()) << server.log();
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(root / "AVAIL001TXT");
    if (c.fileSize == lines.size()) {
      writeFile(root / "AVAIL001TXT", lines);
    } else {
      writeFile(root / "AVAIL001TXT", AvailabilityBytes);
      fs::resize_file(root / "AVAIL001TXT", c.fileSize);
    }
    AvailabilityFeed feed;
    feed.records = decodeAvailability(AvailabilityBytes);
    feed.lastStamp = u"previous";
    const bool taken = c.expected == RefreshOutcome::Replaced;
    for (int refresh = 0; refresh < (taken ? 1 : 2); ++refresh) {
      EXPECT_EQ(refreshAvailability(server.endpoint(), feed, shortLimits(), c.maxBytes), c.expected);
      EXPECT_EQ(feed.lastStamp, taken ? u"AVAIL001" : u"previous");
      ASSERT_EQ(feed.records.size(), 1u);
      EXPECT_EQ(feed.records[0].units.size(), taken ? lines.size() / AvailabilityBytes.size() : 1u);
    }
  }
  expectOnlyIn({});
}

}  // namespace
}  // namespace kalkulo

#include "pricelist/remote.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "platform/text.h"
#include "pricelist/header.h"
#include "pricelist/load.h"
#include "support/ftp_server.h"

namespace kalkulo {
namespace {

namespace fs = std::filesystem;
using ftptest::folderNames;
using ftptest::FtpServer;
using ftptest::readFile;
using ftptest::ScratchDir;
using ftptest::shortLimits;
using ftptest::writeFile;

CipherKey testKey() {
  CipherKey key;
  for (std::uint8_t i = 0; i < 16; ++i) {
    key.key[i] = static_cast<std::uint8_t>(0x10 + i);
    key.iv[i] = static_cast<std::uint8_t>(0xA0 ^ i);
  }
  return key;
}

std::string encipher(std::string_view plain) {
  const std::vector<std::uint8_t> bytes =
      encryptCts(std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()), testKey());
  return std::string(bytes.begin(), bytes.end());
}

// A whole price list: the header line and four sections, each ended by its
// terminator line.
const std::string PriceListText = "datum cenovnika,15.03.2025,x,2.5c,y,2025\r\nVelika Sarti,1\r\n@\r\n@\r\n@\r\n@\r\n";

DownloadRules rules() {
  DownloadRules rules;
  rules.cipher = testKey();
  return rules;
}

PriceListHeader headerWith(std::u16string date, std::u16string version) {
  PriceListHeader header;
  header.priceListDate = std::move(date);
  header.requiredVersion = std::move(version);
  header.priceListYear = 2025;
  return header;
}

// A server whose root holds two files listed before the price-list folder
// 15032025 (the listing is sorted by name) and a later folder.
class RemotePriceList : public ::testing::Test {
 protected:
  void serve(std::string_view firstFolder = "15032025") {
    writeFile(root / "0-readme.txt", "not a folder");
    writeFile(root / "1-AVAIL001TXT", "not a folder either");
    writeFile(root / std::string(firstFolder) / "data.vk", served);
    writeFile(root / "zz-older/data.vk", "the wrong price list");
    server = FtpServer::pyftpdlib(root.path());
    ASSERT_TRUE(server.running()) << server.log();
  }

  ScratchDir root{"kalkulo-ftp-root"};
  ScratchDir local{"kalkulo-local"};
  std::string served = encipher(PriceListText);
  FtpServer server;
};

TEST_F(RemotePriceList, FirstStartDownloadsFromTheFirstFolderAndPassesTheChecks) {
  serve();
  FtpConnection ftp(server.endpoint(), shortLimits());
  ASSERT_TRUE(connectFtp(ftp));
  EXPECT_EQ(ensureLocalPriceList(local.path(), false, ftp, rules()).copy, LocalCopy::Downloaded);
  EXPECT_EQ(folderNames(local.path()), std::vector<std::string>{"data.vk"});  // no temporary file left
  EXPECT_EQ(readFile(local / "data.vk"), served);

  LoadedPriceList loaded = loadPriceList(local / "data.vk", testKey());
  ASSERT_EQ(loaded.failure, LoadFailure::None);
  const PriceListHeader header = readHeader(loaded.text);
  const UpdateOutcome update =
      checkForUpdates(header, false, server.endpoint(), loaded.file, local / "data.vk", shortLimits());
  EXPECT_EQ(update.check, UpdateCheck::UpToDate);
  EXPECT_TRUE(update.remoteChecked);
  EXPECT_TRUE(loaded.file.isOpen());
  EXPECT_TRUE(fs::exists(local / "data.vk"));
}

TEST_F(RemotePriceList, APresentCopyIsNeverDownloaded) {
  serve("01042025");
  struct Case {
    const char* label;
    bool folder;
  };
  for (const Case& c : {Case{"a file", false}, Case{"a folder", true}}) {
    ScratchDir dir;
    if (c.folder) {
      fs::create_directory(dir / "data.vk");
    } else {
      writeFile(dir / "data.vk", "old copy");
    }
    FtpConnection ftp(server.endpoint(), shortLimits());
    ASSERT_TRUE(connectFtp(ftp));
    EXPECT_EQ(ensureLocalPriceList(dir.path(), false, ftp, rules()).copy, LocalCopy::Present) << c.label;
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"data.vk"}) << c.label;
    if (!c.folder) {
      EXPECT_EQ(readFile(dir / "data.vk"), "old copy");
    }
  }
}

TEST_F(RemotePriceList, AnotherFolderOnTheServerDeletesTheCopyAlsoWhenReadOnly) {
  serve("01042025");
  for (bool readOnly : {false, true}) {
    ScratchDir dir;
    writeFile(dir / "data.vk", encipher(PriceListText));
    if (readOnly) {
      ASSERT_EQ(::chmod((dir / "data.vk").c_str(), 0444), 0);
    }
    LoadedPriceList loaded = loadPriceList(dir / "data.vk", testKey());
    ASSERT_EQ(loaded.failure, LoadFailure::None);
    // Another required version as well: the price-list notice comes first.
    const UpdateOutcome update = checkForUpdates(headerWith(u"15.03.2025", u"2.6"), false, server.endpoint(),
                                                 loaded.file, dir / "data.vk", shortLimits());
    EXPECT_EQ(update.check, UpdateCheck::NewPriceList) << readOnly;
    EXPECT_TRUE(update.localCopyDeleted) << readOnly;
    EXPECT_FALSE(loaded.file.isOpen()) << readOnly;
    EXPECT_TRUE(folderNames(dir.path()).empty()) << readOnly;
  }
}

TEST_F(RemotePriceList, AnotherRequiredVersionKeepsTheCopy) {
  serve();
  for (const char16_t* version : {u"2.5C", u"2.5c ", u"2.6", u""}) {
    writeFile(local / "data.vk", "copy");
    LockedFile file;
    ASSERT_TRUE(file.open(local / "data.vk"));
    for (bool offline : {false, true}) {
      const UpdateOutcome update = checkForUpdates(headerWith(u"15.03.2025", version), offline,
                                                   server.endpoint(), file, local / "data.vk", shortLimits());
      EXPECT_EQ(update.check, UpdateCheck::NewVersion);
      EXPECT_EQ(update.requiredVersion, version);
      EXPECT_EQ(update.remoteChecked, !offline);
      EXPECT_TRUE(fs::exists(local / "data.vk"));
    }
  }
}

TEST_F(RemotePriceList, TheStampIsComparedExactly) {
  serve();
  for (const char16_t* date : {u"15.03.2025 ", u"15.3.2025", u"", u"1503.2025"}) {
    writeFile(local / "data.vk", "copy");
    LockedFile file;
    ASSERT_TRUE(file.open(local / "data.vk"));
    const UpdateOutcome update = checkForUpdates(headerWith(date, u"2.5c"), false, server.endpoint(), file,
                                                 local / "data.vk", shortLimits());
    EXPECT_EQ(update.check, date == std::u16string_view(u"1503.2025") ? UpdateCheck::UpToDate
                                                                     : UpdateCheck::NewPriceList)
        << utf16ToUtf8(date);
  }
}

TEST(RemotePriceListOffline, OfflineRunsOnlyTheVersionCheck) {
  ScratchDir dir;
  writeFile(dir / "data.vk", "copy");
  LockedFile file;
  ASSERT_TRUE(file.open(dir / "data.vk"));
  // The endpoint leads nowhere; offline, nothing may try it.
  const FtpEndpoint nowhere{"127.0.0.1", ftptest::closedPort(), "u", "p"};
  const UpdateOutcome update =
      checkForUpdates(headerWith(u"01.01.2000", u"2.5c"), true, nowhere, file, dir / "data.vk", shortLimits());
  EXPECT_EQ(update.check, UpdateCheck::UpToDate);
  EXPECT_FALSE(update.remoteChecked);
  EXPECT_TRUE(file.isOpen());
}

// The start-up path when the server is down or refuses the login: offline,
// and without a local copy the missing-copy error.
TEST(RemotePriceListOffline, ServerDownOrLoginRefusedGivesTheOfflinePath) {
  ScratchDir serverRoot;
  writeFile(serverRoot / "20250315/data.vk", "bytes");
  FtpServer server = FtpServer::pyftpdlib(serverRoot.path());
  ASSERT_TRUE(server.running()) << server.log();
  FtpEndpoint refused = server.endpoint();
  refused.user = "someone-else";
  const FtpEndpoint down{"127.0.0.1", ftptest::closedPort(), "u", "p"};

  for (const FtpEndpoint& endpoint : {down, refused}) {
    ScratchDir dir;
    FtpConnection ftp(endpoint);  // the server pauses before it refuses a login
    const bool offline = !connectFtp(ftp);
    EXPECT_TRUE(offline);
    EXPECT_EQ(ensureLocalPriceList(dir.path(), offline, ftp, rules()).copy, LocalCopy::Missing);
    EXPECT_TRUE(folderNames(dir.path()).empty());

    writeFile(dir / "data.vk", "copy");
    EXPECT_EQ(ensureLocalPriceList(dir.path(), offline, ftp, rules()).copy, LocalCopy::Present);
  }
}

TEST(RemotePriceListOffline, ACheckThatCannotReachTheServerIsSkipped) {
  ScratchDir dir;
  writeFile(dir / "data.vk", "copy");
  LockedFile file;
  ASSERT_TRUE(file.open(dir / "data.vk"));
  const FtpEndpoint down{"127.0.0.1", ftptest::closedPort(), "u", "p"};
  const UpdateOutcome update =
      checkForUpdates(headerWith(u"15.03.2025", u"2.5c"), false, down, file, dir / "data.vk", shortLimits());
  EXPECT_EQ(update.check, UpdateCheck::UpToDate);
  EXPECT_FALSE(update.remoteChecked);
  EXPECT_TRUE(fs::exists(dir / "data.vk"));
}

TEST(RemotePriceListServer, AListingWithoutAFolderIsTreatedAsOffline) {
  ScratchDir serverRoot;
  writeFile(serverRoot / "data.vk", "a file, not a folder");
  writeFile(serverRoot / "AVAIL001TXT", "x");
  FtpServer server = FtpServer::pyftpdlib(serverRoot.path());
  ASSERT_TRUE(server.running()) << server.log();

  ScratchDir dir;
  FtpConnection ftp(server.endpoint(), shortLimits());
  ASSERT_TRUE(connectFtp(ftp));
  EXPECT_EQ(ensureLocalPriceList(dir.path(), false, ftp, rules()).copy, LocalCopy::ServerUnusable);
  EXPECT_TRUE(folderNames(dir.path()).empty());

  // The remote check skips such a server too.
  writeFile(dir / "data.vk", "copy");
  LockedFile file;
  ASSERT_TRUE(file.open(dir / "data.vk"));
  const UpdateOutcome update = checkForUpdates(headerWith(u"15.03.2025", u"2.5c"), false, server.endpoint(),
                                               file, dir / "data.vk", shortLimits());
  EXPECT_EQ(update.check, UpdateCheck::UpToDate);
  EXPECT_FALSE(update.remoteChecked);
  EXPECT_TRUE(fs::exists(dir / "data.vk"));
}

TEST(RemotePriceListServer, AListingThatNeverComesIsTreatedAsOffline) {
  FtpServer server = FtpServer::misbehaving("stall-reply");
  ASSERT_TRUE(server.running()) << server.log();
  ScratchDir dir;
  FtpConnection ftp(server.endpoint(), shortLimits());
  ASSERT_TRUE(connectFtp(ftp));
  EXPECT_EQ(ensureLocalPriceList(dir.path(), false, ftp, rules()).copy, LocalCopy::ServerUnusable);
  EXPECT_TRUE(folderNames(dir.path()).empty());
}

// A transfer that breaks off must not leave a data.vk that every later
// start would take for a local copy, nor a temporary file.
TEST(RemotePriceListServer, ABrokenDownloadLeavesNothingBehind) {
  for (const char* mode : {"drop-data", "short-226", "stall-data"}) {
    FtpServer server = FtpServer::misbehaving(mode);
    ASSERT_TRUE(server.running()) << server.log();
    ScratchDir dir;
    FtpConnection ftp(server.endpoint(), shortLimits());
    ASSERT_TRUE(connectFtp(ftp)) << mode;
    EXPECT_EQ(ensureLocalPriceList(dir.path(), false, ftp, rules()).copy, LocalCopy::DownloadFailed) << mode;
    EXPECT_TRUE(folderNames(dir.path()).empty()) << mode;
  }
}

TEST(RemotePriceListServer, AMissingRemoteFileLeavesNothingBehind) {
  ScratchDir serverRoot;
  fs::create_directories(serverRoot / "20250315");
  FtpServer server = FtpServer::pyftpdlib(serverRoot.path());
  ASSERT_TRUE(server.running()) << server.log();
  ScratchDir dir;
  FtpConnection ftp(server.endpoint(), shortLimits());
  ASSERT_TRUE(connectFtp(ftp));
  EXPECT_EQ(ensureLocalPriceList(dir.path(), false, ftp, rules()).copy, LocalCopy::DownloadFailed);
  EXPECT_TRUE(folderNames(dir.path()).empty());
}

}  // namespace
}  // namespace kalkulo

#include "pricelist/remote.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "platform/signature.h"
#include "platform/text.h"
#include "pricelist/header.h"
#include "pricelist/load.h"
#include "support/fake_ftp.h"
#include "support/ftp_server.h"
#include "support/read_only.h"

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
      checkForUpdates(header, false, server.endpoint(), rules(), loaded.file, local / "data.vk", shortLimits());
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

// A price list dated as its folder.
std::string listDated(std::string_view date) {
  return encipher("datum cenovnika," + std::string(date) + ",x,2.5c,y,2025\r\nVelika Sarti,1\r\n@\r\n@\r\n@\r\n@\r\n");
}

struct FolderCase {
  const char* label;
  std::vector<ListEntry> listing;
  std::optional<std::string> chosen;
};

TEST(PriceListFolder, TheNewestDatedFolderWins) {
  auto folder = [](std::string name) { return ListEntry{true, std::move(name)}; };
  auto file = [](std::string name) { return ListEntry{false, std::move(name)}; };
  const std::vector<FolderCase> cases = {
      {"one folder, whatever its name", {file("AVAIL001TXT"), folder("price list")}, "price list"},
      {"one dated folder", {folder("15032026")}, "15032026"},
      {"name order is not date order", {folder("05032026"), folder("20042026")}, "20042026"},
      {"the later year", {folder("31122025"), folder("01012026"), folder("15062025")}, "01012026"},
      {"a dot listed first", {folder("."), folder(".."), folder("15032026")}, "15032026"},
      {"a trailing blank is not a date",
       {folder("20042026 "), folder("15032026"), folder(" 30042026")},
       "15032026"},
      {"not calendar dates", {folder("15032026"), folder("32012027"), folder("29022027"), folder("20250315")},
       "15032026"},
      {"a leap day", {folder("28022028"), folder("29022028")}, "29022028"},
      {"other names beside a date", {folder("arhiva"), folder("15032026"), folder("zz-older")}, "15032026"},
      {"no dated folder: the first one", {folder("b-list"), folder("a-list")}, "b-list"},
      {"a cut-off publication's staging folder is never taken",
       {folder("kalkulo-publish-15032026-a1b2c3"), folder("b-list")},
       "b-list"},
      {"nor a folder set aside by a cut-off replacement",
       {folder("kalkulo-replaced-15032026-a1b2c3"), folder("kalkulo-publish-15032026-d4e5f6")},
       std::nullopt},
      {"a name that only contains the prefix", {folder("old-kalkulo-publish-1")}, "old-kalkulo-publish-1"},
      {"a file named with a date", {file("30042026"), folder("15032026")}, "15032026"},
      {"only dots", {folder("."), folder("..")}, std::nullopt},
      {"no folder", {file("data.vk")}, std::nullopt},
      {"empty", {}, std::nullopt},
  };
  for (const FolderCase& c : cases) {
    EXPECT_EQ(choosePriceListFolder(c.listing), c.chosen) << c.label;
  }
}

TEST(PriceListFolder, DatesAreOrderedByTime) {
  EXPECT_LT(*folderDate("31122025"), *folderDate("01012026"));
  EXPECT_LT(*folderDate("20022026"), *folderDate("05032026"));
  EXPECT_LT(*folderDate("28022028"), *folderDate("29022028"));
  EXPECT_EQ(folderDate("15032026"), (FolderDate{2026, 74}));
  EXPECT_EQ(folderDate("1503202"), std::nullopt);
  EXPECT_EQ(folderDate("150320266"), std::nullopt);
  EXPECT_EQ(folderDate("15.03.2026"), std::nullopt);
  EXPECT_EQ(folderDate("00032026"), std::nullopt);
  EXPECT_EQ(folderDate("15132026"), std::nullopt);
}

// Old folders left beside the new one: real servers list by name.
TEST(RemotePriceListServer, TheNewestOfTwoDatedFoldersIsThePriceList) {
  ScratchDir serverRoot;
  const std::string newer = encipher("datum cenovnika,20.04.2026,x,2.5c,y,2026\r\nVelika Sarti,1\r\n@\r\n@\r\n@\r\n@\r\n");
  writeFile(serverRoot / "05032026/data.vk", encipher(PriceListText));
  writeFile(serverRoot / "20042026/data.vk", newer);
  FtpServer server = FtpServer::pyftpdlib(serverRoot.path());
  ASSERT_TRUE(server.running()) << server.log();

  ScratchDir dir;
  FtpConnection ftp(server.endpoint(), shortLimits());
  ASSERT_TRUE(connectFtp(ftp));
  EXPECT_EQ(findPriceListFolder(ftp), "20042026");
  EXPECT_EQ(ensureLocalPriceList(dir.path(), false, ftp, rules()).copy, LocalCopy::Downloaded);
  EXPECT_EQ(readFile(dir / "data.vk"), newer);

  // A copy of the older list is outdated.
  writeFile(dir / "data.vk", encipher(PriceListText));
  LockedFile file;
  ASSERT_TRUE(file.open(dir / "data.vk"));
  const UpdateOutcome update = checkForUpdates(headerWith(u"05.03.2026", u"2.5c"), false, server.endpoint(), rules(), file,
                                               dir / "data.vk", shortLimits());
  EXPECT_TRUE(update.remoteChecked);
  EXPECT_EQ(update.check, UpdateCheck::NewPriceList);
}

TEST(RemotePriceListOffline, OfflineRunsOnlyTheVersionCheck) {
  ScratchDir dir;
  writeFile(dir / "data.vk", "copy");
  LockedFile file;
  ASSERT_TRUE(file.open(dir / "data.vk"));
  // The endpoint leads nowhere; offline, nothing may try it.
  const FtpEndpoint nowhere{"127.0.0.1", ftptest::closedPort(), "u", "p"};
  const UpdateOutcome update =
      checkForUpdates(headerWith(u"01.01.2000", u"2.5c"), true, nowhere, rules(), file, dir / "data.vk", shortLimits());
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
      checkForUpdates(headerWith(u"15.03.2025", u"2.5c"), false, down, rules(), file, dir / "data.vk", shortLimits());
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

// The first download of data.vk: only a complete list that decodes whole
// (and, with a public key, carries its signature) becomes the local copy;
// leftovers of earlier runs go, the files of a running download stay.

std::span<const std::uint8_t> bytesOf(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

const std::string Text =
    "datum cenovnika,15.03.2025,x,2.5c,y,2025\r\nBeograd,40,20\r\n@\r\n@\r\n@\r\nSarti,Vila,1\r\n@\r\n";

struct Signer {
  SigningKey key = *generateSigningKey();
  std::string sign(std::string_view bytes) const {
    const SignatureBytes s = *signBytes(key.privatePem, bytesOf(bytes));
    return std::string(s.begin(), s.end());
  }
};

class Download : public ::testing::Test {
 protected:
  // The server's folder 15032025 holds data.vk and, when given, data.vk.sig.
  void serve(const std::string& list, const std::optional<std::string>& signature = std::nullopt) {
    writeFile(root / "15032025/data.vk", list);
    if (signature) writeFile(root / "15032025/data.vk.sig", *signature);
    server = FtpServer::pyftpdlib(root.path());
    ASSERT_TRUE(server.running()) << server.log();
  }
  LocalCopyOutcome fetch(const DownloadRules& rules) {
    FtpConnection ftp(server.endpoint(), shortLimits());
    EXPECT_TRUE(connectFtp(ftp));
    return ensureLocalPriceList(local.path(), false, ftp, rules);
  }
  static DownloadRules rules(std::optional<PublicKey> publicKey = std::nullopt, std::uint64_t maxBytes = UINT64_MAX) {
    DownloadRules r;
    r.cipher = testKey();
    r.maxBytes = maxBytes;
    r.publicKey = publicKey;
    return r;
  }

  ScratchDir root{"kalkulo-dl-root"};
  ScratchDir local{"kalkulo-dl-local"};
  FtpServer server;
};

TEST_F(Download, ARefusedTransferIsToldApart) {
  writeFile(root / "15032025/other.vk", "x");  // the folder is there, data.vk is not
  server = FtpServer::pyftpdlib(root.path());
  ASSERT_TRUE(server.running()) << server.log();
  const LocalCopyOutcome outcome = fetch(rules());
  EXPECT_EQ(outcome.copy, LocalCopy::DownloadFailed);
  EXPECT_EQ(outcome.failure, DownloadFailure::Refused);
  EXPECT_TRUE(folderNames(local.path()).empty());
}

TEST_F(Download, AStalledTransferIsInterrupted) {
  server = FtpServer::misbehaving("no-226");
  ASSERT_TRUE(server.running()) << server.log();
  const LocalCopyOutcome outcome = fetch(rules());
  EXPECT_EQ(outcome.copy, LocalCopy::DownloadFailed);
  EXPECT_EQ(outcome.failure, DownloadFailure::Interrupted);
  EXPECT_TRUE(folderNames(local.path()).empty());
}

TEST_F(Download, AReadOnlyWorkingFolderIsALocalWriteFailure) {
  serve(encipher(Text));
  const ftptest::ReadOnlyFolder readOnly(local.path());
  if (!readOnly.ok()) GTEST_SKIP() << "this file system cannot make a folder read-only";
  const LocalCopyOutcome outcome = fetch(rules());
  EXPECT_EQ(outcome.copy, LocalCopy::DownloadFailed);
  EXPECT_EQ(outcome.failure, DownloadFailure::LocalWrite);
}

// A signature file that is a FIFO (another user's, or a prank) is refused at
// once, never waited on; a folder there is named as such.
TEST_F(Download, ASignatureThatIsNotAFileFailsAtOnce) {
  const Signer agency;
  const std::string list = encipher(Text);
  writeFile(local / "data.vk", list);
  ASSERT_EQ(::mkfifo((local / "data.vk.sig").c_str(), 0600), 0);
  LoadRules load;
  load.publicKey = agency.key.publicKey;
  EXPECT_EQ(loadPriceList(local / "data.vk", testKey(), load).failure, LoadFailure::NotAuthentic);
  fs::remove(local / "data.vk.sig");
  fs::create_directory(local / "data.vk.sig");
  EXPECT_EQ(loadPriceList(local / "data.vk", testKey(), load).failure, LoadFailure::SignatureIsAFolder);
}

// A copy that fails its signature check (unsigned since the key was added,
// altered, its signature lost or a FIFO) is downloaded again with its
// signature; only a pair that verifies replaces it.
TEST_F(Download, AnUnverifiedCopyIsRecoveredFromTheServer) {
  const Signer agency;
  const std::string list = encipher(Text);
  std::string altered = list;
  altered[7] = static_cast<char>(altered[7] ^ 0x01);
  LoadRules load;
  load.publicKey = agency.key.publicKey;

  // Unsigned on the server as well: nothing changes, and the reason is told.
  serve(list);
  writeFile(local / "data.vk", altered);
  {
    FtpConnection ftp(server.endpoint(), shortLimits());
    const RecoveryOutcome outcome = recoverSignedCopy(local.path(), ftp, rules(agency.key.publicKey));
    EXPECT_TRUE(outcome.reachable);
    EXPECT_FALSE(outcome.recovered);
    EXPECT_EQ(outcome.failure, DownloadFailure::NotAuthentic);
    EXPECT_EQ(outcome.folder, "15032025");
    EXPECT_EQ(folderNames(local.path()), std::vector<std::string>{"data.vk"});
    EXPECT_EQ(readFile(local / "data.vk"), altered);
  }

  // Signed on the server: the pair becomes the copy, with a FIFO in the
  // signature's place replaced too.
  writeFile(root / "15032025/data.vk.sig", agency.sign(list));
  ASSERT_EQ(::mkfifo((local / "data.vk.sig").c_str(), 0600), 0);
  {
    FtpConnection ftp(server.endpoint(), shortLimits());
    const RecoveryOutcome outcome = recoverSignedCopy(local.path(), ftp, rules(agency.key.publicKey));
    EXPECT_TRUE(outcome.recovered);
    EXPECT_EQ(folderNames(local.path()), (std::vector<std::string>{"data.vk", "data.vk.sig"}));
    EXPECT_EQ(loadPriceList(local / "data.vk", testKey(), load).failure, LoadFailure::None);
  }

  // The server cannot be reached: not reachable, nothing changes.
  server.stop();
  writeFile(local / "data.vk", altered);
  FtpConnection ftp(FtpEndpoint{"127.0.0.1", ftptest::closedPort(), "u", "p"}, shortLimits());
  const RecoveryOutcome outcome = recoverSignedCopy(local.path(), ftp, rules(agency.key.publicKey));
  EXPECT_FALSE(outcome.reachable);
  EXPECT_FALSE(outcome.recovered);
  EXPECT_EQ(readFile(local / "data.vk"), altered);
}

TEST(StaleDownloads, LeftoversGoAndALiveDownloadStays) {
  ScratchDir dir{"kalkulo-stale"};
  writeFile(dir / "data.vk.part-123", std::string(1000, 'x'));
  writeFile(dir / "data.vk.part-456", "");
  writeFile(dir / "data.vk", "the local copy");
  writeFile(dir / "data.vk.partial", "not ours");
  writeFile(dir / "data.vk.sig.part-321", "a signature left behind");
  fs::create_directory(dir / "data.vk.part-folder");
  // Under the name of a download, but no download: removed, never opened.
  ASSERT_EQ(::mkfifo((dir / "data.vk.part-fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "data.vk", dir / "data.vk.sig.part-link");
  // A download that another run is writing holds its file locked.
  writeFile(dir / "data.vk.part-789", "being written");
  const int live = ::open((dir / "data.vk.part-789").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX | LOCK_NB), 0);

  removeStaleDownloads(dir.path());
  EXPECT_EQ(folderNames(dir.path()), (std::vector<std::string>{"data.vk", "data.vk.part-789", "data.vk.part-folder",
                                                               "data.vk.partial"}));
  ::close(live);
  removeStaleDownloads(dir.path());
  EXPECT_EQ(folderNames(dir.path()),
            (std::vector<std::string>{"data.vk", "data.vk.part-folder", "data.vk.partial"}));
}

// The decisions above the connection, on the in-process server: which
// folder, what is downloaded before anything local changes, what each
// failure leaves. The wire's own behaviour stays with the real servers above.
class RemoteLogic : public ::testing::Test {
 protected:
  UpdateOutcome check(const PriceListHeader& header, const fs::path& copy, LockedFile& file, bool offline = false) {
    return checkForUpdates(header, offline, server, rules(), file, copy);
  }
  static DownloadRules signedRules(std::optional<PublicKey> publicKey, std::uint64_t maxBytes = UINT64_MAX) {
    DownloadRules r = rules();
    r.maxBytes = maxBytes;
    r.publicKey = std::move(publicKey);
    return r;
  }

  ftptest::FakeFtp server;
  ScratchDir local{"kalkulo-logic-local"};
};

TEST_F(RemoteLogic, AnotherListOnTheServerReplacesTheCopyOnlyOnceItIsChecked) {
  const std::string served = listDated("01.04.2025");
  server.putFile("01042025/data.vk", served);
  server.putFile("zz-older/data.vk", "the wrong price list");
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly);
    ScratchDir dir;
    writeFile(dir / "data.vk", encipher(PriceListText));
    if (readOnly) {
      ASSERT_EQ(::chmod((dir / "data.vk").c_str(), 0444), 0);
    }
    LoadedPriceList loaded = loadPriceList(dir / "data.vk", testKey());
    ASSERT_EQ(loaded.failure, LoadFailure::None);
    // Another required version as well: the price-list notice comes first.
    const UpdateOutcome update = check(headerWith(u"15.03.2025", u"2.6"), dir / "data.vk", loaded.file);
    EXPECT_EQ(update.check, UpdateCheck::NewPriceList);
    EXPECT_EQ(update.server, ServerList::Replaced);
    EXPECT_EQ(update.serverFolder, "01042025");
    EXPECT_EQ(update.serverDate, u"01.04.2025");
    EXPECT_TRUE(update.newer);
    EXPECT_FALSE(loaded.file.isOpen());
    EXPECT_EQ(folderNames(dir.path()), std::vector<std::string>{"data.vk"});
    EXPECT_EQ(readFile(dir / "data.vk"), served);
  }
}

// The program never goes back in time on the server's word: a list older
// than the copy is not fetched, whatever the listing shows (here the only
// folder), and the copy stays open as it was.
TEST_F(RemoteLogic, AnOlderListOnTheServerNeverReplacesTheCopy) {
  server.putFile("15032025/data.vk", listDated("15.03.2025"));
  writeFile(local / "data.vk", listDated("20.04.2025"));
  LockedFile file;
  ASSERT_TRUE(file.open(local / "data.vk"));
  const UpdateOutcome update = check(headerWith(u"20.04.2025", u"2.5c"), local / "data.vk", file);
  EXPECT_EQ(update.check, UpdateCheck::UpToDate);
  EXPECT_EQ(update.server, ServerList::Older);
  EXPECT_TRUE(update.remoteChecked);
  EXPECT_FALSE(update.newer);
  EXPECT_EQ(update.serverFolder, "15032025");
  EXPECT_EQ(update.serverDate, u"15.03.2025");
  EXPECT_TRUE(server.downloads().empty());
  EXPECT_TRUE(file.isOpen());
  EXPECT_EQ(readFile(local / "data.vk"), listDated("20.04.2025"));
  EXPECT_EQ(folderNames(local.path()), std::vector<std::string>{"data.vk"});
}

// Another list on the server that is not taken: the copy, still open, stays
// as it was, and the program goes on with it.
struct KeptCase {
  const char* label;
  std::function<void(ftptest::FakeFtp&)> serve;
  ServerList server;
  DownloadFailure failure;
  std::string serverFolder;
};

TEST_F(RemoteLogic, AnotherListThatIsNotTakenKeepsTheCopy) {
  const std::vector<KeptCase> cases = {
      // The server's folder exists before its list is uploaded.
      {"an empty new folder",
       [](ftptest::FakeFtp& f) {
         f.putFile("15032025/data.vk", encipher(PriceListText));
         f.putFolder("20042025");
       },
       ServerList::NotFetched, DownloadFailure::Refused, "20042025"},
      {"a transfer that breaks off",
       [](ftptest::FakeFtp& f) {
         f.putFile("20042025/data.vk", listDated("20.04.2025"));
         f.brokenDownloads["20042025/data.vk"] = FtpError::Timeout;
       },
       ServerList::NotFetched, DownloadFailure::Interrupted, "20042025"},
      {"not a whole price list", [](ftptest::FakeFtp& f) { f.putFile("20042025/data.vk", std::string(64, 'x')); },
       ServerList::NotFetched, DownloadFailure::Invalid, "20042025"},
      // An older list in a newer folder would be found different at every
      // start.
      {"a list dated other than its folder",
       [](ftptest::FakeFtp& f) { f.putFile("20042025/data.vk", listDated("15.03.2025")); }, ServerList::Misdated,
       DownloadFailure::None, "20042025"},
  };
  const std::string copy = listDated("16.03.2025");
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(c.label);
    ftptest::FakeFtp fresh;
    c.serve(fresh);
    writeFile(local / "data.vk", copy);
    for (int start = 0; start < 3; ++start) {  // and again at every later start
      LoadedPriceList loaded = loadPriceList(local / "data.vk", testKey());
      ASSERT_EQ(loaded.failure, LoadFailure::None);
      const UpdateOutcome update =
          checkForUpdates(headerWith(u"16.03.2025", u"2.5c"), false, fresh, rules(), loaded.file, local / "data.vk");
      EXPECT_EQ(update.check, UpdateCheck::UpToDate);
      EXPECT_TRUE(update.remoteChecked);
      EXPECT_EQ(update.server, c.server);
      EXPECT_EQ(update.failure, c.failure);
      EXPECT_EQ(update.serverFolder, c.serverFolder);
      EXPECT_TRUE(update.newer);
      if (c.server == ServerList::Misdated) {
        EXPECT_EQ(update.serverDate, u"15.03.2025");
      }
      EXPECT_TRUE(loaded.file.isOpen());
      EXPECT_EQ(folderNames(local.path()), std::vector<std::string>{"data.vk"});
      EXPECT_EQ(readFile(local / "data.vk"), copy);
    }
  }
}

TEST_F(RemoteLogic, AnotherRequiredVersionKeepsTheCopy) {
  server.putFile("15032025/data.vk", encipher(PriceListText));
  for (const char16_t* version : {u"2.5C", u"2.5c ", u"2.6", u""}) {
    writeFile(local / "data.vk", "copy");
    LockedFile file;
    ASSERT_TRUE(file.open(local / "data.vk"));
    for (bool offline : {false, true}) {
      server.calls.clear();
      const UpdateOutcome update = check(headerWith(u"15.03.2025", version), local / "data.vk", file, offline);
      EXPECT_EQ(update.check, UpdateCheck::NewVersion);
      EXPECT_EQ(update.requiredVersion, version);
      EXPECT_EQ(update.remoteChecked, !offline);
      EXPECT_EQ(update.server, offline ? ServerList::NotChecked : ServerList::Same);
      EXPECT_EQ(server.calls.empty(), offline) << "offline, nothing is asked of the server";
      EXPECT_TRUE(server.downloads().empty()) << "the same folder: nothing downloaded";
      EXPECT_EQ(readFile(local / "data.vk"), "copy");
    }
  }
}

// At start-up the update check runs on the connection that the connection
// test opened: one that is still open is used as it is, one that a download
// closed logs in again, and one that cannot log in again skips the check.
TEST_F(RemoteLogic, TheUpdateCheckSharesTheStartupConnection) {
  server.putFile("15032025/data.vk", encipher(PriceListText));
  const struct {
    const char* label;
    bool closed;  // a first download closed it
    FtpError login;
    std::vector<std::string> calls;
    ServerList found;
  } cases[] = {
      {"left open by the connection test", false, FtpError::None, {"list "}, ServerList::Same},
      {"closed by a download", true, FtpError::None, {"list ", "connect"}, ServerList::Same},
      {"closed, and the login now refused", true, FtpError::Login, {"list ", "connect"}, ServerList::NotChecked},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ftptest::FakeFtp ftp = server;
    ASSERT_TRUE(connectFtp(ftp));
    if (c.closed) ftp.close();
    ftp.connectError = c.login;
    ftp.calls.clear();
    writeFile(local / "data.vk", "copy");
    LockedFile file;
    ASSERT_TRUE(file.open(local / "data.vk"));
    const UpdateOutcome update =
        checkForUpdates(headerWith(u"15.03.2025", u"2.5c"), false, ftp, rules(), file, local / "data.vk");
    EXPECT_EQ(ftp.calls, c.calls);
    EXPECT_EQ(update.check, UpdateCheck::UpToDate);
    EXPECT_EQ(update.server, c.found);
    EXPECT_EQ(update.remoteChecked, c.found != ServerList::NotChecked);
  }
}

TEST_F(RemoteLogic, TheStampIsComparedExactly) {
  server.putFile("15032025/data.vk", encipher(PriceListText));
  for (const char16_t* date : {u"15.03.2025 ", u"15.3.2025", u"", u"1503.2025", u"15.03.2025"}) {
    SCOPED_TRACE(utf16ToUtf8(date));
    writeFile(local / "data.vk", "copy");
    LockedFile file;
    ASSERT_TRUE(file.open(local / "data.vk"));
    server.calls.clear();
    const UpdateOutcome update = check(headerWith(date, u"2.5c"), local / "data.vk", file);
    // Only a date whose stamp is the folder's name exactly is the same list;
    // for any other the server's list is fetched.
    const bool same = date == std::u16string_view(u"1503.2025") || date == std::u16string_view(u"15.03.2025");
    EXPECT_EQ(update.check, same ? UpdateCheck::UpToDate : UpdateCheck::NewPriceList);
    EXPECT_EQ(server.downloads().empty(), same);
  }
}

// Whatever ends a first download, no data.vk (nor a part file) is left that
// a later start would take for the local copy.
struct FirstDownloadCase {
  const char* label;
  std::function<void(ftptest::FakeFtp&)> serve;
  LocalCopy copy;
  DownloadFailure failure;
};

TEST_F(RemoteLogic, AFailedFirstDownloadLeavesNothingBehind) {
  auto listBreaking = [](FtpError error) {
    return [error](ftptest::FakeFtp& f) {
      f.putFile("15032025/data.vk", encipher(PriceListText));
      f.brokenDownloads["15032025/data.vk"] = error;
    };
  };
  const std::vector<FirstDownloadCase> cases = {
      {"no folder in the listing",
       [](ftptest::FakeFtp& f) {
         f.putFile("data.vk", "a file, not a folder");
         f.putFile("AVAIL001TXT", "x");
       },
       LocalCopy::ServerUnusable, DownloadFailure::None},
      {"the listing fails", [](ftptest::FakeFtp& f) { f.listError = FtpError::Timeout; }, LocalCopy::ServerUnusable,
       DownloadFailure::None},
      // Closed with a normal final reply, but cut within a line (of the
      // folder 20042025): the folder chosen from it could be an older one.
      {"the listing cut off within a line",
       [](ftptest::FakeFtp& f) {
         f.putFile("15032025/data.vk", encipher(PriceListText));
         f.loginListing = "drwxr-xr-x 2 o g 4096 Mar 15 10:00 15032025\r\ndrwxr-xr-x 2 o g 4096 Apr 20 10:00 2004";
       },
       LocalCopy::ServerUnusable, DownloadFailure::None},
      {"no data.vk in the folder", [](ftptest::FakeFtp& f) { f.putFile("15032025/other.vk", "x"); },
       LocalCopy::DownloadFailed, DownloadFailure::Refused},
      {"refused midway", listBreaking(FtpError::Refused), LocalCopy::DownloadFailed, DownloadFailure::Refused},
      {"login refused on the way", listBreaking(FtpError::Login), LocalCopy::DownloadFailed,
       DownloadFailure::Refused},
      {"TLS refused on the way", listBreaking(FtpError::Tls), LocalCopy::DownloadFailed, DownloadFailure::Refused},
      {"stalled", listBreaking(FtpError::Timeout), LocalCopy::DownloadFailed, DownloadFailure::Interrupted},
      {"connection lost", listBreaking(FtpError::Connect), LocalCopy::DownloadFailed, DownloadFailure::Interrupted},
      {"cancelled", listBreaking(FtpError::Cancelled), LocalCopy::DownloadFailed, DownloadFailure::Interrupted},
      {"short of its announced size", listBreaking(FtpError::Transfer), LocalCopy::DownloadFailed,
       DownloadFailure::Invalid},
      {"passed the limit midway", listBreaking(FtpError::TooLarge), LocalCopy::DownloadFailed,
       DownloadFailure::TooLarge},
  };
  for (const FirstDownloadCase& c : cases) {
    SCOPED_TRACE(c.label);
    ftptest::FakeFtp fresh;
    c.serve(fresh);
    ScratchDir dir;
    const LocalCopyOutcome outcome = ensureLocalPriceList(dir.path(), false, fresh, rules());
    EXPECT_EQ(outcome.copy, c.copy);
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_TRUE(folderNames(dir.path()).empty());
    EXPECT_EQ(fresh.calls.back(), "close") << "the connection is closed after the attempt";

    // The remote check skips a server without a usable listing, as when
    // offline.
    if (c.copy != LocalCopy::ServerUnusable) continue;
    writeFile(dir / "data.vk", "copy");
    LockedFile file;
    ASSERT_TRUE(file.open(dir / "data.vk"));
    const UpdateOutcome update =
        checkForUpdates(headerWith(u"15.03.2025", u"2.5c"), false, fresh, rules(), file, dir / "data.vk");
    EXPECT_EQ(update.check, UpdateCheck::UpToDate);
    EXPECT_FALSE(update.remoteChecked);
    EXPECT_EQ(readFile(dir / "data.vk"), "copy");
  }
}

// Lines that are not entries ("total 8" as "ls -l" begins, the rest of a
// name with a line feed) are passed over, and the folders after them read.
TEST_F(RemoteLogic, TheListingIsReadPastLinesThatAreNotEntries) {
  const std::string newer = listDated("20.04.2025");
  server.putFile("15032025/data.vk", listDated("15.03.2025"));
  server.putFile("20042025/data.vk", newer);
  server.loginListing =
      "total 8\r\n"
      "-rw-r--r-- 1 o g 42 Mar 15 10:00 notes\nsecond line.txt\r\n"
      "drwxr-xr-x 2 o g 4096 Mar 15 10:00 15032025\r\n"
      "drwxr-xr-x 2 o g 4096 Apr 20 10:00 20042025\r\n";
  EXPECT_EQ(findPriceListFolder(server), "20042025");
  EXPECT_EQ(ensureLocalPriceList(local.path(), false, server, rules()).copy, LocalCopy::Downloaded);
  EXPECT_EQ(readFile(local / "data.vk"), newer);
}

struct CutCase {
  const char* label;
  std::string served;
  std::uint64_t maxBytes;
  DownloadFailure failure;
};

// The transfer is complete as far as the wire goes; only the content tells.
TEST_F(RemoteLogic, OnlyAWholePriceListBecomesTheCopy) {
  const std::string whole = encipher(Text);
  const std::vector<CutCase> cases = {
      {"cut in the last section", whole.substr(0, whole.size() - 40), UINT64_MAX, DownloadFailure::Invalid},
      {"last terminator without its line end", encipher(Text.substr(0, Text.size() - 2)), UINT64_MAX,
       DownloadFailure::Invalid},
      {"not a price list", std::string(200, 'x'), UINT64_MAX, DownloadFailure::Invalid},
      {"empty", "", UINT64_MAX, DownloadFailure::Invalid},
      {"one byte past the limit", whole, whole.size() - 1, DownloadFailure::TooLarge},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.label);
    server.putFile("15032025/data.vk", c.served);
    const LocalCopyOutcome outcome = ensureLocalPriceList(local.path(), false, server, signedRules({}, c.maxBytes));
    EXPECT_EQ(outcome.copy, LocalCopy::DownloadFailed);
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_TRUE(folderNames(local.path()).empty()) << "nothing kept, so the next start downloads again";
  }
  server.putFile("15032025/data.vk", whole);
  EXPECT_EQ(ensureLocalPriceList(local.path(), false, server, signedRules({}, whole.size())).copy,
            LocalCopy::Downloaded)
      << "exactly the limit";
  EXPECT_EQ(readFile(local / "data.vk"), whole);
}

struct SignatureCase {
  const char* label;
  bool flipListBit;
  bool flipSignatureBit;
  bool signatureOnServer;
  bool otherKey;
};

TEST_F(RemoteLogic, TheSignatureFlow) {
  const Signer agency;
  const Signer stranger;
  const std::string list = encipher(Text);
  const std::vector<SignatureCase> cases = {
      {"a bit flipped in the list", true, false, true, false},
      {"a bit flipped in the signature", false, true, true, false},
      {"no signature on the server", false, false, false, false},
      {"signed with another key", false, false, true, true},
  };
  for (const SignatureCase& c : cases) {
    SCOPED_TRACE(c.label);
    ftptest::FakeFtp fresh;
    std::string served = list;
    std::string signature = (c.otherKey ? stranger : agency).sign(list);
    if (c.flipListBit) served[served.size() / 2] = static_cast<char>(served[served.size() / 2] ^ 0x04);
    if (c.flipSignatureBit) signature[10] = static_cast<char>(signature[10] ^ 0x01);
    fresh.putFile("15032025/data.vk", served);
    if (c.signatureOnServer) fresh.putFile("15032025/data.vk.sig", signature);
    const LocalCopyOutcome outcome = ensureLocalPriceList(local.path(), false, fresh, signedRules(agency.key.publicKey));
    EXPECT_EQ(outcome.copy, LocalCopy::DownloadFailed);
    EXPECT_EQ(outcome.failure, DownloadFailure::NotAuthentic);
    EXPECT_TRUE(folderNames(local.path()).empty());
  }

  // A signature that cannot be fetched for another reason says why.
  server.putFile("15032025/data.vk", list);
  server.putFile("15032025/data.vk.sig", agency.sign(list));
  server.brokenDownloads["15032025/data.vk.sig"] = FtpError::Timeout;
  const LocalCopyOutcome broken = ensureLocalPriceList(local.path(), false, server, signedRules(agency.key.publicKey));
  EXPECT_EQ(broken.failure, DownloadFailure::Interrupted);
  EXPECT_EQ(broken.transfer.error, FtpError::Timeout);  // the detail, for the log
  EXPECT_TRUE(folderNames(local.path()).empty());
  // The list comes before its signature.
  EXPECT_EQ(server.downloads(), (std::vector<std::string>{"15032025/data.vk", "15032025/data.vk.sig"}));

  // The genuine pair: both kept, and every later start verifies them.
  server.brokenDownloads.clear();
  ASSERT_EQ(ensureLocalPriceList(local.path(), false, server, signedRules(agency.key.publicKey)).copy,
            LocalCopy::Downloaded);
  EXPECT_EQ(folderNames(local.path()), (std::vector<std::string>{"data.vk", "data.vk.sig"}));
  LoadRules load;
  load.publicKey = agency.key.publicKey;
  EXPECT_EQ(loadPriceList(local / "data.vk", testKey(), load).failure, LoadFailure::None);
  load.publicKey = stranger.key.publicKey;
  EXPECT_EQ(loadPriceList(local / "data.vk", testKey(), load).failure, LoadFailure::NotAuthentic);

  // Altered on disk afterwards, or its signature gone: refused at start.
  load.publicKey = agency.key.publicKey;
  std::string altered = list;
  altered[5] = static_cast<char>(altered[5] ^ 0x80);
  writeFile(local / "data.vk", altered);
  EXPECT_EQ(loadPriceList(local / "data.vk", testKey(), load).failure, LoadFailure::NotAuthentic);
  writeFile(local / "data.vk", list);
  fs::remove(local / "data.vk.sig");
  EXPECT_EQ(loadPriceList(local / "data.vk", testKey(), load).failure, LoadFailure::NotAuthentic);
  // Without a public key the program behaves as before.
  EXPECT_EQ(loadPriceList(local / "data.vk", testKey()).failure, LoadFailure::None);
}

// A folder where the signature goes is not the program's: the copy is
// refused for it, not as altered, and no download starts that could only
// fail to place the signature (after replacing the list); the folder stays.
TEST_F(RemoteLogic, AFolderInTheSignaturesPlaceIsNamedAndLeftAlone) {
  const Signer agency;
  const std::string list = encipher(Text);
  server.putFile("15032025/data.vk", list);
  server.putFile("15032025/data.vk.sig", agency.sign(list));
  LoadRules load;
  load.publicKey = agency.key.publicKey;
  for (const bool withCopy : {false, true}) {
    SCOPED_TRACE(withCopy ? "beside a copy" : "no copy yet");
    ScratchDir dir;
    if (withCopy) writeFile(dir / "data.vk", list);
    fs::create_directory(dir / "data.vk.sig");
    writeFile(dir / "data.vk.sig" / "x", "kept");
    if (withCopy) {
      EXPECT_EQ(loadPriceList(dir / "data.vk", testKey(), load).failure, LoadFailure::SignatureIsAFolder);
    }
    const LocalCopyOutcome copy = ensureLocalPriceList(dir.path(), false, server, signedRules(agency.key.publicKey));
    if (!withCopy) {
      EXPECT_EQ(copy.copy, LocalCopy::DownloadFailed);
      EXPECT_EQ(copy.failure, DownloadFailure::SignatureIsAFolder);
    }
    const RecoveryOutcome recovery = recoverSignedCopy(dir.path(), server, signedRules(agency.key.publicKey));
    EXPECT_FALSE(recovery.recovered);
    EXPECT_EQ(recovery.failure, DownloadFailure::SignatureIsAFolder);
    EXPECT_TRUE(server.downloads().empty());
    EXPECT_EQ(readFile(dir / "data.vk.sig" / "x"), "kept");
    if (withCopy) {
      EXPECT_EQ(readFile(dir / "data.vk"), list);
    }
  }
}

}  // namespace
}  // namespace kalkulo

// The first download of data.vk: only a complete list that decodes whole
// (and, with a public key, carries its signature) becomes the local copy;
// leftovers of earlier runs go, the files of a running download stay.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <span>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "platform/signature.h"
#include "pricelist/load.h"
#include "pricelist/remote.h"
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
  key.key.fill(0x5A);
  key.iv.fill(0xA5);
  return key;
}

std::span<const std::uint8_t> bytesOf(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string encipher(std::string_view plain) {
  const std::vector<std::uint8_t> bytes = encryptCts(bytesOf(plain), testKey());
  return std::string(bytes.begin(), bytes.end());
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

struct CutCase {
  const char* label;
  std::string served;
  std::uint64_t maxBytes;
  DownloadFailure failure;
};

// What the server sends is complete as far as the transfer goes (pyftpdlib
// announces the size of what it has); only the content tells.
TEST_F(Download, OnlyAWholePriceListBecomesTheCopy) {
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
    server.stop();
    serve(c.served);
    const LocalCopyOutcome outcome = fetch(rules(std::nullopt, c.maxBytes));
    EXPECT_EQ(outcome.copy, LocalCopy::DownloadFailed);
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_TRUE(folderNames(local.path()).empty()) << "nothing kept, so the next start downloads again";
  }
  server.stop();
  serve(whole);
  EXPECT_EQ(fetch(rules(std::nullopt, whole.size())).copy, LocalCopy::Downloaded) << "exactly the limit";
  EXPECT_EQ(readFile(local / "data.vk"), whole);
}

TEST_F(Download, ARefusedTransferIsToldApart) {
  writeFile(root / "15032025/other.vk", "x");  // the folder is there, data.vk is not
  server = FtpServer::pyftpdlib(root.path());
  ASSERT_TRUE(server.running()) << server.log();
  const LocalCopyOutcome outcome = fetch(rules());
  EXPECT_EQ(outcome.copy, LocalCopy::DownloadFailed);
  EXPECT_EQ(outcome.failure, DownloadFailure::Refused);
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

struct SignatureCase {
  const char* label;
  bool flipListBit;
  bool flipSignatureBit;
  bool signatureOnServer;
  bool otherKey;
};

TEST_F(Download, TheSignatureFlow) {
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
    server.stop();
    fs::remove_all(root / "15032025");
    std::string served = list;
    std::string signature = (c.otherKey ? stranger : agency).sign(list);
    if (c.flipListBit) served[served.size() / 2] = static_cast<char>(served[served.size() / 2] ^ 0x04);
    if (c.flipSignatureBit) signature[10] = static_cast<char>(signature[10] ^ 0x01);
    serve(served, c.signatureOnServer ? std::optional(signature) : std::nullopt);
    const LocalCopyOutcome outcome = fetch(rules(agency.key.publicKey));
    EXPECT_EQ(outcome.copy, LocalCopy::DownloadFailed);
    EXPECT_EQ(outcome.failure, DownloadFailure::NotAuthentic);
    EXPECT_TRUE(folderNames(local.path()).empty());
  }

  // The genuine pair: both kept, and every later start verifies them.
  server.stop();
  serve(list, agency.sign(list));
  ASSERT_EQ(fetch(rules(agency.key.publicKey)).copy, LocalCopy::Downloaded);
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

TEST(StaleDownloads, LeftoversGoAndALiveDownloadStays) {
  ScratchDir dir{"kalkulo-stale"};
  writeFile(dir / "data.vk.part-123", std::string(1000, 'x'));
  writeFile(dir / "data.vk.part-456", "");
  writeFile(dir / "data.vk", "the local copy");
  writeFile(dir / "data.vk.partial", "not ours");
  fs::create_directory(dir / "data.vk.part-folder");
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

}  // namespace
}  // namespace kalkulo

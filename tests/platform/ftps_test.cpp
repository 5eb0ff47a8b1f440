// Explicit FTPS against pyftpdlib's TLS handler (a certificate made for the
// test), and an IPv6 host written in brackets in the settings.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "platform/ftp.h"
#include "platform/settings.h"
#include "pricelist/remote.h"
#include "support/ftp_server.h"

namespace kalkulo {
namespace {

using ftptest::FtpServer;
using ftptest::ScratchDir;
using ftptest::shortLimits;
using ftptest::writeFile;

class FtpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(root / "20250315/data.vk", "price list bytes");
    tlsServer = FtpServer::serve("127.0.0.1", root.path(), true, certificates.path());
    ASSERT_TRUE(tlsServer.running()) << tlsServer.log();
    std::smatch match;
    const std::string log = tlsServer.log();
    ASSERT_TRUE(std::regex_search(log, match, std::regex("FINGERPRINT ([0-9a-f]{64})"))) << log;
    fingerprint = parseFingerprint(match[1].str());
    ASSERT_TRUE(fingerprint);
  }

  FtpEndpoint endpoint(FtpTls tls, std::optional<std::array<std::uint8_t, 32>> pinned = std::nullopt) const {
    FtpEndpoint e = tlsServer.endpoint();
    e.tls = tls;
    e.tlsFingerprint = pinned;
    return e;
  }

  ScratchDir root{"kalkulo-ftps-root"};
  ScratchDir certificates{"kalkulo-ftps-cert"};
  FtpServer tlsServer;
  std::optional<std::array<std::uint8_t, 32>> fingerprint;
};

// The server refuses every command outside TLS: a login that works proves an
// encrypted control connection, a listing an encrypted data connection.
TEST_F(FtpsTest, EachSettingAgainstATlsServer) {
  std::array<std::uint8_t, 32> wrong = *fingerprint;
  wrong[0] ^= 1;
  const struct {
    const char* label;
    FtpEndpoint endpoint;
    bool works;
    FtpError error;
  } cases[] = {
      {"try takes a certificate that does not verify", endpoint(FtpTls::Try), true, FtpError::None},
      {"required refuses a certificate that does not verify", endpoint(FtpTls::Required), false, FtpError::Tls},
      {"required takes the pinned certificate", endpoint(FtpTls::Required, fingerprint), true, FtpError::None},
      {"required refuses another certificate than the pinned one", endpoint(FtpTls::Required, wrong), false,
       FtpError::Tls},
      {"try refuses another certificate than the pinned one", endpoint(FtpTls::Try, wrong), false, FtpError::Tls},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FtpConnection ftp(c.endpoint, shortLimits());
    EXPECT_EQ(ftp.connect(), c.works);
    EXPECT_EQ(ftp.lastError(), c.error);
    if (c.works) {
      EXPECT_EQ(findPriceListFolder(ftp), "20250315");
      EXPECT_EQ(ftp.downloadToMemory("20250315/data.vk", 100), "price list bytes");
    }
  }
  FtpConnection plain(endpoint(FtpTls::Off), shortLimits());
  EXPECT_FALSE(plain.connect()) << "the server takes no login in the clear";
}

TEST_F(FtpsTest, RequiredRefusesAServerWithoutTls) {
  FtpServer server = FtpServer::pyftpdlib(root.path());
  ASSERT_TRUE(server.running()) << server.log();
  FtpEndpoint e = server.endpoint();
  e.tls = FtpTls::Required;
  FtpConnection ftp(e, shortLimits());
  EXPECT_FALSE(ftp.connect());
  EXPECT_EQ(ftp.lastError(), FtpError::Tls);
  e.tls = FtpTls::Try;
  FtpConnection fallback(e, shortLimits());
  EXPECT_TRUE(fallback.connect()) << "try goes on in the clear with a plain server";
  EXPECT_EQ(findPriceListFolder(fallback), "20250315");
}

TEST(FtpIpv6, ABracketedAddressFromTheSettingsReachesTheServer) {
  ScratchDir root{"kalkulo-ftp6-root"};
  writeFile(root / "20250315/data.vk", "price list bytes");
  FtpServer server = FtpServer::serve("::1", root.path());
  if (!server.running()) GTEST_SKIP() << "no IPv6 loopback: " << server.log();

  ScratchDir dir{"kalkulo-ftp6-ini"};
  std::ofstream(dir / "kalkulo.ini") << "[ftp]\nhost=[::1]:" << server.port() << "\nuser=" << ftptest::TestUser
                                     << "\npassword=" << ftptest::TestPassword
                                     << "\n[pricelist]\nkey=2b7e151628aed2a6abf7158809cf4f3c\n"
                                        "iv=000102030405060708090a0b0c0d0e0f\n[agency]\nwebHost=w\n";
  const SettingsResult settings = loadSettings(dir / "kalkulo.ini");
  ASSERT_TRUE(settings.settings) << settings.error.setting;
  EXPECT_EQ(settings.settings->ftp.host, "::1");
  EXPECT_EQ(ftpUrl(settings.settings->ftp, ""), "ftp://[::1]:" + std::to_string(server.port()) + "/");
  FtpConnection ftp(settings.settings->ftp, shortLimits());
  ASSERT_TRUE(ftp.connect()) << server.log();
  EXPECT_EQ(findPriceListFolder(ftp), "20250315");
  EXPECT_EQ(ftp.downloadToMemory("20250315/data.vk", 100), "price list bytes");
}

}  // namespace
}  // namespace kalkulo

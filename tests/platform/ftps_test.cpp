// Explicit FTPS against pyftpdlib's TLS handler (a certificate made for the
// test), and an IPv6 host written in brackets in the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "platform/ftp.h"
#include "platform/known_servers.h"
#include "platform/settings.h"
#include "pricelist/remote.h"
#include "support/ftp_server.h"
#include "support/scripted_ftp_server.h"
#include "support/tcp_forwarder.h"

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

// One address (the forwarder's port) that reaches first the TLS server and
// then another server, as a man in the middle would; the connections
// remember what they saw in a file of known servers.
class FtpsTrustTest : public FtpsTest {
 protected:
  void SetUp() override {
    FtpsTest::SetUp();
    forwarder = std::make_unique<ftptest::TcpForwarder>(tlsServer.port());
    ASSERT_TRUE(forwarder->running());
  }
  FtpEndpoint viaForwarder(FtpTls tls) const {
    FtpEndpoint e = endpoint(tls);
    e.port = forwarder->port();
    e.knownServers = local / KnownServersFileName;
    return e;
  }
  std::string serverName() const { return "127.0.0.1:" + std::to_string(forwarder->port()); }
  std::map<std::string, KnownServer> known() const { return readKnownServers(local / KnownServersFileName).value(); }
  bool firstUse() {
    FtpConnection ftp(viaForwarder(FtpTls::Try), shortLimits());
    return ftp.connect() && findPriceListFolder(ftp) == "20250315";
  }

  std::unique_ptr<ftptest::TcpForwarder> forwarder;
  ScratchDir local{"kalkulo-known"};
};

// A self-signed server is trusted on first use: its key is remembered, it
// is taken again, and another key at the same address is refused until its
// line is deleted.
TEST_F(FtpsTrustTest, ASelfSignedServerIsTrustedOnFirstUseAndAnotherKeyRefused) {
  ASSERT_TRUE(firstUse());
  const auto servers = known();
  ASSERT_EQ(servers.size(), 1u);
  const KnownServer first = servers.at(serverName());
  EXPECT_FALSE(first.verified);
  EXPECT_TRUE(first.key.starts_with("sha256//")) << first.key;
  EXPECT_EQ(std::filesystem::status(local / KnownServersFileName).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_TRUE(firstUse()) << "the same key again";

  ScratchDir otherCertificate{"kalkulo-ftps-cert2"};
  FtpServer other = FtpServer::serve("127.0.0.1", root.path(), true, otherCertificate.path());
  ASSERT_TRUE(other.running()) << other.log();
  forwarder->retarget(other.port());
  for (const FtpTls tls : {FtpTls::Try, FtpTls::Required, FtpTls::Off}) {
    FtpConnection ftp(viaForwarder(tls), shortLimits());
    EXPECT_FALSE(ftp.connect());
    EXPECT_EQ(ftp.lastError(), FtpError::Tls);
    EXPECT_EQ(ftp.tlsRefusal(), TlsRefusal::KeyChanged);
  }
  EXPECT_EQ(known().at(serverName()), first) << "the remembered key stays";

  std::filesystem::remove(local / KnownServersFileName);  // the user accepts the new key
  ASSERT_TRUE(firstUse());
  EXPECT_NE(known().at(serverName()).key, first.key);
}

// The server spoke TLS once; now the address answers AUTH with 500 (a man in
// the middle who strips TLS): under every setting the connection ends before
// USER and PASS. Without that memory, "try" still logs in to a plain server.
TEST_F(FtpsTrustTest, AServerThatSpokeTlsOnceNeverGetsThePasswordInTheClear) {
  ftptest::ScriptedServer plain({"", false, ""});
  ASSERT_TRUE(plain.running());
  ASSERT_TRUE(firstUse());
  forwarder->retarget(plain.endpoint().port);
  for (const FtpTls tls : {FtpTls::Try, FtpTls::Required, FtpTls::Off}) {
    FtpConnection ftp(viaForwarder(tls), shortLimits());
    EXPECT_FALSE(ftp.connect());
    EXPECT_EQ(ftp.lastError(), FtpError::Tls);
    EXPECT_EQ(ftp.tlsRefusal(), TlsRefusal::NoLongerOffered);
  }
  // Settings that require TLS of a server never seen with it: the same.
  FtpEndpoint fresh = viaForwarder(FtpTls::Required);
  fresh.knownServers.clear();
  FtpEndpoint pinned = viaForwarder(FtpTls::Try);
  pinned.knownServers.clear();
  pinned.tlsFingerprint = fingerprint;
  for (const FtpEndpoint& e : {fresh, pinned}) {
    FtpConnection ftp(e, shortLimits());
    EXPECT_FALSE(ftp.connect());
    EXPECT_EQ(ftp.tlsRefusal(), TlsRefusal::Failed);
  }
  std::vector<std::string> commands = plain.commands();
  for (const std::string& command : commands) {
    EXPECT_FALSE(command.starts_with("USER") || command.starts_with("PASS")) << command;
  }
  EXPECT_FALSE(commands.empty()) << "the connections reached the server";

  FtpEndpoint neverSeen = viaForwarder(FtpTls::Try);
  neverSeen.knownServers.clear();
  FtpConnection ftp(neverSeen, shortLimits());
  EXPECT_TRUE(ftp.connect()) << "try goes on in the clear with a server never seen with TLS";
  commands = plain.commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), std::string("USER ") + ftptest::TestUser), commands.end());
}

// A file of known servers that cannot be trusted is not taken for empty: the
// connection is refused, and nothing is sent.
TEST_F(FtpsTrustTest, AnUnreadableFileOfKnownServersRefusesTheConnection) {
  ftptest::writeFile(local / KnownServersFileName, "127.0.0.1:21 something else\n");
  FtpConnection ftp(viaForwarder(FtpTls::Try), shortLimits());
  EXPECT_FALSE(ftp.connect());
  EXPECT_EQ(ftp.lastError(), FtpError::Tls);
  EXPECT_EQ(ftp.tlsRefusal(), TlsRefusal::KnownServers);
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

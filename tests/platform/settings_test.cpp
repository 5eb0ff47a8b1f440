// The settings file kalkulo.ini: good and broken files, and the setting named
// in the error.
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kalkulo {
namespace {

namespace fs = std::filesystem;

const std::string Password = "Tajna-Lozinka-42";
const std::string KeyHex = "2b7e151628aed2a6abf7158809cf4f3c";
const std::string IvHex = "000102030405060708090a0b0c0d0e0f";

struct Lines {
  std::string host = "host=127.0.0.1:2121";
  std::string user = "user=demo";
  std::string password = "password=" + Password;
  std::string key = "key=" + KeyHex;
  std::string iv = "iv=" + IvHex;
  std::string webHost = "webHost=www.veluna.example";

  std::string text() const {
    return "; demo settings\n[ftp]\n" + host + "\n" + user + "\n" + password + "\n\n[pricelist]\n" + key + "\n" + iv +
           "\n\n[agency]\n" + webHost + "\n";
  }
};

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kalkulo-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = dir_ / "kalkulo.ini";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // QSettings keeps files it has parsed in a cache of the process, keyed by
  // name, size and time; every case therefore gets a file of its own.
  SettingsResult load(const std::string& text) {
    file_ = dir_ / ("kalkulo-" + std::to_string(++count_) + ".ini");
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << text;
    return loadSettings(file_);
  }
  int count_ = 0;
  fs::path dir_;
  fs::path file_;
};

TEST_F(SettingsTest, ReadsEverySetting) {
  const SettingsResult result = load(Lines{}.text());
  ASSERT_TRUE(result.settings) << result.error.setting;
  const Settings& s = *result.settings;
  EXPECT_EQ(s.ftp.host, "127.0.0.1");
  EXPECT_EQ(s.ftp.port, 2121);
  EXPECT_EQ(s.ftp.user, "demo");
  EXPECT_EQ(s.ftp.password, Password);
  EXPECT_EQ(s.cipher.key, *parseHexBlock(KeyHex));
  EXPECT_EQ(s.cipher.iv, *parseHexBlock(IvHex));
  EXPECT_EQ(s.webHost, "www.veluna.example");
}

TEST_F(SettingsTest, HostForms) {
  const struct {
    const char* line;
    const char* host;
    std::uint16_t port;
  } cases[] = {
      {"host=ftp.veluna.example", "ftp.veluna.example", 21},
      {"host=ftp.veluna.example:21", "ftp.veluna.example", 21},
      {"host=localhost:65535", "localhost", 65535},
      {"host=127.0.0.1:1", "127.0.0.1", 1},
      {"host=[::1]", "::1", 21},
      {"host=[::1]:2121", "::1", 2121},
  };
  for (const auto& c : cases) {
    Lines lines;
    lines.host = c.line;
    const SettingsResult result = load(lines.text());
    ASSERT_TRUE(result.settings) << c.line;
    EXPECT_EQ(result.settings->ftp.host, c.host) << c.line;
    EXPECT_EQ(result.settings->ftp.port, c.port) << c.line;
  }
}

TEST_F(SettingsTest, PasswordsKeepEveryCharacter) {
  const struct {
    std::string line;
    std::string password;
  } cases[] = {
      {"password=\"pa,ss\"", "pa,ss"},
      {"password=\"a, b; c=d # e\"", "a, b; c=d # e"},
      {"password=\"q\\\"uo'te\"", "q\"uo'te"},
      {"password=\"  spaced  \"", "  spaced  "},
      {"password=\"back\\\\slash\"", "back\\slash"},
      {"password=a=b", "a=b"},
      {"password=a#b", "a#b"},
      {"password=@at%40", "@at%40"},
      {"password=@@String(x)", "@String(x)"},  // a leading "@" of a special form is doubled
      {"password=šifra-Đurđa", "šifra-Đurđa"},
      {"password=\"p,a;s=s#w\\\"o'r\\\\d @%ž  \"", "p,a;s=s#w\"o'r\\d @%ž  "},  // as QSettings writes it
      {"password=\"\"", ""},
      {"password=", ""},
  };
  for (const auto& c : cases) {
    Lines lines;
    lines.password = c.line;
    const SettingsResult result = load(lines.text());
    ASSERT_TRUE(result.settings) << c.line;
    EXPECT_EQ(result.settings->ftp.password, c.password) << c.line;
  }
}

TEST_F(SettingsTest, WindowsLineEndsAndByteOrderMark) {
  std::string text = Lines{}.text();
  std::string crlf = "\xEF\xBB\xBF";
  for (const char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const SettingsResult result = load(crlf);
  ASSERT_TRUE(result.settings);
  EXPECT_EQ(result.settings->ftp.password, Password);
  EXPECT_EQ(result.settings->ftp.port, 2121);
}

struct BrokenCase {
  const char* name;
  std::string Lines::*line;
  std::string replacement;
  SettingsError::Kind kind;
  const char* setting;
};

TEST_F(SettingsTest, BrokenFilesNameTheSetting) {
  using K = SettingsError::Kind;
  const BrokenCase cases[] = {
      {"no host", &Lines::host, "", K::Missing, "ftp/host"},
      {"empty host", &Lines::host, "host=", K::Missing, "ftp/host"},
      {"key names are case-sensitive", &Lines::host, "Host=x", K::Missing, "ftp/host"},
      {"port missing", &Lines::host, "host=ftp.example:", K::Malformed, "ftp/host"},
      {"name missing", &Lines::host, "host=:21", K::Malformed, "ftp/host"},
      {"port zero", &Lines::host, "host=x:0", K::Malformed, "ftp/host"},
      {"port too big", &Lines::host, "host=x:65536", K::Malformed, "ftp/host"},
      {"port far too big", &Lines::host, "host=x:4294967317", K::Malformed, "ftp/host"},
      {"port not a number", &Lines::host, "host=x:21a", K::Malformed, "ftp/host"},
      {"signed port", &Lines::host, "host=x:+21", K::Malformed, "ftp/host"},
      {"two ports", &Lines::host, "host=x:21:22", K::Malformed, "ftp/host"},
      {"URL", &Lines::host, "host=ftp://x", K::Malformed, "ftp/host"},
      {"user in host", &Lines::host, "host=user@x", K::Malformed, "ftp/host"},
      {"blank in host", &Lines::host, "host=\"ftp x\"", K::Malformed, "ftp/host"},
      {"unclosed bracket", &Lines::host, "host=[::1", K::Malformed, "ftp/host"},
      {"no user", &Lines::user, "", K::Missing, "ftp/user"},
      {"empty user", &Lines::user, "user=\"\"", K::Missing, "ftp/user"},
      {"line break in user", &Lines::user, "user=\"de\\nmo\"", K::Malformed, "ftp/user"},
      {"no password", &Lines::password, "", K::Missing, "ftp/password"},
      {"line break in password", &Lines::password, "password=\"" + Password + "\\r\\nDELE x\"", K::Malformed,
       "ftp/password"},
      {"password not a text", &Lines::password, "password=@Invalid()", K::Malformed, "ftp/password"},
      // The INI reader would split these at the commas: never sent changed.
      {"unquoted comma", &Lines::password, "password=pa,ss", K::Malformed, "ftp/password"},
      {"unquoted comma and semicolon", &Lines::password, "password=a, b; c", K::Malformed, "ftp/password"},
      {"unquoted comma in user", &Lines::user, "user=a,b", K::Malformed, "ftp/user"},
      {"not UTF-8", &Lines::password, "password=\x9Aifra", K::Malformed, "ftp/password"},
      {"tab in password", &Lines::password, "password=\"a\\tb\"", K::Malformed, "ftp/password"},
      {"control character in web host", &Lines::webHost, "webHost=\"a\\x7f\"", K::Malformed, "agency/webHost"},
      {"over-long user", &Lines::user, "user=" + std::string(256, 'u'), K::Malformed, "ftp/user"},
      {"over-long password", &Lines::password, "password=" + std::string(8 * 1024 * 1024, 'p'), K::Malformed,
       "ftp/password"},
      {"tls unknown", &Lines::password, Lines{}.password + "\ntls=maybe", K::Malformed, "ftp/tls"},
      {"tls empty", &Lines::password, Lines{}.password + "\ntls=", K::Malformed, "ftp/tls"},
      {"fingerprint short", &Lines::password, Lines{}.password + "\ntlsFingerprint=abcd", K::Malformed,
       "ftp/tlsFingerprint"},
      {"max bytes not a number", &Lines::iv, Lines{}.iv + "\nmaxBytes=64MiB", K::Malformed, "pricelist/maxBytes"},
      {"max bytes zero", &Lines::iv, Lines{}.iv + "\nmaxBytes=0", K::Malformed, "pricelist/maxBytes"},
      {"public key short", &Lines::iv, Lines{}.iv + "\npublicKey=" + KeyHex, K::Malformed, "pricelist/publicKey"},
      {"public key empty", &Lines::iv, Lines{}.iv + "\npublicKey=", K::Malformed, "pricelist/publicKey"},
      {"no key", &Lines::key, "", K::Missing, "pricelist/key"},
      {"empty key", &Lines::key, "key=", K::Missing, "pricelist/key"},
      {"short key", &Lines::key, "key=" + KeyHex.substr(1), K::Malformed, "pricelist/key"},
      {"long key", &Lines::key, "key=" + KeyHex + "0", K::Malformed, "pricelist/key"},
      {"key not hex", &Lines::key, "key=" + KeyHex.substr(0, 31) + "g", K::Malformed, "pricelist/key"},
      {"key with commas", &Lines::key, "key=" + KeyHex.substr(0, 16) + "," + KeyHex.substr(16), K::Malformed,
       "pricelist/key"},
      {"no iv", &Lines::iv, "", K::Missing, "pricelist/iv"},
      {"bad iv", &Lines::iv, "iv=" + IvHex + "ff", K::Malformed, "pricelist/iv"},
      {"no web host", &Lines::webHost, "", K::Missing, "agency/webHost"},
      {"empty web host", &Lines::webHost, "webHost=", K::Missing, "agency/webHost"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines;
    lines.*c.line = c.replacement;
    const SettingsResult result = load(lines.text());
    ASSERT_FALSE(result.settings);
    EXPECT_EQ(result.error.kind, c.kind);
    EXPECT_EQ(result.error.setting, c.setting);
  }
}

TEST_F(SettingsTest, OptionalSettingsAndTheirDefaults) {
  Lines lines;
  SettingsResult result = load(lines.text());
  ASSERT_TRUE(result.settings);
  EXPECT_EQ(result.settings->ftp.tls, FtpTls::Try);
  EXPECT_FALSE(result.settings->ftp.tlsFingerprint);
  EXPECT_EQ(result.settings->maxPriceListBytes, 64u * 1024 * 1024);
  EXPECT_FALSE(result.settings->publicKey);

  const std::string fingerprint =
      "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89";
  const std::string publicKey = KeyHex + IvHex;
  lines.password += "\ntls=required\ntlsFingerprint=" + fingerprint;
  lines.iv += "\nmaxBytes=1000\npublicKey=" + publicKey;
  result = load(lines.text());
  ASSERT_TRUE(result.settings) << result.error.setting;
  EXPECT_EQ(result.settings->ftp.tls, FtpTls::Required);
  ASSERT_TRUE(result.settings->ftp.tlsFingerprint);
  EXPECT_EQ((*result.settings->ftp.tlsFingerprint)[0], 0xAB);
  EXPECT_EQ((*result.settings->ftp.tlsFingerprint)[31], 0x89);
  EXPECT_EQ(result.settings->maxPriceListBytes, 1000u);
  ASSERT_TRUE(result.settings->publicKey);
  EXPECT_EQ(toHex(*result.settings->publicKey), publicKey);

  for (const char* tls : {"off", "try"}) {
    Lines other;
    other.password += std::string("\ntls=") + tls;
    result = load(other.text());
    ASSERT_TRUE(result.settings) << tls;
    EXPECT_EQ(result.settings->ftp.tls, std::string(tls) == "off" ? FtpTls::Off : FtpTls::Try);
  }
}

TEST_F(SettingsTest, SectionsMatter) {
  const SettingsResult result =
      load("[pricelist]\nhost=x\nuser=u\npassword=p\nkey=" + KeyHex + "\niv=" + IvHex + "\nwebHost=w\n");
  ASSERT_FALSE(result.settings);
  EXPECT_EQ(result.error.setting, "ftp/host");
}

TEST_F(SettingsTest, MissingAndUnreadableFiles) {
  SettingsResult result = loadSettings(dir_ / "none.ini");
  ASSERT_FALSE(result.settings);
  EXPECT_EQ(result.error.kind, SettingsError::Kind::FileMissing);
  fs::create_directory(dir_ / "folder.ini");
  result = loadSettings(dir_ / "folder.ini");
  ASSERT_FALSE(result.settings);
  EXPECT_EQ(result.error.kind, SettingsError::Kind::FileMissing);
}

TEST_F(SettingsTest, NotAnIniFile) {
  const SettingsResult result = load("[ftp\nhost=x\n");
  ASSERT_FALSE(result.settings);
  EXPECT_EQ(result.error.kind, SettingsError::Kind::Malformed);
  EXPECT_EQ(result.error.setting, "");
}

TEST_F(SettingsTest, CipherSettingsAlone) {
  std::ofstream(file_) << "[pricelist]\nkey=" << KeyHex << "\niv=" << IvHex << "\n";
  SettingsResult result = loadCipherSettings(file_);
  ASSERT_TRUE(result.settings);
  EXPECT_EQ(result.settings->cipher.key, *parseHexBlock(KeyHex));
  EXPECT_EQ(result.settings->cipher.iv, *parseHexBlock(IvHex));
  EXPECT_FALSE(loadSettings(file_).settings) << "the full settings need the FTP part too";

  file_ = dir_ / "key-only.ini";
  std::ofstream(file_) << "[pricelist]\nkey=" << KeyHex << "\n";
  result = loadCipherSettings(file_);
  ASSERT_FALSE(result.settings);
  EXPECT_EQ(result.error.setting, "pricelist/iv");
}

TEST_F(SettingsTest, SampleSettingsFileIsComplete) {
  const SettingsResult result = loadSettings(KALKULO_ASSETS_DIR "/sample/kalkulo.ini");
  ASSERT_TRUE(result.settings) << result.error.setting;
  EXPECT_EQ(result.settings->ftp.host, "127.0.0.1");
  EXPECT_EQ(result.settings->webHost, "www.veluna.example");
}

}  // namespace
}  // namespace kalkulo

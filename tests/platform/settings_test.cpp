// The settings file kalkulo.ini: good and broken files, values taken exactly,
// and the setting named in the error.
#include "platform/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "pricelist/remote.h"
#include "support/ftp_server.h"

namespace kalkulo {
namespace {

namespace fs = std::filesystem;

const std::string Password = "Tajna-Lozinka-42";
// 32 hexadecimal digits, which is 16 bytes. The broken cases below show that 31 and 33 digits are
// both refused.
const std::string KeyHex = "2b7e151628aed2a6abf7158809cf4f3c";
const std::string IvHex = "000102030405060708090a0b0c0d0e0f";

// A complete, valid settings file with one member for each line that a test may want to change. A
// test replaces one member and the rest stays valid, so the error can come only from the change. A
// replacement may hold line breaks and so add lines, and an empty one leaves a blank line in its
// place.
struct Lines {
  std::string head = "; demo settings";
  std::string ftp = "[ftp]";
  std::string host = "host=127.0.0.1:2121";
  std::string user = "user=demo";
  std::string password = "password=" + Password;
  std::string key = "key=" + KeyHex;
  std::string iv = "iv=" + IvHex;
  std::string webHost = "webHost=www.veluna.example";

  std::string text() const {
    return head + "\n" + ftp + "\n" + host + "\n" + user + "\n" + password + "\n\n[pricelist]\n" + key + "\n" + iv +
           "\n\n[agency]\n" + webHost + "\n";
  }
};

// Gives each test a folder of its own and a way to load a text as if it were the user's file.
// file_ holds the path used last, at first a kalkulo.ini that SetUp names but does not create.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the XXXXXX, so it needs a string it may change, and
    // dir_ is set from it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "kalkulo-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = dir_ / "kalkulo.ini";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Each call writes a file with a new number, so a result cannot come from the text of an earlier
  // call in the same test. The temporary stream is closed before loadSettings opens the file, and
  // binary mode passes line ends and odd bytes on unchanged.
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
  // The expected blocks come from parseHexBlock as well, so this shows that key and iv reach the
  // right fields, not that the digits are parsed correctly.
  EXPECT_EQ(s.cipher.key, *parseHexBlock(KeyHex));
  EXPECT_EQ(s.cipher.iv, *parseHexBlock(IvHex));
  EXPECT_EQ(s.webHost, "www.veluna.example");
}

TEST_F(SettingsTest, HostForms) {
  // Without a port it is 21. The brackets of an IPv6 address are taken off, and only a colon after
  // them starts a port. 1 and 65535 are the ends of the range; 0 and 65536 are refused in
  // BrokenFilesNameTheSetting.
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

// Each case of a setting written in a way that another reader would alter:
// read exactly as written, or refused with the setting named.
TEST_F(SettingsTest, ValuesAreTakenExactlyOrRefused) {
  using K = SettingsError::Kind;
  using V = SettingsError::Value;
  const struct {
    const char* name;
    // A pointer to the member of Lines that the case replaces, which lets one table change
    // different lines of the file.
    std::string Lines::*line;
    std::string replacement;
    // Decides which half of the loop runs. With a value, the file must load with exactly this
    // password and the fields below are not looked at; without one, it must be refused as they
    // say. An empty string is a value here: "password=" loads as an empty password.
    std::optional<std::string> password;  // read exactly; otherwise refused as below
    K kind = K::Malformed;
    // Section and name as the file writes them, wrong case included: Host under [ftp] gives
    // ftp/Host. A name above the first section stands alone, as publicKey does, and a fault of a
    // section gives just the section, such as FTP.
    std::string setting = "ftp/password";
    // Where a known name belongs, or how it is spelt: tls under [agency] is reported as agency/tls
    // with ftp/tls expected. It stays empty when there is nothing to suggest, as for proxy, and
    // for faults that are not about a name.
    std::string expected = "";
    // What is wrong with the value, compared only for Malformed. A blank at either end gives
    // Blanks, while a tab in the middle gives NotText. A quoted value such as "a\tb" gives Quotes,
    // since only a quote and a backslash may be escaped.
    V value = V::Invalid;
  } cases[] = {
      {"semicolon", &Lines::password, "password=abc;def", "abc;def"},
      {"hash", &Lines::password, "password=a#b", "a#b"},
      {"comment characters first", &Lines::password, "password=;#x", ";#x"},
      {"equals sign", &Lines::password, "password=a=b", "a=b"},
      {"commas", &Lines::password, "password=a, b,c", "a, b,c"},
      {"backslash escape", &Lines::password, R"(password=ab\x41cd)", R"(ab\x41cd)"},
      {"lone backslash", &Lines::password, R"(password=ab\cd)", R"(ab\cd)"},
      {"quotes inside", &Lines::password, R"(password=ab"cd"ef)", R"(ab"cd"ef)"},
      {"ending in a backslash", &Lines::password, R"(password=abc\)", R"(abc\)"},
      {"ending in a quote", &Lines::password, R"(password=abc")", R"(abc")"},
      {"at sign", &Lines::password, "password=@at%40", "@at%40"},
      {"UTF-8 letters", &Lines::password, "password=šifra-Đurđa", "šifra-Đurđa"},
      {"blanks inside", &Lines::password, "password=a b  c", "a b  c"},
      {"tab inside", &Lines::password, "password=a\tb", std::nullopt, K::Malformed, "ftp/password", "",
       V::NotText},
      {"blank before the equals sign", &Lines::password, "password =abc", "abc"},
      {"indented", &Lines::password, "  password=abc", "abc"},
      {"empty", &Lines::password, "password=", ""},
      // Quoted: the quotes removed, \" and \\ the only escapes.
      {"quoted", &Lines::password, R"(password="a, b; c=d # e")", "a, b; c=d # e"},
      {"quoted blanks at either end", &Lines::password, R"(password="  spaced  ")", "  spaced  "},
      {"quoted escapes", &Lines::password, R"(password="q\"uo'te\\")", R"(q"uo'te\)"},
      {"quoted as the old writer wrote it", &Lines::password, R"(password="p,a;s=s#w\"o'r\\d @%ž  ")",
       R"(p,a;s=s#w"o'r\d @%ž  )"},
      {"quoted empty", &Lines::password, R"(password="")", ""},
      {"quoted at forms", &Lines::password, R"x(password="@@x@ByteArray(y)")x", "@@x@ByteArray(y)"},
      {"quoted, another escape", &Lines::password, R"(password="a\tb")", std::nullopt, K::Malformed,
       "ftp/password", "", V::Quotes},
      {"quoted, lone quote inside", &Lines::password, R"(password="a"b")", std::nullopt, K::Malformed,
       "ftp/password", "", V::Quotes},
      {"quoted, closing quote escaped", &Lines::password, R"(password="abc\")", std::nullopt, K::Malformed,
       "ftp/password", "", V::Quotes},
      {"quote not closed", &Lines::password, R"(password="abc)", std::nullopt, K::Malformed, "ftp/password", "",
       V::Quotes},
      // Refused rather than guessed.
      {"blank at the start", &Lines::password, "password= abc", std::nullopt, K::Malformed, "ftp/password", "",
       V::Blanks},
      {"blank at the end", &Lines::password, "password=abc ", std::nullopt, K::Malformed, "ftp/password", "",
       V::Blanks},
      {"tab at the end", &Lines::password, "password=abc\t", std::nullopt, K::Malformed, "ftp/password", "",
       V::Blanks},
      {"typed byte array", &Lines::password, "password=@ByteArray(xyz)", std::nullopt, K::Malformed,
       "ftp/password", "", V::AtForm},
      {"typed invalid", &Lines::password, "password=@Invalid()", std::nullopt, K::Malformed, "ftp/password", "",
       V::AtForm},
      {"doubled at sign", &Lines::password, "password=@@String(x)", std::nullopt, K::Malformed, "ftp/password",
       "", V::AtForm},
      {"control character", &Lines::password, "password=a\x7f", std::nullopt, K::Malformed, "ftp/password", "",
       V::NotText},
      {"lone carriage return", &Lines::password, "password=a\rDELE x", std::nullopt, K::Malformed,
       "ftp/password", "", V::NotText},
      {"not UTF-8", &Lines::password, "password=\x9A" "ifra", std::nullopt, K::Malformed, "ftp/password", "",
       V::NotText},
      {"over-long", &Lines::password, "password=" + std::string(MaxSettingBytes + 1, 'p'), std::nullopt,
       K::Malformed, "ftp/password", "", V::NotText},
      // Names and sections: known, in their place, once.
      {"duplicate key", &Lines::password, "password=first\npassword=second", std::nullopt, K::DuplicateKey,
       "ftp/password"},
      {"duplicate section", &Lines::webHost, "webHost=w\n[ftp]\ntls=required", std::nullopt,
       K::DuplicateSection, "ftp"},
      {"public key under [ftp]", &Lines::password, "password=p\npublicKey=" + KeyHex + IvHex, std::nullopt,
       K::MisplacedKey, "ftp/publicKey", "pricelist/publicKey"},
      {"public key under [agency]", &Lines::webHost, "webHost=w\npublicKey=" + KeyHex + IvHex, std::nullopt,
       K::MisplacedKey, "agency/publicKey", "pricelist/publicKey"},
      {"public key above all sections", &Lines::head, "publicKey=" + KeyHex + IvHex, std::nullopt,
       K::MisplacedKey, "publicKey", "pricelist/publicKey"},
      {"public key spelt publickey", &Lines::iv, "iv=" + IvHex + "\npublickey=" + KeyHex + IvHex, std::nullopt,
       K::UnknownKey, "pricelist/publickey", "pricelist/publicKey"},
      {"tls under [pricelist]", &Lines::iv, "iv=" + IvHex + "\ntls=required", std::nullopt, K::MisplacedKey,
       "pricelist/tls", "ftp/tls"},
      {"tls under [agency]", &Lines::webHost, "webHost=w\ntls=required", std::nullopt, K::MisplacedKey,
       "agency/tls", "ftp/tls"},
      {"name in another case", &Lines::host, "Host=x", std::nullopt, K::UnknownKey, "ftp/Host", "ftp/host"},
      {"unknown name", &Lines::user, "user=u\nproxy=x", std::nullopt, K::UnknownKey, "ftp/proxy", ""},
      {"section in another case", &Lines::ftp, "[FTP]", std::nullopt, K::UnknownSection, "FTP", "ftp"},
      {"unknown section", &Lines::head, "[proxy]", std::nullopt, K::UnknownSection, "proxy", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines;
    // The dot binds tighter than .*, so this is lines.*(c.line). For "duplicate section" it puts a
    // second [ftp] after the web host, and the rest of the file stays as it was.
    lines.*c.line = c.replacement;
    const SettingsResult result = load(lines.text());
    if (c.password) {
      ASSERT_TRUE(result.settings) << result.error.setting;
      EXPECT_EQ(result.settings->ftp.password, *c.password);
      continue;
    }
    ASSERT_FALSE(result.settings);
    EXPECT_EQ(result.error.kind, c.kind);
    EXPECT_EQ(result.error.setting, c.setting);
    EXPECT_EQ(result.error.expected, c.expected);
    // The other kinds concern a name or a section and not its value, so their cases leave the
    // value at its default.
    if (c.kind == K::Malformed) {
      EXPECT_EQ(result.error.value, c.value);
    }
  }
}

// Where the problem is: the line of the setting, and of the second of two.
TEST_F(SettingsTest, ProblemsNameTheirLine) {
  Lines lines;
  lines.webHost = "webHost=w\n\n; later\n[ftp]";
  SettingsResult result = load(lines.text());
  ASSERT_FALSE(result.settings);
  EXPECT_EQ(result.error.kind, SettingsError::Kind::DuplicateSection);
  EXPECT_EQ(result.error.line, 15u);

  lines = Lines{};
  // One digit short, 31 instead of 32. The fault lies in the value, and the line is still that of
  // the setting.
  lines.key = "key=" + KeyHex.substr(1);
  result = load(lines.text());
  ASSERT_FALSE(result.settings);
  EXPECT_EQ(result.error.setting, "pricelist/key");
  EXPECT_EQ(result.error.line, 8u);

  // In turn: no equals sign, a section not closed, text after a section, an empty name, a blank
  // inside a name and an empty section name. They take the place of the user line, so the user is
  // missing as well, yet the bad line is what is reported.
  for (const char* line : {"password", "[ftp", "[ftp] x", "=abc", "pass word=x", "[]"}) {
    lines = Lines{};
    lines.user = line;
    result = load(lines.text());
    ASSERT_FALSE(result.settings) << line;
    EXPECT_EQ(result.error.kind, SettingsError::Kind::BadLine) << line;
    EXPECT_EQ(result.error.line, 4u) << line;
  }
}

// A password as the file writes it reaches a real server as it is: the login
// succeeds only with exactly these characters.
TEST_F(SettingsTest, TheServerReceivesExactlyThePasswordWritten) {
  // Unquoted, with the characters that a reader of such files might take for a comment, a list, an
  // escape, a quote or a second equals sign. The server is started with this same string, so a
  // reader that changed one of them would make the login fail.
  const std::string password = R"(p;a#s,s\x41w"o"r=d\)";
  // Declared before the server that serves it, so it is destroyed after the server is.
  ftptest::ScratchDir root("kalkulo-settings-root");
  ftptest::writeFile(root / "20250315/data.vk", "x");
  ftptest::FtpServer server = ftptest::FtpServer::pyftpdlib(root.path(), password);
  ASSERT_TRUE(server.running()) << server.log();

  Lines lines;
  lines.host = "host=127.0.0.1:" + std::to_string(server.port());
  lines.user = std::string("user=") + ftptest::TestUser;
  lines.password = "password=" + password;
  const SettingsResult result = load(lines.text());
  ASSERT_TRUE(result.settings) << result.error.setting;
  FtpLimits limits;
  limits.stallSeconds = 10;
  FtpConnection ftp(result.settings->ftp, limits);
  ASSERT_TRUE(connectFtp(ftp)) << server.log();
  // Goes one step past the login: the folder made above has to be found over the same connection.
  EXPECT_EQ(findPriceListFolder(ftp), "20250315");
}

TEST_F(SettingsTest, WindowsLineEndsAndByteOrderMark) {
  std::string text = Lines{}.text();
  // The byte order mark comes once, before the first line, and the loop puts a carriage return
  // before each line feed. If the mark were kept, the first line would no longer start with a
  // semicolon and would not pass as a comment.
  std::string crlf = "\xEF\xBB\xBF";
  for (const char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const SettingsResult result = load(crlf);
  ASSERT_TRUE(result.settings);
  // The end of a line is where a carriage return left behind would show. In the password it would
  // be an extra character, and in the host line it would make the port something other than a
  // number.
  EXPECT_EQ(result.settings->ftp.password, Password);
  EXPECT_EQ(result.settings->ftp.port, 2121);
}

// One damaged line and the error it must give. Unlike the table above, these cases are all
// refused, so there is no field for a good value.
struct BrokenCase {
  const char* name;
  std::string Lines::*line;
  std::string replacement;
  SettingsError::Kind kind;
  const char* setting;
};

// A required setting that is absent or empty is Missing, and one with an unusable value is
// Malformed. An optional setting may be absent, but written with nothing after the equals sign, as
// tls and publicKey are here, it is Malformed.
TEST_F(SettingsTest, BrokenFilesNameTheSetting) {
  using K = SettingsError::Kind;
  // Ports are tried where a narrower number would wrap: 65536 is 0 in 16 bits, and 4294967317 is
  // 4294967296 + 21, so in 32 bits it would pass for port 21. Cases for optional settings keep the
  // valid password or iv line and add theirs after it, which places them in the right section
  // without making a required setting missing.
  const BrokenCase cases[] = {
      {"no host", &Lines::host, "", K::Missing, "ftp/host"},
      {"empty host", &Lines::host, "host=", K::Missing, "ftp/host"},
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
      {"control character in user", &Lines::user, "user=de\x01mo", K::Malformed, "ftp/user"},
      {"no password", &Lines::password, "", K::Missing, "ftp/password"},
      {"control character in web host", &Lines::webHost, "webHost=a\x7f", K::Malformed, "agency/webHost"},
      {"over-long user", &Lines::user, "user=" + std::string(256, 'u'), K::Malformed, "ftp/user"},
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
    // An empty replacement leaves a blank line, which is allowed, so the missing setting is the
    // only fault.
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
  // None of the optional settings is in the file at this point, so these are the defaults: 64 MiB
  // is 67108864 bytes, and the fingerprint and the public key stay unset.
  EXPECT_EQ(result.settings->ftp.tls, FtpTls::Try);
  EXPECT_FALSE(result.settings->ftp.tlsFingerprint);
  EXPECT_EQ(result.settings->maxPriceListBytes, 64u * 1024 * 1024);
  EXPECT_FALSE(result.settings->publicKey);

  // 32 pairs of digits with colons between them, which is 32 bytes. The first and the last are
  // checked below, which would show a shifted or shortened result.
  const std::string fingerprint =
      "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89";
  // Used for its length alone: 32 digits and 32 more make the 64 that a 32-byte public key takes.
  // All are lower case, as the comparison with toHex below needs.
  const std::string publicKey = KeyHex + IvHex;
  // Added to the password line, these two settings fall under [ftp]; those added to the iv line
  // fall under [pricelist]. Under another section they would be refused as misplaced.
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
    // Fresh lines for each value, because a second tls line in the same text would be refused as a
    // duplicate. Writing "try" gives the same result as leaving tls out, so that pass shows that
    // the word itself is accepted.
    Lines other;
    other.password += std::string("\ntls=") + tls;
    result = load(other.text());
    ASSERT_TRUE(result.settings) << tls;
    EXPECT_EQ(result.settings->ftp.tls, std::string(tls) == "off" ? FtpTls::Off : FtpTls::Try);
  }
}

TEST_F(SettingsTest, SectionsMatter) {
  // Every setting is there but under one section, so host, user, password and webHost are all out
  // of place. The first of them in the file is reported, as misplaced and not as missing from
  // [ftp].
  const SettingsResult result =
      load("[pricelist]\nhost=x\nuser=u\npassword=p\nkey=" + KeyHex + "\niv=" + IvHex + "\nwebHost=w\n");
  ASSERT_FALSE(result.settings);
  EXPECT_EQ(result.error.kind, SettingsError::Kind::MisplacedKey);
  EXPECT_EQ(result.error.setting, "pricelist/host");
  EXPECT_EQ(result.error.expected, "ftp/host");
}

TEST_F(SettingsTest, MissingAndUnreadableFiles) {
  SettingsResult result = loadSettings(dir_ / "none.ini");
  ASSERT_FALSE(result.settings);
  // The kind is the same for both files here. What tells them apart is the file error, Missing for
  // the first and NotRegular for the folder.
  EXPECT_EQ(result.error.kind, SettingsError::Kind::FileMissing);
  EXPECT_EQ(result.error.file, FileError::Missing);
  fs::create_directory(dir_ / "folder.ini");
  result = loadSettings(dir_ / "folder.ini");
  ASSERT_FALSE(result.settings);
  EXPECT_EQ(result.error.kind, SettingsError::Kind::FileMissing);
  EXPECT_EQ(result.error.file, FileError::NotRegular) << "told apart from a missing file";
}

// Only a regular file is read, opened without waiting: a FIFO (whose writer
// never comes) or a device is refused at once, and so is a file larger than
// any settings file, without reading it.
TEST_F(SettingsTest, OnlyASmallRegularFileIsRead) {
  const fs::path fifo = dir_ / "fifo.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  SettingsResult result = loadSettings(fifo);
  ASSERT_FALSE(result.settings);
  EXPECT_EQ(result.error.kind, SettingsError::Kind::FileMissing);
  // A device that gives bytes without end and has no useful size, so a check of the size would not
  // stop the read; the type of the file has to.
  EXPECT_EQ(loadSettings("/dev/zero").error.kind, SettingsError::Kind::FileMissing);

  // 1 GiB, sparse: refused from its size alone.
  const fs::path huge = dir_ / "huge.ini";
  std::ofstream(huge) << Lines{}.text();
  // Growing the file fills it with zero bytes after a valid text. The shift is done in uintmax_t,
  // the type that resize_file takes.
  fs::resize_file(huge, std::uintmax_t{1} << 30);
  result = loadSettings(huge);
  ASSERT_FALSE(result.settings);
  EXPECT_EQ(result.error.kind, SettingsError::Kind::TooLarge);

  // Padded with comments to exactly the limit, and one byte past it.
  std::string text = Lines{}.text();
  // The 2 stands for the semicolon and the line feed around the padding: size + 1 + (limit - size
  // - 2) + 1 gives the limit exactly.
  text += ";" + std::string(MaxSettingsFileBytes - text.size() - 2, 'x') + "\n";
  ASSERT_EQ(text.size(), MaxSettingsFileBytes);
  EXPECT_TRUE(load(text).settings);
  // The extra byte is an empty line, which is valid in itself, so the size is the only reason to
  // refuse the file.
  result = load(text + "\n");
  ASSERT_FALSE(result.settings);
  EXPECT_EQ(result.error.kind, SettingsError::Kind::TooLarge);
}

TEST_F(SettingsTest, CipherSettingsAlone) {
  std::ofstream(file_) << "[pricelist]\nkey=" << KeyHex << "\niv=" << IvHex << "\n";
  // Uses the same result type as loadSettings but asks only for key and iv, so the settings it
  // returns must not be taken for a full set.
  SettingsResult result = loadCipherSettings(file_);
  ASSERT_TRUE(result.settings);
  EXPECT_EQ(result.settings->cipher.key, *parseHexBlock(KeyHex));
  EXPECT_EQ(result.settings->cipher.iv, *parseHexBlock(IvHex));
  EXPECT_FALSE(loadSettings(file_).settings) << "the full settings need the FTP part too";

  file_ = dir_ / "key-only.ini";
  std::ofstream(file_) << "[pricelist]\nkey=" << KeyHex << "\n";
  result = loadCipherSettings(file_);
  ASSERT_FALSE(result.settings);
  // The narrower load still names what is missing, and that is iv and not one of the FTP settings,
  // which the file lacks as well.
  EXPECT_EQ(result.error.setting, "pricelist/iv");
}

TEST_F(SettingsTest, SampleSettingsFileIsComplete) {
  // The folder is a string literal from a macro, joined to the rest of the path by the compiler. A
  // stricter rule for settings that the sample file does not meet fails here.
  const SettingsResult result = loadSettings(KALKULO_ASSETS_DIR "/sample/kalkulo.ini");
  ASSERT_TRUE(result.settings) << result.error.setting;
  EXPECT_EQ(result.settings->ftp.host, "127.0.0.1");
  EXPECT_EQ(result.settings->webHost, "www.veluna.example");
}

}  // namespace
}  // namespace kalkulo

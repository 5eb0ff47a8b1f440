// kalkulo-tool encrypt / decrypt, run as the staff would run it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/crypto.h"
#include "pricelist/load.h"
#include "support/tool_run.h"

namespace kalkulo {
namespace {

namespace fs = std::filesystem;

const std::string KeyHex = "2b7e151628aed2a6abf7158809cf4f3c";
const std::string IvHex = "000102030405060708090a0b0c0d0e0f";
const std::string KeyArgs = " --key " + KeyHex + " --iv " + IvHex;
const std::string PriceList = "datum cenovnika,15.03.2025,x,2.5c,y,2025\r\nSarti,Sve kuće,Čanj\r\n";

using tooltest::readFile;
using tooltest::ToolRun;

class CryptToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kalkulo-tool-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // Runs the tool in the test's folder; arguments are plain words.
  ToolRun run(const std::string& args) { return tooltest::runTool(tooltest::words(args), dir_); }
  // The files in the test's folder.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

CipherKey testKey() { return {*parseHexBlock(KeyHex), *parseHexBlock(IvHex)}; }

TEST_F(CryptToolTest, RoundTripWithKeyOptions) {
  write("cenovnik.txt", PriceList);
  ToolRun r = run("encrypt cenovnik.txt data.vk" + KeyArgs);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string cipher = readFile(dir_ / "data.vk");
  ASSERT_EQ(cipher.size(), PriceList.size());
  EXPECT_NE(cipher, PriceList);
  // The program reads what the tool writes.
  std::u16string text;
  EXPECT_EQ(decodePriceList(cipher, testKey(), text), LoadFailure::None);

  r = run("decrypt data.vk back.txt" + KeyArgs);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readFile(dir_ / "back.txt"), PriceList);
  EXPECT_EQ(listing(), (std::vector<std::string>{"back.txt", "cenovnik.txt", "data.vk"})) << "no temporary left";
}

TEST_F(CryptToolTest, KeyFromSettingsFile) {
  write("cenovnik.txt", PriceList);
  write("kalkulo.ini", "[pricelist]\nkey=" + KeyHex + "\niv=" + IvHex + "\n");
  ASSERT_EQ(run("encrypt cenovnik.txt data.vk").exitCode, 0);
  ToolRun r = run("decrypt data.vk -" + KeyArgs);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, PriceList) << "OUT '-' is standard output";

  fs::rename(dir_ / "kalkulo.ini", dir_ / "other.ini");
  r = run("decrypt data.vk -");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("kalkulo.ini"), std::string::npos) << r.err;
  r = run("decrypt data.vk - --config other.ini");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, PriceList);
}

TEST_F(CryptToolTest, SettingsErrorsNameTheSettingNeverItsValue) {
  write("data.vk", "0123456789abcdef0123");
  const struct {
    const char* name;
    std::string ini;  // empty: no settings file
    std::string err;
  } cases[] = {
      // Nothing found: every place looked at is named, the working folder first.
      {"no file", "", "kalkulo-tool: no settings file found (looked for '{ini}' "},
      {"no iv", "[pricelist]\nkey=" + KeyHex + "\n",
       "kalkulo-tool: setting 'pricelist/iv' is missing from settings file '{ini}' (or give --key and --iv)\n"},
      {"bad key", "[pricelist]\nkey=" + KeyHex.substr(1) + "\niv=" + IvHex + "\n",
       "kalkulo-tool: setting 'pricelist/key' in settings file '{ini}' is not valid (expected 32 "
       "hexadecimal digits) (or give --key and --iv)\n"},
      {"not INI", "[pricelist\nkey=" + KeyHex + "\n",
       "kalkulo-tool: settings file '{ini}' is not a valid INI file (or give --key and --iv)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / "kalkulo.ini");
    if (!c.ini.empty()) write("kalkulo.ini", c.ini);
    const ToolRun r = run("decrypt data.vk out.txt");
    EXPECT_EQ(r.exitCode, 1);
    std::string expected = c.err;
    expected.replace(expected.find("{ini}"), 5, (dir_ / "kalkulo.ini").string());
    if (c.ini.empty()) {
      EXPECT_EQ(r.err.substr(0, expected.size()), expected);
    } else {
      EXPECT_EQ(r.err, expected);
    }
  }
}

TEST_F(CryptToolTest, EncryptRefusesWhatIsNotAPriceList) {
  const struct {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"capital D", "Datum cenovnika,15.03.2025\r\n", "\"dat\""},
      {"byte-order mark", "\xEF\xBB\xBF" "datum cenovnika,15.03.2025\r\n", "byte-order mark"},
      {"too short", "datum,1\r\n", "16 bytes"},
      {"empty", "", "\"dat\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("in.txt", c.text);
    write("out.vk", "previous");
    const ToolRun r = run("encrypt in.txt out.vk" + KeyArgs);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(readFile(dir_ / "out.vk"), "previous") << "OUT untouched";
  }
}

TEST_F(CryptToolTest, DecryptRefusesWrongKeyAndLeavesOutAlone) {
  write("cenovnik.txt", PriceList);
  ASSERT_EQ(run("encrypt cenovnik.txt data.vk" + KeyArgs).exitCode, 0);
  write("back.txt", "previous");
  const ToolRun r = run("decrypt data.vk back.txt --key " + std::string(32, 'a') + " --iv " + IvHex);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("does not begin with \"dat\""), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(std::string(32, 'a')), std::string::npos) << "the key is never printed";
  EXPECT_EQ(readFile(dir_ / "back.txt"), "previous");
  EXPECT_EQ(listing(), (std::vector<std::string>{"back.txt", "cenovnik.txt", "data.vk"}));
}

TEST_F(CryptToolTest, BadInputExitsWithOne) {
  write("cenovnik.txt", PriceList);
  fs::create_directory(dir_ / "folder");
  const char* commands[] = {
      "decrypt missing.vk out.txt",
      "encrypt folder out.vk",
      "encrypt cenovnik.txt cenovnik.txt",        // OUT is IN
      "encrypt cenovnik.txt ./cenovnik.txt",      // the same file by another name
      "encrypt cenovnik.txt folder",              // OUT is a folder
      "encrypt cenovnik.txt no/such/folder/x.vk",
  };
  for (const char* command : commands) {
    const ToolRun r = run(std::string(command) + KeyArgs);
    EXPECT_EQ(r.exitCode, 1) << command;
    EXPECT_FALSE(r.err.empty()) << command;
  }
  EXPECT_EQ(readFile(dir_ / "cenovnik.txt"), PriceList) << "IN is never overwritten";
  EXPECT_EQ(listing(), (std::vector<std::string>{"cenovnik.txt", "folder"}));
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));

  const ToolRun r = run("encrypt cenovnik.txt out.vk --key " + KeyHex.substr(1) + " --iv " + IvHex);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("32 hexadecimal digits"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(KeyHex.substr(1)), std::string::npos) << "the key is never printed";
}

TEST_F(CryptToolTest, EncryptRefusesTextThatIsNotUtf8OrHoldsANulByteNamingTheLine) {
  const struct {
    const char* name;
    std::string text;
    std::string reason;
  } cases[] = {
      {"Windows-1250 letter", PriceList + "Sarti,\x9A" "ator\r\n", "line 3 is not valid UTF-8"},
      {"cut sequence", "datum cenovnika,15.03.2025\r\n\xC4\r\n", "line 2 is not valid UTF-8"},
      {"NUL byte", std::string("datum cenovnika,15.03.2025\r\nx\r\ny\0z\r\n", 36), "line 3 holds a NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("in.txt", c.text);
    const ToolRun r = run("encrypt in.txt out.vk" + KeyArgs);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.vk"));
  }
}

TEST_F(CryptToolTest, AnOutputThatIsNotARegularFileIsRefused) {
  write("cenovnik.txt", PriceList);
  ASSERT_EQ(run("encrypt cenovnik.txt data.vk" + KeyArgs).exitCode, 0);
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_symlink("cenovnik.txt", dir_ / "link");
  for (const char* out : {"/dev/null", "fifo", "link"}) {
    SCOPED_TRACE(out);
    const ToolRun r = run(std::string("decrypt data.vk ") + out + KeyArgs);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(readFile(dir_ / "cenovnik.txt"), PriceList);
}

TEST_F(CryptToolTest, KeygenSignAndVerify) {
  write("cenovnik.txt", PriceList);
  ASSERT_EQ(run("encrypt cenovnik.txt data.vk" + KeyArgs).exitCode, 0);
  ToolRun r = run("keygen agency.pem");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.out.size(), 65u) << r.out;  // 64 hexadecimal digits and a line end
  const std::string publicKey = r.out.substr(0, 64);
  EXPECT_EQ((fs::status(dir_ / "agency.pem").permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(run("keygen agency.pem").exitCode, 1) << "a key is never overwritten";
  ASSERT_EQ(run("keygen other.pem").exitCode, 0);

  r = run("sign --key agency.pem data.vk");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readFile(dir_ / "data.vk.sig").size(), 64u);

  const std::string verify = KeyArgs + " --public-key " + publicKey;
  for (const char* command : {"decrypt data.vk -", "check data.vk", "quote data.vk"}) {
    SCOPED_TRACE(command);
    r = run(std::string(command) + verify);
    EXPECT_EQ(r.err.find("signature"), std::string::npos) << r.err;
  }
  r = run("decrypt data.vk -" + verify);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, PriceList);

  // The settings' publicKey does the same as --public-key.
  write("kalkulo.ini", "[pricelist]\nkey=" + KeyHex + "\niv=" + IvHex + "\npublicKey=" + publicKey + "\n");
  EXPECT_EQ(run("decrypt data.vk -").exitCode, 0);

  const std::string good = readFile(dir_ / "data.vk");
  std::string flipped = good;
  flipped[3] = static_cast<char>(flipped[3] ^ 0x01);
  const std::string signature = readFile(dir_ / "data.vk.sig");
  std::string badSignature = signature;
  badSignature[0] = static_cast<char>(badSignature[0] ^ 0x01);
  const struct {
    const char* name;
    std::string list;
    std::optional<std::string> signature;
    std::string reason;
  } cases[] = {
      {"bit flipped in the list", flipped, signature, "does not match"},
      {"bit flipped in the signature", good, badSignature, "does not match"},
      {"no signature", good, std::nullopt, "not signed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write("data.vk", c.list);
    fs::remove(dir_ / "data.vk.sig");
    if (c.signature) write("data.vk.sig", *c.signature);
    for (const char* command : {"decrypt data.vk out.txt", "check data.vk", "quote data.vk"}) {
      r = run(command);
      EXPECT_EQ(r.exitCode, 1) << command;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << command << ": " << r.err;
    }
    EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
  }
  write("data.vk", good);
  write("data.vk.sig", signature);
  r = run("sign --key other.pem data.vk");
  ASSERT_EQ(r.exitCode, 0);
  r = run("decrypt data.vk -");
  EXPECT_EQ(r.exitCode, 1) << "signed with another key";
  EXPECT_NE(r.err.find("does not match"), std::string::npos) << r.err;
  EXPECT_EQ(run("sign --key cenovnik.txt data.vk").exitCode, 1) << "not a key";
}

TEST_F(CryptToolTest, UsageErrorsExitWithTwo) {
  write("cenovnik.txt", PriceList);
  const std::string commands[] = {
      "",
      "encrypt",
      "encrypt cenovnik.txt",
      "frobnicate a b",
      "encrypt cenovnik.txt out.vk --key " + KeyHex,                    // --key needs --iv
      "decrypt data.vk out.txt --iv " + IvHex,                          // --iv needs --key
      "encrypt cenovnik.txt out.vk --config kalkulo.ini" + KeyArgs,     // one source of the key
  };
  for (const std::string& command : commands) {
    EXPECT_EQ(run(command).exitCode, 2) << command;
  }
  EXPECT_FALSE(fs::exists(dir_ / "out.vk"));
}

}  // namespace
}  // namespace kalkulo

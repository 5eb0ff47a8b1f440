// kalkulo-tool encrypt / decrypt, run as the staff would run it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "platform/crypto.h"
#include "pricelist/load.h"
#include "support/tool_run.h"

namespace kalkulo {
namespace {

namespace fs = std::filesystem;

// Each test gets an empty temporary folder, writes its inputs there, runs the tool with that
// folder as the working one and then looks at the exit code, the messages and the files left
// behind. The key and IV can reach the tool through options, a key file, the environment or a
// settings file, and the tests go through these sources, their conflicts and their faults. Two
// rules return throughout: a refused run leaves OUT as it was, and a message does not show the
// key. Some results are also decoded with the program's own decodePriceList, so that tool and
// program cannot drift apart.
const std::string KeyHex = "2b7e151628aed2a6abf7158809cf4f3c";
const std::string IvHex = "000102030405060708090a0b0c0d0e0f";
// Begins with a blank because it is appended directly to a command.
const std::string KeyArgs = " --key " + KeyHex + " --iv " + IvHex;
const std::string PriceList = "datum cenovnika,15.03.2025,x,2.5c,y,2025\r\nSarti,Sve kuće,Čanj\r\n";

using tooltest::readFile;
using tooltest::ToolRun;

// Sets environment variables for the tool runs of one scope.
class ScopedEnvironment {
 public:
  // Only the pointers to the names are kept, so the names must outlive the object; string literals
  // do. The values are copied by setenv.
  ScopedEnvironment(std::initializer_list<std::pair<const char*, std::string>> variables) {
    for (const auto& [name, value] : variables) {
      names_.push_back(name);
      ::setenv(name, value.c_str(), 1);
    }
  }
  // Removes the variables and does not bring back values they had before.
  ~ScopedEnvironment() {
    for (const char* name : names_) ::unsetenv(name);
  }

 private:
  // Needed by the destructor to know what to unset.
  std::vector<const char*> names_;
};

// Fixture that gives each test its own folder and a clean key environment; the helpers take names
// relative to that folder.
class CryptToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The key comes from the options and files of each test, never from the
    // environment of whoever runs the tests.
    ::unsetenv("KALKULO_KEY");
    ::unsetenv("KALKULO_IV");
    // mkdtemp replaces the six X in place, so it needs a writable string, and only afterwards does
    // pattern hold the real path. If it fails, the ASSERT keeps the test body from running.
    std::string pattern = (fs::temp_directory_path() / "kalkulo-tool-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // With an error_code remove_all reports trouble instead of throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void write(const std::string& name, const std::string& bytes) {
    // Binary mode keeps CRLF and other bytes as given. The stream is a temporary, so the file is
    // closed at the end of the statement, before the tool can read it. An existing file is
    // replaced, but keeps its permissions.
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
    // A directory is iterated in no particular order; sorting lets the tests compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

// Dereferences both results unchecked, which holds because the two constants are 32 valid
// hexadecimal digits each.
CipherKey testKey() { return {*parseHexBlock(KeyHex), *parseHexBlock(IvHex)}; }

TEST_F(CryptToolTest, RoundTripWithKeyOptions) {
  write("cenovnik.txt", PriceList);
  ToolRun r = run("encrypt cenovnik.txt data.vk" + KeyArgs);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string cipher = readFile(dir_ / "data.vk");
  // Equal size means that encryption adds neither padding nor a header.
  ASSERT_EQ(cipher.size(), PriceList.size());
  EXPECT_NE(cipher, PriceList);
  // The program reads what the tool writes.
  std::u16string text;
  EXPECT_EQ(decodePriceList(cipher, testKey(), text), LoadFailure::None);

  r = run("decrypt data.vk back.txt" + KeyArgs);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Compared byte for byte, so changed line ends or letters would show.
  EXPECT_EQ(readFile(dir_ / "back.txt"), PriceList);
  EXPECT_EQ(listing(), (std::vector<std::string>{"back.txt", "cenovnik.txt", "data.vk"})) << "no temporary left";
}

TEST_F(CryptToolTest, KeyFromSettingsFile) {
  write("cenovnik.txt", PriceList);
  write("kalkulo.ini", "[pricelist]\nkey=" + KeyHex + "\niv=" + IvHex + "\n");
  // Encrypts with the settings file and decrypts with the options. Had both runs used the file, a
  // misread key could cancel itself out unnoticed.
  ASSERT_EQ(run("encrypt cenovnik.txt data.vk").exitCode, 0);
  ToolRun r = run("decrypt data.vk -" + KeyArgs);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, PriceList) << "OUT '-' is standard output";

  // Under another name the file is no longer found by itself, and the error must say which name
  // was expected; --config then points to it.
  fs::rename(dir_ / "kalkulo.ini", dir_ / "other.ini");
  r = run("decrypt data.vk -");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("kalkulo.ini"), std::string::npos) << r.err;
  r = run("decrypt data.vk - --config other.ini");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, PriceList);
}

TEST_F(CryptToolTest, SettingsErrorsNameTheSettingNeverItsValue) {
  // The content does not matter, as each case has to fail over the settings.
  write("data.vk", "0123456789abcdef0123");
  // {ini} stands for the path of the settings file, which is known only once the folder exists. In
  // "bad key" one digit is cut off, leaving 31. In "misplaced" the line is 5 because [pricelist],
  // key, iv and [agency] come before it.
  const struct {
    const char* name;
    std::string ini;  // empty: no settings file
    std::string err;
  } cases[] = {
      // Nothing found: every place looked at is named, the working folder first.
      {"no file", "", "kalkulo-tool: no settings file found (looked for '{ini}' "},
      {"no iv", "[pricelist]\nkey=" + KeyHex + "\n",
       "kalkulo-tool: setting 'pricelist/iv' is missing from settings file '{ini}' (or give --key-file FILE and "
       "--iv HEX)\n"},
      {"bad key", "[pricelist]\nkey=" + KeyHex.substr(1) + "\niv=" + IvHex + "\n",
       "kalkulo-tool: setting 'pricelist/key' in settings file '{ini}' is not valid (expected 32 "
       "hexadecimal digits) (or give --key-file FILE and --iv HEX)\n"},
      {"not a section", "[pricelist\nkey=" + KeyHex + "\n",
       "kalkulo-tool: line 1 of settings file '{ini}' is no [section], name=value, comment or blank line (or "
       "give --key-file FILE and --iv HEX)\n"},
      {"misplaced", "[pricelist]\nkey=" + KeyHex + "\niv=" + IvHex + "\n[agency]\npublicKey=" + KeyHex + "\n",
       "kalkulo-tool: setting 'agency/publicKey' in settings file '{ini}' (line 5) belongs in section "
       "[pricelist] (or give --key-file FILE and --iv HEX)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file of the previous case must go, or "no file" would depend on its place in the table.
    fs::remove(dir_ / "kalkulo.ini");
    if (!c.ini.empty()) write("kalkulo.ini", c.ini);
    const ToolRun r = run("decrypt data.vk out.txt");
    EXPECT_EQ(r.exitCode, 1);
    std::string expected = c.err;
    // The number 5 is the length of "{ini}".
    expected.replace(expected.find("{ini}"), 5, (dir_ / "kalkulo.ini").string());
    if (c.ini.empty()) {
      // Only the beginning is compared, since the further places listed depend on the machine.
      EXPECT_EQ(r.err.substr(0, expected.size()), expected);
    } else {
      // Exact equality also proves that no value from the file is in the message.
      EXPECT_EQ(r.err, expected);
    }
  }
}

TEST_F(CryptToolTest, EncryptRefusesWhatIsNotAPriceList) {
  // The letters must match in case and come first, so "Datum" and a leading byte-order mark are
  // both refused. "datum,1" with its line end is 9 bytes, below the 16 needed. The empty text is
  // reported for its missing "dat", not its length. The mark is a literal of its own because \xBF
  // would otherwise swallow the following "da" as hexadecimal digits.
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
    // Known content in OUT shows that a refused run neither truncates nor removes it.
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
  // A well-formed but wrong key. It gets past the check of the 32 digits, and the mistake is
  // noticed only because the decrypted text does not start with "dat".
  const ToolRun r = run("decrypt data.vk back.txt --key " + std::string(32, 'a') + " --iv " + IvHex);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("does not begin with \"dat\""), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(std::string(32, 'a')), std::string::npos) << "the key is never printed";
  EXPECT_EQ(readFile(dir_ / "back.txt"), "previous");
  // No temporary file stays behind after a refusal either.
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
  {
    // The key comes from the environment so that the commands can stay short and still have a
    // valid key; what fails is the file. The block ends before the next run, which brings its own
    // key.
    const ScopedEnvironment environment{{"KALKULO_KEY", KeyHex}, {"KALKULO_IV", IvHex}};
    for (const char* command : commands) {
      const ToolRun r = run(command);
      EXPECT_EQ(r.exitCode, 1) << command;
      EXPECT_FALSE(r.err.empty()) << command;
    }
  }
  EXPECT_EQ(readFile(dir_ / "cenovnik.txt"), PriceList) << "IN is never overwritten";
  // None of the six commands may leave an output or a temporary file.
  EXPECT_EQ(listing(), (std::vector<std::string>{"cenovnik.txt", "folder"}));
  EXPECT_TRUE(fs::is_empty(dir_ / "folder"));

  // One digit short, so 31. The message gives the expected form and, as checked below, not the
  // value.
  const ToolRun r = run("encrypt cenovnik.txt out.vk --key " + KeyHex.substr(1) + " --iv " + IvHex);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("32 hexadecimal digits"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(KeyHex.substr(1)), std::string::npos) << "the key is never printed";
}

TEST_F(CryptToolTest, EncryptRefusesTextThatIsNotUtf8OrHoldsANulByteNamingTheLine) {
  // 0x9A is a continuation byte with no lead byte before it; 0xC4 is a lead byte followed by a
  // line end. The NUL case needs its length spelled out, as the constructor would otherwise stop
  // at the NUL: 28 bytes for the first line, 3 for the second and 5 for the third make 36.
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
  // The link points to the price list, so writing through it would overwrite that file; its
  // content is checked at the end.
  fs::create_symlink("cenovnik.txt", dir_ / "link");
  for (const char* out : {"/dev/null", "fifo", "link"}) {
    SCOPED_TRACE(out);
    const ToolRun r = run(std::string("decrypt data.vk ") + out + KeyArgs);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
  }
  // The refusal alone is not enough: a tool that renamed its finished output onto these names
  // would have turned them into regular files.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(readFile(dir_ / "cenovnik.txt"), PriceList);
}

// An input is read only when it is a regular file: a FIFO (which would
// wait for a writer) or a device (which may never end) is refused at once,
// by every command that reads a file.
TEST_F(CryptToolTest, AnInputThatIsNotARegularFileIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  const struct {
    const char* input;
    const char* reason;
  } inputs[] = {
      {"fifo", ": not a regular file (a FIFO, device or socket)\n"},
      {"/dev/zero", ": not a regular file (a FIFO, device or socket)\n"},
      {"folder", ": is a folder, not a file\n"},
  };
  for (const auto& in : inputs) {
    // All entries must be std::string for the list to have one type, hence the explicit
    // conversions. IN marks where the input name goes.
    for (const std::string& command : {"encrypt IN out.vk" + KeyArgs, "decrypt IN out.txt" + KeyArgs,
                                      std::string("check IN --plain"), std::string("publish-availability IN")}) {
      const std::string args = command.substr(0, command.find("IN")) + in.input + command.substr(command.find("IN") + 2);
      SCOPED_TRACE(args);
      const ToolRun r = run(args);
      EXPECT_EQ(r.exitCode, 1);
      // The whole of standard error is compared, so the input is refused without any other
      // message, not even the warning that --key brings on a successful run.
      EXPECT_EQ(r.err, "kalkulo-tool: " + std::string(in.input) + in.reason);
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "out.vk"));
  EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
}

TEST_F(CryptToolTest, KeygenSignAndVerify) {
  // The stages build on each other: encrypt, make a key pair, sign, verify, then damage the list
  // or signature and restore both.
  write("cenovnik.txt", PriceList);
  ASSERT_EQ(run("encrypt cenovnik.txt data.vk" + KeyArgs).exitCode, 0);
  ToolRun r = run("keygen agency.pem");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.out.size(), 65u) << r.out;  // 64 hexadecimal digits and a line end
  const std::string publicKey = r.out.substr(0, 64);
  // Only the owner may read and write the private key. The mask limits the comparison to the
  // ordinary permission bits.
  EXPECT_EQ((fs::status(dir_ / "agency.pem").permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(run("keygen agency.pem").exitCode, 1) << "a key is never overwritten";
  // A second, equally valid key, needed at the end for a signature by the wrong signer.
  ASSERT_EQ(run("keygen other.pem").exitCode, 0);

  r = run("sign --signing-key agency.pem data.vk");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The signature lies next to the list under the same name plus .sig; an Ed25519 signature is 64
  // bytes long.
  EXPECT_EQ(readFile(dir_ / "data.vk.sig").size(), 64u);

  const std::string verify = KeyArgs + " --public-key " + publicKey;
  for (const char* command : {"decrypt data.vk -", "check data.vk", "quote data.vk"}) {
    SCOPED_TRACE(command);
    r = run(std::string(command) + verify);
    // Only complaints about the signature count here, as check and quote may have other things to
    // say about so small a list. The exit code is tested for decrypt alone, below.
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
  // A single bit is changed and the size stays the same, so only the signature can give it away.
  flipped[3] = static_cast<char>(flipped[3] ^ 0x01);
  const std::string signature = readFile(dir_ / "data.vk.sig");
  std::string badSignature = signature;
  badSignature[0] = static_cast<char>(badSignature[0] ^ 0x01);
  const struct {
    const char* name;
    std::string list;
    // Empty means that no .sig file is written for the case.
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
    // Otherwise "no signature" would find the file of the case before it.
    fs::remove(dir_ / "data.vk.sig");
    if (c.signature) write("data.vk.sig", *c.signature);
    for (const char* command : {"decrypt data.vk out.txt", "check data.vk", "quote data.vk"}) {
      // No options are given: the key, IV and public key all come from the kalkulo.ini written
      // above.
      r = run(command);
      EXPECT_EQ(r.exitCode, 1) << command;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << command << ": " << r.err;
    }
    EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
  }
  // Restores the good pair first, so that the next failure is due to the other signer alone.
  // Signing again replaces the existing .sig, while keygen refuses to replace a key.
  write("data.vk", good);
  write("data.vk.sig", signature);
  r = run("sign --signing-key other.pem data.vk");
  ASSERT_EQ(r.exitCode, 0);
  r = run("decrypt data.vk -");
  EXPECT_EQ(r.exitCode, 1) << "signed with another key";
  EXPECT_NE(r.err.find("does not match"), std::string::npos) << r.err;
  EXPECT_EQ(run("sign --signing-key cenovnik.txt data.vk").exitCode, 1) << "not a key";
}

// The key from a private file or the environment; on the command line only
// with a warning.
TEST_F(CryptToolTest, KeyFromAFileOrTheEnvironment) {
  write("cenovnik.txt", PriceList);
  // The line end after the digits is allowed; the refused cases below show that a second line is
  // not.
  write("key.hex", KeyHex + "\n");
  fs::permissions(dir_ / "key.hex", fs::perms::owner_read | fs::perms::owner_write);
  ToolRun r = run("encrypt cenovnik.txt data.vk --key-file key.hex --iv " + IvHex);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // A key file private to its owner gives no warning.
  EXPECT_EQ(r.err, "");
  std::u16string text;
  EXPECT_EQ(decodePriceList(readFile(dir_ / "data.vk"), testKey(), text), LoadFailure::None);

  {
    const ScopedEnvironment environment{{"KALKULO_KEY", KeyHex}, {"KALKULO_IV", IvHex}};
    r = run("decrypt data.vk -");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, PriceList);
    EXPECT_EQ(r.err, "");
    // The sources can be mixed: the key from the file, the IV from the environment.
    r = run("decrypt data.vk - --key-file key.hex");  // the IV from the environment
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }

  r = run("decrypt data.vk -" + KeyArgs);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // A warning only; the run still succeeds with exit code 0.
  EXPECT_NE(r.err.find("warning: --key shows the key to every user"), std::string::npos) << r.err;

  // Once others can read the file, the key still works, but the user is told.
  fs::permissions(dir_ / "key.hex", fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
  r = run("decrypt data.vk - --key-file key.hex --iv " + IvHex);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("key.hex can be read by other users"), std::string::npos) << r.err;

  // The variables set above are gone by now, so "no IV" really has none. "short key file" holds 30
  // digits. The two rows with none.hex and "." do not read key.hex at all, so its content is of no
  // account there.
  const struct {
    const char* name;
    std::string args;
    std::string keyFile;
    std::string reason;
  } refused[] = {
      {"short key file", "--key-file key.hex --iv " + IvHex, KeyHex.substr(2) + "\n", "the key file must be"},
      {"two lines", "--key-file key.hex --iv " + IvHex, KeyHex + "\n" + IvHex + "\n", "the key file must be"},
      {"key file missing", "--key-file none.hex --iv " + IvHex, KeyHex, "none.hex: cannot open or read"},
      {"key file a folder", "--key-file . --iv " + IvHex, KeyHex, ".: not a regular file"},
      {"no IV", "--key-file key.hex", KeyHex, "initialisation vector is missing"},
      {"IV alone", "--iv " + IvHex, KeyHex, "--iv needs the key too"},
      {"bad IV", "--key-file key.hex --iv 00", KeyHex, "--iv must be exactly 32 hexadecimal digits"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    // The file keeps its widened permissions when rewritten, so a warning may accompany the error;
    // the reason is therefore searched for and not compared whole.
    write("key.hex", c.keyFile);
    r = run("decrypt data.vk out.txt " + c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(KeyHex), std::string::npos) << "never the key";
    EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
  }
  {
    const ScopedEnvironment environment{{"KALKULO_KEY", "xyz"}, {"KALKULO_IV", IvHex}};
    r = run("decrypt data.vk out.txt");
    EXPECT_EQ(r.exitCode, 1);
    // The message names the variable, so the user knows which source to correct.
    EXPECT_NE(r.err.find("KALKULO_KEY must be exactly 32 hexadecimal digits"), std::string::npos) << r.err;
  }
}

// An empty --public-key would check nothing: refused, not taken as absent.
TEST_F(CryptToolTest, AnEmptyPublicKeyIsRefused) {
  write("cenovnik.txt", PriceList);
  ASSERT_EQ(run("encrypt cenovnik.txt data.vk" + KeyArgs).exitCode, 0);
  for (const char* command : {"decrypt", "check"}) {
    // Built as a list because run() takes plain words in one string, which has no room for an
    // empty argument.
    std::vector<std::string> args{command, "data.vk"};
    // decrypt needs an OUT, check does not.
    if (std::string(command) == "decrypt") args.push_back("-");
    for (const char* word : {"--key", KeyHex.c_str(), "--iv", IvHex.c_str(), "--public-key", ""}) {
      args.push_back(word);
    }
    const ToolRun r = tooltest::runTool(args, dir_);
    EXPECT_EQ(r.exitCode, 1) << command;
    EXPECT_NE(r.err.find("--public-key must be exactly 64 hexadecimal digits"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << command;
  }
}

// A failing cipher library (here: one that provides no cipher at all) is
// reported as such, not as a file that is no price list.
TEST_F(CryptToolTest, ACipherLibraryFailureIsAnErrorOfItsOwn) {
  write("cenovnik.txt", PriceList);
  // Encrypted while the cipher library still works, so the list itself is good and the later
  // failures cannot be blamed on it.
  ASSERT_EQ(run("encrypt cenovnik.txt data.vk" + KeyArgs).exitCode, 0);
  // Activates only OpenSSL's null provider. Once a provider is activated explicitly, the default
  // one is no longer loaded by itself, so no cipher is available.
  write("openssl.cnf",
        "openssl_conf = init\n[init]\nproviders = providers\n[providers]\nnull = null\n[null]\nactivate = 1\n");
  const ScopedEnvironment environment{{"OPENSSL_CONF", (dir_ / "openssl.cnf").string()}};
  for (const char* command : {"decrypt data.vk out.txt", "check data.vk", "encrypt cenovnik.txt out.vk"}) {
    SCOPED_TRACE(command);
    const ToolRun r = run(command + KeyArgs);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("the cipher library failed"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("not a price list"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir_ / "out.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "out.vk"));
}

// A private key protected by a passphrase is refused at once, never asked
// for; --signing-key and its older name --key sign alike.
TEST_F(CryptToolTest, SigningKeys) {
  // Any bytes will do, since signing does not ask whether the file is a price list.
  write("data.vk", "0123456789abcdef0123");
  ASSERT_EQ(run("keygen agency.pem").exitCode, 0);
  ToolRun r = run("sign --signing-key agency.pem data.vk");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string signature = readFile(dir_ / "data.vk.sig");
  EXPECT_EQ(signature.size(), 64u);
  // Removed so that the next signature has to be written anew and is not just the old file read
  // again.
  fs::remove(dir_ / "data.vk.sig");
  ASSERT_EQ(run("sign --key agency.pem data.vk").exitCode, 0);
  EXPECT_EQ(readFile(dir_ / "data.vk.sig"), signature) << "Ed25519 signs alike every time";

  // The same kind of key, written with a passphrase.
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  ASSERT_NE(key, nullptr);
  BIO* bio = BIO_new_file((dir_ / "locked.pem").c_str(), "w");
  ASSERT_NE(bio, nullptr);
  char passphrase[] = "passphrase";
  // The cipher argument makes OpenSSL encrypt the private key under the passphrase. The length
  // leaves out the closing NUL that sizeof counts.
  EXPECT_EQ(PEM_write_bio_PKCS8PrivateKey(bio, key, EVP_aes_128_cbc(), passphrase, sizeof passphrase - 1, nullptr,
                                          nullptr),
            1);
  // Freeing the BIO flushes and closes the file, which must happen before the tool reads it.
  BIO_free(bio);
  EVP_PKEY_free(key);
  // The same permissions as keygen gives, so the passphrase is the only difference that can
  // matter.
  fs::permissions(dir_ / "locked.pem", fs::perms::owner_read | fs::perms::owner_write);
  fs::remove(dir_ / "data.vk.sig");
  r = run("sign --signing-key locked.pem data.vk");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("protected by a passphrase"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "data.vk.sig"));
}

TEST_F(CryptToolTest, UsageErrorsExitWithTwo) {
  write("cenovnik.txt", PriceList);
  // The empty string runs the tool with no command at all. Neither kalkulo.ini nor k exists in the
  // folder, yet the code is 2 and not 1: the clash of options is found before any file is missed.
  const std::string commands[] = {
      "",
      "encrypt",
      "encrypt cenovnik.txt",
      "frobnicate a b",
      "encrypt cenovnik.txt out.vk --config kalkulo.ini" + KeyArgs,     // one source of the key
      "encrypt cenovnik.txt out.vk --key-file k --key " + KeyHex,       // one source of the key
      "sign data.vk",                                                   // no signing key
  };
  for (const std::string& command : commands) {
    EXPECT_EQ(run(command).exitCode, 2) << command;
  }
  EXPECT_FALSE(fs::exists(dir_ / "out.vk"));
}

}  // namespace
}  // namespace kalkulo

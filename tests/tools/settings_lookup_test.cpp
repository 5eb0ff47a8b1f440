// kalkulo-tool finds its settings as the program does: the working folder,
// then the per-user folder; it names the places when there are none; and it
// tells its version.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/crypto.h"
#include "support/ftp_server.h"
#include "support/tool_run.h"

namespace kalkulo {
namespace {

using tooltest::runTool;

// Key and IV are 32 hex digits each, that is 16 bytes. SetUp passes them as options and the tests
// write them to kalkulo.ini; both must agree, or decrypting would not give back Plain.
const std::string KeyHex = "2b7e151628aed2a6abf7158809cf4f3c";
const std::string IvHex = "000102030405060708090a0b0c0d0e0f";
// Holds CRLF line ends and letters outside ASCII, so comparing it with the output also shows that
// the bytes come back unchanged.
const std::string Plain = "datum cenovnika,15.03.2025,x,2.5c,y,2025\r\nSarti,Sve kuće\r\n";

// Each test starts with a file encrypted under a key given on the command line. decrypt() passes
// no key, so it can succeed only when the tool finds one in its settings.
class ToolSettingsLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ftptest::writeFile(root / "plain.txt", Plain);
    const tooltest::ToolRun made = runTool({"encrypt", (root / "plain.txt").string(), (root / "data.vk").string(), "--key", KeyHex, "--iv", IvHex});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // The tool runs in a fresh empty folder of its own: no kalkulo.ini there.
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    if (savedHome_) ::setenv("HOME", savedHome_->c_str(), 1);
    if (savedConfig_) ::setenv("XDG_CONFIG_HOME", savedConfig_->c_str(), 1);
  }
  // The "-" sends the decrypted text to standard output, where the tests read it from run.out.
  tooltest::ToolRun decrypt() { return runTool({"decrypt", (root / "data.vk").string(), "-"}); }

  ftptest::ScratchDir root{"kalkulo-tool-lookup"};

 private:
  // Copies the value at once, because the pointer from getenv may no longer be valid after a later
  // setenv. An unset variable gives nullopt, which differs from one set to an empty string.
  static std::optional<std::string> saved(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  // These initialisers run when the fixture is constructed, before SetUp changes both variables.
  std::optional<std::string> savedHome_ = saved("HOME");
  std::optional<std::string> savedConfig_ = saved("XDG_CONFIG_HOME");
};

TEST_F(ToolSettingsLookupTest, ReadsTheKeyFromThePerUserSettings) {
  const std::string ini = "[pricelist]\nkey=" + KeyHex + "\niv=" + IvHex + "\n";
  ftptest::writeFile(root / "home/.config/kalkulo/kalkulo.ini", ini);
  tooltest::ToolRun run = decrypt();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, Plain);

  ::setenv("XDG_CONFIG_HOME", (root / "cfg").c_str(), 1);  // the variable wins over the default
  run = decrypt();
  // The settings under HOME still exist at this point, so the failure shows that the tool does not
  // fall back to them once XDG_CONFIG_HOME is set.
  EXPECT_EQ(run.exitCode, 1);
  ftptest::writeFile(root / "cfg/kalkulo/kalkulo.ini", ini);
  run = decrypt();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, Plain);
}

TEST_F(ToolSettingsLookupTest, NoSettingsNamesThePlacesLookedAt) {
  const tooltest::ToolRun run = decrypt();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("no settings file found"), std::string::npos) << run.err;
  // The tool runs in a folder of its own whose path is not known here, so just the end of that
  // place is checked. The per-user path is known and is compared in full below.
  EXPECT_NE(run.err.find("/kalkulo.ini'"), std::string::npos) << run.err;  // the working folder's
  EXPECT_NE(run.err.find("'" + (root / "home/.config/kalkulo/kalkulo.ini").string() + "'"), std::string::npos)
      << run.err;
}

// No settings file has been written at this point, so asking for the version must work without
// one.
TEST_F(ToolSettingsLookupTest, TellsItsVersion) {
  const tooltest::ToolRun run = runTool({"--version"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "kalkulo-tool 2.5c\n");
}

}  // namespace
}  // namespace kalkulo

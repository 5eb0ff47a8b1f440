#include "platform/known_servers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/ftp_server.h"

namespace kalkulo {
namespace {

using ftptest::ScratchDir;
namespace fs = std::filesystem;

const std::string Key = "sha256//" + std::string(43, 'A') + "=";

TEST(KnownServers, AreRememberedInAPrivateFileReplacedWhole) {
  ScratchDir dir;
  const fs::path file = dir / KnownServersFileName;
  EXPECT_EQ(readKnownServers(file), (std::map<std::string, KnownServer>{})) << "no file: no server";
  ASSERT_TRUE(rememberServer(file, "ftp.example.com:21", {true, {}}));
  ASSERT_TRUE(rememberServer(file, "[::1]:2121", {false, Key}));
  const std::map<std::string, KnownServer> both = {{"ftp.example.com:21", {true, {}}}, {"[::1]:2121", {false, Key}}};
  EXPECT_EQ(readKnownServers(file), both);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ftptest::folderNames(dir.path()), std::vector<std::string>{KnownServersFileName}) << "no temporary file";
}

// A file that cannot be trusted is never taken for an empty one (which would
// let a stripped server through).
TEST(KnownServers, AFileOfAnotherFormOrOpenToOthersIsNotRead) {
  const struct {
    const char* label;
    std::string text;
    fs::perms mode;
  } cases[] = {
      {"comments and blank lines", "# note\n\nftp.example.com:21 verified\n", fs::perms::owner_read},
      {"an unknown kind", "ftp.example.com:21 trusted\n", fs::perms::owner_read},
      {"a short key", "ftp.example.com:21 sha256//AAAA=\n", fs::perms::owner_read},
      {"two blanks", "ftp.example.com:21  verified\n", fs::perms::owner_read},
      {"a server twice", "a:21 verified\na:21 verified\n", fs::perms::owner_read},
      {"writable by the group", "ftp.example.com:21 verified\n", fs::perms::owner_read | fs::perms::group_write},
      {"writable by others", "ftp.example.com:21 verified\n", fs::perms::owner_read | fs::perms::others_write},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    const fs::path file = dir / KnownServersFileName;
    ftptest::writeFile(file, c.text);
    fs::permissions(file, c.mode);
    const bool readable = std::string(c.label) == "comments and blank lines";
    EXPECT_EQ(readKnownServers(file).has_value(), readable);
    if (!readable) {
      EXPECT_FALSE(rememberServer(file, "b:21", {true, {}}));
      EXPECT_EQ(ftptest::readFile(file), c.text) << "left as it was";
    }
  }
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / KnownServersFileName).c_str(), 0600), 0);
  EXPECT_EQ(readKnownServers(dir / KnownServersFileName), std::nullopt) << "a FIFO: no wait";
  fs::create_directory(dir / "folder");
  EXPECT_EQ(readKnownServers(dir / "folder"), std::nullopt);
}

}  // namespace
}  // namespace kalkulo

/*
 * Checks how the list of known servers is kept on disk and when it is refused. Entries go in
 * through rememberServer, or as raw text with a chosen mode, and come back through
 * readKnownServers as an optional map. An empty map stands for a file that does not exist yet and
 * nullopt for one that is refused, and the tests keep the two apart. Given a KnownServersProblem,
 * the read also reports the kind of fault and its line.
 */
#include "platform/known_servers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/ftp_server.h"

namespace kalkulo {
namespace {

using ftptest::ScratchDir;
namespace fs = std::filesystem;

// 43 characters and one pad make 44 base64 characters, the length of a 32-byte SHA-256 digest.
const std::string Key = "sha256//" + std::string(43, 'A') + "=";

TEST(KnownServers, AreRememberedInAPrivateFileReplacedWhole) {
  ScratchDir dir;
  const fs::path file = dir / KnownServersFileName;
  EXPECT_EQ(readKnownServers(file), (std::map<std::string, KnownServer>{})) << "no file: no server";
  ASSERT_TRUE(rememberServer(file, "ftp.example.com:21", {true, {}}));
  // The second call has to carry the first entry over. The brackets keep the colons of the IPv6
  // address apart from the one before the port.
  ASSERT_TRUE(rememberServer(file, "[::1]:2121", {false, Key}));
  const std::map<std::string, KnownServer> both = {{"ftp.example.com:21", {true, {}}}, {"[::1]:2121", {false, Key}}};
  EXPECT_EQ(readKnownServers(file), both);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ftptest::folderNames(dir.path()), std::vector<std::string>{KnownServersFileName}) << "no temporary file";
}

// A file that cannot be trusted is never taken for an empty one (which would
// let a stripped server through).
TEST(KnownServers, AFileOfAnotherFormOrOpenToOthersIsNotRead) {
  // The faulty texts come with a mode that passes and the faulty modes with a text that passes, so
  // a refusal has a single cause.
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
    // The good case is picked out by its label, so renaming it in the table turns its expectation
    // round.
    const bool readable = std::string(c.label) == "comments and blank lines";
    EXPECT_EQ(readKnownServers(file).has_value(), readable);
    if (!readable) {
      EXPECT_FALSE(rememberServer(file, "b:21", {true, {}}));
      EXPECT_EQ(ftptest::readFile(file), c.text) << "left as it was";
    }
  }
  ScratchDir dir;
  // A plain open of a FIFO for reading blocks until a writer comes, which would hang the test
  // here.
  ASSERT_EQ(::mkfifo((dir / KnownServersFileName).c_str(), 0600), 0);
  EXPECT_EQ(readKnownServers(dir / KnownServersFileName), std::nullopt) << "a FIFO: no wait";
  fs::create_directory(dir / "folder");
  EXPECT_EQ(readKnownServers(dir / "folder"), std::nullopt);
}

// Why a file is not read, for a message that names the line or the file
// instead of calling every fault a file that is not the user's own.
TEST(KnownServers, TheProblemSaysWhatIsWrongAndWhere) {
  using Kind = KnownServersProblem::Kind;
  const fs::perms own = fs::perms::owner_read | fs::perms::owner_write;
  const struct {
    const char* label;
    std::string text;
    fs::perms mode;
    Kind kind;
    std::size_t line;
  } cases[] = {
      {"readable", "# note\n\na:21 verified\n", own, Kind::None, 0},
      {"a CR before the line end", "# note\na:21 verified\r\n", own, Kind::BadLine, 2},
      {"two blanks", "a:21 verified\nb:21  verified\n", own, Kind::BadLine, 2},
      {"a server twice", "a:21 verified\n\na:21 verified\n", own, Kind::SameServer, 3},
      {"writable by others", "a:21 verified\n", own | fs::perms::others_write, Kind::NotOwn, 0},
      {"longer than 64 KiB", std::string(70000, '#'), own, Kind::TooLarge, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    const fs::path file = dir / KnownServersFileName;
    ftptest::writeFile(file, c.text);
    fs::permissions(file, c.mode);
    // Starts with a kind and a line that no case expects, so a read that leaves either unset
    // fails, even the successful one.
    KnownServersProblem problem{Kind::Unreadable, 99};
    EXPECT_EQ(readKnownServers(file, &problem).has_value(), c.kind == Kind::None);
    EXPECT_EQ(problem.kind, c.kind);
    EXPECT_EQ(problem.line, c.line);
  }
  ScratchDir dir;
  fs::create_directory(dir / "folder");
  KnownServersProblem problem;
  EXPECT_EQ(readKnownServers(dir / "folder", &problem), std::nullopt);
  EXPECT_EQ(problem.kind, Kind::NotRegular);
}

}  // namespace
}  // namespace kalkulo

// The write side of the FTP connection against pyftpdlib with a writable
// account: folders, uploads with their progress, renames, deletions, and a
// path that would smuggle in a second command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ftp.h"
#include "support/ftp_server.h"

namespace kalkulo {
namespace {

using ftptest::folderNames;
using ftptest::FtpServer;
using ftptest::readFile;
using ftptest::ScratchDir;
using ftptest::writeFile;

// The order of the members matters: the server needs the folder's path and the connection needs
// the server's endpoint. They are destroyed in reverse, so the folder outlasts both.
class FtpWrite : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.running()) << server.log(); }
  ScratchDir root{"kalkulo-ftp-write"};
  FtpServer server = FtpServer::writable(root.path());
  FtpConnection ftp{server.endpoint(), ftptest::shortLimits()};
};

TEST_F(FtpWrite, FoldersUploadsRenamesAndDeletionsOnOneConnection) {
  ASSERT_TRUE(ftp.connect());
  ASSERT_TRUE(ftp.makeFolder("stage"));
  const std::string bytes(300 * 1024, 'x');
  std::vector<std::uint64_t> progress;
  ASSERT_TRUE(ftp.upload("stage/data.vk", bytes, [&progress](std::uint64_t sent) { progress.push_back(sent); }));
  // Read straight from the disk, so the check does not depend on the connection under test.
  EXPECT_EQ(readFile(root / "stage" / "data.vk"), bytes);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), bytes.size());

  // After a transfer into a folder, commands and listings still start from
  // the login directory.
  ASSERT_TRUE(ftp.rename("stage", "15032026"));
  const std::optional<std::string> top = ftp.list();
  ASSERT_TRUE(top);
  const std::vector<ListEntry> topEntries = parseListing(*top);
  ASSERT_EQ(topEntries.size(), 1u);
  EXPECT_TRUE(topEntries[0].isFolder);
  EXPECT_EQ(topEntries[0].name, "15032026");
  const std::optional<std::string> inside = ftp.list("15032026");
  ASSERT_TRUE(inside);
  const std::vector<ListEntry> insideEntries = parseListing(*inside);
  ASSERT_EQ(insideEntries.size(), 1u);
  EXPECT_FALSE(insideEntries[0].isFolder);
  EXPECT_EQ(insideEntries[0].name, "data.vk");
  // The listing gives the size as text, here "307200" for 300 * 1024 bytes.
  EXPECT_EQ(insideEntries[0].size, std::to_string(bytes.size()));

  EXPECT_FALSE(ftp.makeFolder("15032026"));  // exists
  EXPECT_EQ(ftp.lastError(), FtpError::Refused);
  EXPECT_FALSE(ftp.removeFolder("15032026"));  // not empty
  // The file has to go first, as the refused removal above has just shown.
  ASSERT_TRUE(ftp.deleteFile("15032026/data.vk"));
  ASSERT_TRUE(ftp.removeFolder("15032026"));
  EXPECT_TRUE(folderNames(root.path()).empty());
}

TEST_F(FtpWrite, APathWithALineBreakIsRefusedBeforeAnythingIsSent) {
  writeFile(root / "keep.TXT", "sold");
  ASSERT_TRUE(ftp.connect());
  // Each path holds a break followed by a DELE of the existing file. The last one needs its length
  // of 15 (x, the zero byte and 13 characters), because without it the string would end at the
  // zero byte and be the harmless name "x".
  for (const std::string& path : {std::string("x\r\nDELE keep.TXT"), std::string("x\nDELE keep.TXT"),
                                 std::string("x\0DELE keep.TXT", 15)}) {
    EXPECT_FALSE(ftp.makeFolder(path));
    EXPECT_EQ(ftp.lastError(), FtpError::Refused);
    // The source exists, so the target path is the only reason for a refusal.
    EXPECT_FALSE(ftp.rename("keep.TXT", path));
  }
  // Had a DELE or a rename got through, keep.TXT would be missing here.
  EXPECT_EQ(folderNames(root.path()), std::vector<std::string>{"keep.TXT"});
  // MKD is the command that makes a folder. Its absence from the log shows that the refusal came
  // from the connection and not from the server.
  EXPECT_EQ(server.log().find("MKD"), std::string::npos) << server.log();
}

}  // namespace
}  // namespace kalkulo

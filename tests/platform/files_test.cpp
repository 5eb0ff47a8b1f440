// The exclusively held file and forced deletion.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace kalkulo {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kalkulo-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path file = dir_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  fs::path dir_;
};

TEST_F(FilesTest, ReadsWholeContentIncludingZeroBytes) {
  std::string content(200000, 'a');
  content[7] = '\0';
  content.back() = 'z';
  const fs::path file = write("data.vk", content);
  LockedFile locked;
  ASSERT_TRUE(locked.open(file));
  std::string read;
  ASSERT_TRUE(locked.readAll(read));
  EXPECT_EQ(read, content);
  ASSERT_TRUE(locked.readAll(read)) << "reading twice gives the same";
  EXPECT_EQ(read, content);
}

TEST_F(FilesTest, SecondHolderInTheSameProcessFails) {
  const fs::path file = write("data.vk", "x");
  LockedFile first;
  ASSERT_TRUE(first.open(file));
  LockedFile second;
  EXPECT_FALSE(second.open(file));
  EXPECT_FALSE(second.isOpen());
  // Moving keeps the one lock; closing releases it.
  LockedFile moved = std::move(first);
  EXPECT_FALSE(first.isOpen());
  EXPECT_FALSE(second.open(file));
  moved.close();
  EXPECT_TRUE(second.open(file));
}

TEST_F(FilesTest, RefusesWhatIsNotAFile) {
  LockedFile locked;
  EXPECT_FALSE(locked.open(dir_ / "missing"));
  fs::create_directory(dir_ / "folder");
  EXPECT_FALSE(locked.open(dir_ / "folder"));
  // A FIFO must not stall the open.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(locked.open(dir_ / "fifo"));
  EXPECT_FALSE(locked.isOpen());
  std::string out = "stale";
  EXPECT_FALSE(locked.readAll(out));
}

TEST_F(FilesTest, DeleteFileForceRemovesReadOnlyFiles) {
  const fs::path file = write("data.vk", "x");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(deleteFileForce(file));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(deleteFileForce(file)) << "a file that is gone counts as deleted";
}

TEST_F(FilesTest, DeleteFileForceLeavesFoldersAndLinkTargets) {
  fs::create_directory(dir_ / "data.vk");
  EXPECT_FALSE(deleteFileForce(dir_ / "data.vk"));
  EXPECT_TRUE(fs::is_directory(dir_ / "data.vk"));

  const fs::path target = write("target", "keep");
  fs::permissions(target, fs::perms::owner_read);
  fs::create_symlink(target, dir_ / "link");
  EXPECT_TRUE(deleteFileForce(dir_ / "link"));
  EXPECT_FALSE(fs::is_symlink(dir_ / "link"));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read) << "the target's mode is untouched";
}

TEST_F(FilesTest, DeleteFileForceReportsFailure) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root may delete in a read-only folder";
  }
  const fs::path file = write("data.vk", "x");
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(deleteFileForce(file));
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_TRUE(fs::exists(file));
}

}  // namespace
}  // namespace kalkulo

// Regular files only, the exclusively held file, part files and forced
// deletion.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <vector>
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

std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

struct RegularCase {
  const char* label;
  std::function<fs::path(const fs::path& dir)> make;
  FileError error;
  std::string bytes;
};

// Nothing that is not a regular file is read, and a FIFO or a device is
// refused at once instead of waiting for a writer.
TEST_F(FilesTest, OnlyRegularFilesAreReadAndNothingIsWaitedOn) {
  const std::vector<RegularCase> cases = {
      {"a file", [this](const fs::path&) { return write("a", "12345"); }, FileError::None, "12345"},
      {"an empty file", [this](const fs::path&) { return write("e", ""); }, FileError::None, ""},
      {"exactly the limit", [this](const fs::path&) { return write("l", std::string(8, 'x')); }, FileError::None,
       std::string(8, 'x')},
      {"one byte past the limit", [this](const fs::path&) { return write("p", std::string(9, 'x')); },
       FileError::TooLarge, ""},
      {"missing", [](const fs::path& dir) { return dir / "missing"; }, FileError::Missing, ""},
      {"a folder", [](const fs::path& dir) { fs::create_directory(dir / "d"); return dir / "d"; },
       FileError::NotRegular, ""},
      {"a FIFO without a writer",
       [](const fs::path& dir) {
         EXPECT_EQ(::mkfifo((dir / "f").c_str(), 0600), 0);
         return dir / "f";
       },
       FileError::NotRegular, ""},
      {"a character device", [](const fs::path&) { return fs::path("/dev/zero"); }, FileError::NotRegular, ""},
      {"a link to a file", [this](const fs::path& dir) {
         write("t", "target");
         fs::create_symlink(dir / "t", dir / "s");
         return dir / "s";
       },
       FileError::None, "target"},
  };
  for (const RegularCase& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path file = c.make(dir_);
    std::string bytes = "stale";
    EXPECT_EQ(readRegularFile(file, 8, bytes), c.error);
    EXPECT_EQ(bytes, c.bytes);
  }
  FileError error = FileError::None;
  EXPECT_LT(openRegularFile(dir_ / "s", error, false), 0) << "a link is refused when links are not followed";
  EXPECT_EQ(error, FileError::NotRegular);
}

TEST_F(FilesTest, APartFileIsPlacedWholeOrLeavesNothing) {
  const fs::path final = dir_ / "data.vk";
  {
    PartFile part;
    ASSERT_TRUE(part.create(final));
    EXPECT_EQ(part.path().parent_path(), dir_);
    EXPECT_TRUE(part.path().filename().string().starts_with("data.vk.part-"));
    ASSERT_TRUE(part.write("half"));
  }
  EXPECT_TRUE(fs::is_empty(dir_)) << "not placed: removed";

  write("data.vk", "the copy");
  PartFile part;
  ASSERT_TRUE(part.create(final));
  ASSERT_TRUE(part.write("new list"));
  std::string read;
  ASSERT_TRUE(part.readAll(read));
  EXPECT_EQ(read, "new list");
  EXPECT_EQ(part.place(false), PartFile::Placed::AlreadyThere);
  EXPECT_EQ(contentOf(final), "the copy");
  EXPECT_EQ(part.place(true), PartFile::Placed::Done);
  part.close();
  EXPECT_EQ(contentOf(final), "new list");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, LeftoverPartsGoAndALiveOneStays) {
  const fs::path final = dir_ / "data.vk";
  write("data.vk.part-1", "left by a killed run");
  write("data.vk.partial", "not a part file");
  fs::create_directory(dir_ / "data.vk.part-folder");
  PartFile live;
  ASSERT_TRUE(live.create(final));
  removeLeftoverParts(final);
  EXPECT_FALSE(fs::exists(dir_ / "data.vk.part-1"));
  EXPECT_TRUE(fs::exists(dir_ / "data.vk.partial"));
  EXPECT_TRUE(fs::is_directory(dir_ / "data.vk.part-folder"));
  EXPECT_TRUE(fs::exists(live.path())) << "its run holds the lock";
}

}  // namespace
}  // namespace kalkulo

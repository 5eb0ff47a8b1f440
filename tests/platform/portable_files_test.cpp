// The guarantees of the file layer through its interfaces only, so that the
// same tests run on Linux and, as a Windows program, under Wine: a user
// folder whose name is not ASCII (a profile such as "Đorđe Šćepanović"),
// the settings file and the private data folder in it, the held copy, part
// files, and what is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/locations.h"
#include "platform/settings.h"
#include "platform/system.h"

namespace kalkulo {
namespace {

namespace fs = std::filesystem;

// A folder of the test's own, named like a Serbian user's profile.
class PortableFilesTest : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body but not TearDown. The u8 literal fixes the name as
  // UTF-8, whatever character set the compiler uses for plain literals.
  void SetUp() override {
    std::error_code ec;
    const std::optional<fs::path> scratch = makeTemporaryFolder(fs::temp_directory_path(ec), "kalkulo-files-");
    ASSERT_TRUE(scratch.has_value());
    scratch_ = *scratch;
    profile_ = scratch_ / fs::path(u8"Đorđe Šćepanović");
    ASSERT_TRUE(fs::create_directory(profile_, ec)) << ec.message();
  }
  // The error-code form does not throw for a file that cannot be removed, so cleaning up does not
  // hide the result of the test.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(scratch_, ec);
  }
  // The stream is a temporary, so the bytes are flushed and the file closed before the path is
  // returned. Binary mode keeps Windows from turning \n into \r\n.
  fs::path write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  // A file that cannot be opened reads as an empty string, so a comparison with expected bytes
  // fails rather than throws.
  static std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::path scratch_;
  fs::path profile_;
};

// With only the working folder set, the settings are found there and the data folder is that same
// folder. The found path is then used for reading, so a name damaged on the way would show.
TEST_F(PortableFilesTest, SettingsAndDataFolderUnderAProfileWithSerbianLetters) {
  const fs::path settings = write(profile_ / SettingsFileName, "[ftp]\nhost = 127.0.0.1\n");
  UserFolders folders;
  folders.workingFolder = profile_;
  const Locations found = findLocations(folders);
  ASSERT_TRUE(found.settingsFile.has_value());
  EXPECT_EQ(*found.settingsFile, settings);
  EXPECT_EQ(found.dataFolder, profile_);

  std::string bytes;
  EXPECT_EQ(readRegularFile(*found.settingsFile, 4096, bytes), FileError::None);
  EXPECT_EQ(bytes, "[ftp]\nhost = 127.0.0.1\n");

  // Two levels are missing here, and makePrivateFolder has to make both.
  const fs::path data = profile_ / fs::path(u8"Podaci čćžšđ") / "Kalkulo";
  std::error_code ec;
  ASSERT_TRUE(makePrivateFolder(data, ec)) << ec.message();
  EXPECT_TRUE(isPrivateFolder(data));

  // The order in which a part file is used: create it for its target, write, place, then close.
  // There is no data.vk yet, so placing without replacing succeeds.
  PartFile part;
  ASSERT_TRUE(part.create(data / "data.vk"));
  ASSERT_TRUE(part.write("enciphered bytes"));
  ASSERT_EQ(part.place(false), PartFile::Placed::Done);
  part.close();
  EXPECT_EQ(contentOf(data / "data.vk"), "enciphered bytes");
}

TEST_F(PortableFilesTest, TheHeldCopyKeepsOutASecondHolderButNotAReader) {
  const fs::path copy = write(profile_ / "data.vk", "price list");
  LockedFile held;
  ASSERT_TRUE(held.open(copy));
  LockedFile second;
  // The same object opens the file further down, so a failed open must leave it usable.
  EXPECT_FALSE(second.open(copy)) << "a second running copy cannot hold it";
  std::string bytes;
  EXPECT_EQ(readRegularFile(copy, 100, bytes), FileError::None) << "reading it is still possible";
  EXPECT_EQ(bytes, "price list");
  EXPECT_EQ(held.size(), std::optional<std::uint64_t>(10));
  held.close();
  EXPECT_TRUE(second.open(copy)) << "free again once closed";
}

// Over a copy that is held open, Windows (10 1709 and later, NTFS) renames
// with POSIX semantics (FileRenameInfoEx); Wine does not have that rename.
// not_under_wine: PortableFilesTest.APartFileIsPlacedOverTheHeldCopyOnlyWhenReplacing wine_lacks_the_posix_rename
TEST_F(PortableFilesTest, APartFileIsPlacedOverTheHeldCopyOnlyWhenReplacing) {
  const fs::path copy = write(profile_ / "data.vk", "old");
  LockedFile held;
  ASSERT_TRUE(held.open(copy));

  PartFile keep;
  ASSERT_TRUE(keep.create(copy));
  ASSERT_TRUE(keep.write("new"));
  // Without leave to replace, an existing target is reported as a result of its own and its bytes
  // stay.
  EXPECT_EQ(keep.place(false), PartFile::Placed::AlreadyThere);
  keep.close();
  EXPECT_EQ(contentOf(copy), "old");

  PartFile replace;
  ASSERT_TRUE(replace.create(copy));
  ASSERT_TRUE(replace.write("new"));
  ASSERT_EQ(replace.place(true), PartFile::Placed::Done);
  replace.close();
  EXPECT_EQ(contentOf(copy), "new");
  // The open handle belongs to the old file and not to its name, so a holder has to open the path
  // again to see the new bytes.
  std::string stillHeld;
  ASSERT_TRUE(held.readAll(stillHeld));
  EXPECT_EQ(stillHeld, "old") << "the holder keeps reading what it opened";
}

TEST_F(PortableFilesTest, LeftoverPartsGoButAPartBeingWrittenStays) {
  const fs::path copy = profile_ / "data.vk";
  PartFile writing;
  ASSERT_TRUE(writing.create(copy));
  ASSERT_TRUE(writing.write("half"));
  // Named after the target with .part- and a suffix, in the same folder, which is how a part of
  // data.vk from an earlier run looks.
  const fs::path leftover = write(profile_ / "data.vk.part-123", "left behind");

  removeLeftoverParts(copy);
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(writing.path()));
  // Taken before close, so that the check below does not depend on what path() gives afterwards.
  const fs::path written = writing.path();
  writing.close();
  EXPECT_FALSE(fs::exists(written)) << "a part never placed is removed when closed";
}

TEST_F(PortableFilesTest, AFolderIsNotARegularFile) {
  std::string bytes;
  EXPECT_EQ(readRegularFile(profile_, 100, bytes), FileError::NotRegular);
  EXPECT_EQ(readRegularFile(profile_ / "missing.ini", 100, bytes), FileError::Missing);
  LockedFile held;
  EXPECT_FALSE(held.open(profile_));
}

TEST_F(PortableFilesTest, APrivateFileIsTheUsersAlone) {
  const fs::path key = profile_ / "kalkulo-private.pem";
  // A descriptor, negative on failure. Its privacy is checked through the descriptor while it is
  // open, and by path once it is closed.
  const int fd = createPrivateFile(key);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(writeAll(fd, "secret"));
  EXPECT_TRUE(isOwnPrivateFile(fd));
  EXPECT_TRUE(syncFile(fd));
  EXPECT_TRUE(closeFile(fd));
  EXPECT_FALSE(othersMayAccess(key));
  EXPECT_LT(createPrivateFile(key), 0) << "never over an existing file";
  EXPECT_EQ(contentOf(key), "secret");
}

TEST_F(PortableFilesTest, DeletingForceRemovesAReadOnlyFile) {
  const fs::path file = write(profile_ / "read-only.vk", "x");
  // Without the write permission the file is read-only on Windows, where a plain delete then
  // fails. On Linux the permissions of the folder decide instead.
  fs::permissions(file, fs::perms::owner_read, fs::perm_options::replace);
  EXPECT_TRUE(deleteFileForce(file));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(deleteFileForce(file)) << "a file already gone counts as deleted";
  EXPECT_FALSE(deleteFileForce(profile_)) << "a folder is never deleted";
}

}  // namespace
}  // namespace kalkulo

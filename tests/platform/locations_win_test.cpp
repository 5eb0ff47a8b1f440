// Where Kalkulo keeps its files on Windows: kalkulo.ini in the roaming
// application data, the local copy in the local one, made for the user
// alone; a data folder others may write is refused. Run under Wine with a
// profile folder named like a Serbian user's.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/locations.h"
#include "platform/settings.h"
#include "platform/system.h"

namespace kalkulo {
namespace {

namespace fs = std::filesystem;

class WindowsLocationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    const std::optional<fs::path> scratch = makeTemporaryFolder(fs::temp_directory_path(ec), "kalkulo-win-");
    ASSERT_TRUE(scratch.has_value());
    scratch_ = *scratch;
    const fs::path profile = scratch_ / fs::path(u8"Đorđe Šćepanović");
    folders_.workingFolder = profile / "Desktop";
    folders_.appData = profile / "AppData" / "Roaming";
    folders_.localAppData = profile / "AppData" / "Local";
    fs::create_directories(folders_.workingFolder, ec);
    fs::create_directories(folders_.appData, ec);
    fs::create_directories(folders_.localAppData, ec);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(scratch_, ec);
  }
  fs::path scratch_;
  UserFolders folders_;
};

TEST_F(WindowsLocationsTest, SettingsInRoamingAndTheCopyInLocalApplicationData) {
  const fs::path settings = folders_.appData / "Veluna" / "Kalkulo" / SettingsFileName;
  fs::create_directories(settings.parent_path());
  std::ofstream(settings) << "[ftp]\n";
  const Locations found = findLocations(folders_);
  ASSERT_TRUE(found.settingsFile.has_value());
  EXPECT_EQ(*found.settingsFile, settings);
  EXPECT_EQ(found.dataFolder, folders_.localAppData / "Veluna" / "Kalkulo");
  EXPECT_TRUE(found.makeDataFolder);

  std::error_code ec;
  ASSERT_TRUE(makePrivateFolder(found.dataFolder, ec)) << ec.message();
  EXPECT_TRUE(isPrivateFolder(found.dataFolder));
}

TEST_F(WindowsLocationsTest, TheWorkingFolderComesFirstAndEveryPlaceIsNamed) {
  const Locations none = findLocations(folders_);
  EXPECT_FALSE(none.settingsFile.has_value());
  ASSERT_EQ(none.tried.size(), 2u);
  EXPECT_EQ(none.tried[0], folders_.workingFolder / SettingsFileName);
  EXPECT_EQ(none.tried[1], folders_.appData / "Veluna" / "Kalkulo" / SettingsFileName);

  std::ofstream(folders_.workingFolder / SettingsFileName) << "[ftp]\n";
  const Locations local = findLocations(folders_);
  ASSERT_TRUE(local.settingsFile.has_value());
  EXPECT_EQ(local.dataFolder, folders_.workingFolder);
  EXPECT_FALSE(local.makeDataFolder);
}

TEST_F(WindowsLocationsTest, TheKnownFoldersOfTheUser) {
  const UserFolders current = UserFolders::current();
  EXPECT_TRUE(current.appData.is_absolute());
  EXPECT_TRUE(current.localAppData.is_absolute());
  EXPECT_NE(current.appData, current.localAppData);
}

// Wine creates the folder without the access list given to it, so the folder
// is not open to everyone there; Windows applies it.
// not_under_wine: WindowsLocationsTest.AFolderEveryoneMayWriteIsRefused wine_ignores_the_access_list_at_creation
TEST_F(WindowsLocationsTest, AFolderEveryoneMayWriteIsRefused) {
  const fs::path shared = scratch_ / "shared";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  ASSERT_TRUE(::CreateDirectoryW(shared.c_str(), &attributes));
  ::LocalFree(descriptor);
  EXPECT_FALSE(isPrivateFolder(shared));
  std::error_code ec;
  const fs::path own = scratch_ / "own";
  ASSERT_TRUE(makePrivateFolder(own, ec));
  EXPECT_TRUE(isPrivateFolder(own));
}

}  // namespace
}  // namespace kalkulo

// Where the settings and the local copy live: the working folder, the XDG
// folders and their defaults, --config, and the places named when nothing
// is found; and the private data folder.
#include "platform/locations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/ftp_server.h"

namespace kalkulo {
namespace {

namespace fs = std::filesystem;

// Paths in the cases are relative to a scratch root; "" is "none".
struct LookupCase {
  const char* name;
  std::vector<std::string> files;  // settings files that exist
  std::string home;
  std::string xdgConfigHome;  // "/..." is absolute below the root; others as written
  std::string xdgDataHome;
  std::string config;  // --config FILE, relative to the working folder ("" = not given)
  std::string settingsFile;
  std::string dataFolder;
  bool makeDataFolder;
  std::vector<std::string> tried;
};

void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }

class LocationsTest : public ::testing::TestWithParam<LookupCase> {
 protected:
  ftptest::ScratchDir root{"kalkulo-locations"};

  // "/x" becomes root/x; a relative text stays as it is.
  std::string place(const std::string& text) const {
    return !text.empty() && text.front() == '/' ? (root.path() / text.substr(1)).string() : text;
  }
};

TEST_P(LocationsTest, FindsTheSettingsAndTheFolderOfTheCopy) {
  const LookupCase& c = GetParam();
  fs::create_directories(root / "work");
  for (const std::string& file : c.files) ftptest::writeFile(root / file, "[ftp]\n");
  UserFolders folders;
  folders.workingFolder = root / "work";
  folders.home = place(c.home);
  folders.xdgConfigHome = place(c.xdgConfigHome);
  folders.xdgDataHome = place(c.xdgDataHome);
  std::optional<fs::path> config;
  if (!c.config.empty()) config = fs::path(place(c.config));

  const Locations found = findLocations(folders, config);

  if (c.settingsFile.empty()) {
    EXPECT_FALSE(found.settingsFile);
  } else {
    ASSERT_TRUE(found.settingsFile);
    EXPECT_EQ(*found.settingsFile, root / c.settingsFile);
    EXPECT_EQ(found.dataFolder, root / c.dataFolder);
    EXPECT_EQ(found.makeDataFolder, c.makeDataFolder);
  }
  std::vector<fs::path> tried;
  for (const std::string& t : c.tried) tried.push_back(root / t);
  EXPECT_EQ(found.tried, tried);
  EXPECT_FALSE(fs::exists(root / "data"));  // the lookup makes nothing
  EXPECT_FALSE(fs::exists(root / "home/.local"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocationsTest,
    ::testing::Values(
        // An agency's folder wins over the per-user settings.
        LookupCase{"workingFolder", {"work/kalkulo.ini", "cfg/kalkulo/kalkulo.ini"}, "/home", "/cfg", "/data", "",
                   "work/kalkulo.ini", "work", false, {"work/kalkulo.ini"}},
        LookupCase{"xdgFolders", {"cfg/kalkulo/kalkulo.ini", "home/.config/kalkulo/kalkulo.ini"}, "/home", "/cfg",
                   "/data", "", "cfg/kalkulo/kalkulo.ini", "data/kalkulo", true,
                   {"work/kalkulo.ini", "cfg/kalkulo/kalkulo.ini"}},
        LookupCase{"xdgUnsetGivesDefaults", {"home/.config/kalkulo/kalkulo.ini"}, "/home", "", "", "",
                   "home/.config/kalkulo/kalkulo.ini", "home/.local/share/kalkulo", true,
                   {"work/kalkulo.ini", "home/.config/kalkulo/kalkulo.ini"}},
        // Relative XDG paths are not valid and count as unset.
        LookupCase{"xdgRelativeGivesDefaults", {"home/.config/kalkulo/kalkulo.ini", "work/cfg/kalkulo/kalkulo.ini"},
                   "/home", "cfg", "data", "", "home/.config/kalkulo/kalkulo.ini", "home/.local/share/kalkulo", true,
                   {"work/kalkulo.ini", "home/.config/kalkulo/kalkulo.ini"}},
        LookupCase{"xdgConfigWithoutHomeKeepsTheCopyBesideIt", {"cfg/kalkulo/kalkulo.ini"}, "", "/cfg", "", "",
                   "cfg/kalkulo/kalkulo.ini", "cfg/kalkulo", false, {"work/kalkulo.ini", "cfg/kalkulo/kalkulo.ini"}},
        LookupCase{"nothingFoundNamesBothPlaces", {}, "/home", "", "", "", "", "", false,
                   {"work/kalkulo.ini", "home/.config/kalkulo/kalkulo.ini"}},
        LookupCase{"nothingFoundWithoutHome", {}, "", "", "", "", "", "", false, {"work/kalkulo.ini"}},
        // --config: that file, the copy beside it, even over a working folder's file.
        LookupCase{"configAbsolute", {"work/kalkulo.ini", "agency/a.ini"}, "/home", "", "", "/agency/a.ini",
                   "agency/a.ini", "agency", false, {"agency/a.ini"}},
        LookupCase{"configRelativeToTheWorkingFolder", {"work/sub/b.ini"}, "/home", "", "", "sub/b.ini",
                   "work/sub/b.ini", "work/sub", false, {"work/sub/b.ini"}},
        // Named but missing: it is still the one to read (reading it names it).
        LookupCase{"configMissing", {"home/.config/kalkulo/kalkulo.ini"}, "/home", "", "", "/nowhere/c.ini",
                   "nowhere/c.ini", "nowhere", false, {"nowhere/c.ini"}}),
    [](const ::testing::TestParamInfo<LookupCase>& param) { return std::string(param.param.name); });

mode_t modeOf(const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

TEST(PrivateFolderTest, MakesMissingFoldersOwnerOnlyAndLeavesExistingOnes) {
  ftptest::ScratchDir root("kalkulo-private");
  fs::create_directory(root / "share");
  fs::permissions(root / "share", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  std::error_code ec;
  ASSERT_TRUE(makePrivateFolder(root / "share/new/kalkulo", ec)) << ec.message();
  EXPECT_EQ(modeOf(root / "share/new"), 0700u);
  EXPECT_EQ(modeOf(root / "share/new/kalkulo"), 0700u);
  EXPECT_EQ(modeOf(root / "share"), 0755u);
  // Again: already there, nothing changes.
  EXPECT_TRUE(makePrivateFolder(root / "share/new/kalkulo", ec)) << ec.message();
  EXPECT_TRUE(makePrivateFolder(root / "share/new/kalkulo/", ec)) << ec.message();
}

TEST(PrivateFolderTest, AFileInTheWayOrAReadOnlyParentFailsWithAReason) {
  ftptest::ScratchDir root("kalkulo-private");
  ftptest::writeFile(root / "file", "x");
  std::error_code ec;
  EXPECT_FALSE(makePrivateFolder(root / "file", ec));
  EXPECT_EQ(ec, std::errc::not_a_directory);
  EXPECT_FALSE(makePrivateFolder(root / "file/kalkulo", ec));
  EXPECT_TRUE(ec);
  EXPECT_EQ(ftptest::readFile(root / "file"), "x");  // left as it was

  if (::geteuid() != 0) {  // root writes anywhere
    fs::create_directory(root / "locked");
    fs::permissions(root / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(makePrivateFolder(root / "locked/kalkulo", ec));
    EXPECT_EQ(ec, std::errc::permission_denied);
    fs::permissions(root / "locked", fs::perms::owner_all);
  }
}

struct PrivacyCase {
  const char* label;
  mode_t mode;
  bool foreign;  // owned by another user
  bool isPrivate;
};

// Another user could replace the local copy in such a folder, or put a FIFO
// beside it.
TEST(PrivateFolderTest, OnlyAnOwnFolderThatNobodyElseMayWriteIsPrivate) {
  const std::vector<PrivacyCase> cases = {
      {"own 0700", 0700, false, true},
      {"own 0755", 0755, false, true},
      {"own 0770", 0770, false, false},
      {"own 0777", 0777, false, false},
      {"own 0702", 0702, false, false},
      {"foreign 0700", 0700, true, false},
      {"foreign 0777", 0777, true, false},
  };
  for (const PrivacyCase& c : cases) {
    SCOPED_TRACE(c.label);
    ftptest::ScratchDir root("kalkulo-private");
    const fs::path folder = root / "kalkulo";
    ASSERT_TRUE(fs::create_directory(folder));
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    if (c.foreign) {
      // Another owner can be given only by root; otherwise a folder that
      // root owns is as foreign.
      if (::geteuid() == 0) {
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        EXPECT_EQ(isPrivateFolder(folder), c.isPrivate);
      } else {
        EXPECT_FALSE(isPrivateFolder("/"));
      }
      continue;
    }
    EXPECT_EQ(isPrivateFolder(folder), c.isPrivate);
    std::error_code ec;
    EXPECT_TRUE(makePrivateFolder(folder, ec)) << "an existing folder is found as it is";
  }
  ftptest::ScratchDir root("kalkulo-private");
  ftptest::writeFile(root / "file", "x");
  EXPECT_FALSE(isPrivateFolder(root / "file"));
  EXPECT_FALSE(isPrivateFolder(root / "missing"));
  fs::create_directory_symlink(root.path(), root / "link");
  ASSERT_EQ(::chmod(root.path().c_str(), 0700), 0);
  EXPECT_TRUE(isPrivateFolder(root / "link")) << "a link to an own private folder";
}

}  // namespace
}  // namespace kalkulo

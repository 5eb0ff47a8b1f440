// The per-user locations on Linux (XDG base folders) and the private data
// folder's mode.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/locations_os.h"
#include "platform/settings.h"

namespace kalkulo {

namespace {

namespace fs = std::filesystem;

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// An XDG base folder: the variable when it holds an absolute path, otherwise
// HOME's default; empty when there is neither.
fs::path baseFolder(const std::string& value, const std::string& home, const char* defaultBelowHome) {
  if (!value.empty() && fs::path(value).is_absolute()) {
    return value;
  }
  if (!home.empty() && fs::path(home).is_absolute()) {
    return fs::path(home) / defaultBelowHome;
  }
  return {};
}

}  // namespace

UserFolders UserFolders::current() {
  UserFolders folders;
  std::error_code ec;
  folders.workingFolder = fs::current_path(ec);
  folders.home = variable("HOME");
  folders.xdgConfigHome = variable("XDG_CONFIG_HOME");
  folders.xdgDataHome = variable("XDG_DATA_HOME");
  return folders;
}

void addUserLocations(const UserFolders& folders, Locations& found) {
  const fs::path config = baseFolder(folders.xdgConfigHome, folders.home, ".config");
  if (config.empty()) {
    return;
  }
  const fs::path user = config / "kalkulo" / SettingsFileName;
  found.tried.push_back(user);
  std::error_code ec;
  if (!fs::exists(user, ec)) {
    return;
  }
  found.settingsFile = user;
  const fs::path data = baseFolder(folders.xdgDataHome, folders.home, ".local/share");
  if (data.empty()) {
    // XDG_CONFIG_HOME without HOME or XDG_DATA_HOME: the copy beside the settings.
    found.dataFolder = user.parent_path();
    return;
  }
  found.dataFolder = data / "kalkulo";
  found.makeDataFolder = true;
}

bool makePrivateFolder(const fs::path& folder, std::error_code& ec) {
  ec.clear();
  if (fs::is_directory(folder, ec)) {
    return true;
  }
  if (fs::exists(folder, ec)) {
    ec = std::make_error_code(std::errc::not_a_directory);
    return false;
  }
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder && !makePrivateFolder(parent, ec)) {
    return false;
  }
  if (::mkdir(folder.c_str(), S_IRWXU) != 0) {
    const int error = errno;
    // Made by someone else in the meantime, or "a/b/" after "a/b".
    if (error == EEXIST && fs::is_directory(folder, ec)) {
      return true;
    }
    ec = std::error_code(error, std::generic_category());
    return false;
  }
  return true;
}

bool isPrivateFolder(const fs::path& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace kalkulo

// The per-user locations on Windows (the known folders of application data)
// and the private data folder's DACL.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>

#include "platform/locations_os.h"
#include "platform/security_win.h"
#include "platform/settings.h"

namespace kalkulo {

namespace {

namespace fs = std::filesystem;

// An empty path stands for failure. The buffer is freed on both outcomes, as the shell's interface
// asks, and freeing null does nothing.
fs::path knownFolder(const KNOWNFOLDERID& id) {
  wchar_t* path = nullptr;
  fs::path folder;
  if (::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK && path != nullptr) folder = path;
  ::CoTaskMemFree(path);
  return folder;
}

// The agency's and the program's folder below a known folder.
fs::path programFolder(const fs::path& known) { return known / L"Veluna" / L"Kalkulo"; }

}  // namespace

UserFolders UserFolders::current() {
  UserFolders folders;
  std::error_code ec;
  folders.workingFolder = fs::current_path(ec);
  folders.appData = knownFolder(FOLDERID_RoamingAppData);
  folders.localAppData = knownFolder(FOLDERID_LocalAppData);
  return folders;
}

// Without an absolute roaming folder nothing is added to tried, and found keeps its state.
// Otherwise the path is noted even if no file exists there.
void addUserLocations(const UserFolders& folders, Locations& found) {
  if (!folders.appData.is_absolute()) return;
  const fs::path user = programFolder(folders.appData) / SettingsFileName;
  found.tried.push_back(user);
  std::error_code ec;
  if (!fs::exists(user, ec)) return;
  found.settingsFile = user;
  // With no usable local folder the copy goes beside the settings file. makeDataFolder keeps its
  // default of false, as that folder already exists.
  if (!folders.localAppData.is_absolute()) {
    found.dataFolder = user.parent_path();
    return;
  }
  found.dataFolder = programFolder(folders.localAppData);
  found.makeDataFolder = true;
}

// Missing parents are made first, by recursion: for C:\a\b\c with only C:\a present, b is made and
// then c. The climb ends at a folder that exists or just below the root.
bool makePrivateFolder(const fs::path& folder, std::error_code& ec) {
  ec.clear();
  if (fs::is_directory(folder, ec)) return true;
  if (fs::exists(folder, ec)) {
    ec = std::make_error_code(std::errc::not_a_directory);
    return false;
  }
  const fs::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder && parent != parent.root_path() && !makePrivateFolder(parent, ec)) {
    return false;
  }
  security::OwnerOnly ownerOnly;
  // Stop here without a descriptor: CreateDirectoryW takes null attributes as a request for
  // default security, and the folder would not be private.
  if (ownerOnly.attributes() == nullptr) {
    ec = std::make_error_code(std::errc::permission_denied);
    return false;
  }
  if (!::CreateDirectoryW(folder.c_str(), ownerOnly.attributes())) {
    // Read at once, because the is_directory call below may change the thread's last error.
    const DWORD error = ::GetLastError();
    // Made by someone else in the meantime, or "a\b\" after "a\b".
    if (error == ERROR_ALREADY_EXISTS && fs::is_directory(folder, ec)) return true;
    ec = std::error_code(static_cast<int>(error), std::system_category());
    return false;
  }
  return true;
}

// The null handle makes onlyUserMay look the folder up by its path.
bool isPrivateFolder(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder, ec) && security::onlyUserMay(nullptr, folder.c_str(), security::WriteAccess);
}

}  // namespace kalkulo

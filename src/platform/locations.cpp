/*
 * Picks the settings file and its data folder: the first match wins, and each path looked for is
 * noted in tried before its outcome is known.
 */
#include "platform/locations.h"

#include "platform/locations_os.h"
#include "platform/settings.h"

namespace kalkulo {

namespace fs = std::filesystem;

Locations findLocations(const UserFolders& folders, const std::optional<fs::path>& explicitSettings) {
  Locations found;
  if (explicitSettings) {
    // An absolute explicitSettings replaces the working folder in this join; a relative one is
    // appended to it.
    const fs::path file = folders.workingFolder / *explicitSettings;
    found.tried.push_back(file);
    found.settingsFile = file;
    found.dataFolder = file.parent_path();
    return found;
  }

  const fs::path local = folders.workingFolder / SettingsFileName;
  found.tried.push_back(local);
  std::error_code ec;
  if (fs::exists(local, ec)) {
    found.settingsFile = local;
    found.dataFolder = folders.workingFolder;
    return found;
  }

  addUserLocations(folders, found);
  return found;
}


}  // namespace kalkulo

// Where Kalkulo keeps its files: which settings file it reads and which
// folder holds the local copy of the price list (with its lock, part files
// and signature file, which live beside the copy). Shared by the program and
// the tool. In this order:
//
//   --config FILE        FILE; the local copy in FILE's folder
//   ./kalkulo.ini        it; the local copy in the working folder (an
//                        agency's installation folder)
//   $XDG_CONFIG_HOME/kalkulo/kalkulo.ini (default ~/.config)
//                        it; the local copy in $XDG_DATA_HOME/kalkulo
//                        (default ~/.local/share), made with mode 0700
//   on Windows instead: %APPDATA%\Veluna\Kalkulo\kalkulo.ini
//                        it; the local copy in %LOCALAPPDATA%\Veluna\Kalkulo,
//                        made for the user alone (an owner-only DACL)
//
// An explicitly named file keeps its copy beside it, as the working folder
// does: every settings file, with its own server and key, has a copy of its
// own, so two settings files never share (and never delete) one copy.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace kalkulo {

// What the lookup depends on. The variables are empty when unset.
struct UserFolders {
  std::filesystem::path workingFolder;
  std::string home;           // HOME
  std::string xdgConfigHome;  // XDG_CONFIG_HOME
  std::string xdgDataHome;    // XDG_DATA_HOME
  // Windows: the known folders of roaming and of local application data.
  std::filesystem::path appData;
  std::filesystem::path localAppData;

  // The process's working folder and environment.
  static UserFolders current();
};

struct Locations {
  // The settings file to read; empty when none was found.
  std::optional<std::filesystem::path> settingsFile;
  // The folder of the local copy (meaningful with a settings file).
  std::filesystem::path dataFolder;
  // The data folder is the per-user one: made (mode 0700) when missing.
  bool makeDataFolder = false;
  // The settings files looked for, in order.
  std::vector<std::filesystem::path> tried;
};

// The lookup above. explicitSettings is --config's FILE, relative to the
// working folder; it is taken even when it does not exist (reading it then
// names it). An XDG variable that is empty or not an absolute path counts
// as unset; without HOME there is no default for it.
Locations findLocations(const UserFolders& folders,
                        const std::optional<std::filesystem::path>& explicitSettings = std::nullopt);

// Makes folder, and every missing folder above it, with mode 0700 (on
// Windows with a DACL that lets in only the user); folders that exist keep
// theirs. False, with ec set, when that fails or folder
// is not a folder.
bool makePrivateFolder(const std::filesystem::path& folder, std::error_code& ec);

// Whether folder is a folder (or a link to one) owned by this process's user
// that neither its group nor others may write (on Windows: that no other
// user or group may write, the system and the administrators apart): only then may it hold the
// local copy, which nobody else may replace or put a FIFO beside.
bool isPrivateFolder(const std::filesystem::path& folder);

}  // namespace kalkulo

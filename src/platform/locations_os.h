// The operating system's part of the lookup of locations.h: the per-user
// settings file and data folder, tried after the working folder.
#pragma once

#include "platform/locations.h"

namespace kalkulo {

// Adds the per-user settings file to found.tried and, when it exists, takes
// it with its data folder.
void addUserLocations(const UserFolders& folders, Locations& found);

}  // namespace kalkulo

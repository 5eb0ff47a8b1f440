// The price list on the agency's FTP server: the start-up connection test, the
// first download of the local copy data.vk, and the update checks.
//
// These functions only report outcomes; the window words the notices and
// ends the program where an outcome asks for it.
//
// Start-up, in this order:
//   FtpConnection ftp(settings.ftp);
//   bool offline = !connectFtp(ftp);
//   if (offline) show the offline notice;                    // then go on
//   switch (ensureLocalPriceList(dir, offline, ftp)) {
//     Present, Downloaded, DownloadFailed: go on (loadPriceList reports a
//                                          missing or broken copy);
//     Missing:        show the missing-copy error, end;
//     ServerUnusable: offline = true; show the offline notice, then the
//                     missing-copy error, end;
//   }
//   ... window, loadPriceList, applyHeader ...
//   UpdateCheck u = checkForUpdates(header, offline, settings.ftp, loaded.file, dir / PriceListFileName);
//   NewPriceList: show the new-price-list notice, end.
//   NewVersion:   show the new-version notice (u.requiredVersion), end.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/ftp.h"
#include "pricelist/header.h"

namespace kalkulo {

// The start-up connection test: opens the connection and logs in.
// False means the program runs offline.
bool connectFtp(FtpConnection& connection);

enum class LocalCopy {
  Present,         // an entry named data.vk exists (file or folder): nothing fetched
  Downloaded,      // data.vk fetched from the first folder of the server
  DownloadFailed,  // the transfer failed; no data.vk (and no partial file) is left
  Missing,         // offline and no local copy
  ServerUnusable,  // online, but the listing failed or held no folder: as offline, no copy
};

// Makes sure that directory holds data.vk. The download goes into a
// temporary file in directory, which becomes data.vk only after a complete
// transfer, and never replaces a data.vk that appeared meanwhile. The
// connection is closed after a download attempt.
LocalCopy ensureLocalPriceList(const std::filesystem::path& directory, bool offline, FtpConnection& connection);

enum class UpdateCheck {
  UpToDate,      // go on
  NewPriceList,  // the server holds another price list; the local copy was deleted
  NewVersion,    // the price list requires another program version; the copy stays
};

struct UpdateOutcome {
  UpdateCheck check = UpdateCheck::UpToDate;
  bool remoteChecked = false;      // false when offline, or the server could not be read
  bool localCopyDeleted = false;   // for NewPriceList: false when the deletion failed
  std::u16string requiredVersion;  // for NewVersion
};

// Online, the remote date check: the first folder on the server must be named
// localStamp(header); otherwise localFile is closed and localCopy deleted
// (also when read-only). A connection or listing failure skips this check.
// Then, online or offline, the version check against AppVersion.
UpdateOutcome checkForUpdates(const PriceListHeader& header, bool offline, const FtpEndpoint& endpoint,
                              LockedFile& localFile, const std::filesystem::path& localCopy,
                              const FtpLimits& limits = {});

}  // namespace kalkulo

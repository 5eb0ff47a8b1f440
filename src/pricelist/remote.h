// The price list on the agency's FTP server: the start-up connection test, the
// first download of the local copy data.vk, and the update checks.
//
// These functions only report outcomes; the window words the notices and
// ends the program where an outcome asks for it.
//
// Start-up, in this order:
//   removeStaleDownloads(dir);
//   FtpConnection ftp(settings.ftp);
//   bool offline = !connectFtp(ftp);
//   if (offline) show the notice for ftp.lastError();       // then go on
//   switch (ensureLocalPriceList(dir, offline, ftp, rules).copy) {
//     Present, Downloaded: go on (loadPriceList reports a missing or broken copy);
//     DownloadFailed: show why (outcome.failure), end;
//     Missing:        show the missing-copy error, end;
//     ServerUnusable: offline = true; show the offline notice, then the
//                     missing-copy error, end;
//   }
//   ... window, loadPriceList, applyHeader ...
//   UpdateOutcome u = checkForUpdates(header, offline, settings.ftp, loaded.file, dir / PriceListFileName);
//   NewPriceList: show the new-price-list notice (or, when the copy could
//                 not be deleted, a problem naming it), end.
//   NewVersion:   show the new-version notice (u.requiredVersion), end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/ftp.h"
#include "platform/signature.h"
#include "pricelist/header.h"

namespace kalkulo {

// The start-up connection test: opens the connection and logs in.
// False means the program runs offline; connection.lastError() tells why.
bool connectFtp(FtpConnection& connection);

// The date a price list's folder is named with: DDMMYYYY, eight digits of a
// calendar date (years 1601 to 9999). Ordered by time.
struct FolderDate {
  std::int64_t year = 0;
  std::int64_t dayOfYear = 0;  // 1 = 1 January
  auto operator<=>(const FolderDate&) const = default;
};

// The date of a folder name; nothing for any other name (a blank, a dot or
// a ninth character included).
std::optional<FolderDate> folderDate(std::string_view name);

// The price-list folder among the entries of the login directory's listing,
// in the server's order: of the folders named with a date, the one with the
// latest date; other names do not count then. When no folder is named with
// a date, the first folder ("." and ".." never count). Nothing when the
// listing holds no folder.
std::optional<std::string> choosePriceListFolder(std::span<const ListEntry> listing);

// Lists the login directory and chooses its price-list folder; nothing when
// the listing cannot be fetched or holds no folder.
std::optional<std::string> findPriceListFolder(FtpConnection& connection);

enum class LocalCopy {
  Present,         // an entry named data.vk exists (file or folder): nothing fetched
  Downloaded,      // data.vk fetched from the server's price-list folder
  DownloadFailed,  // the download failed; no data.vk (and no partial file) is left
  Missing,         // offline and no local copy
  ServerUnusable,  // online, but the listing failed or held no folder: as offline, no copy
};

enum class DownloadFailure {
  None,
  Refused,       // the server refused the transfer or answered it with an error
  Interrupted,   // the transfer broke off, stalled, was too slow or passed its deadline
  TooLarge,      // data.vk is larger than the limit
  Invalid,       // data.vk came short of its announced size, or does not decode to a whole price list
  NotAuthentic,  // a public key is set, and data.vk.sig is missing on the server or does not match
  LocalWrite,    // the working directory cannot take the file
};

struct LocalCopyOutcome {
  LocalCopy copy = LocalCopy::Present;
  DownloadFailure failure = DownloadFailure::None;  // for DownloadFailed
};

// What a download must satisfy to become the local copy.
struct DownloadRules {
  CipherKey cipher;
  std::uint64_t maxBytes = UINT64_MAX;
  // When set, data.vk.sig is fetched too, must match, and is kept beside
  // data.vk.
  std::optional<PublicKey> publicKey;
};

// Temporary files of downloads are named data.vk.part-*. Each is locked by
// the run that writes it; the ones that nobody holds are left from runs that
// ended early and are removed here.
void removeStaleDownloads(const std::filesystem::path& directory);

// Makes sure that directory holds data.vk. The download goes into a
// temporary file in directory, which becomes data.vk only when the transfer
// is complete and the file decodes to a whole price list (and its signature
// matches), and never replaces a data.vk that appeared meanwhile. The
// connection is closed after a download attempt.
LocalCopyOutcome ensureLocalPriceList(const std::filesystem::path& directory, bool offline, FtpConnection& connection,
                                      const DownloadRules& rules);

enum class UpdateCheck {
  UpToDate,      // go on
  NewPriceList,  // the server holds another price list; the local copy was deleted (see localCopyDeleted)
  NewVersion,    // the price list requires another program version; the copy stays
};

struct UpdateOutcome {
  UpdateCheck check = UpdateCheck::UpToDate;
  bool remoteChecked = false;      // false when offline, or the server could not be read
  bool localCopyDeleted = false;   // for NewPriceList: false when the deletion failed
  std::u16string requiredVersion;  // for NewVersion
};

// Online, the remote date check: the server's price-list folder must be named
// localStamp(header); otherwise localFile is closed and localCopy deleted
// (also when read-only), with its signature file. A connection or listing
// failure skips this check. Then, online or offline, the version check
// against AppVersion.
UpdateOutcome checkForUpdates(const PriceListHeader& header, bool offline, const FtpEndpoint& endpoint,
                              LockedFile& localFile, const std::filesystem::path& localCopy,
                              const FtpLimits& limits = {});

}  // namespace kalkulo

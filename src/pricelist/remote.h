// The price list on the agency's FTP server: the start-up connection test, the
// first download of the local copy data.vk, and the update checks.
//
// These functions only report outcomes; the window words the notices and
// ends the program where an outcome asks for it.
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
#include "platform/settings.h"
#include "platform/signature.h"
#include "pricelist/header.h"

namespace kalkulo {

// The list's own date (localStamp of its header) is its folder's name: a
// list in a folder of another name is refused (Misdated).
bool datedAsItsFolder(const PriceListHeader& header, std::string_view folder);

// The list requires another program version than this one (AppVersion).
bool requiresOtherVersion(const PriceListHeader& header);

// The start-up connection test: opens the connection and logs in.
// False means the program runs offline; connection.lastError() tells why.
bool connectFtp(FtpReader& connection);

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
// a date, the first folder ("." and ".." never count, nor the folders that
// an interrupted publication leaves, isPublishingFolder). Nothing when the
// listing holds no such folder.
std::optional<std::string> choosePriceListFolder(std::span<const ListEntry> listing);

// Lists the login directory and chooses its price-list folder; nothing when
// the listing cannot be fetched, was cut off within a line (Listing::whole),
// or holds no folder. Lines that are not entries are passed over.
std::optional<std::string> findPriceListFolder(FtpReader& connection);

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
  SignatureIsAFolder,  // a public key is set, and data.vk.sig beside the local copy is a folder: not the
                       // program's to remove, and no signature could be placed, so nothing is fetched
};

struct LocalCopyOutcome {
  LocalCopy copy = LocalCopy::Present;
  DownloadFailure failure = DownloadFailure::None;  // for DownloadFailed
  // For ServerUnusable: why the listing failed; error None when it was read
  // and held no folder.
  FtpFailure listing{};
  // For DownloadFailed: the failed transfer's detail (error None when the
  // transfer itself succeeded and its result was refused).
  FtpFailure transfer{};
};

// What a download must satisfy to become the local copy.
struct DownloadRules {
  CipherKey cipher;
  std::uint64_t maxBytes = UINT64_MAX;
  // When set, data.vk.sig is fetched too, must match, and is kept beside
  // data.vk.
  std::optional<PublicKey> publicKey;
};

// The rules that the settings give.
inline DownloadRules downloadRulesOf(const Settings& settings) {
  return {settings.cipher, settings.maxPriceListBytes, settings.publicKey};
}

// Downloads go into part files beside data.vk and data.vk.sig (PartFile),
// each locked by the run that writes it; the ones that nobody holds are left
// from runs that ended early and are removed here.
void removeStaleDownloads(const std::filesystem::path& directory);

// directory holds data.vk (or something under that name); ensureLocalPriceList
// finds the copy present then.
bool localCopyPresent(const std::filesystem::path& directory);

// Makes sure that directory holds data.vk. The download goes into a part
// file in directory, which becomes data.vk only when the transfer is
// complete and the file decodes to a whole price list (and its signature
// matches; the signature is placed after the list), and never replaces a
// data.vk that appeared meanwhile. The connection is closed after a download
// attempt.
LocalCopyOutcome ensureLocalPriceList(const std::filesystem::path& directory, bool offline, FtpReader& connection,
                                      const DownloadRules& rules);

enum class UpdateCheck {
  UpToDate,      // go on
  NewPriceList,  // the server's other price list has replaced the local copy: end (server tells more)
  NewVersion,    // the price list requires another program version; the copy stays
};

// What the remote date check found on the server.
enum class ServerList {
  NotChecked,  // offline, or the server could not be reached or read
  Same,        // its price-list folder is named with the local copy's date
  Replaced,    // another price list, downloaded, checked and now the local copy
  NotFetched,  // another price list that could not be fetched (failure tells why); the copy stays
  Misdated,    // another price list whose date is not its folder's name: refused, the copy stays
  Older,       // a price list older than the copy: never taken (nor fetched), the copy stays
};

struct UpdateOutcome {
  UpdateCheck check = UpdateCheck::UpToDate;
  ServerList server = ServerList::NotChecked;
  bool remoteChecked = false;  // false when offline, or the server could not be read
  DownloadFailure failure = DownloadFailure::None;  // for NotFetched
  std::string serverFolder;    // the server's price-list folder, when it was read
  std::u16string serverDate;   // for Replaced and Misdated: the date in the server's list; for Older: its
                               // folder's date (DD.MM.YYYY)
  // When the folders differ and both are dates: the server's is later (an
  // earlier one is ServerList::Older).
  bool newer = false;
  std::u16string requiredVersion;  // for NewVersion
  FtpFailure transfer{};           // for NotFetched: the failed transfer's detail, as LocalCopyOutcome's
};

// Online, the remote date check: when the server's price-list folder is not
// named localStamp(header), the list in it (and its signature) is
// downloaded and checked as by ensureLocalPriceList; only a list whose own
// date is its folder's name then replaces localCopy (its signature placed
// after it), and localFile is closed. A folder dated before the copy is
// never fetched: the program does not go back in time on the server's word. A connection or listing failure skips
// this check. Unless the copy was replaced, the version check against
// AppVersion follows, online or offline.
UpdateOutcome checkForUpdates(const PriceListHeader& header, bool offline, const FtpEndpoint& endpoint,
                              const DownloadRules& rules, LockedFile& localFile,
                              const std::filesystem::path& localCopy, const FtpLimits& limits = {});
// The same on a connection of the caller's: one that is open already (the
// start-up connection) is used as it is, a closed one is opened; it is not
// closed here.
UpdateOutcome checkForUpdates(const PriceListHeader& header, bool offline, FtpReader& connection,
                              const DownloadRules& rules, LockedFile& localFile,
                              const std::filesystem::path& localCopy);

struct RecoveryOutcome {
  bool reachable = false;  // the server's price-list folder could be read
  bool recovered = false;  // the local copy was replaced by a list and signature that verify
  DownloadFailure failure = DownloadFailure::None;  // why not, when reachable
  std::string folder;      // the server's price-list folder, when reachable
  FtpFailure transfer{};   // the failed transfer's detail, as LocalCopyOutcome's
};

// For a local copy that fails its signature check: downloads the server's
// price list with its signature again (rules.publicKey is set) and, when
// both verify and the list is whole, makes them the local copy in directory.
// Connects on its own; the connection is closed afterwards.
RecoveryOutcome recoverSignedCopy(const std::filesystem::path& directory, FtpReader& connection,
                                  const DownloadRules& rules);

}  // namespace kalkulo

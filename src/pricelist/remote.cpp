#include "pricelist/remote.h"

#include <optional>

#include "platform/text.h"
#include "pricelist/calendar.h"
#include "pricelist/load.h"
#include "pricelist/publish.h"

namespace kalkulo {

namespace fs = std::filesystem;

namespace {

bool entryExists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

DownloadFailure failureOf(FtpError error) {
  switch (error) {
    case FtpError::Refused:
    case FtpError::Login:
    case FtpError::Tls:
      return DownloadFailure::Refused;
    case FtpError::TooLarge:
      return DownloadFailure::TooLarge;
    case FtpError::LocalWrite:
      return DownloadFailure::LocalWrite;
    case FtpError::Transfer:
      return DownloadFailure::Invalid;
    case FtpError::None:
    case FtpError::Connect:
    case FtpError::Timeout:
    case FtpError::Cancelled:
      break;
  }
  return DownloadFailure::Interrupted;
}

// A downloaded price list that passed every check, in part files beside the
// local copy, with its header.
struct FetchedList {
  PartFile list;
  PartFile signature;  // open only with a public key
  PriceListHeader header;
  FtpFailure transfer{};  // the failed transfer's detail, for the log
};

// The list's bytes into a part file beside the local copy.
DownloadFailure receiveList(FtpReader& connection, const std::string& remote, std::uint64_t maxBytes,
                            PartFile& list, std::uint64_t& size) {
  size = 0;
  const bool complete = connection.download(
      remote,
      [&list, &size](std::string_view chunk) {
        size += chunk.size();
        return list.write(chunk);
      },
      maxBytes);
  return complete ? DownloadFailure::None : failureOf(connection.lastError());
}

// The list's signature from the server, checked against the list's bytes as
// they lie on disk (an altered list is not the agency's, whatever it decodes
// to), into a part file beside the local copy's signature.
DownloadFailure receiveSignature(FtpReader& connection, const std::string& remote, const PartFile& list,
                                 const PublicKey& publicKey, const fs::path& local, PartFile& signatureFile) {
  const std::optional<std::string> signature =
      connection.downloadToMemory(remote + SignatureSuffix, SignatureBytes{}.size());
  if (!signature) {
    const FtpError error = connection.lastError();
    return error == FtpError::Refused || error == FtpError::TooLarge ? DownloadFailure::NotAuthentic
                                                                     : failureOf(error);
  }
  std::string bytes;
  if (!list.readAll(bytes)) return DownloadFailure::LocalWrite;
  if (!verifySignature(publicKey, bytesOf(bytes), bytesOf(*signature))) return DownloadFailure::NotAuthentic;
  if (!signatureFile.create(signatureFileOf(local)) || !signatureFile.write(*signature)) {
    return DownloadFailure::LocalWrite;
  }
  return DownloadFailure::None;
}

// The downloaded file must decode to a whole price list.
bool decodesWhole(const PartFile& list, std::uint64_t size, const CipherKey& key, PriceListHeader& header) {
  std::u16string text;
  const ReadAt read = [&list](std::uint64_t offset, char* buffer, std::size_t length) {
    return list.readAt(offset, buffer, length);
  };
  if (decodePriceListFrom(read, size, key, text) != LoadFailure::None || !hasSectionStructure(text)) return false;
  header = readHeader(text);
  return true;
}

// Downloads folder/data.vk (and with a public key its signature) into part
// files beside local, closes the connection, and checks the list: complete,
// authentic, a whole price list.
DownloadFailure fetchPriceList(FtpReader& connection, const std::string& folder, const fs::path& local,
                               const DownloadRules& rules, FetchedList& fetched) {
  const std::string remote = folder + "/" + PriceListFileName;
  if (rules.publicKey && signatureIsAFolder(local)) {
    connection.close();
    return DownloadFailure::SignatureIsAFolder;
  }
  if (!fetched.list.create(local)) {
    connection.close();
    return DownloadFailure::LocalWrite;
  }
  std::uint64_t size = 0;
  DownloadFailure failure = receiveList(connection, remote, rules.maxBytes, fetched.list, size);
  if (failure == DownloadFailure::None && rules.publicKey) {
    failure = receiveSignature(connection, remote, fetched.list, *rules.publicKey, local, fetched.signature);
  }
  if (failure != DownloadFailure::None) fetched.transfer = connection.lastFailure();
  connection.close();
  if (failure != DownloadFailure::None) return failure;
  return decodesWhole(fetched.list, size, rules.cipher, fetched.header) ? DownloadFailure::None
                                                                        : DownloadFailure::Invalid;
}

// Gives the fetched list its final name, then its signature: never the
// signature before its list. Without a signature, one left from an earlier
// list goes. Both files stay locked until they are placed, so that no run
// opens the list before its signature is there.
PartFile::Placed placeFetched(FetchedList& fetched, const fs::path& local, bool replace) {
  const PartFile::Placed placed = fetched.list.place(replace);
  if (placed != PartFile::Placed::Done) return placed;
  const bool signaturePlaced = fetched.signature.isOpen()
                                   ? fetched.signature.place(true) == PartFile::Placed::Done
                                   : deleteFileForce(signatureFileOf(local));
  // A list without its signature fails its check at the next start, which
  // then downloads the pair again.
  return signaturePlaced ? PartFile::Placed::Done : PartFile::Placed::Failed;
}

std::string stampOf(const PriceListHeader& header) { return utf16ToUtf8(localStamp(header)); }

// DDMMYYYY as DD.MM.YYYY.
std::u16string dottedDate(std::string_view folder) {
  const std::u16string name = utf8ToUtf16(folder);
  return name.substr(0, 2) + u"." + name.substr(2, 2) + u"." + name.substr(4);
}

}  // namespace

void removeStaleDownloads(const fs::path& directory) {
  const fs::path local = directory / PriceListFileName;
  removeLeftoverParts(local);
  removeLeftoverParts(signatureFileOf(local));
}

bool datedAsItsFolder(const PriceListHeader& header, std::string_view folder) { return stampOf(header) == folder; }

bool requiresOtherVersion(const PriceListHeader& header) { return header.requiredVersion != AppVersion; }

bool connectFtp(FtpReader& connection) { return connection.connect(); }

std::optional<FolderDate> folderDate(std::string_view name) {
  if (name.size() != 8) return std::nullopt;
  for (const char c : name) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t year = 0;
  for (const char c : name.substr(4)) year = year * 10 + (c - '0');
  // DD.MM, as the calendar reads dates.
  const std::u16string dayAndMonth{static_cast<char16_t>(name[0]), static_cast<char16_t>(name[1]), u'.',
                                   static_cast<char16_t>(name[2]), static_cast<char16_t>(name[3])};
  const std::int64_t day = dayNumber(dayAndMonth, year);
  if (day < 0) return std::nullopt;
  return FolderDate{year, day};
}

std::optional<std::string> choosePriceListFolder(std::span<const ListEntry> listing) {
  const ListEntry* first = nullptr;
  const ListEntry* newest = nullptr;
  std::optional<FolderDate> newestDate;
  for (const ListEntry& entry : listing) {
    if (!entry.isFolder || entry.name == "." || entry.name == "..") continue;
    if (!first && !isPublishingFolder(entry.name)) first = &entry;
    const std::optional<FolderDate> date = folderDate(entry.name);
    if (date && (!newestDate || *date > *newestDate)) {
      newest = &entry;
      newestDate = date;
    }
  }
  if (newest) return newest->name;
  if (first) return first->name;
  return std::nullopt;
}

std::optional<std::string> findPriceListFolder(FtpReader& connection) {
  const std::optional<std::string> text = connection.list();
  if (!text) return std::nullopt;
  // A listing cut off within a line may lack the newest folder.
  const Listing listing = readListing(*text);
  if (!listing.whole) return std::nullopt;
  return choosePriceListFolder(listing.entries);
}

bool localCopyPresent(const fs::path& directory) { return entryExists(directory / PriceListFileName); }

LocalCopyOutcome ensureLocalPriceList(const fs::path& directory, bool offline, FtpReader& connection,
                                      const DownloadRules& rules) {
  const fs::path local = directory / PriceListFileName;
  if (localCopyPresent(directory)) return {LocalCopy::Present};
  if (offline) return {LocalCopy::Missing};

  const std::optional<std::string> folder = findPriceListFolder(connection);
  if (!folder) {
    LocalCopyOutcome unusable{LocalCopy::ServerUnusable};
    unusable.listing = connection.lastFailure();
    connection.close();
    return unusable;
  }
  FetchedList fetched;
  const DownloadFailure failure = fetchPriceList(connection, *folder, local, rules, fetched);
  if (failure != DownloadFailure::None) {
    LocalCopyOutcome failed{LocalCopy::DownloadFailed, failure};
    failed.transfer = fetched.transfer;
    return failed;
  }
  switch (placeFetched(fetched, local, false)) {
    case PartFile::Placed::Done:
      return {LocalCopy::Downloaded};
    case PartFile::Placed::AlreadyThere:  // a local copy is never replaced here
      return {LocalCopy::Present};
    case PartFile::Placed::Failed:
      break;
  }
  return {LocalCopy::DownloadFailed, DownloadFailure::LocalWrite};
}

namespace {

// The remote date check: when the server's price-list folder is not the local
// copy's date, its list is downloaded and checked, and replaces the copy.
void compareWithServer(const PriceListHeader& header, FtpReader& ftp, const DownloadRules& rules,
                       LockedFile& localFile, const fs::path& localCopy, UpdateOutcome& outcome) {
  // A server that cannot be reached or read now is skipped, as when offline.
  // The listing logs in unless the connection is open already.
  const std::optional<std::string> folder = findPriceListFolder(ftp);
  if (!folder) return;
  outcome.remoteChecked = true;
  outcome.serverFolder = *folder;
  const std::string stamp = stampOf(header);
  if (*folder == stamp) {
    outcome.server = ServerList::Same;
    return;
  }

  const std::optional<FolderDate> serverDate = folderDate(*folder);
  const std::optional<FolderDate> localDate = folderDate(stamp);
  outcome.newer = serverDate && localDate && *serverDate > *localDate;
  if (serverDate && localDate && *serverDate < *localDate) {
    outcome.server = ServerList::Older;
    outcome.serverDate = dottedDate(*folder);
    return;
  }

  FetchedList fetched;
  outcome.failure = fetchPriceList(ftp, *folder, localCopy, rules, fetched);
  if (outcome.failure != DownloadFailure::None) {
    outcome.server = ServerList::NotFetched;
    outcome.transfer = fetched.transfer;
    return;
  }
  outcome.serverDate = fetched.header.priceListDate;
  // Such a list would be found different again at every start.
  if (!datedAsItsFolder(fetched.header, *folder)) {
    outcome.server = ServerList::Misdated;
    return;
  }
  if (placeFetched(fetched, localCopy, true) != PartFile::Placed::Done) {
    outcome.server = ServerList::NotFetched;
    outcome.failure = DownloadFailure::LocalWrite;
    return;
  }
  localFile.close();
  outcome.server = ServerList::Replaced;
  outcome.check = UpdateCheck::NewPriceList;
}

}  // namespace

UpdateOutcome checkForUpdates(const PriceListHeader& header, bool offline, const FtpEndpoint& endpoint,
                              const DownloadRules& rules, LockedFile& localFile, const fs::path& localCopy,
                              const FtpLimits& limits) {
  FtpConnection connection(endpoint, limits);
  return checkForUpdates(header, offline, connection, rules, localFile, localCopy);
}

UpdateOutcome checkForUpdates(const PriceListHeader& header, bool offline, FtpReader& connection,
                              const DownloadRules& rules, LockedFile& localFile, const fs::path& localCopy) {
  UpdateOutcome outcome;
  if (!offline) {
    compareWithServer(header, connection, rules, localFile, localCopy, outcome);
    if (outcome.check == UpdateCheck::NewPriceList) return outcome;
  }
  if (requiresOtherVersion(header)) {
    outcome.check = UpdateCheck::NewVersion;
    outcome.requiredVersion = header.requiredVersion;
  }
  return outcome;
}

RecoveryOutcome recoverSignedCopy(const fs::path& directory, FtpReader& connection, const DownloadRules& rules) {
  RecoveryOutcome outcome;
  const fs::path local = directory / PriceListFileName;
  const std::optional<std::string> folder = connection.connect() ? findPriceListFolder(connection) : std::nullopt;
  if (!folder) {
    connection.close();
    return outcome;
  }
  outcome.reachable = true;
  outcome.folder = *folder;
  FetchedList fetched;
  outcome.failure = fetchPriceList(connection, *folder, local, rules, fetched);
  outcome.transfer = fetched.transfer;
  if (outcome.failure != DownloadFailure::None) return outcome;
  if (placeFetched(fetched, local, true) != PartFile::Placed::Done) {
    outcome.failure = DownloadFailure::LocalWrite;
    return outcome;
  }
  outcome.recovered = true;
  return outcome;
}

}  // namespace kalkulo

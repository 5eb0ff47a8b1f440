#include "pricelist/remote.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>

#include "platform/text.h"
#include "pricelist/calendar.h"
#include "pricelist/load.h"

namespace kalkulo {

namespace fs = std::filesystem;

namespace {

const std::string PartPrefix = std::string(PriceListFileName) + ".part-";

// A new file next to data.vk that nobody else has opened, created with the
// usual permissions (the process's umask applies) and locked for as long as
// it is open, so that removeStaleDownloads leaves it alone.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { discard(); }

  bool create(const fs::path& directory) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 16; ++attempt) {
      path_ = directory / (PartPrefix + std::to_string(random() % 1000000000));
      fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0) {
        if (errno != EEXIST) return false;
        continue;
      }
      // Between the creation and the lock another run may have taken the
      // file for a leftover and removed it: then it has no name any more.
      struct stat st {};
      if (lockNow(fd_) && ::fstat(fd_, &st) == 0 && st.st_nlink > 0) return true;
      ::close(fd_);
      fd_ = -1;
    }
    return false;
  }

  int fd() const { return fd_; }
  const fs::path& path() const { return path_; }

  bool write(std::string_view bytes) { return writeAll(fd_, bytes); }

  bool flush() { return ::fsync(fd_) == 0; }

  std::ptrdiff_t readAt(std::uint64_t offset, char* buffer, std::size_t length) const {
    return kalkulo::readAt(fd_, offset, buffer, length);
  }

  // Removes the file unless it was placed; closing releases the lock.
  void discard() {
    if (fd_ < 0) return;
    if (!placed_) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
  }
  void markPlaced() { placed_ = true; }

 private:
  fs::path path_;
  int fd_ = -1;
  bool placed_ = false;
};

// Gives the complete download its final name, unless an entry of that name
// appeared meanwhile (a local copy is never replaced).
enum class Placed { Done, AlreadyThere, Failed };

Placed placeWithoutReplacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Placed::Done;
  if (errno == EEXIST) return Placed::AlreadyThere;
  if (errno != EINVAL && errno != ENOSYS) return Placed::Failed;
  // A file system without that kind of rename: a hard link cannot replace either.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return Placed::Done;
  }
  return errno == EEXIST ? Placed::AlreadyThere : Placed::Failed;
}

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

// The downloaded file must decode to a whole price list.
bool isWholePriceList(const TempFile& file, std::uint64_t size, const CipherKey& key) {
  std::u16string text;
  const ReadAt read = [&file](std::uint64_t offset, char* buffer, std::size_t length) {
    return file.readAt(offset, buffer, length);
  };
  return decodePriceListFrom(read, size, key, text) == LoadFailure::None && hasSectionStructure(text);
}

bool readWhole(const TempFile& file, std::uint64_t size, std::string& bytes) {
  bytes.resize(static_cast<std::size_t>(size));
  for (std::size_t got = 0; got < bytes.size();) {
    const std::ptrdiff_t n = file.readAt(got, bytes.data() + got, bytes.size() - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void removeStaleDownloads(const fs::path& directory) {
  std::error_code ec;
  for (auto it = fs::directory_iterator(directory, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(PartPrefix)) continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // Removed only while this run holds the lock: a run that still writes
    // the file holds it itself.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lockNow(fd)) ::unlink(it->path().c_str());
    ::close(fd);
  }
}

bool connectFtp(FtpConnection& connection) { return connection.connect(); }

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
    if (!first) first = &entry;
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

std::optional<std::string> findPriceListFolder(FtpConnection& connection) {
  const std::optional<std::string> text = connection.list();
  if (!text) return std::nullopt;
  return choosePriceListFolder(parseListing(*text));
}

LocalCopyOutcome ensureLocalPriceList(const fs::path& directory, bool offline, FtpConnection& connection,
                                      const DownloadRules& rules) {
  const fs::path local = directory / PriceListFileName;
  if (entryExists(local)) return {LocalCopy::Present};
  if (offline) return {LocalCopy::Missing};

  const std::optional<std::string> folder = findPriceListFolder(connection);
  if (!folder) {
    connection.close();
    return {LocalCopy::ServerUnusable};
  }
  auto failed = [&connection](DownloadFailure failure) {
    connection.close();
    return LocalCopyOutcome{LocalCopy::DownloadFailed, failure};
  };

  TempFile temp;
  if (!temp.create(directory)) return failed(DownloadFailure::LocalWrite);
  const std::string remote = *folder + "/" + PriceListFileName;
  std::uint64_t size = 0;
  const bool complete = connection.download(
      remote,
      [&temp, &size](std::string_view chunk) {
        size += chunk.size();
        return temp.write(chunk);
      },
      rules.maxBytes);
  if (!complete) return failed(failureOf(connection.lastError()));
  if (!temp.flush()) return failed(DownloadFailure::LocalWrite);

  // The signature first (an altered list is not the agency's, whatever it
  // decodes to), checked against the bytes as they lie on disk, and kept
  // beside the copy under its final name before the copy gets its own.
  TempFile signatureTemp;
  if (rules.publicKey) {
    const std::optional<std::string> signature =
        connection.downloadToMemory(remote + SignatureSuffix, SignatureBytes{}.size());
    if (!signature) {
      const FtpError error = connection.lastError();
      return failed(error == FtpError::Refused || error == FtpError::TooLarge ? DownloadFailure::NotAuthentic
                                                                              : failureOf(error));
    }
    std::string bytes;
    if (!readWhole(temp, size, bytes)) return failed(DownloadFailure::LocalWrite);
    if (!verifySignature(*rules.publicKey, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                         {reinterpret_cast<const std::uint8_t*>(signature->data()), signature->size()})) {
      return failed(DownloadFailure::NotAuthentic);
    }
    bytes = std::string();
    if (!signatureTemp.create(directory) || !signatureTemp.write(*signature) || !signatureTemp.flush()) {
      return failed(DownloadFailure::LocalWrite);
    }
  }
  connection.close();
  if (!isWholePriceList(temp, size, rules.cipher)) return failed(DownloadFailure::Invalid);

  if (rules.publicKey) {
    if (::rename(signatureTemp.path().c_str(), signatureFileOf(local).c_str()) != 0) {
      return {LocalCopy::DownloadFailed, DownloadFailure::LocalWrite};
    }
    signatureTemp.markPlaced();
  }
  switch (placeWithoutReplacing(temp.path(), local)) {
    case Placed::Done:
      temp.markPlaced();
      return {LocalCopy::Downloaded};
    case Placed::AlreadyThere:
      return {LocalCopy::Present};
    case Placed::Failed:
      break;
  }
  return {LocalCopy::DownloadFailed, DownloadFailure::LocalWrite};
}

UpdateOutcome checkForUpdates(const PriceListHeader& header, bool offline, const FtpEndpoint& endpoint,
                              LockedFile& localFile, const fs::path& localCopy, const FtpLimits& limits) {
  UpdateOutcome outcome;
  if (!offline) {
    FtpConnection ftp(endpoint, limits);
    // A server that cannot be reached or read now is skipped, as when offline.
    if (ftp.connect()) {
      const std::optional<std::string> folder = findPriceListFolder(ftp);
      if (folder) {
        outcome.remoteChecked = true;
        if (*folder != utf16ToUtf8(localStamp(header))) {
          localFile.close();
          outcome.localCopyDeleted = deleteFileForce(localCopy);
          if (outcome.localCopyDeleted) deleteFileForce(signatureFileOf(localCopy));
          outcome.check = UpdateCheck::NewPriceList;
          return outcome;
        }
      }
    }
  }
  if (header.requiredVersion != AppVersion) {
    outcome.check = UpdateCheck::NewVersion;
    outcome.requiredVersion = header.requiredVersion;
  }
  return outcome;
}

}  // namespace kalkulo

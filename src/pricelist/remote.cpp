#include "pricelist/remote.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>

#include "platform/text.h"
#include "pricelist/load.h"

namespace kalkulo {

namespace fs = std::filesystem;

namespace {

// A new file next to data.vk that nobody else has opened, created with the
// usual permissions (the process's umask applies).
struct TempFile {
  fs::path path;
  int fd = -1;
};

std::optional<TempFile> createTempFile(const fs::path& directory) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 16; ++attempt) {
    TempFile temp;
    temp.path = directory / (std::string(PriceListFileName) + ".part-" + std::to_string(random() % 1000000000));
    temp.fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (temp.fd >= 0) return temp;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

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

}  // namespace

bool connectFtp(FtpConnection& connection) { return connection.connect(); }

LocalCopy ensureLocalPriceList(const fs::path& directory, bool offline, FtpConnection& connection) {
  const fs::path local = directory / PriceListFileName;
  if (entryExists(local)) return LocalCopy::Present;
  if (offline) return LocalCopy::Missing;

  const std::optional<std::string> folder = findPriceListFolder(connection);
  if (!folder) {
    connection.close();
    return LocalCopy::ServerUnusable;
  }

  std::optional<TempFile> temp = createTempFile(directory);
  if (!temp) {
    connection.close();
    return LocalCopy::DownloadFailed;
  }
  const int fd = temp->fd;
  bool complete = connection.download(*folder + "/" + PriceListFileName,
                                      [fd](std::string_view chunk) { return writeAll(fd, chunk); });
  connection.close();
  complete = ::fsync(fd) == 0 && complete;
  complete = ::close(fd) == 0 && complete;

  LocalCopy outcome = LocalCopy::DownloadFailed;
  if (complete) {
    switch (placeWithoutReplacing(temp->path, local)) {
      case Placed::Done:
        return LocalCopy::Downloaded;
      case Placed::AlreadyThere:
        outcome = LocalCopy::Present;
        break;
      case Placed::Failed:
        break;
    }
  }
  ::unlink(temp->path.c_str());
  return outcome;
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

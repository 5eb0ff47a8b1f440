/*
 * Works on Linux descriptors to open, lock, read, write, place and delete files. Existing files
 * are opened through openRegularFile and locks are taken through lockNow, so LockedFile, PartFile
 * and removeLeftoverParts exclude one another by the same flock. Both classes own one descriptor,
 * where -1 means closed, and hand it over when moved. A part file goes through create, write,
 * place and close, and placed_ decides whether close also removes its name. Reads carry their own
 * offset, so they do not move the position at which writeAll goes on.
 */
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalkulo {

namespace fs = std::filesystem;

namespace {

// For "list.dat" this gives "list.dat.part-". PartFile::create and removeLeftoverParts must agree
// on it, or leftovers would not be found.
std::string partPrefix(const fs::path& finalName) { return finalName.filename().string() + ".part-"; }

}  // namespace

int openRegularFile(const fs::path& file, FileError& error, bool followLinks) {
  // O_NONBLOCK keeps a FIFO or a device from stalling the open; it is
  // refused below like every other file that is not a regular one.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW);
  int fd;
  do {
    fd = ::open(file.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // ENOTDIR means that a parent in the path is no folder, so the name cannot exist. ELOOP is
    // also what O_NOFOLLOW gives for a link, and ENXIO what a socket gives.
    error = errno == ENOENT || errno == ENOTDIR ? FileError::Missing
            : errno == ELOOP || errno == ENXIO  ? FileError::NotRegular
                                                : FileError::Unreadable;
    return -1;
  }
  struct stat st {};
  // The open descriptor is checked, not the path, so the name cannot come to mean another file
  // between check and use. A folder opens for reading without an error and is refused here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = FileError::NotRegular;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  error = FileError::None;
  return fd;
}

FileError readRegularFile(const fs::path& file, std::size_t maxBytes, std::string& bytes) {
  bytes.clear();
  FileError error = FileError::None;
  const int fd = openRegularFile(file, error);
  if (fd < 0) return error;
  const bool read = readToEnd(fd, bytes, maxBytes);
  ::close(fd);
  if (!read) {
    bytes.clear();
    return FileError::Unreadable;
  }
  // readToEnd stops one byte past the limit: with maxBytes 10, a file of 10 bytes passes and a
  // longer one arrives as 11 bytes and is refused.
  if (bytes.size() > maxBytes) {
    bytes.clear();
    return FileError::TooLarge;
  }
  return FileError::None;
}

// On failure errno stays as flock left it; LockedFile::open tells another holder by it.
bool lockNow(int fd) {
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  return locked == 0;
}

LockedFile::LockedFile(LockedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed first, which gives up its lock.
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

LockedFile::~LockedFile() { close(); }

bool LockedFile::open(const fs::path& file) {
  bool heldByAnother = false;
  return open(file, heldByAnother);
}

bool LockedFile::open(const fs::path& file, bool& heldByAnother) {
  // A file already held is given up even when the new one then fails to open.
  close();
  heldByAnother = false;
  FileError error = FileError::None;
  const int fd = openRegularFile(file, error);
  if (fd < 0) {
    return false;
  }
  if (!lockNow(fd)) {
    // Taken before the close below, which may change errno.
    heldByAnother = errno == EWOULDBLOCK;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool LockedFile::readAll(std::string& out) {
  out.clear();
  return fd_ >= 0 && readToEnd(fd_, out);
}

std::optional<std::uint64_t> LockedFile::size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(st.st_size);
}

std::ptrdiff_t LockedFile::readAt(std::uint64_t offset, char* buffer, std::size_t length) const {
  return kalkulo::readAt(fd_, offset, buffer, length);
}

void LockedFile::close() {
  if (fd_ >= 0) {
    ::close(fd_);  // closing the last descriptor releases the lock
    fd_ = -1;
  }
}

// The source is left with fd_ -1, so its destructor returns early and does not unlink the path
// that now belongs to this object.
PartFile::PartFile(PartFile&& other) noexcept
    : path_(std::move(other.path_)),
      finalName_(std::move(other.finalName_)),
      fd_(std::exchange(other.fd_, -1)),
      placed_(other.placed_) {}

PartFile& PartFile::operator=(PartFile&& other) noexcept {
  if (this != &other) {
    close();
    path_ = std::move(other.path_);
    finalName_ = std::move(other.finalName_);
    fd_ = std::exchange(other.fd_, -1);
    placed_ = other.placed_;
  }
  return *this;
}

PartFile::~PartFile() { close(); }

bool PartFile::create(const fs::path& finalName) {
  close();
  finalName_ = finalName;
  placed_ = false;
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 16; ++attempt) {
    path_ = finalName.parent_path() / (partPrefix(finalName) + std::to_string(random() % 1000000000));
    // O_EXCL makes a name already in use fail with EEXIST instead of opening another run's part;
    // only that error is worth a new number.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0) {
      if (errno != EEXIST) return false;
      continue;
    }
    // Between the creation and the lock another run may have taken the
    // file for a leftover and removed it: then it has no name any more.
    struct stat st {};
    // The count is read after locking: from then on removeLeftoverParts cannot get the lock and
    // leaves the name alone. If it came first, the lock fails or the count is 0, and the next
    // attempt uses a new name.
    if (lockNow(fd_) && ::fstat(fd_, &st) == 0 && st.st_nlink > 0) return true;
    ::close(fd_);
    fd_ = -1;
  }
  return false;
}

bool PartFile::write(std::string_view bytes) { return fd_ >= 0 && writeAll(fd_, bytes); }

std::ptrdiff_t PartFile::readAt(std::uint64_t offset, char* buffer, std::size_t length) const {
  return kalkulo::readAt(fd_, offset, buffer, length);
}

bool PartFile::readAll(std::string& out) const {
  out.clear();
  return fd_ >= 0 && readToEnd(fd_, out);
}

// The fsync comes before the rename so that the final name never stands for content not yet on
// disk. After AlreadyThere or Failed the part is still open and unplaced, so place may be called
// again, for instance with replace.
PartFile::Placed PartFile::place(bool replace) {
  if (fd_ < 0 || placed_ || ::fsync(fd_) != 0) return Placed::Failed;
  if (replace) {
    if (::rename(path_.c_str(), finalName_.c_str()) != 0) return Placed::Failed;
    placed_ = true;
    return Placed::Done;
  }
  // The kernel checks for an existing entry and renames in one step; a separate check would leave
  // a gap in which another file could appear.
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, finalName_.c_str(), RENAME_NOREPLACE) == 0) {
    placed_ = true;
    return Placed::Done;
  }
  if (errno == EEXIST) return Placed::AlreadyThere;
  if (errno != EINVAL && errno != ENOSYS) return Placed::Failed;
  // A file system without that kind of rename: a hard link cannot replace either.
  if (::link(path_.c_str(), finalName_.c_str()) == 0) {
    ::unlink(path_.c_str());
    placed_ = true;
    return Placed::Done;
  }
  return errno == EEXIST ? Placed::AlreadyThere : Placed::Failed;
}

void PartFile::close() {
  if (fd_ < 0) return;
  // path_ keeps the temporary name after placing, so only an unplaced file is unlinked, and while
  // the lock is still held.
  if (!placed_) ::unlink(path_.c_str());
  ::close(fd_);  // releases the lock
  fd_ = -1;
}

void removeLeftoverParts(const fs::path& finalName) {
  const std::string prefix = partPrefix(finalName);
  std::error_code ec;
  // A bare file name has an empty parent path, which cannot be listed, so the current folder is
  // named instead.
  const fs::path folder = finalName.parent_path().empty() ? fs::path(".") : finalName.parent_path();
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!it->path().filename().string().starts_with(prefix)) continue;
    // A download is a regular file, so a FIFO, socket, device or link under
    // the name of one is no live download, and its name is ours: it goes
    // (unlinked, never opened). A folder stays.
    const fs::file_type type = it->symlink_status(ec).type();
    // Skipping does not end the walk, since increment sets ec anew before the loop tests it.
    if (ec) continue;
    if (type != fs::file_type::regular && type != fs::file_type::directory) {
      ::unlink(it->path().c_str());
      continue;
    }
    FileError error = FileError::None;
    const int fd = openRegularFile(it->path(), error, false);
    if (fd < 0) continue;
    // Removed only while this run holds the lock: a run that still writes
    // the file holds it itself.
    if (lockNow(fd)) ::unlink(it->path().c_str());
    ::close(fd);
  }
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    // A short write leaves the rest for the next round: of 10 bytes with 4 written, the last 6
    // follow.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::ptrdiff_t readAt(int fd, std::uint64_t offset, char* buffer, std::size_t length) {
  if (fd < 0) {
    return -1;
  }
  for (;;) {
    const ssize_t got = ::pread(fd, buffer, length, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) {
      return got;
    }
  }
}

bool readToEnd(int fd, std::string& out, std::size_t maxBytes) {
  out.clear();
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    // The reported length only sizes the buffer, capped by maxBytes; the loop below reads until
    // the real end, even when the length was given as 0.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), maxBytes) + 1));
  }
  // maxBytes must stay below SIZE_MAX, or this sum wraps to 0 and nothing is read.
  const std::size_t limit = maxBytes + 1;
  char buffer[1 << 16];
  while (out.size() < limit) {
    // The bytes gathered so far are the next offset. With maxBytes 100000 the limit is 100001, so
    // a long file is read as 65536 and then at most 34465 bytes.
    const std::ptrdiff_t got = readAt(fd, out.size(), buffer, std::min(sizeof buffer, limit - out.size()));
    if (got < 0) return false;
    if (got == 0) return true;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

bool deleteFileForce(const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) {
    return errno == ENOENT;
  }
  if (S_ISDIR(st.st_mode)) {
    return false;
  }
  // A link is removed itself; its target's mode is left alone.
  if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
    ::chmod(file.c_str(), (st.st_mode & 07777) | S_IWUSR);
  }
  if (::unlink(file.c_str()) == 0) {
    return true;
  }
  // Someone else may have removed the file since lstat; that counts as gone too.
  return errno == ENOENT;
}

}  // namespace kalkulo

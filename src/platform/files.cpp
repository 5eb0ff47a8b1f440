#include "platform/files.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalkulo {

LockedFile::LockedFile(LockedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

LockedFile::~LockedFile() { close(); }

bool LockedFile::open(const std::filesystem::path& file) {
  close();
  // O_NONBLOCK keeps a FIFO of that name from stalling the open; it is
  // refused below like every other non-regular file.
  int fd;
  do {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // The lock belongs to this open file description: another holder, in this
  // process or in another one, makes it fail.
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool LockedFile::readAll(std::string& out) {
  out.clear();
  if (fd_ < 0) {
    return false;
  }
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && st.st_size > 0) {
    out.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buffer[1 << 16];
  off_t offset = 0;
  for (;;) {
    const ssize_t got = ::pread(fd_, buffer, sizeof buffer, offset);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    if (got == 0) {
      return true;
    }
    out.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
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

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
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

void LockedFile::close() {
  if (fd_ >= 0) {
    ::close(fd_);  // closing the last descriptor releases the lock
    fd_ = -1;
  }
}

bool deleteFileForce(const std::filesystem::path& file) {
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
  return errno == ENOENT;
}

}  // namespace kalkulo

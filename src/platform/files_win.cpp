// Files on Windows, with the guarantees of files.h. A descriptor is a C
// runtime descriptor over a handle that CreateFileW opened (_open_osfhandle),
// so the callers' close() closes the handle.
//
// - Every file is opened with FILE_FLAG_OPEN_REPARSE_POINT and then checked:
//   a link, a junction, a folder, a pipe or a device is refused, never
//   followed or waited on.
// - A lock (lockNow) is an exclusive lock on one byte far beyond the end of
//   any file, which another handle cannot take: like flock it keeps out a
//   second holder and, unlike a lock on the content, leaves reading alone.
// - Files are shared for reading and deleting but not for writing: what this
//   program reads or holds nobody changes under it, and a part file can
//   still be renamed over it.
// - A part file is flushed (FlushFileBuffers) and renamed into place with
//   MoveFileExW and MOVEFILE_WRITE_THROUGH, replacing only when asked.
#include "platform/files.h"

#include <windows.h>
#include <io.h>
#include <fcntl.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kalkulo {

namespace fs = std::filesystem;

namespace {

constexpr DWORD SharedMode = FILE_SHARE_READ | FILE_SHARE_DELETE;

std::wstring partPrefix(const fs::path& finalName) { return finalName.filename().wstring() + L".part-"; }

HANDLE handleOf(int fd) { return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// A descriptor that owns handle; -1 (and the handle closed) when none is left.
int descriptorOf(HANDLE handle, int flags) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) ::CloseHandle(handle);
  return fd;
}

// Whether the open handle is a regular file: on disk, not a folder, not a
// link or junction.
bool isRegular(HANDLE handle) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) return false;
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) return false;
  return (info.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// Whether the open file still has a name (no other run deleted it).
bool stillNamed(HANDLE handle) {
  FILE_STANDARD_INFO info{};
  return ::GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) && !info.DeletePending &&
         info.NumberOfLinks > 0;
}

FileError errorOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return FileError::Missing;
    case ERROR_CANT_ACCESS_FILE:  // a reparse point of a kind that cannot be opened
      return FileError::NotRegular;
    default:
      return FileError::Unreadable;
  }
}

}  // namespace

int openRegularFile(const fs::path& file, FileError& error, bool /*followLinks*/) {
  // Links are never followed on Windows: a link or junction is refused.
  HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // A folder cannot be opened without FILE_FLAG_BACKUP_SEMANTICS.
    std::error_code ec;
    error = code == ERROR_ACCESS_DENIED && fs::is_directory(file, ec) ? FileError::NotRegular : errorOf(code);
    return -1;
  }
  if (!isRegular(handle)) {
    ::CloseHandle(handle);
    error = FileError::NotRegular;
    return -1;
  }
  const int fd = descriptorOf(handle, _O_RDONLY);
  error = fd < 0 ? FileError::Unreadable : FileError::None;
  return fd;
}

FileError readRegularFile(const fs::path& file, std::size_t maxBytes, std::string& bytes) {
  bytes.clear();
  FileError error = FileError::None;
  const int fd = openRegularFile(file, error);
  if (fd < 0) return error;
  const bool read = readToEnd(fd, bytes, maxBytes);
  ::_close(fd);
  if (!read) {
    bytes.clear();
    return FileError::Unreadable;
  }
  if (bytes.size() > maxBytes) {
    bytes.clear();
    return FileError::TooLarge;
  }
  return FileError::None;
}

bool lockNow(int fd) {
  HANDLE handle = handleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFFEu;
  at.OffsetHigh = 0x7FFFFFFFu;
  return ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

LockedFile::LockedFile(LockedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
  if (this != &other) {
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
  close();
  heldByAnother = false;
  // Held for reading; nobody may write it while it is held, but a new copy
  // may still be renamed over it.
  HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ, SharedMode, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    heldByAnother = ::GetLastError() == ERROR_SHARING_VIOLATION;
    return false;
  }
  if (!isRegular(handle)) {
    ::CloseHandle(handle);
    return false;
  }
  const int fd = descriptorOf(handle, _O_RDONLY);
  if (fd < 0) return false;
  if (!lockNow(fd)) {
    heldByAnother = ::GetLastError() == ERROR_LOCK_VIOLATION;
    ::_close(fd);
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
  LARGE_INTEGER size{};
  if (fd_ < 0 || !::GetFileSizeEx(handleOf(fd_), &size) || size.QuadPart < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::ptrdiff_t LockedFile::readAt(std::uint64_t offset, char* buffer, std::size_t length) const {
  return kalkulo::readAt(fd_, offset, buffer, length);
}

void LockedFile::close() {
  if (fd_ >= 0) {
    ::_close(fd_);  // closing the handle releases the lock
    fd_ = -1;
  }
}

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
    path_ = finalName.parent_path() / (partPrefix(finalName) + std::to_wstring(random() % 1000000000));
    HANDLE handle = ::CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, SharedMode, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) return false;
      continue;
    }
    fd_ = descriptorOf(handle, _O_RDWR);
    if (fd_ < 0) return false;
    // Between the creation and the lock another run may have taken the
    // file for a leftover and removed it.
    if (lockNow(fd_) && stillNamed(handle)) return true;
    ::_close(fd_);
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

namespace {

// Renames the open file over target with POSIX semantics: also while
// target is open (held by LockedFile, which shares deleting), as rename does
// on Linux; NTFS on Windows 10 1709 and later.
bool replaceByHandle(HANDLE handle, const fs::path& target) {
  const std::wstring name = target.wstring();
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), info->FileName);
  // FileRenameInfoEx (22), which MinGW's header hides behind a wrong
  // version test.
  constexpr auto RenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
  return ::SetFileInformationByHandle(handle, RenameInfoEx, info, static_cast<DWORD>(buffer.size())) != 0;
}

}  // namespace

PartFile::Placed PartFile::place(bool replace) {
  if (fd_ < 0 || placed_ || !::FlushFileBuffers(handleOf(fd_))) return Placed::Failed;
  // A rename within the folder, in one step, also when it replaces (which
  // ReplaceFileW would not be: it merges the old file's attributes and
  // fails when there is none).
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (::MoveFileExW(path_.c_str(), finalName_.c_str(), flags) ||
      (replace && replaceByHandle(handleOf(fd_), finalName_))) {
    placed_ = true;
    return Placed::Done;
  }
  const DWORD code = ::GetLastError();
  return !replace && (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) ? Placed::AlreadyThere
                                                                                 : Placed::Failed;
}

void PartFile::close() {
  if (fd_ < 0) return;
  if (!placed_) ::DeleteFileW(path_.c_str());  // gone once the handle is closed
  ::_close(fd_);  // releases the lock
  fd_ = -1;
}

void removeLeftoverParts(const fs::path& finalName) {
  const std::wstring prefix = partPrefix(finalName);
  std::error_code ec;
  const fs::path folder = finalName.parent_path().empty() ? fs::path(".") : finalName.parent_path();
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (!it->path().filename().wstring().starts_with(prefix)) continue;
    FileError error = FileError::None;
    const int fd = openRegularFile(it->path(), error, false);
    if (fd < 0) continue;
    // Removed only while this run holds the lock: a run that still writes
    // the file holds it itself.
    if (lockNow(fd)) ::DeleteFileW(it->path().c_str());
    ::_close(fd);
  }
}

bool writeAll(int fd, std::string_view bytes) {
  HANDLE handle = handleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // On a file every write goes to its end, whatever readAt did to the
  // position; a pipe or console has none.
  const bool onDisk = ::GetFileType(handle) == FILE_TYPE_DISK;
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    OVERLAPPED atEnd{};
    atEnd.Offset = 0xFFFFFFFFu;
    atEnd.OffsetHigh = 0xFFFFFFFFu;
    if (!::WriteFile(handle, bytes.data(), chunk, &written, onDisk ? &atEnd : nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

std::ptrdiff_t readAt(int fd, std::uint64_t offset, char* buffer, std::size_t length) {
  HANDLE handle = handleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(length, 1u << 30));
  if (!::ReadFile(handle, buffer, chunk, &got, &at)) return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  return static_cast<std::ptrdiff_t>(got);
}

bool readToEnd(int fd, std::string& out, std::size_t maxBytes) {
  out.clear();
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(handleOf(fd), &size) && size.QuadPart > 0) {
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(size.QuadPart), maxBytes) + 1));
  }
  const std::size_t limit = maxBytes + 1;
  char buffer[1 << 16];
  while (out.size() < limit) {
    const std::ptrdiff_t got = readAt(fd, out.size(), buffer, std::min(sizeof buffer, limit - out.size()));
    if (got < 0) return false;
    if (got == 0) return true;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

bool deleteFileForce(const fs::path& file) {
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
  }
  // A folder is refused; a link or junction is removed itself.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::SetFileAttributesW(file.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ::RemoveDirectoryW(file.c_str()) : ::DeleteFileW(file.c_str())) {
    return true;
  }
  return ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace kalkulo

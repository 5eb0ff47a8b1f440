// Files: regular files opened without ever waiting on a FIFO or device, an
// exclusively held file, a file written under a temporary name and then
// placed, and deletion that clears a read-only mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kalkulo {

// Why a file could not be opened or read.
enum class FileError {
  None,
  Missing,     // no entry of that name
  NotRegular,  // a folder, FIFO, device or socket: refused at once, never waited on
  TooLarge,    // longer than the limit
  Unreadable,  // no permission, a read error, or held by another holder
};

// Opens file for reading only when it is a regular file (a link to one is
// followed unless followLinks is false): a FIFO or a device is refused
// without waiting for a writer. A close-on-exec descriptor in blocking mode,
// or -1 with error set.
int openRegularFile(const std::filesystem::path& file, FileError& error, bool followLinks = true);

// The whole of a regular file of at most maxBytes (opened as above), read
// until its end, however long its length said it was.
FileError readRegularFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& bytes);

// The one lock on files: an exclusive flock on fd, taken at once or not at
// all (another holder, in this process or another one, makes it fail). It
// belongs to the open file description and ends when the last descriptor
// of it is closed.
bool lockNow(int fd);

// A file opened for reading and held with an exclusive, non-blocking lock
// (flock), so that a second running copy of the program cannot open it.
class LockedFile {
 public:
  LockedFile() = default;
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  LockedFile(LockedFile&& other) noexcept;
  LockedFile& operator=(LockedFile&& other) noexcept;
  ~LockedFile();

  // False when the name is missing, is a folder, or another holder has it.
  bool open(const std::filesystem::path& file);
  // The same; heldByAnother tells the last case (set to false otherwise).
  bool open(const std::filesystem::path& file, bool& heldByAnother);
  bool isOpen() const { return fd_ >= 0; }
  // The whole content; false on a read error.
  bool readAll(std::string& out);
  // The length in bytes; nothing when it cannot be told.
  std::optional<std::uint64_t> size() const;
  // Up to length bytes from offset into buffer: the count, 0 at the end, -1
  // on a read error.
  std::ptrdiff_t readAt(std::uint64_t offset, char* buffer, std::size_t length) const;
  void close();

 private:
  int fd_ = -1;
};

// A file written under a temporary name beside its final one (the final
// name + ".part-" + digits) and given the final name only when it is
// complete, so that nobody ever sees it half written. It is created with the
// usual mode of a new file (the umask applies), is readable and writable,
// and stays locked while it is open, so that removeLeftoverParts leaves it
// alone; after place() the lock stays with the placed file until it is
// closed. Removed when it was not placed.
class PartFile {
 public:
  PartFile() = default;
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  PartFile(PartFile&& other) noexcept;
  PartFile& operator=(PartFile&& other) noexcept;
  ~PartFile();

  // A new part file for finalName, in its folder; false when the folder
  // cannot take one.
  bool create(const std::filesystem::path& finalName);
  bool isOpen() const { return fd_ >= 0; }
  const std::filesystem::path& path() const { return path_; }

  bool write(std::string_view bytes);
  std::ptrdiff_t readAt(std::uint64_t offset, char* buffer, std::size_t length) const;
  // The whole content, as far as it was written.
  bool readAll(std::string& out) const;

  enum class Placed { Done, AlreadyThere, Failed };
  // Writes the content through to the disk and gives the file its final
  // name. With replace, an existing file of that name is replaced in one
  // step; without, an entry of that name is never replaced (AlreadyThere).
  Placed place(bool replace);
  // Removes the file unless it was placed, and closes it.
  void close();

 private:
  std::filesystem::path path_;
  std::filesystem::path finalName_;
  int fd_ = -1;
  bool placed_ = false;
};

// Removes the part files of finalName that nobody holds: left behind by runs
// that ended early. Only regular files are touched.
void removeLeftoverParts(const std::filesystem::path& finalName);

// Writes all of bytes to fd (a short write or an interrupted call goes on).
bool writeAll(int fd, std::string_view bytes);

// Up to length bytes from offset of fd into buffer: the count, 0 at the end,
// -1 on a read error (an interrupted call is repeated).
std::ptrdiff_t readAt(int fd, std::uint64_t offset, char* buffer, std::size_t length);

// All of fd from offset 0 to its end, but no more than maxBytes + 1 bytes
// (so that a caller can tell a longer file); false on a read error.
bool readToEnd(int fd, std::string& out, std::size_t maxBytes = SIZE_MAX - 1);

// Deletes a file, giving it write permission first. True when it is gone.
bool deleteFileForce(const std::filesystem::path& file);

}  // namespace kalkulo

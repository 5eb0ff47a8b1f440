// Files: an exclusively held file, and deletion that clears a read-only mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kalkulo {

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

// Writes all of bytes to fd (a short write or an interrupted call goes on).
bool writeAll(int fd, std::string_view bytes);

// Up to length bytes from offset of fd into buffer: the count, 0 at the end,
// -1 on a read error (an interrupted call is repeated).
std::ptrdiff_t readAt(int fd, std::uint64_t offset, char* buffer, std::size_t length);

// Deletes a file, giving it write permission first. True when it is gone.
bool deleteFileForce(const std::filesystem::path& file);

}  // namespace kalkulo

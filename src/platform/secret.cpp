/*
 * Holds secrets in shared buffers that are overwritten before they are freed, and loads them from
 * files. The reader fills a working string, copies it once into a Secret and wipes the string on
 * every way out.
 */
#include "platform/secret.h"

#include <cstring>

#include <openssl/crypto.h>

#include "platform/system.h"

namespace kalkulo {

void wipe(void* data, std::size_t size) {
  if (size > 0) OPENSSL_cleanse(data, size);
}

struct Secret::Buffer {
  // The extra byte holds the NUL for c_str and is not counted in size, so view leaves it out.
  explicit Buffer(std::string_view text) : size(text.size()), bytes(new char[text.size() + 1]) {
    std::memcpy(bytes.get(), text.data(), text.size());
    bytes[text.size()] = '\0';
  }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  ~Buffer() { wipe(bytes.get(), size); }

  std::size_t size;
  std::unique_ptr<char[]> bytes;
};

Secret::Secret(std::string_view text) : buffer_(std::make_shared<const Buffer>(text)) {}

std::string_view Secret::view() const {
  return buffer_ ? std::string_view(buffer_->bytes.get(), buffer_->size) : std::string_view();
}

const char* Secret::c_str() const { return buffer_ ? buffer_->bytes.get() : ""; }

FileError readSecretFile(const std::filesystem::path& file, std::size_t maxBytes, Secret& out) {
  FileError error = FileError::None;
  const int fd = openRegularFile(file, error);
  if (fd < 0) return error;
  // One byte more than allowed tells a file that is too large.
  std::string bytes(maxBytes + 1, '\0');
  const WipeOnExit wipeBytes(bytes);
  std::size_t got = 0;
  std::ptrdiff_t n = 0;
  // Reads may come up short, so they repeat until the end or a full buffer. With maxBytes 100 the
  // buffer holds 101: a file of 100 ends with got at 100 and is accepted, a longer one reaches 101
  // and is refused. On failure out is not changed.
  while (got < bytes.size() && (n = readAt(fd, got, bytes.data() + got, bytes.size() - got)) > 0) {
    got += static_cast<std::size_t>(n);
  }
  closeFile(fd);
  if (n < 0) return FileError::Unreadable;
  if (got > maxBytes) return FileError::TooLarge;
  out = Secret(std::string_view(bytes.data(), got));
  return FileError::None;
}

}  // namespace kalkulo

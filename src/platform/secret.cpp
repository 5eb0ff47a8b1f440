#include "platform/secret.h"

#include <cstring>

#include <openssl/crypto.h>

namespace kalkulo {

void wipe(void* data, std::size_t size) {
  if (size > 0) OPENSSL_cleanse(data, size);
}

struct Secret::Buffer {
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

}  // namespace kalkulo

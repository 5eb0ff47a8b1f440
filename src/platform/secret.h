// Secrets in memory (the FTP password, the cipher key and IV, a private key):
// each lives in one buffer and is overwritten (OPENSSL_cleanse) when it is
// no longer needed, so that no copy stays behind in freed memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace kalkulo {

// Overwrites size bytes at data with zeros in a way the compiler keeps.
void wipe(void* data, std::size_t size);
inline void wipe(std::string& text) { wipe(text.data(), text.size()); }
template <std::size_t N>
void wipe(std::array<std::uint8_t, N>& bytes) {
  wipe(bytes.data(), bytes.size());
}

// Wipes a working string when the scope ends. The string must not grow
// meanwhile (reserve first), or its old buffer is freed unwiped.
class WipeOnExit {
 public:
  explicit WipeOnExit(std::string& text) : text_(text) {}
  WipeOnExit(const WipeOnExit&) = delete;
  WipeOnExit& operator=(const WipeOnExit&) = delete;
  ~WipeOnExit() { wipe(text_); }

 private:
  std::string& text_;
};

// A secret text. Copies share one buffer, which is wiped when the last of
// them is destroyed: the secret lives in one place however often its holder
// is copied. The text is fixed once made.
class Secret {
 public:
  Secret() = default;
  Secret(std::string_view text);  // NOLINT(google-explicit-constructor): a secret is made from its text
  Secret(const char* text) : Secret(std::string_view(text)) {}
  Secret(const std::string& text) : Secret(std::string_view(text)) {}

  std::string_view view() const;
  // The text followed by a NUL (for C interfaces).
  const char* c_str() const;
  std::size_t size() const { return view().size(); }
  bool empty() const { return view().empty(); }

  friend bool operator==(const Secret& a, std::string_view b) { return a.view() == b; }

 private:
  struct Buffer;
  std::shared_ptr<const Buffer> buffer_;
};

// The whole of a regular file of at most maxBytes that holds a secret (a
// settings file, a key file), opened as openRegularFile does and read into
// one buffer that never moves and is wiped after it is copied into out.
FileError readSecretFile(const std::filesystem::path& file, std::size_t maxBytes, Secret& out);

}  // namespace kalkulo

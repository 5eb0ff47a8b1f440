// The settings file kalkulo.ini, shared by the program and the tools.
//
//   [ftp]        host (name, name:port, [IPv6 address] or [IPv6 address]:port;
//                port 21 by default), user, password,
//                tls (off, try or required; try by default),
//                tlsFingerprint (SHA-256 of the server's certificate, optional)
//   [pricelist]  key, iv (32 hexadecimal digits each),
//                maxBytes (largest data.vk accepted, 64 MiB by default),
//                publicKey (Ed25519, 64 hexadecimal digits, optional)
//   [agency]     webHost
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/crypto.h"
#include "platform/ftp.h"
#include "platform/signature.h"

namespace kalkulo {

inline constexpr std::uint64_t DefaultMaxPriceListBytes = std::uint64_t{64} * 1024 * 1024;
// Longest text setting accepted, in UTF-8 bytes.
inline constexpr std::size_t MaxSettingBytes = 255;

struct Settings {
  FtpEndpoint ftp;
  CipherKey cipher;
  std::uint64_t maxPriceListBytes = DefaultMaxPriceListBytes;
  // When set, data.vk is only accepted with a matching data.vk.sig.
  std::optional<PublicKey> publicKey;
  std::string webHost;
};

struct SettingsError {
  enum class Kind { FileMissing, Missing, Malformed };
  Kind kind = Kind::Missing;
  std::string setting;  // "ftp/password", "pricelist/key", ... (empty for FileMissing)
};

struct SettingsResult {
  std::optional<Settings> settings;
  SettingsError error;  // meaningful only when settings is empty
};

inline constexpr const char* SettingsFileName = "kalkulo.ini";

// Reads every setting. The first setting that is missing or malformed is
// named in the error; a secret's value is never part of it. Values follow
// QSettings' INI rules: a value with commas, semicolons, quotes or blanks at
// either end is written in double quotes. A value is taken as the file says
// it or refused as malformed: an unquoted value with commas (which the INI
// reader would split), text that is not UTF-8, control characters, or more
// than MaxSettingBytes bytes. The password may be empty but must be there.
// QSettings caches parsed files within a process by name, size and time, so
// a file rewritten within the same moment may be read as it was.
SettingsResult loadSettings(const std::filesystem::path& file);

// Reads only the cipher key and IV, and the public key when there is one
// (what the tools need).
SettingsResult loadCipherSettings(const std::filesystem::path& file);

}  // namespace kalkulo

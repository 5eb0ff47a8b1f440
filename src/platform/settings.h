// The settings file kalkulo.ini, shared by the program and the tools.
//
//   [ftp]        host (name or name:port, port 21 by default), user, password
//   [pricelist]  key, iv (32 hexadecimal digits each)
//   [agency]     webHost
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/crypto.h"
#include "platform/ftp.h"

namespace kalkulo {

struct Settings {
  FtpEndpoint ftp;
  CipherKey cipher;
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
// either end is best written in double quotes (an unquoted value with commas
// is joined back at the commas). The password may be empty but must be
// there; it and the user name must not hold control characters. QSettings
// caches parsed files within a process by name, size and time, so a file
// rewritten within the same moment may be read as it was.
SettingsResult loadSettings(const std::filesystem::path& file);

// Reads only the cipher key and IV (what the tools need).
SettingsResult loadCipherSettings(const std::filesystem::path& file);

}  // namespace kalkulo

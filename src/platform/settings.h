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

namespace kalkulo {

struct FtpEndpoint {
  std::string host;
  std::uint16_t port = 21;
  std::string user;
  std::string password;
};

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
// named in the error; a secret's value is never part of it.
SettingsResult loadSettings(const std::filesystem::path& file);

// Reads only the cipher key and IV (what the tools need).
SettingsResult loadCipherSettings(const std::filesystem::path& file);

// Messages naming the setting: English for the tools, Serbian for the window.
std::string describeSettingsError(const SettingsError& error, const std::filesystem::path& file);
std::u16string describeSettingsErrorSerbian(const SettingsError& error, const std::filesystem::path& file);

}  // namespace kalkulo

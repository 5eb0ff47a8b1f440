#include "common.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "platform/locations.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "pricelist/load.h"

namespace kalkulo::tool {

namespace {

std::string quoted(const std::filesystem::path& file) { return "'" + file.string() + "'"; }

}  // namespace

std::string describeSettingsError(const SettingsError& error, const std::filesystem::path& file) {
  switch (error.kind) {
    case SettingsError::Kind::FileMissing:
      return "settings file " + quoted(file) + " does not exist or cannot be read";
    case SettingsError::Kind::Missing:
      return "setting '" + error.setting + "' is missing from settings file " + quoted(file);
    case SettingsError::Kind::Malformed:
      break;
  }
  if (error.setting.empty()) {
    return "settings file " + quoted(file) + " is not a valid INI file";
  }
  std::string expected;
  if (error.setting == "ftp/host") {
    expected = " (expected a host name, optionally followed by :port)";
  } else if (error.setting == "pricelist/key" || error.setting == "pricelist/iv") {
    expected = " (expected 32 hexadecimal digits)";
  } else {
    expected = " (expected a text without control characters)";
  }
  return "setting '" + error.setting + "' in settings file " + quoted(file) + " is not valid" + expected;
}

std::optional<std::string> readWholeFile(const std::string& file) {
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    std::cerr << "kalkulo-tool: " << file << ": is a folder, not a file\n";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "kalkulo-tool: " << file << ": cannot open: " << std::strerror(errno) << "\n";
    return std::nullopt;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::cerr << "kalkulo-tool: " << file << ": read error\n";
    return std::nullopt;
  }
  return bytes;
}

void addKeyOptions(CLI::App& command, KeyOptions& options) {
  CLI::Option* config =
      command.add_option("--config", options.config, "settings file with [pricelist] key and iv (default: kalkulo.ini in the working folder, else in $XDG_CONFIG_HOME/kalkulo)");
  CLI::Option* key = command.add_option("--key", options.keyHex, "AES key, 32 hexadecimal digits (needs --iv)");
  CLI::Option* iv = command.add_option("--iv", options.ivHex, "initialisation vector, 32 hexadecimal digits (needs --key)");
  key->needs(iv);
  iv->needs(key);
  config->excludes(key);
  config->excludes(iv);
}

std::optional<CipherKey> resolveKey(const KeyOptions& options) {
  if (!options.keyHex.empty() || !options.ivHex.empty()) {
    CipherKey key;
    const std::optional<AesBlock> k = parseHexBlock(options.keyHex);
    if (!k) {
      std::cerr << "kalkulo-tool: --key must be exactly 32 hexadecimal digits\n";
      return std::nullopt;
    }
    const std::optional<AesBlock> iv = parseHexBlock(options.ivHex);
    if (!iv) {
      std::cerr << "kalkulo-tool: --iv must be exactly 32 hexadecimal digits\n";
      return std::nullopt;
    }
    key.key = *k;
    key.iv = *iv;
    return key;
  }
  std::optional<std::filesystem::path> named;
  if (!options.config.empty()) named = std::filesystem::path(options.config);
  const Locations locations = findLocations(UserFolders::current(), named);
  if (!locations.settingsFile) {
    std::cerr << "kalkulo-tool: no settings file found (looked for";
    for (const std::filesystem::path& place : locations.tried) std::cerr << " '" << place.string() << "'";
    std::cerr << "; or give --config FILE, or --key and --iv)\n";
    return std::nullopt;
  }
  const std::filesystem::path file = *locations.settingsFile;
  const SettingsResult result = loadCipherSettings(file);
  if (!result.settings) {
    std::cerr << "kalkulo-tool: " << describeSettingsError(result.error, file)
              << " (or give --key and --iv)\n";
    return std::nullopt;
  }
  return result.settings->cipher;
}

std::optional<std::u16string> readPriceListText(const std::string& file, bool plain, const KeyOptions& options) {
  const std::optional<std::string> bytes = readWholeFile(file);
  if (!bytes) {
    return std::nullopt;
  }
  if (plain) {
    std::u16string text;
    utf8ToUtf16UntilZero(*bytes, text);
    return text;
  }
  const std::optional<CipherKey> key = resolveKey(options);
  if (!key) {
    return std::nullopt;
  }
  std::u16string text;
  if (decodePriceList(*bytes, *key, text) != LoadFailure::None) {
    std::cerr << "kalkulo-tool: " << file
              << ": not a price list: the decoded text does not begin with \"dat\" (wrong key, or not enciphered?)\n";
    return std::nullopt;
  }
  return text;
}

void printUtf8(std::ostream& out, std::u16string_view text) { out << utf16ToUtf8(text); }

}  // namespace kalkulo::tool

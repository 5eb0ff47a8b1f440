#include "common.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include <utf8.h>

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

void addKeyOptions(CLI::App& command, KeyOptions& options, bool withPublicKey) {
  CLI::Option* config =
      command.add_option("--config", options.config, "settings file with [pricelist] key and iv (default: kalkulo.ini in the working folder, else in $XDG_CONFIG_HOME/kalkulo)");
  CLI::Option* key = command.add_option("--key", options.keyHex, "AES key, 32 hexadecimal digits (needs --iv)");
  CLI::Option* iv = command.add_option("--iv", options.ivHex, "initialisation vector, 32 hexadecimal digits (needs --key)");
  if (withPublicKey) {
    command.add_option("--public-key", options.publicKeyHex,
                       "Ed25519 public key, 64 hexadecimal digits: FILE.sig must match (default: the settings' "
                       "publicKey)");
  }
  key->needs(iv);
  iv->needs(key);
  config->excludes(key);
  config->excludes(iv);
}

std::optional<std::optional<PublicKey>> publicKeyOption(const KeyOptions& options) {
  if (options.publicKeyHex.empty()) {
    return std::optional<PublicKey>();
  }
  const std::optional<PublicKey> key = parsePublicKey(options.publicKeyHex);
  if (!key) {
    std::cerr << "kalkulo-tool: --public-key must be exactly 64 hexadecimal digits\n";
    return std::nullopt;
  }
  return key;
}

std::optional<ResolvedKeys> resolveKeys(const KeyOptions& options) {
  const std::optional<std::optional<PublicKey>> publicKey = publicKeyOption(options);
  if (!publicKey) {
    return std::nullopt;
  }
  ResolvedKeys keys;
  keys.publicKey = *publicKey;
  if (!options.keyHex.empty() || !options.ivHex.empty()) {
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
    keys.cipher.key = *k;
    keys.cipher.iv = *iv;
    return keys;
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
  keys.cipher = result.settings->cipher;
  if (!keys.publicKey) {
    keys.publicKey = result.settings->publicKey;
  }
  return keys;
}

bool checkFileSignature(const std::string& file, std::string_view bytes, const std::optional<PublicKey>& publicKey) {
  if (!publicKey) {
    return true;
  }
  const std::filesystem::path signatureFile = signatureFileOf(file);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(signatureFile, ec)) {
    std::cerr << "kalkulo-tool: " << signatureFile.string() << ": missing: the list is not signed\n";
    return false;
  }
  if (!verifyPriceListSignature(bytes, signatureFile, *publicKey)) {
    std::cerr << "kalkulo-tool: " << file << ": the signature in " << signatureFile.string()
              << " does not match (altered list, or another key)\n";
    return false;
  }
  return true;
}

bool outputIsWritable(const std::string& out) {
  if (out == "-") {
    return true;
  }
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::symlink_status(out, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    std::cerr << "kalkulo-tool: " << out << ": exists and is not a regular file; choose another output name\n";
    return false;
  }
  return true;
}

void addPriceListFileOptions(CLI::App& command, std::string& file, bool& plain) {
  command.add_option("FILE", file, "the price list: data.vk, or a plain text with --plain")->required();
  command.add_flag("--plain", plain, "FILE is the plain UTF-8 text, not enciphered");
}

std::optional<std::u16string> readPriceListText(const std::string& file, bool plain, const KeyOptions& options) {
  const std::optional<std::string> bytes = readWholeFile(file);
  if (!bytes) {
    return std::nullopt;
  }
  if (plain) {
    const std::optional<std::optional<PublicKey>> publicKey = publicKeyOption(options);
    if (!publicKey || !checkFileSignature(file, *bytes, *publicKey)) {
      return std::nullopt;
    }
    std::u16string text;
    utf8ToUtf16UntilZero(*bytes, text);
    return text;
  }
  const std::optional<ResolvedKeys> keys = resolveKeys(options);
  if (!keys || !checkFileSignature(file, *bytes, keys->publicKey)) {
    return std::nullopt;
  }
  std::u16string text;
  if (decodePriceList(*bytes, keys->cipher, text) != LoadFailure::None) {
    std::cerr << "kalkulo-tool: " << file
              << ": not a price list: the decoded text does not begin with \"dat\" (wrong key, or not enciphered?)\n";
    return std::nullopt;
  }
  return text;
}

namespace {

// The 1-based line of a byte position, counting line feeds before it.
std::size_t lineOf(std::string_view text, std::size_t position) {
  return static_cast<std::size_t>(
             std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(position), '\n')) +
         1;
}

}  // namespace

bool checkPlainText(const std::string& file, const std::string& text) {
  if (text.starts_with("\xEF\xBB\xBF")) {
    std::cerr << "kalkulo-tool: " << file
              << ": the text begins with a UTF-8 byte-order mark; save it without one (it must begin with \"dat\")\n";
    return false;
  }
  const auto invalid = utf8::find_invalid(text.begin(), text.end());
  if (invalid != text.end()) {
    std::cerr << "kalkulo-tool: " << file << ": line " << lineOf(text, static_cast<std::size_t>(invalid - text.begin()))
              << " is not valid UTF-8; save the text as UTF-8\n";
    return false;
  }
  if (const std::size_t zero = text.find('\0'); zero != std::string::npos) {
    std::cerr << "kalkulo-tool: " << file << ": line " << lineOf(text, zero)
              << " holds a NUL byte; the program would end the text there\n";
    return false;
  }
  if (!text.starts_with("dat")) {
    std::cerr << "kalkulo-tool: " << file << ": not a price list: the text must begin with \"dat\"\n";
    return false;
  }
  if (text.size() < 16) {
    std::cerr << "kalkulo-tool: " << file << ": the text is " << text.size()
              << " bytes long; a price list needs at least 16 bytes to be enciphered\n";
    return false;
  }
  return true;
}

std::optional<Settings> loadToolSettings(const std::string& config) {
  std::optional<std::filesystem::path> named;
  if (!config.empty()) named = std::filesystem::path(config);
  const Locations locations = findLocations(UserFolders::current(), named);
  if (!locations.settingsFile) {
    std::cerr << "kalkulo-tool: no settings file found (looked for";
    for (const std::filesystem::path& place : locations.tried) std::cerr << " '" << place.string() << "'";
    std::cerr << "; or give --config FILE)\n";
    return std::nullopt;
  }
  SettingsResult result = loadSettings(*locations.settingsFile);
  if (!result.settings) {
    std::cerr << "kalkulo-tool: " << describeSettingsError(result.error, *locations.settingsFile) << "\n";
    return std::nullopt;
  }
  return std::move(result.settings);
}

std::string describeFtpError(FtpError error) {
  switch (error) {
    case FtpError::None:
      return "no error";
    case FtpError::Connect:
      return "the server cannot be reached";
    case FtpError::Login:
      return "the server refused the user name or the password";
    case FtpError::Tls:
      return "TLS failed (not offered by the server, or its certificate was refused)";
    case FtpError::Timeout:
      return "the server stopped answering, or the transfer was too slow";
    case FtpError::Refused:
      return "the server refused it";
    case FtpError::Transfer:
      return "the transfer broke off";
    case FtpError::TooLarge:
      return "the file is larger than allowed";
    case FtpError::LocalWrite:
      return "a local file could not be written";
    case FtpError::Cancelled:
      return "cancelled";
  }
  return "unknown error";
}

std::string serverName(const FtpEndpoint& endpoint) {
  const bool v6 = endpoint.host.find(':') != std::string::npos;
  return (v6 ? "[" + endpoint.host + "]" : endpoint.host) + ":" + std::to_string(endpoint.port);
}

void printStep(const std::string& text) { std::cout << text << std::endl; }

std::optional<std::vector<ListEntry>> openServer(FtpConnection& ftp, const FtpEndpoint& endpoint) {
  printStep("connecting to " + serverName(endpoint) + " as " + endpoint.user);
  if (!ftp.connect()) {
    std::cerr << "kalkulo-tool: cannot log in: " << describeFtpError(ftp.lastError()) << "; nothing published\n";
    return std::nullopt;
  }
  const std::optional<std::string> listing = ftp.list();
  if (!listing) {
    std::cerr << "kalkulo-tool: cannot list the server: " << describeFtpError(ftp.lastError())
              << "; nothing published\n";
    return std::nullopt;
  }
  return parseListing(*listing);
}

void printUtf8(std::ostream& out, std::u16string_view text) { out << utf16ToUtf8(text); }

}  // namespace kalkulo::tool

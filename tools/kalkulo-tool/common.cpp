/*
 * Turns command-line options, environment variables and settings files into the keys, settings and
 * texts that the sub-commands work on, and failures into messages for the user. Functions that can
 * fail print their own message on stderr and return an empty optional or false, so a caller has
 * only to stop; the describe functions print nothing and return a phrase for the caller to place
 * in its sentence. A price list takes the path bytes, keys, signature, decoding: readPriceListText
 * reads the file whole, gets the keys from resolveKeys and checks the signature over those raw
 * bytes before it decodes them. On the server side openServer connects and lists first, and the
 * upload and removal helpers then work on the same connection. That connection also keeps the last
 * error, which the messages are made from.
 */
#include "common.h"

#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <utility>

#include <utf8.h>

#include "platform/files.h"
#include "platform/known_servers.h"
#include "platform/locations.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "platform/text.h"
#include "pricelist/load.h"
#include "pricelist/remote.h"

namespace kalkulo::tool {

namespace {

std::string quoted(const std::filesystem::path& file) { return "'" + file.string() + "'"; }

// Null counts as not given: publicKeyGiven is set only for commands that have --public-key, and is
// tested here for the others too.
bool given(const CLI::Option* option) { return option != nullptr && option->count() > 0; }

// A key file holds 32 hexadecimal digits, and a line end at most.
constexpr std::size_t MaxKeyFileBytes = 4096;
// A PEM private key is a few hundred bytes.
constexpr std::size_t MaxPrivateKeyBytes = 64 * 1024;

// Takes off one line end at most. The line feed must go first, or the carriage return of "\r\n"
// would not be at the end and would stay. "ab\r\n" gives "ab", but "ab\n\n" gives "ab\n". The
// result is a view into the caller's text, which must outlive it.
std::string_view withoutLineEnd(std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.ends_with('\r')) text.remove_suffix(1);
  return text;
}

// One block (key or IV) from a hexadecimal text; false after a message that
// names where it came from.
bool readBlock(std::string_view hex, AesBlock& block, const std::string& source) {
  if (parseHex(hex, block)) return true;
  // Names the source but not the text itself, so that a mistyped key does not end up on the screen
  // or in a log.
  std::cerr << "kalkulo-tool: " << source << " must be exactly 32 hexadecimal digits\n";
  return false;
}

// The key from --key-file, --key or $KALKULO_KEY, and the IV from --iv or
// $KALKULO_IV.
bool keyFromOptions(const KeyOptions& options, const char* keyVariable, CipherKey& cipher) {
  // The sources are tried in a fixed order: key file, --key, then the environment. Only the first
  // one present is used; if it is malformed the function fails and does not go on to the next. The
  // last branch uses keyVariable without a null test, so the caller must make sure that it is set
  // whenever neither option was given, as resolveKeys does.
  if (given(options.keyFileGiven)) {
    const std::optional<Secret> text = readSecretFile(options.keyFile, MaxKeyFileBytes);
    if (!text || !readBlock(withoutLineEnd(text->view()), cipher.key, options.keyFile + ": the key file")) {
      return false;
    }
  } else if (given(options.keyGiven)) {
    std::cerr << "kalkulo-tool: warning: --key shows the key to every user of this computer (in the list of "
                 "processes); use --key-file FILE or "
              << KeyVariable << " instead\n";
    if (!readBlock(options.keyHex, cipher.key, "--key")) return false;
  } else if (!readBlock(keyVariable, cipher.key, KeyVariable)) {
    return false;
  }
  // The IV is chosen apart from the key, so a key from a file may go with an IV from the
  // environment. --iv wins over the variable, and a variable that is set but empty still counts as
  // given.
  if (given(options.ivGiven)) return readBlock(options.ivHex, cipher.iv, "--iv");
  if (const char* iv = std::getenv(IvVariable)) return readBlock(iv, cipher.iv, IvVariable);
  std::cerr << "kalkulo-tool: the initialisation vector is missing: give --iv HEX or set " << IvVariable << "\n";
  return false;
}

}  // namespace

// Returns a sentence without program name or line end, since the callers add both and sometimes a
// hint after it. A setting is named as section/name, such as ftp/host. Kinds with a wording of
// their own return from the switch; Malformed leaves it and gets its explanation from the kind of
// value error below.
std::string describeSettingsError(const SettingsError& error, const std::filesystem::path& file) {
  using Kind = SettingsError::Kind;
  const std::string at = " in settings file " + quoted(file) + " (line " + std::to_string(error.line) + ")";
  // The part before the slash: "ftp/host" gives "ftp". Without a slash find returns npos and the
  // whole text is kept. Only the MisplacedKey message uses it.
  const std::string section = error.expected.substr(0, error.expected.find('/'));
  switch (error.kind) {
    case Kind::FileMissing:
      switch (error.file) {
        case FileError::NotRegular:
          return "settings file " + quoted(file) + " is not a regular file (a folder or a device)";
        case FileError::Unreadable:
          return "settings file " + quoted(file) + " exists but cannot be read (no permission to read it, or a read "
                 "error)";
        default:
          return "settings file " + quoted(file) + " does not exist, cannot be read or is not a regular file";
      }
    case Kind::TooLarge:
      return "settings file " + quoted(file) + " is larger than 64 KiB";
    case Kind::BadLine:
      return "line " + std::to_string(error.line) + " of settings file " + quoted(file) +
             " is no [section], name=value, comment or blank line";
    case Kind::UnknownSection:
      // An empty `expected` means there is no near match to suggest, so the valid sections are
      // listed instead.
      return "unknown section [" + error.setting + "]" + at +
             (error.expected.empty() ? "; the sections are [ftp], [pricelist] and [agency]"
                                     : "; did you mean [" + error.expected + "]?");
    case Kind::DuplicateSection:
      return "section [" + error.setting + "] appears a second time" + at + "; write each section once";
    case Kind::UnknownKey:
      return "unknown setting '" + error.setting + "'" + at +
             (error.expected.empty() ? "" : "; did you mean '" + error.expected + "'?");
    case Kind::MisplacedKey:
      return "setting '" + error.setting + "'" + at + " belongs in section [" + section + "]";
    case Kind::DuplicateKey:
      return "setting '" + error.setting + "' appears a second time" + at + "; keep one";
    case Kind::Missing:
      return "setting '" + error.setting + "' is missing from settings file " + quoted(file);
    case Kind::Malformed:
      break;
  }
  // Without a setting name there is nothing to quote, so only the file as a whole is called
  // invalid.
  if (error.setting.empty()) {
    return "settings file " + quoted(file) + " is not a valid settings file";
  }
  std::string expected;
  switch (error.value) {
    case SettingsError::Value::Blanks:
      expected = " (it begins or ends with a blank; write it in double quotes if the blanks belong to it)";
      break;
    case SettingsError::Value::Quotes:
      expected = " (a value in double quotes must end with one, and inside only \\\" and \\\\ are escapes)";
      break;
    case SettingsError::Value::AtForm:
      expected = " (a value that begins with @@ or @Name( is written in double quotes)";
      break;
    case SettingsError::Value::NotText:
      expected = " (expected UTF-8 text without control characters, at most 255 bytes)";
      break;
    case SettingsError::Value::Invalid:
      // The hint depends on the setting. An AES key or IV has 16 bytes and so 32 hexadecimal
      // digits, an Ed25519 public key 32 bytes and so 64. A new setting with a form of its own
      // needs a branch here, or it gets the general hint at the end.
      if (error.setting == "ftp/host") {
        expected = " (expected a host name, optionally followed by :port)";
      } else if (error.setting == "pricelist/key" || error.setting == "pricelist/iv") {
        expected = " (expected 32 hexadecimal digits)";
      } else if (error.setting == "pricelist/publicKey") {
        expected = " (expected 64 hexadecimal digits)";
      } else {
        expected = " (expected a text without control characters)";
      }
      break;
  }
  return "setting '" + error.setting + "' in settings file " + quoted(file) + " is not valid" + expected;
}

// Gives the content only if the whole file was read within maxBytes; a longer file is an error and
// is not cut. An empty result means that the message has been printed already.
std::optional<std::string> readWholeFile(const std::string& file, std::size_t maxBytes) {
  std::string bytes;
  switch (readRegularFile(file, maxBytes, bytes)) {
    case FileError::None:
      return bytes;
    case FileError::Missing:
    case FileError::Unreadable:
      std::cerr << "kalkulo-tool: " << file << ": cannot open or read: " << std::strerror(errno) << "\n";
      return std::nullopt;
    case FileError::NotRegular: {
      std::error_code ec;
      // The error-code overload keeps is_directory from throwing, for instance when the file has
      // vanished since the read; the message then takes the second wording.
      std::cerr << "kalkulo-tool: " << file
                << (std::filesystem::is_directory(file, ec) ? ": is a folder, not a file\n"
                                                            : ": not a regular file (a FIFO, device or socket)\n");
      return std::nullopt;
    }
    case FileError::TooLarge:
      std::cerr << "kalkulo-tool: " << file << ": larger than " << maxBytes << " bytes, the most read here\n";
      return std::nullopt;
  }
  return std::nullopt;
}

// Like readWholeFile, but the bytes go straight into a Secret and do not pass through an ordinary
// string here. Callers should keep them there and work on its view, as keyFromOptions does.
std::optional<Secret> readSecretFile(const std::string& file, std::size_t maxBytes) {
  Secret secret;
  switch (kalkulo::readSecretFile(file, maxBytes, secret)) {
    case FileError::None:
      break;
    case FileError::Missing:
    case FileError::Unreadable:
      std::cerr << "kalkulo-tool: " << file << ": cannot open or read: " << std::strerror(errno) << "\n";
      return std::nullopt;
    case FileError::NotRegular:
      std::cerr << "kalkulo-tool: " << file << ": not a regular file\n";
      return std::nullopt;
    case FileError::TooLarge:
      std::cerr << "kalkulo-tool: " << file << ": too large for a key file\n";
      return std::nullopt;
  }
  // Loose permissions bring a warning only: the secret is still returned and the command goes on.
  if (othersMayAccess(file)) {
    std::cerr << "kalkulo-tool: warning: " << file << " can be read by other users; make it private (chmod 600)\n";
  }
  return secret;
}

std::optional<Secret> readPrivateKeyFile(const std::string& file) { return readSecretFile(file, MaxPrivateKeyBytes); }

// The parser keeps references to the strings in `options` and writes to them when it parses, so
// `options` must live until parsing is done and must not be moved or copied in between. The option
// pointers stored at the end let later code tell "not given" from "given but empty".
void addKeyOptions(CLI::App& command, KeyOptions& options, bool withPublicKey) {
  CLI::Option* config = command.add_option(
      "--config", options.config,
      "settings file with [pricelist] key and iv (default: kalkulo.ini in the working folder, else in "
      "$XDG_CONFIG_HOME/kalkulo)");
  CLI::Option* keyFile = command.add_option(
      "--key-file", options.keyFile,
      std::string("file holding the AES key, 32 hexadecimal digits (readable by its owner only); the IV from --iv "
                  "or ") +
          IvVariable);
  CLI::Option* key = command.add_option(
      "--key", options.keyHex,
      std::string("AES key, 32 hexadecimal digits: other users can see it, prefer --key-file or ") + KeyVariable);
  CLI::Option* iv = command.add_option("--iv", options.ivHex,
                                       std::string("initialisation vector, 32 hexadecimal digits (or ") +
                                           IvVariable + "), with --key-file, --key or " + KeyVariable);
  if (withPublicKey) {
    options.publicKeyGiven = command.add_option(
        "--public-key", options.publicKeyHex,
        "Ed25519 public key, 64 hexadecimal digits: FILE.sig must match (default: the settings' publicKey)");
  }
  // An exclusion works in both directions, so each pair is named once. Keys come either from a
  // settings file or from the key options, never from a mix. --iv may accompany --key or
  // --key-file, and --public-key may accompany --config, where it overrides the file's own
  // publicKey.
  key->excludes(keyFile);
  config->excludes(key);
  config->excludes(keyFile);
  config->excludes(iv);
  options.keyGiven = key;
  options.keyFileGiven = keyFile;
  options.ivGiven = iv;
}

// The two layers carry three outcomes: the outer one empty means a malformed key, already
// reported; the inner one empty means that the option was not given; both filled means a usable
// key. Callers must test the outer layer before they look at the inner one.
std::optional<std::optional<PublicKey>> publicKeyOption(const KeyOptions& options) {
  if (!given(options.publicKeyGiven)) {
    // The inner type is spelled out on purpose: returning nullopt here would empty the outer
    // layer, and a missing option would be taken for bad input.
    return std::optional<PublicKey>();
  }
  const std::optional<PublicKey> key = parsePublicKey(options.publicKeyHex);
  if (!key) {
    std::cerr << "kalkulo-tool: --public-key must be exactly 64 hexadecimal digits\n";
    return std::nullopt;
  }
  return key;
}

// Looks for the cipher key in the key options, then in the environment, then in a settings file.
// The public key option is read first, so a malformed one stops the command before any key file is
// opened.
std::optional<ResolvedKeys> resolveKeys(const KeyOptions& options) {
  const std::optional<std::optional<PublicKey>> publicKey = publicKeyOption(options);
  if (!publicKey) {
    return std::nullopt;
  }
  ResolvedKeys keys;
  keys.publicKey = *publicKey;
  // An explicit settings file goes before the environment.
  const char* keyVariable = options.config.empty() ? std::getenv(KeyVariable) : nullptr;
  // With a key from an option or the environment no settings file is read. Its publicKey then
  // plays no part, and a signature is checked only if --public-key was given.
  if (given(options.keyFileGiven) || given(options.keyGiven) || keyVariable != nullptr) {
    if (!keyFromOptions(options, keyVariable, keys.cipher)) return std::nullopt;
    return keys;
  }
  // Reached only when no key was found, so an --iv here stands alone. It is refused, because going
  // on to the settings file would silently drop what the user typed. An IV that stands alone in
  // the environment is no error and is ignored.
  if (given(options.ivGiven)) {
    std::cerr << "kalkulo-tool: --iv needs the key too: --key-file FILE, --key HEX or " << KeyVariable << "\n";
    return std::nullopt;
  }
  std::optional<std::filesystem::path> named;
  if (!options.config.empty()) named = std::filesystem::path(options.config);
  // An empty `named` leaves the search to the default places; those that were looked at come back
  // in `tried` and are listed if no file was found.
  const Locations locations = findLocations(UserFolders::current(), named);
  if (!locations.settingsFile) {
    std::cerr << "kalkulo-tool: no settings file found (looked for";
    for (const std::filesystem::path& place : locations.tried) std::cerr << " '" << place.string() << "'";
    std::cerr << "; or give --config FILE, or --key-file FILE and --iv HEX)\n";
    return std::nullopt;
  }
  const std::filesystem::path file = *locations.settingsFile;
  const SettingsResult result = loadCipherSettings(file);
  if (!result.settings) {
    std::cerr << "kalkulo-tool: " << describeSettingsError(result.error, file)
              << " (or give --key-file FILE and --iv HEX)\n";
    return std::nullopt;
  }
  keys.cipher.key = result.settings->cipher.key;
  keys.cipher.iv = result.settings->cipher.iv;
  // The settings' key only fills a gap, so --public-key wins over it.
  if (!keys.publicKey) {
    keys.publicKey = result.settings->publicKey;
  }
  return keys;
}

// Without a public key there is nothing to check against, and the result is true: callers must not
// read true as "signed". The bytes come from the caller and are not read again, so what is
// verified is exactly what is decoded afterwards, even if the file changes meanwhile.
bool checkFileSignature(const std::string& file, std::string_view bytes, const std::optional<PublicKey>& publicKey) {
  if (!publicKey) {
    return true;
  }
  const std::filesystem::path signatureFile = signatureFileOf(file);
  std::error_code ec;
  // Tested separately only to tell a missing signature from one that does not match; both refuse
  // the list.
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

// Looks only at what stands under the name, not at the permission to write. "-" passes without a
// look at the disk, and so does a name that does not exist yet. symlink_status does not follow
// links, so a symbolic link is refused even if it leads to a regular file.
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

// Reads the list as UTF-16 text, from either form. In both branches the signature is checked over
// the bytes as they are in the file, before they are converted or deciphered, so FILE.sig must
// belong to the very form that is read.
std::optional<std::u16string> readPriceListText(const std::string& file, bool plain, const KeyOptions& options) {
  const std::optional<std::string> bytes = readWholeFile(file);
  if (!bytes) {
    return std::nullopt;
  }
  if (plain) {
    // A plain text needs no cipher key, so resolveKeys is not called and no settings file has to
    // exist. The publicKey of a settings file is therefore not used here, only --public-key.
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
  const LoadFailure failure = decodePriceList(*bytes, keys->cipher, text);
  // Kept apart from the other failures because it says nothing about the file or the key; advice
  // about a wrong key would mislead.
  if (failure == LoadFailure::CipherFailed) {
    std::cerr << "kalkulo-tool: the cipher library failed; nothing was decoded\n";
    return std::nullopt;
  }
  if (failure != LoadFailure::None) {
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

// Checks a plain text and reports the first trouble found. The order serves the messages: each
// test catches something that a later one would describe less exactly or let through.
bool checkPlainText(const std::string& file, const std::string& text) {
  // The byte-order mark comes first: it is valid UTF-8, so it would pass the next test and show up
  // only as a text that does not begin with "dat", although an editor shows that it does.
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
  // Needs a test of its own, because a NUL byte is valid UTF-8 and find_invalid passes over it.
  if (const std::size_t zero = text.find('\0'); zero != std::string::npos) {
    std::cerr << "kalkulo-tool: " << file << ": line " << lineOf(text, zero)
              << " holds a NUL byte; the program would end the text there\n";
    return false;
  }
  if (!text.starts_with("dat")) {
    std::cerr << "kalkulo-tool: " << file << ": not a price list: the text must begin with \"dat\"\n";
    return false;
  }
  // 16 bytes are one AES block. The bare word "dat" has 3 and is refused here although it passes
  // the test before; a text of exactly 16 is accepted. Bytes are counted, not characters.
  if (text.size() < 16) {
    std::cerr << "kalkulo-tool: " << file << ": the text is " << text.size()
              << " bytes long; a price list needs at least 16 bytes to be enciphered\n";
    return false;
  }
  return true;
}

// Finds the settings file as resolveKeys does, but loads all the settings and takes no key from
// the environment. The data folder is made ready too, so a command that gets settings from here
// can go on to connect.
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
  // The servers that have spoken TLS are those the program remembers for
  // this settings file, beside its local copy: staff and program on one
  // machine trust the same key.
  if (std::error_code ec; locations.makeDataFolder && !makePrivateFolder(locations.dataFolder, ec)) {
    std::cerr << "kalkulo-tool: cannot make the folder " << quoted(locations.dataFolder)
              << " for the file of known servers: " << ec.message() << "\n";
    return std::nullopt;
  }
  // Set after loading, since the path follows from where the settings were found.
  // describeConnectFailure names this same path when it tells the user which line to delete.
  result.settings->ftp.knownServers = locations.dataFolder / KnownServersFileName;
  // The move must be written out: `settings` is a member of a local variable, not the variable
  // itself, so a plain return would copy it.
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

// Prefers the cause, which is finer than the error and can name the host or server. None and Other
// have nothing to add and fall back on the general phrase for the error.
std::string describeFtpFailure(const FtpFailure& failure, const FtpEndpoint& endpoint) {
  const std::string server = "'" + ftpServerName(endpoint) + "'";
  switch (failure.cause) {
    case FtpCause::HostNotFound:
      return "the host name '" + endpoint.host + "' does not resolve to an address (setting 'ftp/host', or no network)";
    case FtpCause::ConnectionRefused:
      return "the server " + server + " refused the connection (nothing takes FTP connections on that port, or a "
             "firewall refuses them)";
    case FtpCause::NotReached:
      return "the server " + server + " does not answer (not reachable from this network)";
    case FtpCause::OddReply:
      return "the server " + server + " answered oddly, not as an FTP server does";
    case FtpCause::OptionRefused:
      return "this computer's libcurl refused a setting that the connection needs (too old, or built without it)";
    case FtpCause::OutOfMemory:
      return "out of memory";
    case FtpCause::None:
    case FtpCause::Other:
      break;
  }
  return describeFtpError(failure.error);
}

// The phrases speak of the list as "it", so the caller's sentence must have named the list before.
std::string describeDownloadFailure(DownloadFailure failure) {
  switch (failure) {
    case DownloadFailure::NotAuthentic:
      return "its signature data.vk.sig is missing or does not verify with publicKey (altered, or signed with "
             "another key)";
    case DownloadFailure::Invalid:
      return "it does not decode to a whole price list (cut short, altered, or another key)";
    case DownloadFailure::TooLarge:
      return "it is larger than pricelist/maxBytes";
    case DownloadFailure::Refused:
      return "the server refused the download (no data.vk in it?)";
    case DownloadFailure::Interrupted:
      return "the download broke off (the server stopped answering, or the transfer was too slow)";
    case DownloadFailure::LocalWrite:
      return "the downloaded list could not be written to the local folder";
    case DownloadFailure::SignatureIsAFolder:
      return "data.vk.sig in the local folder is a folder, which is left as it is";
    case DownloadFailure::None:
      break;
  }
  return "the download failed";
}
namespace {

// What is wrong with the file of known servers, read again to say it.
std::string knownServersTrouble(const std::filesystem::path& file) {
  using Kind = KnownServersProblem::Kind;
  KnownServersProblem problem;
  // Called only for the problem it fills in; what it read is not used.
  readKnownServers(file, &problem);
  const std::string line = "line " + std::to_string(problem.line);
  switch (problem.kind) {
    case Kind::NotRegular:
      return "is not a regular file (a folder, pipe, device or link); it is not touched: remove it";
    case Kind::NotOwn:
      return "belongs to another user or others may write it; it must be this user's, writable by them only";
    case Kind::TooLarge:
      return "is longer than 64 KiB";
    case Kind::Unreadable:
      return "cannot be read";
    case Kind::BadLine:
      return "has a " + line + " that is not 'host:port verified' or 'host:port sha256//...' (a CR before the line "
             "end, or two blanks, say); correct it or delete it";
    case Kind::SameServer:
      return "has a " + line + " that names a server of an earlier line again; delete one of them";
    case Kind::None:
      break;
  }
  // Reading found nothing wrong, so the trouble is put down to writing. The file is read afresh,
  // so the answer describes it as it is now, not as it was when the connection failed.
  return "cannot be written in the folder " + quoted(file.parent_path());
}

}  // namespace

// Takes all it says from the state kept in `ftp`, so call it right after the failed connect,
// before another operation can replace that state. Errors other than TLS go to describeFtpFailure;
// for TLS the refusal decides the wording.
std::string describeConnectFailure(const FtpConnection& ftp, const FtpEndpoint& endpoint) {
  if (ftp.lastError() != FtpError::Tls) return describeFtpFailure(ftp.lastFailure(), endpoint);
  const std::string server = "'" + ftpServerName(endpoint) + "'";
  const std::string file = quoted(endpoint.knownServers);
  // Begins with a blank because it is appended to a finished sentence. Only the two refusals that
  // rest on a remembered server use it, since only there does deleting a line help.
  const std::string toAccept = " If the change is expected (the server's administrator can confirm it), delete the "
                               "line " + server + " from " + file + " and run again";
  switch (ftp.tlsRefusal()) {
    case TlsRefusal::KeyChanged:
      return "the server " + server + " showed another key than the one remembered in " + file +
             ", and its certificate does not verify: someone on the network may be posing as it; the connection "
             "was ended before the password was sent." + toAccept;
    case TlsRefusal::NoLongerOffered:
      return "the server " + server + " has spoken TLS before and now does not offer it: someone on the network "
             "may be stripping it; the connection was ended before the password was sent." + toAccept;
    case TlsRefusal::KnownServers:
      return "the file of known servers " + file + " " + knownServersTrouble(endpoint.knownServers) +
             "; no connection to " + server + " was made";
    case TlsRefusal::None:
    case TlsRefusal::Failed:
      break;
  }
  return "TLS with " + server + " failed: the server does not offer it, or its certificate was refused "
         "(settings 'ftp/tls' and 'ftp/tlsFingerprint')";
}

// endl flushes, so the step is visible before the network operation that follows it, which may
// take long, even when the output goes to a pipe.
void printStep(const std::string& text) { std::cout << text << std::endl; }

bool uploadWithReport(FtpConnection& ftp, const std::string& remotePath, std::string_view bytes) {
  // Uploads at least this large show their progress.
  constexpr std::size_t ProgressFrom = std::size_t{1} << 20;
  // The part after the last slash: "a/data.vk" gives "data.vk". Without a slash rfind returns
  // npos, npos + 1 wraps to 0, and the whole name is kept.
  const std::string name = remotePath.substr(remotePath.rfind('/') + 1);
  printStep("uploading " + name + " (" + std::to_string(bytes.size()) + " bytes)");
  int shown = 0;
  const auto progress = [&](std::uint64_t sent) {
    // Also keeps the division below from meeting a size of zero.
    if (bytes.size() < ProgressFrom) return;
    const int percent = static_cast<int>(sent * 100 / bytes.size());
    // Prints once for each new tenth. Calls at 9, 12, 19 and 23 percent print at 12 and 23: 9 is
    // still in tenth 0, and 19 is in the same tenth as 12. A jump over several tenths prints one
    // line.
    if (percent / 10 > shown / 10) {
      shown = percent;
      std::cout << "  " << name << ": " << percent << "% (" << sent / 1024 << " of " << bytes.size() / 1024
                << " KiB)" << std::endl;
    }
  };
  if (ftp.upload(remotePath, bytes, progress)) return true;
  std::cerr << "kalkulo-tool: cannot upload " << remotePath << ": " << describeFtpError(ftp.lastError()) << "\n";
  return false;
}

// A failure does not end the loop: the remaining names are still tried, and the result is true
// only if all went. An empty list gives true. `remove` must work on `ftp`, because the reason in
// the message is taken from there.
bool removeEach(FtpConnection& ftp, const std::vector<std::string>& names, const std::string& step,
                const std::function<bool(const std::string&)>& remove, const std::string& consequence) {
  bool allRemoved = true;
  for (const std::string& name : names) {
    printStep(step + name);
    if (!remove(name)) {
      allRemoved = false;
      std::cerr << "kalkulo-tool: cannot remove " << name << " (" << describeFtpError(ftp.lastError()) << "); "
                << consequence << "\n";
    }
  }
  return allRemoved;
}

// Returns the server's entries, with the connection left open for the caller's next steps. Its
// messages end in "nothing published", so it must run before anything on the server is changed.
std::optional<std::vector<ListEntry>> openServer(FtpConnection& ftp, const FtpEndpoint& endpoint) {
  printStep("connecting to " + ftpServerName(endpoint) + " as " + endpoint.user);
  if (!ftp.connect()) {
    std::cerr << "kalkulo-tool: cannot log in: " << describeConnectFailure(ftp, endpoint) << "; nothing published\n";
    return std::nullopt;
  }
  const std::optional<std::string> listing = ftp.list();
  if (!listing) {
    std::cerr << "kalkulo-tool: cannot list the server: " << describeFtpFailure(ftp.lastFailure(), endpoint)
              << "; nothing published\n";
    return std::nullopt;
  }
  Listing read = readListing(*listing);
  // A listing that was cut off may lack files that do exist, so its entries are not handed on, not
  // even the complete ones.
  if (!read.whole) {
    std::cerr << "kalkulo-tool: the server's listing ends within a line (cut off); nothing published\n";
    return std::nullopt;
  }
  return std::move(read.entries);
}

// Does not throw when the folder cannot be found or made: path_ stays empty, and the user of the
// object must test for that before using the folder.
TemporaryFolder::TemporaryFolder(const char* prefix) {
  std::error_code noTemp;
  const std::filesystem::path parent = std::filesystem::temp_directory_path(noTemp);
  if (noTemp) return;
  if (auto made = makeTemporaryFolder(parent, std::string(prefix) + "-")) path_ = std::move(*made);
}

TemporaryFolder::~TemporaryFolder() {
  // The error-code overload is needed because an exception leaving a destructor would end the
  // program; a folder that cannot be removed is left behind without a message.
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

// Fetches the list into a folder of its own and loads it from there. On failure `problem` says
// why, and `downloaded` tells a list that arrived but does not load from one that never came.
ClientPriceList downloadClientPriceList(FtpConnection& ftp, const Settings& settings) {
  ClientPriceList client;
  // The folder is deleted when this object goes out of scope, on every return. Whatever the caller
  // needs, the size and the text, must therefore be in `client` by then; a path into the folder
  // would lead nowhere.
  const TemporaryFolder local("kalkulo-client-copy");
  if (local.path().empty()) {
    client.problem = "cannot make a temporary folder";
    return client;
  }
  const LocalCopyOutcome outcome = ensureLocalPriceList(local.path(), false, ftp, downloadRulesOf(settings));
  if (outcome.copy != LocalCopy::Downloaded) {
    client.problem = describeDownloadFailure(outcome.failure);
    return client;
  }
  client.downloaded = true;
  std::error_code ec;
  client.bytes = std::filesystem::file_size(local.path() / PriceListFileName, ec);
  LoadedPriceList loaded = loadPriceList(local.path() / PriceListFileName, settings.cipher, loadRulesOf(settings));
  if (loaded.failure != LoadFailure::None) {
    client.problem = "the downloaded list does not load";
    return client;
  }
  client.text = std::move(loaded.text);
  return client;
}

// Adds no line end and does not flush; both are left to the caller.
void printUtf8(std::ostream& out, std::u16string_view text) { out << utf16ToUtf8(text); }

}  // namespace kalkulo::tool

// What the sub-commands of kalkulo-tool share: the key options and reading a
// price list, enciphered or plain.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/crypto.h"
#include "platform/ftp.h"
#include "platform/secret.h"
#include "platform/settings.h"
#include "platform/signature.h"

namespace kalkulo::tool {

// The environment variables of the key and the IV (32 hexadecimal digits).
inline constexpr const char* KeyVariable = "KALKULO_KEY";
inline constexpr const char* IvVariable = "KALKULO_IV";

struct KeyOptions {
  std::string config;        // --config FILE (default: found as the program finds it, platform/locations.h)
  std::string keyFile;       // --key-file FILE
  std::string keyHex;        // --key HEX (visible to other users: warned about)
  std::string ivHex;         // --iv HEX
  std::string publicKeyHex;  // --public-key HEX
  // Which were given (an empty value is still given, and refused).
  const CLI::Option* keyGiven = nullptr;
  const CLI::Option* keyFileGiven = nullptr;
  const CLI::Option* ivGiven = nullptr;
  const CLI::Option* publicKeyGiven = nullptr;
};

// Adds --config FILE, --key-file FILE, --key HEX, --iv HEX and, with
// withPublicKey, --public-key HEX to a sub-command.
void addKeyOptions(CLI::App& command, KeyOptions& options, bool withPublicKey = true);

struct ResolvedKeys {
  CipherKey cipher;
  // The key that FILE.sig must verify with: --public-key, or the settings'
  // publicKey when the cipher key comes from the settings file.
  std::optional<PublicKey> publicKey;
};

// What is wrong with the settings file, naming the setting (never its value),
// without a final full stop, to follow "kalkulo-tool: ".
std::string describeSettingsError(const SettingsError& error, const std::filesystem::path& file);

// The most that readWholeFile takes by default: more than any price list a
// client accepts (pricelist/maxBytes) is meant to be.
inline constexpr std::size_t MaxInputBytes = std::size_t{1} << 30;

// The whole content of a regular file of at most maxBytes; a folder, FIFO or
// device is refused at once, never waited on. On failure prints why on
// stderr and returns nothing.
std::optional<std::string> readWholeFile(const std::string& file, std::size_t maxBytes = MaxInputBytes);

// A file that holds a secret (a key): a regular file of at most maxBytes,
// read into one buffer that nothing copies. A file that other users may read
// is read with a warning. On failure prints why on stderr.
std::optional<Secret> readSecretFile(const std::string& file, std::size_t maxBytes);
// The same for a PEM private key.
std::optional<Secret> readPrivateKeyFile(const std::string& file);

// The key and IV, from the first of: --key-file FILE or --key HEX (with
// --iv HEX or $KALKULO_IV), $KALKULO_KEY (with the same), the settings file
// (--config FILE, or found as the program finds it); and the public key.
// On failure prints a clear message on stderr (never the key).
std::optional<ResolvedKeys> resolveKeys(const KeyOptions& options);

// The public key of --public-key alone (for files that are not deciphered);
// outer nothing after a message on stderr (--public-key "" is refused).
std::optional<std::optional<PublicKey>> publicKeyOption(const KeyOptions& options);

// With a public key, FILE.sig must be the signature of bytes (FILE's
// content); false after a message on stderr. Without one, true.
bool checkFileSignature(const std::string& file, std::string_view bytes, const std::optional<PublicKey>& publicKey);

// Refuses (message on stderr) an OUT that exists and is not a regular file;
// "-" (standard output) passes.
bool outputIsWritable(const std::string& out);

// Adds FILE (the price list) and --plain to a sub-command.
void addPriceListFileOptions(CLI::App& command, std::string& file, bool& plain);

// The price-list text of FILE: with plain, FILE read as UTF-8 text; otherwise
// FILE decoded with the key and checked for the "dat" signature. FILE.sig is
// verified first when there is a public key. On failure prints a clear
// message on stderr and returns nothing.
std::optional<std::u16string> readPriceListText(const std::string& file, bool plain, const KeyOptions& options);

// The checks of a plain price-list text before it is enciphered (not UTF-8,
// a byte-order mark, a NUL byte, no "dat", too short); false after a message
// on stderr naming file and line.
bool checkPlainText(const std::string& file, const std::string& text);

// The whole settings file (server, account, keys) that --config names, or
// the one found as the program finds it, with the file of known servers
// that the program keeps for it (beside its local copy); on failure prints
// why on stderr.
std::optional<Settings> loadToolSettings(const std::string& config);

// Why an FTP operation failed, in words, to follow "...: ".
std::string describeFtpError(FtpError error);

// Why ftp's connect() failed, in words, to follow "...: "; a refused TLS
// names the server and, for a changed key, how to accept the new one.
std::string describeConnectFailure(const FtpConnection& ftp, const FtpEndpoint& endpoint);

// Prints one step of a publication, as it is done.
void printStep(const std::string& text);

// Logs in (printing the step) and lists the login directory for a
// publication; nothing after a message on stderr that says nothing was
// published.
std::optional<std::vector<ListEntry>> openServer(FtpConnection& ftp, const FtpEndpoint& endpoint);

// Uploads bytes to remotePath, printing the step "uploading NAME (N bytes)"
// (NAME: the path's last part) and, for an upload of 1 MiB or more, its
// progress at every tenth; false after "cannot upload PATH: why" on stderr.
bool uploadWithReport(FtpConnection& ftp, const std::string& remotePath, std::string_view bytes);

// Removes each of names with remove, printing the step (step followed by the
// name) as it goes; one that cannot be removed is reported on stderr as
// "cannot remove NAME (why); consequence", and the rest go on. True when
// every one was removed.
bool removeEach(FtpConnection& ftp, const std::vector<std::string>& names, const std::string& step,
                const std::function<bool(const std::string&)>& remove, const std::string& consequence);

// Writes wide text as UTF-8.
void printUtf8(std::ostream& out, std::u16string_view text);

// A private temporary folder (prefix-XXXXXX) for a client's check, removed
// with its content; path() is empty when it could not be made.
class LocalScratch {
 public:
  explicit LocalScratch(const std::string& prefix);
  LocalScratch(const LocalScratch&) = delete;
  LocalScratch& operator=(const LocalScratch&) = delete;
  ~LocalScratch();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kalkulo::tool

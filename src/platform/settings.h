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
//
// The file is read exactly, by a reader of its own (not an INI dialect):
// - a line is a "[section]", a "name=value", a comment (";" or "#" as its
//   first character other than blanks) or blank; anything else is refused;
// - every section and every name is one of the above, written once, and
//   every name stands in its own section; a name elsewhere, a name or
//   section written in another case, an unknown one or a second one is
//   refused, naming it and where it belongs;
// - blanks and tabs around the name are not part of it; the value is every
//   character after the first "=" up to the end of the line, as written: no
//   escapes, no comments, ";", "#", "," and quotes inside kept;
// - a value that begins with a double quote is quoted and must end with
//   one: the quotes are removed and inside them \" stands for a quote and
//   \\ for a backslash; any other backslash, or a lone quote, is refused;
// - an unquoted value that begins or ends with a blank or a tab is refused
//   (quote it when the blanks belong to it), and so is one that begins with
//   "@@" or "@Name(" (typed-value forms that other INI readers would read
//   as something else);
// - a value is UTF-8 without control characters, at most MaxSettingBytes;
// - lines end with LF or CR LF; a UTF-8 byte-order mark at the start is
//   skipped; the file is a regular file of at most MaxSettingsFileBytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/ftp.h"
#include "platform/secret.h"
#include "platform/signature.h"

namespace kalkulo {

inline constexpr std::uint64_t DefaultMaxPriceListBytes = std::uint64_t{64} * 1024 * 1024;
// Longest text setting accepted, in UTF-8 bytes.
inline constexpr std::size_t MaxSettingBytes = 255;
// Largest settings file read.
inline constexpr std::size_t MaxSettingsFileBytes = 64 * 1024;

struct Settings {
  FtpEndpoint ftp;
  CipherKey cipher;
  std::uint64_t maxPriceListBytes = DefaultMaxPriceListBytes;
  // When set, data.vk is only accepted with a matching data.vk.sig.
  std::optional<PublicKey> publicKey;
  std::string webHost;
};

struct SettingsError {
  enum class Kind {
    FileMissing,       // missing, unreadable, or not a regular file
    TooLarge,          // longer than MaxSettingsFileBytes
    BadLine,           // a line that is no section, setting, comment or blank
    UnknownSection,    // setting: the section as written; expected: its right spelling, if any
    DuplicateSection,  // setting: the section
    UnknownKey,        // setting: "section/name" as written; expected: the right "section/name", if any
    MisplacedKey,      // setting: "section/name" as written ("name" above all sections); expected: where it belongs
    DuplicateKey,      // setting: "section/name"
    Missing,           // setting: "section/name"
    Malformed,         // setting: "section/name"; empty for a file that is not text
  };
  // Why a value is malformed.
  enum class Value {
    Invalid,      // not what the setting takes (a host, 32 hex digits, ...)
    Blanks,       // unquoted, with a blank or tab at either end
    Quotes,       // quoted, but not closed, or a backslash before anything but a quote or a backslash
    AtForm,       // unquoted, beginning with "@@" or "@Name("
    NotText,      // not UTF-8, control characters, or too long
  };
  Kind kind = Kind::Missing;
  std::string setting;   // see Kind; never a value
  std::string expected;  // see Kind
  std::size_t line = 0;  // 1-based line of the file; 0 when the problem has none
  Value value = Value::Invalid;
  // For FileMissing: what the file is (Missing, NotRegular or Unreadable).
  FileError file = FileError::Missing;
};

struct SettingsResult {
  std::optional<Settings> settings;
  SettingsError error;  // meaningful only when settings is empty
};

inline constexpr const char* SettingsFileName = "kalkulo.ini";

// Reads every setting. The first problem, in the order of the file and then
// of the settings above, is the error; a secret's value is never part of it.
// The password may be empty but must be there. The file is opened without
// blocking (a FIFO or a device is refused at once) and its buffer is wiped
// after reading.
SettingsResult loadSettings(const std::filesystem::path& file);

// Reads only the cipher key and IV, and the public key when there is one
// (what the tools need); the rest of the file must be well formed too.
SettingsResult loadCipherSettings(const std::filesystem::path& file);

// The same on the text of a file (tests, fuzzing).
SettingsResult parseSettings(std::string_view text);
SettingsResult parseCipherSettings(std::string_view text);

}  // namespace kalkulo

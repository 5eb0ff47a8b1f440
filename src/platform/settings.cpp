#include "platform/settings.h"

#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kalkulo {

namespace {

enum class Read { Ok, Missing, Malformed };

bool hasControlChar(std::string_view text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      return true;
    }
  }
  return false;
}

// The text of one setting, exactly as the file holds it, or Malformed. An
// unquoted value with commas comes back from QSettings as a list of its parts
// (blanks next to the commas lost), and bytes that are not UTF-8 as U+FFFD:
// neither is the value that the file says.
Read readText(const QSettings& ini, const char* key, std::string& out) {
  const QString name = QString::fromLatin1(key);
  if (!ini.contains(name)) {
    return Read::Missing;
  }
  const QVariant value = ini.value(name);
  QString text;
  switch (value.typeId()) {
    case QMetaType::QString:
      text = value.toString();
      break;
    case QMetaType::QByteArray:
      text = QString::fromUtf8(value.toByteArray());
      break;
    default:
      // "@Invalid()", "@Rect(...)" and the like are not texts.
      return Read::Malformed;
  }
  if (text.contains(QChar::ReplacementCharacter)) {
    return Read::Malformed;
  }
  out = text.toStdString();
  if (out.size() > MaxSettingBytes || hasControlChar(out)) {
    return Read::Malformed;
  }
  return Read::Ok;
}

bool isHostNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

// "name", "name:port", "[v6 address]" or "[v6 address]:port".
bool parseHost(std::string_view text, std::string& host, std::uint16_t& port) {
  std::string_view name = text;
  std::string_view portText;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close == 1) {
      return false;
    }
    for (const char c : text.substr(1, close - 1)) {
      const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
                      c == '.';
      if (!ok) {
        return false;
      }
    }
    name = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') {
        return false;
      }
      portText = rest.substr(1);
      if (portText.empty()) {
        return false;
      }
    }
  } else {
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
      name = text.substr(0, colon);
      portText = text.substr(colon + 1);
      if (portText.empty()) {
        return false;
      }
    }
    if (name.empty()) {
      return false;
    }
    for (const char c : name) {
      if (!isHostNameChar(c)) {
        return false;
      }
    }
  }
  std::uint32_t value = 21;
  if (!portText.empty()) {
    if (portText.size() > 5) {
      return false;
    }
    value = 0;
    for (const char c : portText) {
      if (c < '0' || c > '9') {
        return false;
      }
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535) {
      return false;
    }
  }
  host = std::string(name);
  port = static_cast<std::uint16_t>(value);
  return true;
}

SettingsResult fail(SettingsError::Kind kind, std::string setting) {
  SettingsResult result;
  result.error.kind = kind;
  result.error.setting = std::move(setting);
  return result;
}

SettingsResult failRead(Read read, const char* setting) {
  return fail(read == Read::Missing ? SettingsError::Kind::Missing : SettingsError::Kind::Malformed, setting);
}

// Opens the file; a missing or unreadable file, or one that is not an INI
// file at all, gives the error instead.
std::optional<SettingsResult> openIni(const std::filesystem::path& file, std::optional<QSettings>& ini) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    return fail(SettingsError::Kind::FileMissing, {});
  }
  ini.emplace(QFile::decodeName(QByteArray::fromStdString(file.string())), QSettings::IniFormat);
  switch (ini->status()) {
    case QSettings::NoError:
      return std::nullopt;
    case QSettings::AccessError:
      return fail(SettingsError::Kind::FileMissing, {});
    case QSettings::FormatError:
      break;
  }
  return fail(SettingsError::Kind::Malformed, {});
}

std::optional<SettingsResult> readCipher(const QSettings& ini, CipherKey& cipher) {
  const std::pair<const char*, AesBlock*> blocks[] = {{"pricelist/key", &cipher.key}, {"pricelist/iv", &cipher.iv}};
  for (const auto& [setting, target] : blocks) {
    std::string text;
    const Read read = readText(ini, setting, text);
    if (read == Read::Ok && text.empty()) {
      return fail(SettingsError::Kind::Missing, setting);
    }
    if (read != Read::Ok) {
      return failRead(read, setting);
    }
    const std::optional<AesBlock> block = parseHexBlock(text);
    if (!block) {
      return fail(SettingsError::Kind::Malformed, setting);
    }
    *target = *block;
  }
  return std::nullopt;
}

// A required text: present and, unless mayBeEmpty, not empty.
std::optional<SettingsResult> readRequired(const QSettings& ini, const char* setting, std::string& out,
                                           bool mayBeEmpty = false) {
  const Read read = readText(ini, setting, out);
  if (read != Read::Ok) {
    return failRead(read, setting);
  }
  if (out.empty() && !mayBeEmpty) {
    return fail(SettingsError::Kind::Missing, setting);
  }
  return std::nullopt;
}

// An optional setting: parse is called only when the file has it, and an
// empty or unparsable value is malformed.
template <typename Parse>
std::optional<SettingsResult> readOptional(const QSettings& ini, const char* setting, Parse parse) {
  std::string text;
  const Read read = readText(ini, setting, text);
  if (read == Read::Missing) {
    return std::nullopt;
  }
  if (read != Read::Ok || text.empty() || !parse(text)) {
    return fail(SettingsError::Kind::Malformed, setting);
  }
  return std::nullopt;
}

std::optional<SettingsResult> readPublicKey(const QSettings& ini, std::optional<PublicKey>& out) {
  return readOptional(ini, "pricelist/publicKey", [&out](const std::string& text) {
    out = parsePublicKey(text);
    return out.has_value();
  });
}

std::optional<SettingsResult> readTls(const QSettings& ini, FtpEndpoint& ftp) {
  if (auto error = readOptional(ini, "ftp/tls", [&ftp](const std::string& text) {
        if (text == "off") {
          ftp.tls = FtpTls::Off;
        } else if (text == "try") {
          ftp.tls = FtpTls::Try;
        } else if (text == "required") {
          ftp.tls = FtpTls::Required;
        } else {
          return false;
        }
        return true;
      })) {
    return error;
  }
  return readOptional(ini, "ftp/tlsFingerprint", [&ftp](const std::string& text) {
    ftp.tlsFingerprint = parseFingerprint(text);
    return ftp.tlsFingerprint.has_value();
  });
}

// Decimal digits only, at least 1.
bool parseByteCount(const std::string& text, std::uint64_t& out) {
  if (text.size() > 15) {
    return false;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  out = value;
  return value > 0;
}

}  // namespace

SettingsResult loadSettings(const std::filesystem::path& file) {
  std::optional<QSettings> ini;
  if (auto error = openIni(file, ini)) {
    return *error;
  }
  Settings settings;
  std::string hostText;
  if (auto error = readRequired(*ini, "ftp/host", hostText)) {
    return *error;
  }
  if (!parseHost(hostText, settings.ftp.host, settings.ftp.port)) {
    return fail(SettingsError::Kind::Malformed, "ftp/host");
  }
  if (auto error = readRequired(*ini, "ftp/user", settings.ftp.user)) {
    return *error;
  }
  // An account may have an empty password, but it must be written down.
  if (auto error = readRequired(*ini, "ftp/password", settings.ftp.password, true)) {
    return *error;
  }
  if (auto error = readTls(*ini, settings.ftp)) {
    return *error;
  }
  if (auto error = readCipher(*ini, settings.cipher)) {
    return *error;
  }
  if (auto error = readOptional(*ini, "pricelist/maxBytes", [&settings](const std::string& text) {
        return parseByteCount(text, settings.maxPriceListBytes);
      })) {
    return *error;
  }
  if (auto error = readPublicKey(*ini, settings.publicKey)) {
    return *error;
  }
  if (auto error = readRequired(*ini, "agency/webHost", settings.webHost)) {
    return *error;
  }
  SettingsResult result;
  result.settings = std::move(settings);
  return result;
}

SettingsResult loadCipherSettings(const std::filesystem::path& file) {
  std::optional<QSettings> ini;
  if (auto error = openIni(file, ini)) {
    return *error;
  }
  Settings settings;
  if (auto error = readCipher(*ini, settings.cipher)) {
    return *error;
  }
  if (auto error = readPublicKey(*ini, settings.publicKey)) {
    return *error;
  }
  SettingsResult result;
  result.settings = std::move(settings);
  return result;
}

}  // namespace kalkulo

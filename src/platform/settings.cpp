/*
 * Turns the text of an INI-like file into a Settings value or a single SettingsError. The work has
 * two stages: SettingsText takes all lines apart and refuses those that break the form, then
 * SettingsReader decodes the values one by one and hands each to the take function of its row in
 * KnownSettings. A badly formed line is therefore reported before a bad value, even when the value
 * stands higher in the file. The raw values are views, so the text must stay alive until both
 * stages are done. The public functions at the end differ in where the text comes from and in
 * which rows are read.
 */
#include "platform/settings.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <utf8.h>


namespace kalkulo {

namespace {

using Kind = SettingsError::Kind;
using ValueProblem = SettingsError::Value;

// Defined below.
bool parseHost(std::string_view text, std::string& host, std::uint16_t& port);
bool parseByteCount(std::string_view text, std::uint64_t& out);
bool parseTls(std::string_view text, FtpTls& tls);

enum class Need {
  // An empty value is reported as Missing, with its line, just like a setting that is not there.
  Required,
  Written,  // required, but may be empty
  // When absent, the default in Settings stays, such as 64 MiB for maxBytes.
  Optional,
};

// A setting: where it stands, whether it must be there, and how its value
// is taken into the settings (false: refused).
struct KnownSetting {
  std::string_view section;
  std::string_view name;
  Need need;
  bool cipher;  // read by loadCipherSettings too
  // A plain function pointer, so the lambdas in the table can capture nothing and reach the
  // settings only through their argument.
  bool (*take)(std::string_view text, Settings& settings);
};

// Section headers are checked against this list and names against KnownSettings, so a new section
// has to be added to both.
constexpr std::string_view Sections[] = {"ftp", "pricelist", "agency"};
// Every setting, in the order in which they are read (the order of their
// problems after the file's own).
constexpr KnownSetting KnownSettings[] = {
    {"ftp", "host", Need::Required, false,
     [](std::string_view text, Settings& s) { return parseHost(text, s.ftp.host, s.ftp.port); }},
    {"ftp", "user", Need::Required, false,
     [](std::string_view text, Settings& s) {
       // Taken as it stands: decodeValue has already refused control characters, text that is not
       // UTF-8 and anything over MaxSettingBytes.
       s.ftp.user = std::string(text);
       return true;
     }},
    // An account may have an empty password, but it must be written down.
    {"ftp", "password", Need::Written, false,
     [](std::string_view text, Settings& s) {
       s.ftp.password = Secret(text);
       return true;
     }},
    {"ftp", "tls", Need::Optional, false, [](std::string_view text, Settings& s) { return parseTls(text, s.ftp.tls); }},
    {"ftp", "tlsFingerprint", Need::Optional, false,
     [](std::string_view text, Settings& s) {
       // A refused text leaves the optional empty, and the false returned turns that into a
       // Malformed error.
       s.ftp.tlsFingerprint = parseFingerprint(text);
       return s.ftp.tlsFingerprint.has_value();
     }},
    {"pricelist", "key", Need::Required, true,
     [](std::string_view text, Settings& s) { return parseHex(text, s.cipher.key); }},
    {"pricelist", "iv", Need::Required, true,
     [](std::string_view text, Settings& s) { return parseHex(text, s.cipher.iv); }},
    {"pricelist", "publicKey", Need::Optional, true,
     [](std::string_view text, Settings& s) {
       s.publicKey = parsePublicKey(text);
       return s.publicKey.has_value();
     }},
    {"pricelist", "maxBytes", Need::Optional, false,
     [](std::string_view text, Settings& s) { return parseByteCount(text, s.maxPriceListBytes); }},
    {"agency", "webHost", Need::Required, false,
     [](std::string_view text, Settings& s) {
       s.webHost = std::string(text);
       return true;
     }},
};
// No section or name is longer; a longer one is not named back in full.
constexpr std::size_t LongestName = 64;

// A carriage return is not a blank: one left over inside a line stays in the value and is refused
// there as a control character.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeft(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trimRight(std::string_view text) {
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The cast matters where char is signed: the byte 0xC3 of a UTF-8 letter would be -61 and pass for
// a control character. A tab (0x09) counts as one, so a value can't hold a tab even in quotes.
bool hasControlChar(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

// ASCII letters only, whatever the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lower(x) == lower(y);
         });
}

// Without a section the name stands alone: "host" above all sections stays "host", under [ftp] it
// becomes "ftp/host".
std::string fullName(std::string_view section, std::string_view name) {
  std::string out(section);
  if (!out.empty()) out += '/';
  out += name;
  return out;
}

SettingsError problem(Kind kind, std::string setting = {}, std::size_t line = 0, std::string expected = {}) {
  SettingsError error;
  error.kind = kind;
  error.setting = std::move(setting);
  error.line = line;
  error.expected = std::move(expected);
  return error;
}

SettingsError malformed(std::string_view setting, std::size_t line, ValueProblem value = ValueProblem::Invalid) {
  SettingsError error = problem(Kind::Malformed, std::string(setting), line);
  error.value = value;
  return error;
}

// A value as the file writes it, and its line.
struct RawValue {
  std::string setting;  // "section/name"
  std::string_view text;
  std::size_t line = 0;
};

// The file's lines taken apart: every setting, known and in its section,
// with its value as written. Values are views into the text.
class SettingsText {
 public:
  std::optional<SettingsError> parse(std::string_view text);
  // The pointer leads into values_ and would dangle after another push_back; reading starts only
  // when parse has finished.
  const RawValue* find(std::string_view setting) const {
    for (const RawValue& value : values_) {
      if (value.setting == setting) return &value;
    }
    return nullptr;
  }

 private:
  std::optional<SettingsError> section(std::string_view body, std::size_t line);
  std::optional<SettingsError> setting(std::string_view body, std::size_t line);

  std::string_view section_;  // empty above all sections
  std::vector<std::string_view> sectionsSeen_;
  std::vector<RawValue> values_;
};

std::optional<SettingsError> SettingsText::parse(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    // A last line without a line feed is still read. With "a=1\nb=2" the first round finds 3 and
    // drops 4 characters; the second finds npos, takes "b=2" as the line and empties the text,
    // which ends the loop.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Only the left side is trimmed. Blanks at the end may belong to a value, and decodeValue has
    // to see them to refuse them.
    const std::string_view body = trimLeft(line);
    if (body.empty() || body.front() == ';' || body.front() == '#') continue;
    std::optional<SettingsError> error = body.front() == '[' ? section(body, lineNumber) : setting(body, lineNumber);
    if (error) return error;
  }
  return std::nullopt;
}

std::optional<SettingsError> SettingsText::section(std::string_view body, std::size_t line) {
  // Blanks after the bracket are allowed, but "[ftp] ; note" is refused because it does not end
  // with "]". The body begins with "[", so the trimmed text is never empty and back() is valid.
  const std::string_view written = trimRight(body);
  if (written.size() < 2 || written.back() != ']') return problem(Kind::BadLine, {}, line);
  const std::string_view name = written.substr(1, written.size() - 2);
  // Checked before the name goes into an error, so that a message never carries control characters
  // or an overlong name.
  if (name.empty() || name.size() > LongestName || hasControlChar(name)) return problem(Kind::BadLine, {}, line);
  const auto known = std::find(std::begin(Sections), std::end(Sections), name);
  if (known == std::end(Sections)) {
    // Only for the hint: "[FTP]" is still refused, with "ftp" as the expected spelling.
    const auto like = std::find_if(std::begin(Sections), std::end(Sections),
                                   [name](std::string_view s) { return sameIgnoringCase(s, name); });
    return problem(Kind::UnknownSection, std::string(name), line,
                   like == std::end(Sections) ? std::string() : std::string(*like));
  }
  if (std::find(sectionsSeen_.begin(), sectionsSeen_.end(), name) != sectionsSeen_.end()) {
    return problem(Kind::DuplicateSection, std::string(name), line);
  }
  // The table's own string is kept, not the view into the text.
  sectionsSeen_.push_back(*known);
  section_ = *known;
  return std::nullopt;
}

std::optional<SettingsError> SettingsText::setting(std::string_view body, std::size_t line) {
  // The first "=" separates, so "password=a=b" has the value "a=b".
  const std::size_t equals = body.find('=');
  if (equals == std::string_view::npos) return problem(Kind::BadLine, {}, line);
  // Blanks before the "=" are dropped, those after it are kept: "host =x" gives "x", but "host =
  // x" gives " x", which decodeValue later refuses.
  const std::string_view name = trimRight(body.substr(0, equals));
  if (name.empty() || name.size() > LongestName || hasControlChar(name) ||
      std::any_of(name.begin(), name.end(), isBlank)) {
    return problem(Kind::BadLine, {}, line);
  }
  std::string written = fullName(section_, name);
  const auto exact = std::find_if(std::begin(KnownSettings), std::end(KnownSettings),
                                  [&](const KnownSetting& k) { return k.section == section_ && k.name == name; });
  if (exact != std::end(KnownSettings)) {
    // The search has to come before the push below, which moves the name away.
    if (find(written) != nullptr) return problem(Kind::DuplicateKey, std::move(written), line);
    values_.push_back(RawValue{std::move(written), body.substr(equals + 1), line});
    return std::nullopt;
  }
  // Where it belongs: the same name in another section, else the name in
  // another case (its own section first).
  const auto elsewhere = std::find_if(std::begin(KnownSettings), std::end(KnownSettings),
                                      [&](const KnownSetting& k) { return k.name == name; });
  // For example, "key" under [ftp] is reported with "pricelist/key" as its place.
  if (elsewhere != std::end(KnownSettings)) {
    return problem(Kind::MisplacedKey, std::move(written), line, fullName(elsewhere->section, elsewhere->name));
  }
  const KnownSetting* like = nullptr;
  for (const KnownSetting& k : KnownSettings) {
    // The first match is kept, and a later one replaces it only when it stands in the current
    // section.
    if (sameIgnoringCase(k.name, name) && (like == nullptr || k.section == section_)) like = &k;
  }
  return problem(Kind::UnknownKey, std::move(written), line,
                 like == nullptr ? std::string() : fullName(like->section, like->name));
}

// "@@..." and "@Name(...": forms that other INI readers take for typed values.
bool isAtForm(std::string_view text) {
  if (!text.starts_with('@')) return false;
  if (text.starts_with("@@")) return true;
  std::size_t i = 1;
  while (i < text.size() && ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z'))) ++i;
  // At least one letter is needed between "@" and "(". For "@Name(" the loop stops at i = 5, on
  // the bracket; "@(" and "@home" are ordinary values.
  return i > 1 && i < text.size() && text[i] == '(';
}

// The value that the written text stands for (see the header), into out
// (reserved to its largest size first, so the caller can wipe it).
std::optional<ValueProblem> decodeValue(std::string_view written, std::string& out) {
  out.clear();
  // Decoding never makes the text longer, so the appends below stay within this buffer. If it
  // grew, the old buffer would be given back with part of a secret still in it.
  out.reserve(written.size());
  if (written.starts_with('"')) {
    // The size test catches a lone quote, which would otherwise count as its own closing one.
    if (written.size() < 2 || !written.ends_with('"')) return ValueProblem::Quotes;
    const std::string_view inner = written.substr(1, written.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
      const char c = inner[i];
      if (c == '"') return ValueProblem::Quotes;
      if (c == '\\') {
        // A backslash as the last inner character means that the closing quote was itself escaped,
        // as in "a\", so the value was never closed.
        if (i + 1 == inner.size() || (inner[i + 1] != '"' && inner[i + 1] != '\\')) return ValueProblem::Quotes;
        ++i;
      }
      // After an escape, i already stands on the escaped character, so the backslash itself is not
      // copied.
      out += inner[i];
    }
  } else {
    // An empty value passes here. Whether it is acceptable depends on the setting, and
    // SettingsReader decides that.
    if (!written.empty() && (isBlank(written.front()) || isBlank(written.back()))) return ValueProblem::Blanks;
    if (isAtForm(written)) return ValueProblem::AtForm;
    out.assign(written);
  }
  // Applies to both forms and to the decoded text, so the outer quotes and the escaping
  // backslashes don't count towards the length.
  if (out.size() > MaxSettingBytes || hasControlChar(out) || !utf8::is_valid(out.begin(), out.end())) {
    return ValueProblem::NotText;
  }
  return std::nullopt;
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
    // A close of 1 is "[]", an address with nothing in it.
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
    // The brackets are not part of the host: "[::1]:2121" gives "::1" and port 2121.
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
    // An IPv6 address without brackets fails here: "::1" leaves an empty name, and "fe80::1"
    // leaves ":1" as the port, which is not all digits.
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
  // An empty port after a colon was refused above, so an empty portText now means that no port was
  // written.
  std::uint32_t value = 21;
  if (!portText.empty()) {
    // Five digits are at most 99999, so the sum below can't overflow; the range test then refuses
    // values such as 70000.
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
  // The outputs are set only after all checks, so a refused text leaves both as they were.
  host = std::string(name);
  port = static_cast<std::uint16_t>(value);
  return true;
}

// Decimal digits only, at least 1.
bool parseByteCount(std::string_view text, std::uint64_t& out) {
  // Fifteen digits stay below 10^15, far under the limit of 64 bits, so the loop needs no overflow
  // test. An empty text ends as 0 and is refused like "0".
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

// Reads the values of the settings, in the order asked, stopping at the
// first problem. Every decoded value passes through one working string,
// wiped at the end.
class SettingsReader {
 public:
  explicit SettingsReader(const SettingsText& file) : file_(file), wipe_(work_) {
    work_.reserve(MaxSettingsFileBytes);
  }
  // Once set, it makes further calls to required and optional return at once, so the first problem
  // is the one that is kept.
  std::optional<SettingsError> error;

  // A required text: present and, unless mayBeEmpty, not empty. parse
  // (when given) takes the value or refuses it.
  template <typename Parse>
  void required(std::string_view setting, Parse parse, bool mayBeEmpty = false) {
    if (error) return;
    const RawValue* raw = read(setting);
    // A value that could not be decoded has its precise reason in error already; going on would
    // replace it with Missing or Invalid.
    if (error) return;
    if (raw == nullptr || (work_.empty() && !mayBeEmpty)) {
      error = problem(Kind::Missing, std::string(setting), raw == nullptr ? 0 : raw->line);
    } else if (!parse(std::string_view(work_))) {
      error = malformed(setting, raw->line);
    }
  }

  // An optional setting: parse is called only when the file has it, and an
  // empty or refused value is malformed.
  template <typename Parse>
  void optional(std::string_view setting, Parse parse) {
    if (error) return;
    const RawValue* raw = read(setting);
    if (error || raw == nullptr) return;
    // An empty value doesn't mean "use the default": to get the default, the line has to be left
    // out.
    if (work_.empty() || !parse(std::string_view(work_))) error = malformed(setting, raw->line);
  }

 private:
  // Leaves the decoded value in work_ and returns where it was found, or null when the file has no
  // such setting. After a failed decoding the pointer is not null either, so callers must test
  // error first.
  const RawValue* read(std::string_view setting) {
    const RawValue* raw = file_.find(setting);
    if (raw == nullptr) {
      work_.clear();
      return nullptr;
    }
    // The previous value may be a longer secret, whose tail would survive behind a shorter new
    // one.
    wipe(work_);
    if (const std::optional<ValueProblem> bad = decodeValue(raw->text, work_)) {
      error = malformed(setting, raw->line, *bad);
    }
    return raw;
  }

  const SettingsText& file_;
  std::string work_;
  // Declared after work_, so it is destroyed before it, while the string it refers to still
  // exists.
  WipeOnExit wipe_;
};

// The words are matched exactly: "Try" is refused.
bool parseTls(std::string_view text, FtpTls& tls) {
  if (text == "off") {
    tls = FtpTls::Off;
  } else if (text == "try") {
    tls = FtpTls::Try;
  } else if (text == "required") {
    tls = FtpTls::Required;
  } else {
    return false;
  }
  return true;
}

// The settings of KnownSettings (only the cipher's, with cipherOnly), in
// their order.
void readSettings(SettingsReader& reader, Settings& settings, bool cipherOnly) {
  for (const KnownSetting& known : KnownSettings) {
    // A skipped setting is not even decoded, so a bad ftp/host doesn't stop the tools, though a
    // badly formed line anywhere does.
    if (cipherOnly && !known.cipher) continue;
    const std::string setting = fullName(known.section, known.name);
    const auto take = [&](std::string_view text) { return known.take(text, settings); };
    if (known.need == Need::Optional) {
      reader.optional(setting, take);
    } else {
      reader.required(setting, take, known.need == Need::Written);
    }
  }
}

void readAll(SettingsReader& reader, Settings& settings) { readSettings(reader, settings, false); }

void readCipher(SettingsReader& reader, Settings& settings) { readSettings(reader, settings, true); }

SettingsResult failed(SettingsError error) {
  SettingsResult result;
  result.error = std::move(error);
  return result;
}

// Fills either settings or error. Settings that were read in part are dropped at the first problem
// and never reach the caller.
template <typename Read>
SettingsResult parseWith(std::string_view text, Read read) {
  SettingsText file;
  if (std::optional<SettingsError> error = file.parse(text)) return failed(std::move(*error));
  Settings settings;
  SettingsReader reader(file);
  read(reader, settings);
  if (reader.error) return failed(std::move(*reader.error));
  SettingsResult result;
  result.settings = std::move(settings);
  return result;
}

template <typename Read>
SettingsResult loadWith(const std::filesystem::path& file, Read read) {
  // A FIFO or a device named as the settings is refused at once.
  Secret text;
  const FileError readError = readSecretFile(file, MaxSettingsFileBytes, text);
  switch (readError) {
    case FileError::None:
      // The parsing holds views into text, so it has to finish before the buffer goes at the end
      // of this function.
      return parseWith(text.view(), read);
    case FileError::TooLarge:
      return failed(problem(Kind::TooLarge));
    // These three share the kind FileMissing; the file field set below tells them apart.
    case FileError::Missing:
    case FileError::NotRegular:
    case FileError::Unreadable:
      break;
  }
  SettingsError error = problem(Kind::FileMissing);
  error.file = readError;
  return failed(std::move(error));
}

}  // namespace

SettingsResult parseSettings(std::string_view text) { return parseWith(text, readAll); }

SettingsResult parseCipherSettings(std::string_view text) { return parseWith(text, readCipher); }

SettingsResult loadSettings(const std::filesystem::path& file) { return loadWith(file, readAll); }

SettingsResult loadCipherSettings(const std::filesystem::path& file) { return loadWith(file, readCipher); }

}  // namespace kalkulo

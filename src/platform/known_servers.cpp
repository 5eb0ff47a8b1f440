/*
 * Keeps the map of remembered servers in a small text file. A read checks and loads the file,
 * splits it into lines and parses each entry, giving up at the first one that does not fit, so the
 * caller gets the whole map or nothing. Adding a server goes through the same read, changes one
 * entry in memory and puts a newly written file in the old one's place.
 */
#include "platform/known_servers.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/files.h"
#include "platform/system.h"

namespace kalkulo {

namespace {

constexpr std::size_t MaxFileBytes = 64 * 1024;
constexpr std::string_view KeyPrefix = "sha256//";
// 32 bytes are ten groups of three (40 characters) and two bytes over, which take three characters
// and one "=": 44.
constexpr std::size_t Base64Of32Bytes = 44;

bool isBase64(std::string_view text) {
  if (text.size() != Base64Of32Bytes || text.back() != '=') return false;
  for (const char c : text.substr(0, text.size() - 1)) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!ok) return false;
  }
  return true;
}

// "server trust"; nothing for another form.
std::optional<std::pair<std::string, KnownServer>> parseLine(std::string_view line) {
  // Only the first blank splits the line. With two blanks, the second stays at the front of trust,
  // which then matches neither form.
  const std::size_t blank = line.find(' ');
  if (blank == 0 || blank == std::string_view::npos) return std::nullopt;
  const std::string_view server = line.substr(0, blank);
  const std::string_view trust = line.substr(blank + 1);
  KnownServer known;
  if (trust == "verified") {
    known.verified = true;
  } else if (trust.starts_with(KeyPrefix) && isBase64(trust.substr(KeyPrefix.size()))) {
    known.key = std::string(trust);
  } else {
    return std::nullopt;
  }
  return std::pair{std::string(server), std::move(known)};
}

// A missing file gives empty text, not a failure: it parses to an empty map, which is how
// rememberServer can make the first file.
std::optional<std::string> readOwnFile(const std::filesystem::path& file, KnownServersProblem& problem) {
  using Kind = KnownServersProblem::Kind;
  FileError error = FileError::None;
  const int fd = openRegularFile(file, error, false);
  if (fd < 0) {
    if (error == FileError::Missing) return std::string();
    problem.kind = error == FileError::NotRegular ? Kind::NotRegular : Kind::Unreadable;
    return std::nullopt;
  }
  std::optional<std::string> content;
  std::string bytes;
  // The check is on the open descriptor, so it concerns the very file that is read next, even if
  // the path is given to another file meanwhile.
  if (!isOwnPrivateFile(fd)) {
    problem.kind = Kind::NotOwn;
  } else if (!readToEnd(fd, bytes, MaxFileBytes) || bytes.size() > MaxFileBytes) {
    problem.kind = bytes.size() > MaxFileBytes ? Kind::TooLarge : Kind::Unreadable;
  } else {
    content = std::move(bytes);
  }
  closeFile(fd);
  return content;
}

// The map's order makes the lines come out sorted by server. Comments a user added are not kept,
// since the text is built from the entries alone.
std::string fileText(const std::map<std::string, KnownServer>& servers) {
  std::string text =
      "# FTP servers that have spoken TLS to Kalkulo: \"verified\" when the certificate verified, the SHA-256\n"
      "# of the public key otherwise. Another key is refused; delete a server's line to accept a new one.\n";
  for (const auto& [server, known] : servers) text += server + ' ' + (known.verified ? "verified" : known.key) + '\n';
  return text;
}

// Writes a new file beside target (mode 0600) and renames it into place.
bool replaceFile(const std::filesystem::path& target, std::string_view bytes) {
  PartFile part;
  std::error_code ec;
  if (!part.create(target)) return false;
  std::filesystem::permissions(part.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               ec);
  // The order matters: the mode is narrowed before any content is written, and the rename comes
  // last, so a failure in an earlier step leaves target untouched.
  return !ec && part.write(bytes) && part.place(true) == PartFile::Placed::Done;
}

}  // namespace

std::optional<std::map<std::string, KnownServer>> readKnownServers(const std::filesystem::path& file,
                                                                   KnownServersProblem* problem) {
  KnownServersProblem found;
  KnownServersProblem& why = problem != nullptr ? *problem : found;
  why = {};
  const std::optional<std::string> text = readOwnFile(file, why);
  if (!text) return std::nullopt;
  std::map<std::string, KnownServer> servers;
  std::string_view rest = *text;
  for (std::size_t number = 1; !rest.empty(); ++number) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    auto entry = parseLine(line);
    if (!entry || servers.contains(entry->first)) {
      why = {entry ? KnownServersProblem::Kind::SameServer : KnownServersProblem::Kind::BadLine, number};
      return std::nullopt;
    }
    servers.emplace(std::move(*entry));
  }
  return servers;
}

bool rememberServer(const std::filesystem::path& file, const std::string& server, const KnownServer& trust) {
  std::optional<std::map<std::string, KnownServer>> servers = readKnownServers(file);
  // A file that cannot be read or parsed is left alone; writing a fresh one here would lose the
  // servers it holds.
  if (!servers) return false;
  (*servers)[server] = trust;
  return replaceFile(file, fileText(*servers));
}

}  // namespace kalkulo

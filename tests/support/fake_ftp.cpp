#include "support/fake_ftp.h"

#include <algorithm>

namespace kalkulo::ftptest {

void FakeFtp::putFile(const std::string& path, std::string bytes, std::string modified) {
  files_[path] = File{std::move(bytes), std::move(modified)};
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    folders_.insert(path.substr(0, slash));
  }
}

void FakeFtp::putFolder(const std::string& path) { folders_.insert(path); }

void FakeFtp::remove(const std::string& path) {
  files_.erase(path);
  folders_.erase(path);
}

std::vector<std::string> FakeFtp::downloads() const {
  std::vector<std::string> paths;
  for (const std::string& call : calls) {
    if (call.starts_with("get ")) paths.push_back(call.substr(4));
  }
  return paths;
}

bool FakeFtp::fail(FtpError error) {
  error_ = error;
  return false;
}

bool FakeFtp::connect() {
  calls.push_back("connect");
  connected_ = connectError == FtpError::None;
  if (!connected_) return fail(connectError);
  error_ = FtpError::None;
  return true;
}

// As FtpConnection: an operation on a closed connection logs in again.
bool FakeFtp::ensureConnected() { return connected_ || connect(); }

std::optional<std::string> FakeFtp::list(std::string_view folder) {
  calls.push_back("list " + std::string(folder));
  if (!ensureConnected()) return std::nullopt;
  if (listError != FtpError::None) {
    fail(listError);
    return std::nullopt;
  }
  error_ = FtpError::None;
  if (folder.empty() && loginListing) return *loginListing;
  const std::string prefix = folder.empty() ? "" : std::string(folder) + "/";
  if (!folder.empty() && !folders_.contains(std::string(folder))) {
    fail(FtpError::Refused);
    return std::nullopt;
  }
  // Sorted by name, as the real servers of the tests list.
  std::map<std::string, std::string> lines;
  auto childName = [&prefix](const std::string& path) -> std::optional<std::string> {
    if (!path.starts_with(prefix)) return std::nullopt;
    const std::string rest = path.substr(prefix.size());
    if (rest.empty() || rest.find('/') != std::string::npos) return std::nullopt;
    return rest;
  };
  for (const std::string& path : folders_) {
    if (const auto name = childName(path)) lines[*name] = "drwxr-xr-x   2 owner    group        4096 Mar 15 10:00 " + *name;
  }
  for (const auto& [path, file] : files_) {
    if (const auto name = childName(path)) {
      lines[*name] = "-rw-r--r--   1 owner    group    " + std::to_string(file.bytes.size()) + " " + file.modified +
                     " " + *name;
    }
  }
  std::string text;
  for (const auto& [name, line] : lines) text += line + "\r\n";
  return text;
}

bool FakeFtp::download(std::string_view remotePath, const std::function<bool(std::string_view)>& sink,
                       std::uint64_t maxBytes) {
  const std::string path(remotePath);
  calls.push_back("get " + path);
  if (!ensureConnected()) return false;
  const auto found = files_.find(path);
  if (found == files_.end()) return fail(FtpError::Refused);
  const std::string& bytes = found->second.bytes;
  // The size is announced before the data.
  if (bytes.size() > maxBytes) return fail(FtpError::TooLarge);
  const auto broken = brokenDownloads.find(path);
  const std::size_t sent = broken == brokenDownloads.end() ? bytes.size() : bytes.size() / 2;
  constexpr std::size_t Chunk = 4096;
  for (std::size_t at = 0; at < sent; at += Chunk) {
    if (!sink(std::string_view(bytes).substr(at, std::min(Chunk, sent - at)))) return fail(FtpError::LocalWrite);
  }
  if (broken != brokenDownloads.end()) return fail(broken->second);
  error_ = FtpError::None;
  return true;
}

std::optional<std::string> FakeFtp::downloadToMemory(std::string_view remotePath, std::size_t maxBytes) {
  std::string data;
  const auto append = [&data](std::string_view chunk) {
    data.append(chunk);
    return true;
  };
  if (!download(remotePath, append, maxBytes)) {
    return std::nullopt;
  }
  return data;
}

void FakeFtp::close() {
  calls.push_back("close");
  connected_ = false;
}

}  // namespace kalkulo::ftptest

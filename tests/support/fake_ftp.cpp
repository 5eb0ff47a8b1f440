/*
 * Answers the FtpReader operations from an in-memory tree of files and folders, with the failures
 * that a test has set. The public operations take lock_ and hand over to the private functions
 * ending in In, which work on one session: own_ for the server object itself, session_ for a
 * Connection. Tree, failures and the record of calls are common to these sessions, while login
 * state and last error belong to each. An operation is recorded before its outcome is decided, so
 * failed ones are in calls too.
 */
#include "support/fake_ftp.h"

#include <algorithm>

namespace kalkulo::ftptest {

namespace {

// Takes no lock itself: reader.download() does, and the mutex is not recursive, so
// downloadToMemory() must not hold it when it calls this. Bytes received before a failure are
// dropped with data.
std::optional<std::string> intoMemory(FtpReader& reader, std::string_view remotePath, std::size_t maxBytes) {
  std::string data;
  const auto append = [&data](std::string_view chunk) {
    data.append(chunk);
    return true;
  };
  if (!reader.download(remotePath, append, maxBytes)) return std::nullopt;
  return data;
}

}  // namespace

// A connection of openConnection: its own session on the server's tree.
class FakeFtp::Connection final : public FtpReader {
 public:
  explicit Connection(FakeFtp& server) : server_(server) {}
  bool connect() override {
    const std::lock_guard lock(*server_.lock_);
    return server_.connectIn(session_);
  }
  std::optional<std::string> list(std::string_view folder = {}) override {
    const std::lock_guard lock(*server_.lock_);
    return server_.listIn(session_, folder);
  }
  bool download(std::string_view remotePath, const std::function<bool(std::string_view)>& sink,
                std::uint64_t maxBytes = UINT64_MAX) override {
    const std::lock_guard lock(*server_.lock_);
    return server_.downloadIn(session_, remotePath, sink, maxBytes);
  }
  std::optional<std::string> downloadToMemory(std::string_view remotePath, std::size_t maxBytes) override {
    return intoMemory(*this, remotePath, maxBytes);
  }
  void close() override {
    const std::lock_guard lock(*server_.lock_);
    server_.closeIn(session_);
  }
  FtpError lastError() const override { return session_.error; }

 private:
  FakeFtp& server_;
  Session session_;
};

void FakeFtp::putFile(const std::string& path, std::string bytes, std::string modified) {
  const std::lock_guard lock(*lock_);
  files_[path] = File{std::move(bytes), std::move(modified)};
  // Adds each parent folder: "a/b/c.txt" gives "a" and "a/b". The name after the last slash is the
  // file and is not added.
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    folders_.insert(path.substr(0, slash));
  }
}

void FakeFtp::putFolder(const std::string& path) {
  const std::lock_guard lock(*lock_);
  folders_.insert(path);
}

// Erases this exact path only. Folders that putFile() added for a file stay, and so do the files
// below an erased folder.
void FakeFtp::remove(const std::string& path) {
  const std::lock_guard lock(*lock_);
  files_.erase(path);
  folders_.erase(path);
}

std::vector<std::string> FakeFtp::downloads() const {
  const std::lock_guard lock(*lock_);
  std::vector<std::string> paths;
  for (const std::string& call : calls) {
    // Refused and broken downloads count as well, since downloadIn() records them before it looks
    // for the file.
    if (call.starts_with("get ")) paths.push_back(call.substr(4));
  }
  return paths;
}

int FakeFtp::logins() const {
  const std::lock_guard lock(*lock_);
  // Includes the logins that listIn() and downloadIn() make by themselves on a closed session.
  return static_cast<int>(std::count(calls.begin(), calls.end(), "connect"));
}

std::unique_ptr<FtpReader> FakeFtp::openConnection() {
  const std::lock_guard lock(*lock_);
  ++opened_;
  return std::make_unique<Connection>(*this);
}

int FakeFtp::connectionsOpened() const {
  const std::lock_guard lock(*lock_);
  return opened_;
}

bool FakeFtp::connect() {
  const std::lock_guard lock(*lock_);
  return connectIn(own_);
}

std::optional<std::string> FakeFtp::list(std::string_view folder) {
  const std::lock_guard lock(*lock_);
  return listIn(own_, folder);
}

bool FakeFtp::download(std::string_view remotePath, const std::function<bool(std::string_view)>& sink,
                       std::uint64_t maxBytes) {
  const std::lock_guard lock(*lock_);
  return downloadIn(own_, remotePath, sink, maxBytes);
}

std::optional<std::string> FakeFtp::downloadToMemory(std::string_view remotePath, std::size_t maxBytes) {
  return intoMemory(*this, remotePath, maxBytes);
}

void FakeFtp::close() {
  const std::lock_guard lock(*lock_);
  closeIn(own_);
}

bool FakeFtp::connectIn(Session& session) {
  calls.push_back("connect");
  session.connected = connectError == FtpError::None;
  // Assigned on success too, so that None clears the error of an earlier operation.
  session.error = connectError;
  return session.connected;
}

std::optional<std::string> FakeFtp::listIn(Session& session, std::string_view folder) {
  // Recorded before the login below, so a first list("a") leaves "list a" and then "connect" in
  // calls.
  calls.push_back("list " + std::string(folder));
  // As FtpConnection: an operation on a closed connection logs in again.
  if (!session.connected && !connectIn(session)) return std::nullopt;
  session.error = listError;
  if (listError != FtpError::None) return std::nullopt;
  // Replaces the reply for the login directory only; other folders are still listed from the tree.
  if (folder.empty() && loginListing) return *loginListing;
  if (!folder.empty() && !folders_.contains(std::string(folder))) {
    session.error = FtpError::Refused;
    return std::nullopt;
  }
  return listingOf(std::string(folder));
}

// As a Unix server lists, sorted by name as the real servers of the tests
// list.
std::string FakeFtp::listingOf(const std::string& folder) const {
  // The slash keeps similar names apart: for "a" the prefix is "a/", which "ab/x" does not start
  // with. The login directory has an empty prefix, which every path starts with.
  const std::string prefix = folder.empty() ? "" : folder + "/";
  std::map<std::string, std::string> lines;
  auto childName = [&prefix](const std::string& path) -> std::optional<std::string> {
    if (!path.starts_with(prefix)) return std::nullopt;
    const std::string rest = path.substr(prefix.size());
    // A further slash means a deeper level: for "a", "a/b" is listed and "a/b/c" is not.
    if (rest.empty() || rest.find('/') != std::string::npos) return std::nullopt;
    return rest;
  };
  for (const std::string& path : folders_) {
    if (const auto name = childName(path)) lines[*name] = "drwxr-xr-x   2 owner    group        4096 Mar 15 10:00 " + *name;
  }
  for (const auto& [path, file] : files_) {
    if (const auto name = childName(path)) {
      // Files come after folders, so where both have the same name the file's line stays.
      lines[*name] = "-rw-r--r--   1 owner    group    " + std::to_string(file.bytes.size()) + " " + file.modified +
                     " " + *name;
    }
  }
  std::string text;
  for (const auto& [name, line] : lines) text += line + "\r\n";
  return text;
}

// The sink runs while lock_ is held, so it must not call an operation on this server.
bool FakeFtp::downloadIn(Session& session, std::string_view remotePath,
                         const std::function<bool(std::string_view)>& sink, std::uint64_t maxBytes) {
  const std::string path(remotePath);
  calls.push_back("get " + path);
  if (!session.connected && !connectIn(session)) return false;
  const auto fail = [&session](FtpError error) {
    session.error = error;
    return false;
  };
  const auto found = files_.find(path);
  if (found == files_.end()) return fail(FtpError::Refused);
  const std::string& bytes = found->second.bytes;
  // The size is announced before the data.
  if (bytes.size() > maxBytes) return fail(FtpError::TooLarge);
  const auto broken = brokenDownloads.find(path);
  // A broken download of 10000 bytes sends 5000, as chunks of 4096 and 904. An empty file sends
  // nothing and still succeeds when it is not marked broken.
  const std::size_t sent = broken == brokenDownloads.end() ? bytes.size() : bytes.size() / 2;
  constexpr std::size_t Chunk = 4096;
  for (std::size_t at = 0; at < sent; at += Chunk) {
    // A sink that refuses a chunk ends the download as LocalWrite, even on a path marked broken.
    if (!sink(std::string_view(bytes).substr(at, std::min(Chunk, sent - at)))) return fail(FtpError::LocalWrite);
  }
  if (broken != brokenDownloads.end()) return fail(broken->second);
  session.error = FtpError::None;
  return true;
}

void FakeFtp::closeIn(Session& session) {
  calls.push_back("close");
  // The error is kept, so lastError() still tells of the last failure after a close.
  session.connected = false;
}

}  // namespace kalkulo::ftptest

// An in-process stand-in for the server, behind FtpReader: a tree of files
// and folders listed as a Unix server lists them, the failures that the code
// above the connection must tell apart, and a record of the operations asked
// for. For logic that only needs the shape of the server's answers; the
// wire's own behaviour is tested against real servers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ftp.h"

namespace kalkulo::ftptest {

class FakeFtp final : public FtpReader {
 public:
  // A file, by its path from the login directory ("15032025/data.vk"); the
  // folders on its path are there too. modified is the listing's time
  // column ("Mar 15 10:00").
  void putFile(const std::string& path, std::string bytes, std::string modified = "Mar 15 10:00");
  // An empty folder.
  void putFolder(const std::string& path);
  void remove(const std::string& path);

  // Failures: connect() fails with this error (None: it succeeds).
  FtpError connectError = FtpError::None;
  // list() fails with this error (None: it answers).
  FtpError listError = FtpError::None;
  // The login directory's LIST reply as given, instead of the one made from
  // the tree.
  std::optional<std::string> loginListing;
  // A download of this path breaks off after half its bytes with this error.
  std::map<std::string, FtpError> brokenDownloads;

  // The operations in order: "connect", "list <folder>", "get <path>", "close".
  std::vector<std::string> calls;
  // The downloads asked for, in order.
  std::vector<std::string> downloads() const;
  // The "connect" calls: logins, and failed attempts.
  int logins() const;

  // Another connection to this server, for code that makes its connections
  // itself: it logs in by itself and sees this tree and these failures; its
  // operations go into calls. It may run on another thread (one operation
  // on this server at a time); this server must outlive it.
  std::unique_ptr<FtpReader> openConnection();
  int connectionsOpened() const;

  bool connect() override;
  std::optional<std::string> list(std::string_view folder = {}) override;
  bool download(std::string_view remotePath, const std::function<bool(std::string_view)>& sink,
                std::uint64_t maxBytes = UINT64_MAX) override;
  std::optional<std::string> downloadToMemory(std::string_view remotePath, std::size_t maxBytes) override;
  void close() override;
  FtpError lastError() const override { return own_.error; }

 private:
  class Connection;
  // What each connection holds of its own.
  struct Session {
    bool connected = false;
    FtpError error = FtpError::None;
  };
  struct File {
    std::string bytes;
    std::string modified;
  };
  // The operations on one connection's session, under lock_.
  bool connectIn(Session& session);
  std::optional<std::string> listIn(Session& session, std::string_view folder);
  bool downloadIn(Session& session, std::string_view remotePath, const std::function<bool(std::string_view)>& sink,
                  std::uint64_t maxBytes);
  void closeIn(Session& session);
  std::string listingOf(const std::string& folder) const;

  std::map<std::string, File> files_;
  std::set<std::string> folders_;
  Session own_;
  int opened_ = 0;
  // Shared by copies, which only tests on one thread make.
  std::shared_ptr<std::mutex> lock_ = std::make_shared<std::mutex>();
};

}  // namespace kalkulo::ftptest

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

  bool connect() override;
  std::optional<std::string> list(std::string_view folder = {}) override;
  bool download(std::string_view remotePath, const std::function<bool(std::string_view)>& sink,
                std::uint64_t maxBytes = UINT64_MAX) override;
  std::optional<std::string> downloadToMemory(std::string_view remotePath, std::size_t maxBytes) override;
  void close() override;
  FtpError lastError() const override { return error_; }

 private:
  struct File {
    std::string bytes;
    std::string modified;
  };
  bool fail(FtpError error);
  bool ensureConnected();

  std::map<std::string, File> files_;
  std::set<std::string> folders_;
  bool connected_ = false;
  FtpError error_ = FtpError::None;
};

}  // namespace kalkulo::ftptest

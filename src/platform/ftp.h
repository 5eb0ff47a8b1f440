// The agency's FTP server: plain FTP in passive mode, login with user name and
// password, listing of the login directory and downloads.
//
// Names that come from the server are only ever used as remote paths: they are
// URL-escaped segment by segment and never become local file names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalkulo {

// Where the server is and how to log in.
struct FtpEndpoint {
  std::string host;
  std::uint16_t port = 21;
  std::string user;
  std::string password;
};

// Our own time limits, so that a silent server never hangs the program.
struct FtpLimits {
  // Give up when the connection (control or data) is not up after this long.
  long connectTimeoutSeconds = 15;
  // Give up when the server sends no reply, or a transfer moves no byte, for
  // this long.
  long stallSeconds = 30;
  // A directory listing longer than this is refused (no listing).
  std::size_t maxListingBytes = std::size_t{16} * 1024 * 1024;
};

enum class FtpError {
  None,
  Connect,       // host not reached (refused, unknown host, connect time limit)
  Login,         // user name or password refused
  Timeout,       // the server stopped answering, or a transfer stalled
  Transfer,      // the transfer failed or broke off (including a missing remote file)
  TooLarge,      // the data passed the size limit; the transfer was aborted
  LocalWrite,    // the receiver refused the data (local file not writable)
};

// One connection to the server, logged in by connect(). The control
// connection is kept between the operations and closed by close() or the
// destructor; an operation on a closed or broken connection opens and logs in
// again by itself. Not copyable; one operation at a time.
class FtpConnection {
 public:
  explicit FtpConnection(FtpEndpoint endpoint, FtpLimits limits = {});
  FtpConnection(const FtpConnection&) = delete;
  FtpConnection& operator=(const FtpConnection&) = delete;
  FtpConnection(FtpConnection&& other) noexcept;
  FtpConnection& operator=(FtpConnection&& other) noexcept;
  ~FtpConnection();

  // Opens the connection and logs in (a previous connection is closed
  // first). True when the server accepted the login.
  bool connect();
  bool isConnected() const;

  // The reply to LIST of the login directory, as the server sent it.
  std::optional<std::string> list();

  // Downloads a file, named by its path relative to the login directory
  // ("folder/data.vk"), handing the bytes to sink as they arrive. A sink
  // that returns false aborts the transfer (error LocalWrite). True only
  // for a complete transfer.
  bool download(std::string_view remotePath, const std::function<bool(std::string_view)>& sink);

  // The whole file in memory; nothing when the transfer failed or the file
  // is longer than maxBytes (the transfer is aborted as soon as it passes).
  std::optional<std::string> downloadToMemory(std::string_view remotePath, std::size_t maxBytes);

  // Downloads into localPath, which is created, or emptied when it exists,
  // before the transfer. True only for a complete transfer; the file is
  // left as far as it got otherwise.
  bool downloadToFile(std::string_view remotePath, const std::filesystem::path& localPath);

  void close();

  // Why the last operation failed (None after a success).
  FtpError lastError() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One entry of the server's long listing.
struct ListEntry {
  bool isFolder = false;  // the permissions column begins with "d"
  std::string name;       // everything after the eighth column, as sent
  bool operator==(const ListEntry&) const = default;
};

// Takes the LIST reply apart, in the server's order. Lines end with LF (a CR
// before it is dropped); columns are cut at runs of blanks and tabs; column 1
// is the permissions, columns 2 to 8 link count, owner, group, size, month,
// day and time or year, and the rest of the line is the name. Reading stops
// at the first line with fewer than nine columns.
std::vector<ListEntry> parseListing(std::string_view listText);

// The name of the first folder in the listing of the login directory; nothing
// when the listing cannot be fetched or holds no folder.
std::optional<std::string> findPriceListFolder(FtpConnection& connection);

// ftp://host:port/ followed by remotePath with every segment URL-escaped.
std::string ftpUrl(const FtpEndpoint& endpoint, std::string_view remotePath);

}  // namespace kalkulo

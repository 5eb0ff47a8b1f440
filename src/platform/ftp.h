// The agency's FTP server: FTP in passive mode, explicit TLS where the server
// offers it (or as the settings require), login with user name and password,
// listings and downloads; and, for the staff's publishing tool, uploads,
// folders, renames and deletions (platform/ftp_write.cpp).
//
// Names that come from the server are only ever used as remote paths: they are
// URL-escaped segment by segment and never become local file names.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ftp_listing.h"
#include "platform/secret.h"

namespace kalkulo {

// Explicit FTPS (AUTH TLS) on the control and the data connection. A
// certificate that verifies against the system's authorities and the host
// name is accepted as it is. One that does not is trusted on first use, as
// SSH trusts a host key: its public key is remembered (knownServers), and
// another key later is refused. Once a server has spoken TLS, it is
// remembered, and every later connection to it requires TLS: no user name or
// password leaves before the handshake.
enum class FtpTls {
  Off,       // plain FTP (TLS, once the server is remembered)
  Try,       // TLS when the server offers it, trusted on first use; plain with a server never seen with TLS
  Required,  // TLS with a certificate that verifies, or the remembered key, or the fingerprint; or no connection
};

// Where the server is and how to log in.
struct FtpEndpoint {
  FtpEndpoint() = default;
  FtpEndpoint(std::string hostName, std::uint16_t portNumber, std::string userName, Secret userPassword)
      : host(std::move(hostName)), port(portNumber), user(std::move(userName)), password(std::move(userPassword)) {}

  std::string host;  // a host name, an IPv4 address or an IPv6 address (without brackets)
  std::uint16_t port = 21;
  std::string user;
  Secret password;  // one buffer shared by every copy of the endpoint, wiped after the last
  FtpTls tls = FtpTls::Try;
  // SHA-256 of the server's certificate (DER). When set, TLS is required,
  // and that certificate is accepted whoever signed it, and no other.
  std::optional<std::array<std::uint8_t, 32>> tlsFingerprint;
  // The file of the servers that have spoken TLS (see known_servers.h);
  // empty: nothing is remembered beyond the connection.
  std::filesystem::path knownServers;
};

// The server as it is remembered and named to the user: "host:port", an
// IPv6 address in brackets.
std::string ftpServerName(const FtpEndpoint& endpoint);

// Why a connection failed with FtpError::Tls.
enum class TlsRefusal {
  None,
  Failed,           // TLS required but not offered, a certificate that does not verify, or no handshake
  NoLongerOffered,  // the server has spoken TLS before, and now does not offer it
  KeyChanged,       // the server has spoken TLS before, and now shows a certificate that neither verifies nor
                    // holds the remembered key
  KnownServers,     // the file of known servers cannot be read or written
};

// How the connection's TLS was taken, as its handshake showed it.
enum class TlsState {
  Plain,        // no handshake: plain FTP
  Verified,     // the certificate verifies against the system's authorities and names the host
  Fingerprint,  // the certificate is the one of tlsFingerprint
  KnownKey,     // the certificate does not verify; its key is the remembered one
  FirstUse,     // the certificate does not verify; its key was trusted on first use (and remembered)
  Refused,      // the handshake showed a certificate that was refused (tlsRefusal() tells why)
};

// What the server's TLS handshake showed: how it was taken and, when it
// showed a certificate (accepted or refused), that certificate's SHA-256
// and its public key.
struct TlsPeer {
  TlsState state = TlsState::Plain;
  std::optional<std::array<std::uint8_t, 32>> certificateSha256;  // of its DER, as tlsFingerprint holds it
  std::string keyPin;  // "sha256//<base64>" of its public key, as the file of known servers holds it
};

// Stops transfers from another thread. Every operation of every connection
// made with limits that hold this token fails with Cancelled, the one running
// now within milliseconds (a name lookup included), and every later one at
// once; closing such a connection does not wait for the server or the name
// lookup either. Cancelling cannot be undone.
class FtpCancel {
 public:
  FtpCancel();
  ~FtpCancel();
  FtpCancel(const FtpCancel&) = delete;
  FtpCancel& operator=(const FtpCancel&) = delete;

  void cancel();
  bool cancelled() const;

 private:
  friend class FtpConnection;
  struct State;  // what cancel() reaches of the connections; defined with them
  std::unique_ptr<State> state_;
};

// Our own bounds, so that neither a silent nor a dripping server holds the
// program, and no answer fills the memory or the disk. Each is libcurl's own
// bound of that kind.
struct FtpLimits {
  // Give up when the connection (control or data) is not up after this long.
  long connectTimeoutSeconds = 15;
  // Give up when the server sends no reply for this long, the final reply
  // after a transfer's data included.
  long stallSeconds = 30;
  // Give up when a transfer stays below this many bytes a second (at least
  // 1) for slowSeconds in a row; a transfer that moves no byte at all is
  // below it.
  long minBytesPerSecond = 1024;
  long slowSeconds = 30;
  // Give up on any one operation (login and transfer) after this long.
  long deadlineSeconds = 600;
  // A directory listing longer than this is refused (no listing).
  std::size_t maxListingBytes = std::size_t{16} * 1024 * 1024;
  // When set, cancel() on it stops the connections made with these limits.
  std::shared_ptr<FtpCancel> cancel;
};

enum class FtpError {
  None,
  Connect,     // host not reached (refused, unknown host, connect time limit)
  Login,       // user name or password refused
  Tls,         // TLS required but not offered, or the server's certificate refused
  Timeout,     // no reply or no byte for the stall limit, too slow, or past the deadline
  Refused,     // the server refused the transfer or answered it with an error (no such file, ...)
  Transfer,    // the transfer broke off, or brought other than the size the server announced
  TooLarge,    // the data passed the size limit; the transfer was aborted
  LocalWrite,  // the receiver refused the data (local file not writable)
  Cancelled,   // cancel() was called
};

// What lay behind a failure, as far as libcurl and the server told it: the
// cause in a few kinds that the window and the tool word, and the technical
// detail for the log.
enum class FtpCause {
  None,               // no failure, or one that FtpError tells in full
  HostNotFound,       // the host name does not resolve to an address
  ConnectionRefused,  // the host answered, but nothing takes connections on the port
  NotReached,         // no answer from the host (unreachable, or the connect time limit passed)
  OddReply,           // the server answered what an FTP server does not
  OptionRefused,      // this computer's libcurl refused a setting that the connection needs
  OutOfMemory,
  Other,              // anything else; FtpError tells the kind
};

struct FtpFailure {
  FtpError error = FtpError::None;
  FtpCause cause = FtpCause::None;
  int curlCode = 0;       // libcurl's CURLcode; 0 when libcurl was not asked
  std::string curlText{};   // libcurl's own text of the error, as it gave it
  std::string lastReply{};  // the server's last reply line; empty when none came
};

// The reading side of a connection to the server, as the price list's and
// the availability's code use it; FtpConnection is the real one. The
// operations mean what FtpConnection's do.
class FtpReader {
 public:
  virtual bool connect() = 0;
  virtual std::optional<std::string> list(std::string_view folder = {}) = 0;
  virtual bool download(std::string_view remotePath, const std::function<bool(std::string_view)>& sink,
                        std::uint64_t maxBytes = UINT64_MAX) = 0;
  virtual std::optional<std::string> downloadToMemory(std::string_view remotePath, std::size_t maxBytes) = 0;
  virtual void close() = 0;
  virtual FtpError lastError() const = 0;
  // The last failure with its cause and detail; a reader that keeps no
  // detail tells the error alone.
  virtual FtpFailure lastFailure() const { return {lastError()}; }
  // For FtpError::Tls: why; a reader without TLS never refuses.
  virtual TlsRefusal tlsRefusal() const { return TlsRefusal::None; }
  // The bytes received so far by the running (or the last) transfer, to be
  // watched from another thread; nothing when the reader does not count.
  virtual std::shared_ptr<const std::atomic<std::uint64_t>> progress() const { return nullptr; }

  virtual ~FtpReader() = default;
};

// One connection to the server, logged in by connect(). The control
// connection is kept between the operations and closed by close() or the
// destructor; an operation on a closed or broken connection opens and logs in
// again by itself. Not copyable; one operation at a time. cancel() and
// bytesReceived() may be called from any thread while an operation runs. A
// moved-from connection is closed for good: every operation on it fails
// (error Connect).
class FtpConnection final : public FtpReader {
 public:
  explicit FtpConnection(FtpEndpoint endpoint, FtpLimits limits = {});
  FtpConnection(const FtpConnection&) = delete;
  FtpConnection& operator=(const FtpConnection&) = delete;
  FtpConnection(FtpConnection&& other) noexcept;
  FtpConnection& operator=(FtpConnection&& other) noexcept;
  ~FtpConnection();

  // Opens the connection and logs in (a previous connection is closed
  // first). True when the server accepted the login.
  bool connect() override;
  bool isConnected() const;

  // The reply to LIST of the login directory, or of a folder named by its
  // path relative to it, as the server sent it.
  std::optional<std::string> list(std::string_view folder = {}) override;

  // Downloads a file, named by its path relative to the login directory
  // ("folder/data.vk"), handing the bytes to sink as they arrive. A sink
  // that returns false aborts the transfer (error LocalWrite); more than
  // maxBytes abort it too (TooLarge), as soon as the server announces such
  // a size or the bytes pass it. True only for a complete transfer: the
  // server confirmed it, and it brought the size that the server announced
  // (where it announced one).
  bool download(std::string_view remotePath, const std::function<bool(std::string_view)>& sink,
                std::uint64_t maxBytes = UINT64_MAX) override;

  // The whole file in memory; nothing when the transfer failed or the file
  // is longer than maxBytes.
  std::optional<std::string> downloadToMemory(std::string_view remotePath, std::size_t maxBytes) override;

  // Downloads into localPath, which is created, or emptied when it exists,
  // before the transfer. True only for a complete transfer; the file is
  // left as far as it got otherwise.
  bool downloadToFile(std::string_view remotePath, const std::filesystem::path& localPath,
                      std::uint64_t maxBytes = UINT64_MAX);

  // Uploads bytes to remotePath (relative to the login directory), creating
  // or replacing that file, under the same bounds as a download. progress,
  // when set, is told the bytes sent so far as the transfer goes on. True
  // only when the server confirmed the whole transfer.
  bool upload(std::string_view remotePath, std::string_view bytes,
              const std::function<void(std::uint64_t sent)>& progress = {});

  // The write side (platform/ftp_write.cpp). Paths are relative to the login
  // directory; a path with a line break or a zero byte is refused (error
  // Refused) before anything is sent. False when the server refused.
  bool makeFolder(std::string_view path);
  bool rename(std::string_view from, std::string_view to);
  bool deleteFile(std::string_view path);
  bool removeFolder(std::string_view path);  // an empty folder

  void close() override;

  // Why the last operation failed (None after a success).
  FtpError lastError() const override;
  FtpFailure lastFailure() const override;
  // For FtpError::Tls: why.
  TlsRefusal tlsRefusal() const override;
  // What the TLS handshake of the connection made by the last connect()
  // (or the first operation since) showed.
  TlsPeer tlsPeer() const;

  // Makes the running operation, and every later one, fail with Cancelled
  // (the token of the limits, or the connection's own).
  void cancel();
  // Bytes received so far by the running (or the last) transfer.
  std::uint64_t bytesReceived() const;
  // The same count, to be watched from another thread while the connection
  // itself is handed to a job; it stays valid after the connection is gone.
  std::shared_ptr<const std::atomic<std::uint64_t>> progress() const override;

 private:
  // Sends the commands after the login, in order, without a transfer; stops
  // at the first that the server refuses.
  bool runCommands(const std::vector<std::string>& commands);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// ftp://host:port/ followed by remotePath with every segment URL-escaped; an
// IPv6 address is put in brackets.
std::string ftpUrl(const FtpEndpoint& endpoint, std::string_view remotePath);

}  // namespace kalkulo

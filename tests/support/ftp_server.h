// FTP servers for tests, on 127.0.0.1 only: the real pyftpdlib server on a
// temporary folder, and a small server that misbehaves on purpose
// (tests/support/ftp_misbehaving.py). Each runs as a child process that the
// destructor stops (and that dies with the test process).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ftp.h"
#include "platform/settings.h"

namespace kalkulo::ftptest {

inline constexpr const char* TestUser = "kalkulo-test";
inline constexpr const char* TestPassword = "s3cret-pw";

// A fresh folder under the system's temporary folder, removed with all its
// content (read-only files included) by the destructor.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view prefix = "kalkulo-ftp");
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes bytes to a file, creating its folders.
void writeFile(const std::filesystem::path& file, std::string_view bytes);
std::string readFile(const std::filesystem::path& file);
// The names in a folder, sorted.
std::vector<std::string> folderNames(const std::filesystem::path& folder);

// Wakes a wait when a watched file or folder changes (inotify) or a watched
// process ends (pidfd). Set up before the first look, so that nothing falls
// between the look and the wait.
class ChangeWatch {
 public:
  ChangeWatch();
  ~ChangeWatch();
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  // Watches path for events (IN_MODIFY, IN_CREATE, ...); false when it
  // cannot.
  bool add(const std::filesystem::path& path, std::uint32_t events);
  void addProcess(pid_t pid);
  // The watched process has ended (it stays so).
  bool ended() const;
  // Until a watched change, the process's end, or within passes; at once
  // when nothing is watched.
  void wait(std::chrono::milliseconds within) const;

 private:
  int changes_ = -1;
  bool watching_ = false;
  int process_ = -1;
};

class FtpServer {
 public:
  FtpServer() = default;  // not running
  // pyftpdlib serving root (writable) for TestUser / password.
  static FtpServer pyftpdlib(const std::filesystem::path& root, const std::string& password = TestPassword);
  // ftp_misbehaving.py in the given mode, for TestUser / TestPassword.
  static FtpServer misbehaving(std::string_view mode);
  // ftp_serve.py: pyftpdlib serving root (read-only) on host ("127.0.0.1" or
  // "::1") for TestUser / TestPassword; with tls, only over TLS, with a
  // self-signed certificate made in certificateFolder (its SHA-256 is in
  // the log after "FINGERPRINT ").
  static FtpServer serve(std::string_view host, const std::filesystem::path& root, bool tls = false,
                         const std::filesystem::path& certificateFolder = {});

  // ftp_serve.py: pyftpdlib serving root for TestUser / TestPassword, who
  // may write there; with slowUploads, uploads go at 128 KiB a second.
  static FtpServer writable(const std::filesystem::path& root, bool slowUploads = false);
  // vsftpd, from Debian's package unpacked by scripts/install-deps
  // (KALKULO_VSFTPD), run as the user of the test on 127.0.0.1: the
  // anonymous account ("anonymous", any password) may write in root. With
  // maxBytesPerSecond, transfers go no faster.
  static FtpServer vsftpd(const std::filesystem::path& root, long maxBytesPerSecond = 0);

  FtpServer(FtpServer&& other) noexcept;
  FtpServer& operator=(FtpServer&& other) noexcept;
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;
  ~FtpServer();

  // False when the server did not start (the reason is in log()).
  bool running() const { return pid_ > 0 && port_ != 0; }
  std::uint16_t port() const { return port_; }
  // 127.0.0.1, the port, TestUser and TestPassword.
  FtpEndpoint endpoint() const;
  // What the server printed so far.
  std::string log() const;
  // A misbehaving() server: waits until it holds an operation that it never
  // answers; false when within passes first.
  bool waitUntilHolding(std::chrono::milliseconds within) const;
  void stop();

 private:
  // Starts the server and waits until it listens: on knownPort when given,
  // otherwise on the port it prints.
  static FtpServer launch(const std::vector<std::string>& arguments, std::uint16_t knownPort = 0);

  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  std::filesystem::path logFile_;
  std::string user_ = TestUser;
  std::string password_ = TestPassword;
  // A folder of the server's own (its configuration), removed by stop().
  std::filesystem::path ownFolder_;
};

// A port on 127.0.0.1 where nothing listens (bound once, then released).
std::uint16_t closedPort();

// Short time limits for tests: no reply, or under 1 KiB/s (no byte at all
// included), for 2 s.
inline FtpLimits shortLimits() {
  FtpLimits limits;
  limits.connectTimeoutSeconds = 2;
  limits.stallSeconds = 2;
  limits.slowSeconds = 2;
  return limits;
}

}  // namespace kalkulo::ftptest

/*
 * Runs real FTP servers as child processes and gives tests the scratch folders and file helpers
 * around them. Each factory builds a command line for launch(), which forks, sends the child's
 * output to a temporary log file and returns once the server listens, has ended or has used up its
 * time. The returned FtpServer owns the process, the log and perhaps a configuration folder until
 * stop() ends and removes them. ChangeWatch lets launch(), waitUntilHolding() and stop() sleep
 * until the log changes or the process ends.
 */
#include "support/ftp_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace kalkulo::ftptest {

namespace fs = std::filesystem;

namespace {

constexpr const char* Python = "/usr/bin/python3";

fs::path supportDir() { return fs::path(KALKULO_TEST_DATA_DIR).parent_path() / "support"; }

// Gives the owner all permissions from the top down: a folder must be readable to be walked and
// writable before its entries can be deleted. Each folder gets them before increment() goes into
// it.
void makeWritable(const fs::path& root) {
  std::error_code ec;
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  if (!fs::is_directory(fs::symlink_status(root, ec))) return;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Setting permissions follows a symbolic link, so links are left out; otherwise a target
    // outside the tree would be changed.
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
}

// Whether something accepts a connection on 127.0.0.1:port.
bool listens(std::uint16_t port) {
  // Connecting is the test itself: it succeeds only when something listens, and the connection is
  // closed again at once.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return up;
}

}  // namespace

ScratchDir::ScratchDir(std::string_view prefix) {
  // mkdtemp() writes the final name over the X's, so it needs a buffer of its own that it may
  // change.
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // Comes first because remove_all() cannot empty a folder without write permission.
  makeWritable(path_);
  // Errors go into ec, since a destructor must not throw.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void writeFile(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// A file that cannot be opened gives an empty string, not an exception.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> folderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // A directory iterator has no defined order, so tests could not compare the names without this.
  std::sort(names.begin(), names.end());
  return names;
}

FtpServer FtpServer::pyftpdlib(const fs::path& root, const std::string& password) {
  // Port 0 lets the system choose a free port, which launch() then reads from the log.
  return launch({Python, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", "0", "-w", "-u", TestUser, "-P", password,
                 "-d", root.string()});
}

FtpServer FtpServer::misbehaving(std::string_view mode) {
  return launch({Python, (supportDir() / "ftp_misbehaving.py").string(), std::string(mode), TestUser,
                 TestPassword});
}

FtpServer FtpServer::serve(std::string_view host, const fs::path& root, bool tls, const fs::path& certificateFolder) {
  return launch({Python, (supportDir() / "ftp_serve.py").string(), std::string(host), root.string(), TestUser,
                 TestPassword, tls ? "tls" : "plain", certificateFolder.string()});
}

FtpServer FtpServer::writable(const fs::path& root, bool slowUploads) {
  return launch({Python, (supportDir() / "ftp_serve.py").string(), "127.0.0.1", root.string(), TestUser, TestPassword,
                 slowUploads ? "writable-slow" : "writable"});
}

// The port has to stand in the configuration before the server starts, so closedPort() picks one
// and launch() gets it as knownPort.
FtpServer FtpServer::vsftpd(const fs::path& root, long maxBytesPerSecond) {
  FtpServer failed;
  std::string pattern = (fs::temp_directory_path() / "kalkulo-vsftpd-XXXXXX").string();
  // Without a folder the default object is returned, for which running() is false.
  if (::mkdtemp(pattern.data()) == nullptr) return failed;
  const fs::path folder(pattern);
  fs::create_directories(folder / "empty");
  const passwd* user = ::getpwuid(::geteuid());
  const std::uint16_t port = closedPort();
  // A rate of 0 means no limit to vsftpd.
  std::ostringstream config;
  config << "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" << port << "\nbackground=NO\n"
         << "run_as_launching_user=YES\nftp_username=" << (user != nullptr ? user->pw_name : "root") << "\n"
         << "seccomp_sandbox=NO\nsecure_chroot_dir=" << (folder / "empty").string() << "\n"
         << "anonymous_enable=YES\nlocal_enable=NO\nno_anon_password=YES\nanon_root=" << root.string() << "\n"
         << "write_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
         << "anon_other_write_enable=YES\nanon_world_readable_only=NO\nanon_umask=022\n"
         << "pasv_enable=YES\npasv_address=127.0.0.1\nconnect_from_port_20=NO\n"
         << "xferlog_enable=NO\nanon_max_rate=" << maxBytesPerSecond << "\n";
  writeFile(folder / "vsftpd.conf", config.str());
  FtpServer server = launch({KALKULO_VSFTPD, (folder / "vsftpd.conf").string()}, port);
  // Handed over even when the server did not start, so that stop() removes the folder in either
  // case.
  server.ownFolder_ = folder;
  server.user_ = "anonymous";
  server.password_ = "kalkulo-test";
  return server;
}

ChangeWatch::ChangeWatch() : changes_(::inotify_init1(IN_CLOEXEC)) {}

ChangeWatch::~ChangeWatch() {
  if (changes_ >= 0) ::close(changes_);
  if (process_ >= 0) ::close(process_);
}

bool ChangeWatch::add(const fs::path& path, std::uint32_t events) {
  // changes_ is -1 when inotify could not be set up; add() then returns false and the caller has
  // to look at intervals.
  const bool added = changes_ >= 0 && ::inotify_add_watch(changes_, path.c_str(), events) >= 0;
  watching_ = watching_ || added;
  return added;
}

void ChangeWatch::addProcess(pid_t pid) {
  // Only the first process is taken. A child that has already ended but was not yet waited for can
  // still be opened, and its descriptor is readable at once.
  if (pid > 0 && process_ < 0) process_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool ChangeWatch::ended() const {
  // A pidfd becomes readable when its process ends. The time limit of 0 makes this a question, not
  // a wait.
  pollfd ready{process_, POLLIN, 0};
  return process_ >= 0 && ::poll(&ready, 1, 0) > 0;
}

void ChangeWatch::wait(std::chrono::milliseconds within) const {
  // An inotify descriptor without a watch would never wake the poll, so it counts as nothing
  // watched.
  const int changes = watching_ ? changes_ : -1;
  if (changes < 0 && process_ < 0) return;
  // poll() skips an entry whose descriptor is negative, so either one may be absent.
  pollfd ready[2] = {{changes, POLLIN, 0}, {process_, POLLIN, 0}};
  // Callers cut the time left to whole milliseconds. The extra one makes 0.4 ms, cut to 0, a wait
  // of 1 ms instead of a busy loop; a negative time also becomes 1 ms.
  if (::poll(ready, 2, static_cast<int>(std::max<std::int64_t>(within.count(), 0)) + 1) > 0 &&
      (ready[0].revents & POLLIN) != 0) {
    // Takes the pending events away, or the next wait would return at once for the same change.
    // Their content does not matter, as callers read the log again.
    char events[4096];
    [[maybe_unused]] const ssize_t n = ::read(changes, events, sizeof events);
  }
}

FtpServer FtpServer::launch(const std::vector<std::string>& arguments, std::uint16_t knownPort) {
  FtpServer server;
  std::string logPattern = (fs::temp_directory_path() / "kalkulo-ftp-log-XXXXXX").string();
  const int logFd = ::mkstemp(logPattern.data());
  if (logFd < 0) return server;
  // Set before anything else can fail, so that stop() removes the file on every return below.
  server.logFile_ = logPattern;

  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // Read before the fork, for the child to compare with.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The server must not outlive the test process.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the parent died before prctl(), no signal would ever come; the child then has another
    // parent and ends here.
    if (::getppid() != parent) ::_exit(127);
    // A group of its own, so that stop() ends the processes it forks for its
    // sessions too (vsftpd), which cuts every connection.
    ::setpgid(0, 0);
    ::dup2(logFd, STDOUT_FILENO);
    ::dup2(logFd, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(logFd);
  if (pid < 0) return server;
  // From here on the object owns the process: any return leaves it to stop().
  server.pid_ = pid;

  // Wait until it tells on which port it listens, woken by its log; a
  // server that does not log it (a known port) is looked at every 20 ms.
  const std::regex portLine(R"((?:127\.0\.0\.1:|PORT )([0-9]+))");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Set up before the first look at the log, so that a line written between look and wait still
  // wakes it.
  ChangeWatch watch;
  const bool watchingLog = watch.add(server.logFile_, IN_MODIFY);
  watch.addProcess(pid);
  while (std::chrono::steady_clock::now() < deadline) {
    if (knownPort != 0 && listens(knownPort)) {
      server.port_ = knownPort;
      return server;
    }
    std::smatch match;
    // Kept in a variable because match points into it.
    const std::string text = server.log();
    if (knownPort == 0 && std::regex_search(text, match, portLine)) {
      server.port_ = static_cast<std::uint16_t>(std::stoi(match[1].str()));
      return server;
    }
    int status = 0;
    // Also collects the ended child. Its number may then be used again, so pid_ is cleared and
    // stop() signals nobody; the log stays to tell the reason.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      server.pid_ = -1;  // it ended without listening
      return server;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // With a port read from a watched log, the wait lasts until the log changes, the process ends
    // or the time is up.
    watch.wait(knownPort != 0 || !watchingLog ? std::min(left, std::chrono::milliseconds(20)) : left);
  }
  // Time ran out: the process may still run but port_ is 0, so running() is false and the
  // destructor ends it.
  return server;
}

// The source is left without process, log or folder, so its destructor has nothing to stop or
// delete.
FtpServer::FtpServer(FtpServer&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      port_(std::exchange(other.port_, 0)),
      logFile_(std::exchange(other.logFile_, {})),
      user_(other.user_),
      password_(other.password_),
      ownFolder_(std::exchange(other.ownFolder_, {})) {}

FtpServer& FtpServer::operator=(FtpServer&& other) noexcept {
  if (this != &other) {
    // The server held so far must go first, since its process and files would have no owner once
    // the fields are overwritten.
    stop();
    pid_ = std::exchange(other.pid_, -1);
    port_ = std::exchange(other.port_, 0);
    logFile_ = std::exchange(other.logFile_, {});
    user_ = other.user_;
    password_ = other.password_;
    ownFolder_ = std::exchange(other.ownFolder_, {});
  }
  return *this;
}

FtpServer::~FtpServer() { stop(); }

FtpEndpoint FtpServer::endpoint() const {
  FtpEndpoint endpoint;
  endpoint.host = "127.0.0.1";
  endpoint.port = port_;
  endpoint.user = user_;
  endpoint.password = password_;
  return endpoint;
}

std::string FtpServer::log() const { return logFile_.empty() ? std::string() : readFile(logFile_); }

bool FtpServer::waitUntilHolding(std::chrono::milliseconds within) const {
  const auto until = std::chrono::steady_clock::now() + within;
  ChangeWatch watch;
  const bool watchingLog = watch.add(logFile_, IN_MODIFY);
  watch.addProcess(pid_);
  for (;;) {
    // Looked at before the time limit, so a line that is already there counts even when within is
    // 0.
    if (log().find("HOLDING") != std::string::npos) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !watchingLog || watch.ended()) return false;
    watch.wait(left);
  }
}

void FtpServer::stop() {
  if (pid_ > 0) {
    // Up to 3 s to end on its own, then killed.
    ChangeWatch watch;
    // Watched before the signal, so that the wait below ends as soon as the process does. The
    // negative number in kill() means the whole group that launch() set up.
    watch.addProcess(pid_);
    ::kill(-pid_, SIGTERM);
    int status = 0;
    watch.wait(std::chrono::seconds(3));
    // Collects the child if it has ended. Otherwise the group is killed and the next waitpid() may
    // block, as SIGKILL cannot be ignored.
    if (::waitpid(pid_, &status, WNOHANG) != pid_) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    // Makes a second stop(), such as the destructor's after an explicit one, skip the signals.
    pid_ = -1;
  }
  port_ = 0;
  if (!logFile_.empty()) {
    std::error_code ec;
    fs::remove(logFile_, ec);
    logFile_.clear();
  }
  if (!ownFolder_.empty()) {
    std::error_code ec;
    fs::remove_all(ownFolder_, ec);
    ownFolder_.clear();
  }
}

std::uint16_t closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 makes bind() choose a free port, and getsockname() tells which. listen() is never
  // called, so nothing accepts there.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  // The result when the socket, bind() or getsockname() fails.
  std::uint16_t port = 1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

}  // namespace kalkulo::ftptest

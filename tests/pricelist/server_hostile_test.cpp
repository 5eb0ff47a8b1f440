// Hostile or broken FTP servers against the three operations that talk to
// the agency's server: the first download of data.vk, the remote date check
// and the availability refresh. Every case must end in a defined outcome,
// within our time limits, and write nothing but data.vk in the program's
// working directory (nothing beside it, nothing above it).
//
// Listings that no real file system can hold (names with "/" or "..") come
// from a small scripted server in this file; size limits and silence from
// pyftpdlib and the misbehaving test server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "availability/refresh.h"
#include "platform/crypto.h"
#include "platform/ftp.h"
#include "pricelist/header.h"
#include "pricelist/load.h"
#include "pricelist/remote.h"
#include "support/ftp_server.h"

namespace kalkulo {
namespace {

namespace fs = std::filesystem;
using ftptest::folderNames;
using ftptest::FtpServer;
using ftptest::ScratchDir;
using ftptest::shortLimits;
using ftptest::TestPassword;
using ftptest::TestUser;
using ftptest::writeFile;

// ---------------------------------------------------------------------------
// A scripted FTP server on 127.0.0.1, in threads of the test process: logs in
// TestUser, answers LIST with a fixed text (or 550), and RETR of any path with
// one fixed content. It records the commands it received.

class ScriptedServer {
 public:
  struct Script {
    std::string listing;
    bool listFails = false;
    std::string file;
  };

  explicit ScriptedServer(Script script) : script_(std::move(script)) {
    listener_ = listenOnLoopback(port_);
    if (listener_ >= 0) acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;
  ~ScriptedServer() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& session : sessions_) session.join();
    if (listener_ >= 0) ::close(listener_);
  }

  bool running() const { return listener_ >= 0; }
  FtpEndpoint endpoint() const { return FtpEndpoint{"127.0.0.1", port_, TestUser, TestPassword}; }
  std::vector<std::string> commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
  }

 private:
  static int listenOnLoopback(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(fd);
      return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
  }

  // Waits for fd to become readable, giving up when the server stops or
  // after limit.
  bool waitReadable(int fd, std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }

  void acceptLoop() {
    while (!stop_) {
      if (!waitReadable(listener_, std::chrono::hours(1))) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) sessions_.emplace_back([this, fd] { session(fd); });
    }
  }

  static bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  void session(int control) {
    int passive = -1;
    std::string buffer;
    auto reply = [&](const std::string& text) { sendAll(control, text + "\r\n"); };
    reply("220 scripted server");
    bool loggedIn = false;
    while (!stop_) {
      const std::size_t lf = buffer.find('\n');
      if (lf == std::string::npos) {
        if (!waitReadable(control, std::chrono::seconds(30))) break;
        char chunk[4096];
        const ssize_t n = ::recv(control, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        buffer.append(chunk, static_cast<std::size_t>(n));
        continue;
      }
      std::string line = buffer.substr(0, lf);
      buffer.erase(0, lf + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      {
        std::lock_guard lock(mutex_);
        commands_.push_back(line);
      }
      const std::string verb = line.substr(0, line.find(' '));
      const std::string argument = line.size() > verb.size() + 1 ? line.substr(verb.size() + 1) : std::string();
      if (verb == "USER") {
        reply("331 password please");
      } else if (verb == "PASS") {
        loggedIn = argument == TestPassword;
        reply(loggedIn ? "230 logged in" : "530 login incorrect");
      } else if (!loggedIn) {
        reply("530 log in first");
      } else if (verb == "PWD") {
        reply("257 \"/\" is the current directory");
      } else if (verb == "CWD") {
        reply("250 ok");
      } else if (verb == "TYPE" || verb == "NOOP") {
        reply("200 ok");
      } else if (verb == "EPSV") {
        if (passive >= 0) ::close(passive);
        std::uint16_t port = 0;
        passive = listenOnLoopback(port);
        reply("229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)");
      } else if (verb == "SIZE") {
        reply("213 " + std::to_string(script_.file.size()));
      } else if (verb == "LIST" || verb == "NLST" || verb == "RETR") {
        const bool refuse = verb != "RETR" && script_.listFails;
        if (refuse || passive < 0 || !waitReadable(passive, std::chrono::seconds(10))) {
          reply(refuse ? "550 Permission denied" : "425 no data connection");
        } else {
          const int data = ::accept4(passive, nullptr, nullptr, SOCK_CLOEXEC);
          reply("150 here it comes");
          const bool sent = sendAll(data, verb == "RETR" ? script_.file : script_.listing);
          ::close(data);
          reply(sent ? "226 done" : "426 transfer aborted");
        }
        if (passive >= 0) ::close(passive);
        passive = -1;
      } else if (verb == "QUIT") {
        reply("221 bye");
        break;
      } else {
        reply("502 not implemented");
      }
    }
    if (passive >= 0) ::close(passive);
    ::close(control);
  }

  Script script_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::vector<std::thread> sessions_;
  mutable std::mutex mutex_;
  std::vector<std::string> commands_;
};

// ---------------------------------------------------------------------------
// The program runs in its own directory; here a fresh "work" folder inside a
// scratch folder, made the current directory for the test, so that a file
// written by a relative name, or one that climbs out with "..", is seen.

class HostileServer : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    fs::create_directory(work);
    fs::current_path(work);
  }
  void TearDown() override { fs::current_path(previous); }

  // Nothing but the entries named may be in the working directory, and
  // nothing but the working directory beside it.
  void expectOnlyIn(const std::vector<std::string>& names) {
    EXPECT_EQ(folderNames(work), names);
    EXPECT_EQ(folderNames(scratch.path()), std::vector<std::string>{"work"});
  }

  ScratchDir scratch{"kalkulo-hostile"};
  const fs::path work = scratch / "work";
  fs::path previous;
};

const std::string FileLine = "-rw-r--r--   1 owner    group          42 Mar 15 10:00 ";
const std::string FolderLine = "drwxr-xr-x   2 owner    group        4096 Mar 15 10:00 ";
CipherKey testKey() {
  CipherKey key;
  key.key.fill(0x42);
  key.iv.fill(0x24);
  return key;
}

DownloadRules rules() {
  DownloadRules rules;
  rules.cipher = testKey();
  return rules;
}

// A whole price list, enciphered: only such a download becomes data.vk.
const std::string PriceListBytes = [] {
  const std::string_view text = "datum cenovnika,15.03.2026,x,2.5c,y,2026\r\n@\r\n@\r\n@\r\n@\r\n";
  const std::vector<std::uint8_t> cipher =
      encryptCts({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, testKey());
  return std::string(cipher.begin(), cipher.end());
}();
const std::string AvailabilityBytes = "1,A1,20260710,x,2,S,0\n";

struct Outcomes {
  LocalCopy copy;
  RefreshOutcome refresh;
  std::size_t records;
};

// The first download, then one availability refresh.
Outcomes runAgainst(const FtpEndpoint& endpoint, const fs::path& directory) {
  Outcomes outcomes{};
  FtpConnection ftp(endpoint, shortLimits());
  const bool offline = !connectFtp(ftp);
  outcomes.copy = ensureLocalPriceList(directory, offline, ftp, rules()).copy;
  ftp.close();
  AvailabilityFeed feed;
  outcomes.refresh = refreshAvailability(endpoint, feed, shortLimits());
  outcomes.records = feed.records.size();
  return outcomes;
}

struct NameCase {
  const char* label;
  std::string folder;        // the first folder of the listing
  std::string availability;  // the first name ending in "TXT"
  bool fetched;              // whether the downloads can be asked for at all
};

// Names from the server are remote paths only: whatever they hold, the local
// copy is data.vk in the working directory, and the availability file is
// read into memory. The server serves every path it is asked for.
TEST_F(HostileServer, ServerNamesNeverBecomeLocalPaths) {
  const std::vector<NameCase> cases = {
      {"parent folder", "..", "../AVAILTXT", true},
      {"climbing path", "../../escape", "../../escape/AVAILTXT", true},
      {"absolute path", "/tmp/kalkulo-hostile-abs", "/tmp/kalkulo-hostile-absTXT", true},
      {"slash inside", "a/b", "x/yTXT", true},
      {"current folder", ".", "./TXT", true},
      {"longest usual names", std::string(255, 'f'), std::string(252, 'a') + "TXT", true},
      // Longer than any request line the FTP client sends: the download
      // fails before it starts, and the partial file is removed.
      {"very long names", std::string(100000, 'f'), std::string(100000, 'a') + "TXT", false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.label);
    ScriptedServer server({FolderLine + c.folder + "\r\n" + FileLine + c.availability + "\r\n", false,
                           PriceListBytes});
    ASSERT_TRUE(server.running());
    const Outcomes outcomes = runAgainst(server.endpoint(), fs::current_path());
    EXPECT_EQ(outcomes.copy, c.fetched ? LocalCopy::Downloaded : LocalCopy::DownloadFailed);
    EXPECT_EQ(outcomes.refresh, c.fetched ? RefreshOutcome::Replaced : RefreshOutcome::DownloadFailed);
    if (c.fetched) {
      expectOnlyIn({"data.vk"});
      EXPECT_EQ(ftptest::readFile(work / "data.vk"), PriceListBytes);
      fs::remove(work / "data.vk");
    } else {
      expectOnlyIn({});
    }
    EXPECT_FALSE(fs::exists("/tmp/kalkulo-hostile-abs"));
    EXPECT_FALSE(fs::exists("/tmp/kalkulo-hostile-absTXT"));
  }
}

TEST_F(HostileServer, AHundredThousandEntriesAreReadToTheEnd) {
  std::string listing;
  for (int i = 0; i < 99998; ++i) listing += FileLine + "file" + std::to_string(i) + ".txt\r\n";
  listing += FolderLine + "20260315\r\n" + FileLine + "AVAIL001TXT\r\n";
  ScriptedServer server({listing, false, AvailabilityBytes});
  ASSERT_TRUE(server.running());

  FtpConnection ftp(server.endpoint(), shortLimits());
  ASSERT_TRUE(ftp.connect());
  const std::optional<std::string> text = ftp.list();
  ASSERT_TRUE(text.has_value());
  const std::vector<ListEntry> entries = parseListing(*text);
  ASSERT_EQ(entries.size(), 100000u);
  EXPECT_EQ(findPriceListFolder(ftp), "20260315");
  ftp.close();

  // The one file this server serves is the availability file: no price
  // list, so it never becomes data.vk.
  const Outcomes outcomes = runAgainst(server.endpoint(), fs::current_path());
  EXPECT_EQ(outcomes.copy, LocalCopy::DownloadFailed);
  EXPECT_EQ(outcomes.refresh, RefreshOutcome::Replaced);
  EXPECT_EQ(outcomes.records, 1u);
  expectOnlyIn({});
}

TEST_F(HostileServer, AListingBeyondItsLimitIsNoListing) {
  std::string listing;
  for (int i = 0; i < 2000; ++i) listing += FileLine + "file" + std::to_string(i) + ".txt\r\n";
  listing += FolderLine + "20260315\r\n" + FileLine + "AVAIL001TXT\r\n";
  ScriptedServer server({listing, false, AvailabilityBytes});
  ASSERT_TRUE(server.running());
  FtpLimits limits = shortLimits();
  limits.maxListingBytes = 64 * 1024;

  FtpConnection ftp(server.endpoint(), limits);
  ASSERT_TRUE(connectFtp(ftp));
  EXPECT_EQ(ensureLocalPriceList(fs::current_path(), false, ftp, rules()).copy, LocalCopy::ServerUnusable);
  AvailabilityFeed feed;
  feed.lastStamp = u"OLD00001";
  feed.records = decodeAvailability(AvailabilityBytes);
  EXPECT_EQ(refreshAvailability(server.endpoint(), feed, limits), RefreshOutcome::Unreachable);
  EXPECT_EQ(feed.records.size(), 1u);  // unchanged
  expectOnlyIn({});
}

// Login succeeds, LIST is refused: the start-up treats the server as
// unusable, the date check is skipped, the refresh keeps its records.
TEST_F(HostileServer, AFailingListAfterAGoodLogin) {
  ScriptedServer server({"", true, PriceListBytes});
  ASSERT_TRUE(server.running());

  FtpConnection ftp(server.endpoint(), shortLimits());
  ASSERT_TRUE(connectFtp(ftp));
  EXPECT_EQ(ensureLocalPriceList(fs::current_path(), false, ftp, rules()).copy, LocalCopy::ServerUnusable);
  expectOnlyIn({});

  AvailabilityFeed feed;
  feed.lastStamp = u"OLD00001";
  feed.records = decodeAvailability(AvailabilityBytes);
  EXPECT_EQ(refreshAvailability(server.endpoint(), feed, shortLimits()), RefreshOutcome::Unreachable);
  EXPECT_EQ(feed.lastStamp, u"OLD00001");
  EXPECT_EQ(feed.records.size(), 1u);

  writeFile(work / "data.vk", PriceListBytes);
  LockedFile local;
  ASSERT_TRUE(local.open(work / "data.vk"));
  PriceListHeader header{u"15.03.2026", 2026, std::u16string(AppVersion)};
  const UpdateOutcome update =
      checkForUpdates(header, false, server.endpoint(), local, work / "data.vk", shortLimits());
  EXPECT_EQ(update.check, UpdateCheck::UpToDate);
  EXPECT_FALSE(update.remoteChecked);
  EXPECT_FALSE(update.localCopyDeleted);
  expectOnlyIn({"data.vk"});

  // The server saw LIST and refused it; no file was ever asked for.
  for (const std::string& command : server.commands()) EXPECT_NE(command.rfind("RETR", 0), 0u) << command;
}

// A server that accepts the connection and never says a word, and one that
// logs in and then falls silent: each operation gives up within our limits.
TEST_F(HostileServer, ASilentServerEndsEveryOperation) {
  for (const char* mode : {"silent", "stall-reply"}) {
    SCOPED_TRACE(mode);
    FtpServer server = FtpServer::misbehaving(mode);
    ASSERT_TRUE(server.running()) << server.log();
    const auto start = std::chrono::steady_clock::now();

    FtpConnection ftp(server.endpoint(), shortLimits());
    const bool online = connectFtp(ftp);
    EXPECT_EQ(online, std::string(mode) == "stall-reply");
    const LocalCopy copy = ensureLocalPriceList(fs::current_path(), !online, ftp, rules()).copy;
    EXPECT_EQ(copy, online ? LocalCopy::ServerUnusable : LocalCopy::Missing);
    ftp.close();

    AvailabilityFeed feed;
    EXPECT_EQ(refreshAvailability(server.endpoint(), feed, shortLimits()), RefreshOutcome::Unreachable);
    EXPECT_TRUE(feed.lastStamp.empty());

    writeFile(work / "data.vk", PriceListBytes);
    LockedFile local;
    ASSERT_TRUE(local.open(work / "data.vk"));
    PriceListHeader header{u"15.03.2026", 2026, std::u16string(AppVersion)};
    const UpdateOutcome update =
        checkForUpdates(header, false, server.endpoint(), local, work / "data.vk", shortLimits());
    EXPECT_EQ(update.check, UpdateCheck::UpToDate);
    EXPECT_FALSE(update.remoteChecked);
    expectOnlyIn({"data.vk"});
    local.close();
    fs::remove(work / "data.vk");

    // Each of the four waits is bounded by the 2-second limits (with room
    // for a loaded machine); without them this would never end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  }
}

// The availability file is read into memory up to a limit; a larger file is
// not kept (no records, its stamp recorded so that it is not fetched again)
// and is written nowhere.
TEST_F(HostileServer, AnAvailabilityFileBeyondTheLimitGivesNoRecords) {
  ScratchDir root{"kalkulo-hostile-root"};
  std::string lines;
  while (lines.size() < 4096) lines += AvailabilityBytes;
  writeFile(root / "SMALL001TXT", lines);
  FtpServer server = FtpServer::pyftpdlib(root.path());
  ASSERT_TRUE(server.running()) << server.log();

  struct LimitCase {
    std::size_t maxBytes;
    RefreshOutcome expected;
  };
  for (const LimitCase& c : {LimitCase{lines.size() - 1, RefreshOutcome::DownloadFailed},
                             LimitCase{lines.size(), RefreshOutcome::Replaced}}) {
    SCOPED_TRACE(c.maxBytes);
    AvailabilityFeed feed;
    feed.records = decodeAvailability(AvailabilityBytes);
    EXPECT_EQ(refreshAvailability(server.endpoint(), feed, shortLimits(), c.maxBytes), c.expected);
    EXPECT_EQ(feed.lastStamp, u"SMALL001");
    EXPECT_EQ(feed.records.empty(), c.expected == RefreshOutcome::DownloadFailed);
  }
  expectOnlyIn({});
}

// The same at the program's own limit, with a sparse file one MiB past it.
TEST_F(HostileServer, AnAvailabilityFilePastTheDefaultLimitGivesNoRecords) {
  ScratchDir root{"kalkulo-hostile-root"};
  writeFile(root / "HUGE0001TXT", AvailabilityBytes);
  fs::resize_file(root / "HUGE0001TXT", MaxAvailabilityBytes + 1024 * 1024);
  FtpServer server = FtpServer::pyftpdlib(root.path());
  ASSERT_TRUE(server.running()) << server.log();

  AvailabilityFeed feed;
  feed.records = decodeAvailability(AvailabilityBytes);
  EXPECT_EQ(refreshAvailability(server.endpoint(), feed, shortLimits()), RefreshOutcome::DownloadFailed);
  EXPECT_TRUE(feed.records.empty());
  EXPECT_EQ(feed.lastStamp, u"HUGE0001");
  // Once recorded, the same file is not fetched again.
  EXPECT_EQ(refreshAvailability(server.endpoint(), feed, shortLimits()), RefreshOutcome::Kept);
  expectOnlyIn({});
}

}  // namespace
}  // namespace kalkulo

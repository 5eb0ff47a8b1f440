#include "platform/ftp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "pricelist/remote.h"
#include "support/ftp_server.h"

namespace kalkulo {

void PrintTo(const ListEntry& entry, std::ostream* os) {
  *os << (entry.isFolder ? "folder '" : "file '") << entry.name << "' " << entry.size << " '" << entry.modified << "'";
}

namespace {

using ftptest::FtpServer;
using ftptest::ScratchDir;
using ftptest::shortLimits;
using ftptest::writeFile;

TEST(FtpUrl, EscapesEverySegmentOfServerNames) {
  FtpEndpoint endpoint{"127.0.0.1", 2121, "u", "p"};
  EXPECT_EQ(ftpUrl(endpoint, ""), "ftp://127.0.0.1:2121/");
  EXPECT_EQ(ftpUrl(endpoint, "20250315/data.vk"), "ftp://127.0.0.1:2121/20250315/data.vk");
  EXPECT_EQ(ftpUrl(endpoint, "a b/data.vk"), "ftp://127.0.0.1:2121/a%20b/data.vk");
  EXPECT_EQ(ftpUrl(endpoint, "x?y#z%/data.vk"), "ftp://127.0.0.1:2121/x%3Fy%23z%25/data.vk");
  EXPECT_EQ(ftpUrl(endpoint, "CR\r\nLF"), "ftp://127.0.0.1:2121/CR%0D%0ALF");
}

class FtpAgainstServer : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(root / "0-notes.txt", "notes");
    writeFile(root / "20250315/data.vk", "price list bytes");
    writeFile(root / "a b/data.vk", "in a folder with a blank");
    writeFile(root / "AVAIL001TXT", "abc");
    server = FtpServer::pyftpdlib(root.path());
    ASSERT_TRUE(server.running()) << server.log();
  }
  ScratchDir root{"kalkulo-ftp-root"};
  FtpServer server;
};

TEST_F(FtpAgainstServer, LogsInListsAndFindsTheFirstFolder) {
  FtpConnection ftp(server.endpoint(), shortLimits());
  ASSERT_TRUE(ftp.connect());
  EXPECT_TRUE(ftp.isConnected());
  const auto text = ftp.list();
  ASSERT_TRUE(text.has_value());
  const std::vector<ListEntry> entries = parseListing(*text);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "0-notes.txt");
  EXPECT_FALSE(entries[0].isFolder);
  EXPECT_EQ(entries[0].size, "5");
  EXPECT_EQ(entries[3].name, "a b");
  EXPECT_TRUE(entries[3].isFolder);
  EXPECT_EQ(findPriceListFolder(ftp), "20250315");
}

TEST_F(FtpAgainstServer, DownloadsIntoMemoryAndFile) {
  FtpConnection ftp(server.endpoint(), shortLimits());
  ASSERT_TRUE(ftp.connect());
  EXPECT_EQ(ftp.downloadToMemory("a b/data.vk", 1000), "in a folder with a blank");
  EXPECT_EQ(ftp.downloadToMemory("20250315/data.vk", 16), "price list bytes");  // exactly the limit

  EXPECT_EQ(ftp.downloadToMemory("20250315/data.vk", 15), std::nullopt);
  EXPECT_EQ(ftp.lastError(), FtpError::TooLarge);

  EXPECT_EQ(ftp.downloadToMemory("20250315/missing.vk", 1000), std::nullopt);
  EXPECT_EQ(ftp.lastError(), FtpError::Refused);

  ScratchDir local;
  ASSERT_TRUE(ftp.downloadToFile("20250315/data.vk", local / "copy"));
  EXPECT_EQ(ftptest::readFile(local / "copy"), "price list bytes");
  EXPECT_EQ(ftp.lastError(), FtpError::None);
}

TEST_F(FtpAgainstServer, AnOverlongListingIsRefused) {
  FtpLimits limits = shortLimits();
  limits.maxListingBytes = 100;  // the listing of four entries is longer
  FtpConnection ftp(server.endpoint(), limits);
  EXPECT_EQ(ftp.list(), std::nullopt);
  EXPECT_EQ(ftp.lastError(), FtpError::TooLarge);
}

TEST_F(FtpAgainstServer, AnOperationAfterCloseLogsInAgain) {
  FtpConnection ftp(server.endpoint(), shortLimits());
  ASSERT_TRUE(ftp.connect());
  ftp.close();
  EXPECT_FALSE(ftp.isConnected());
  EXPECT_EQ(findPriceListFolder(ftp), "20250315");
}

// Listings and downloads in turn, as at start-up, all on the one login.
TEST_F(FtpAgainstServer, TransfersInTurnShareOneLogin) {
  FtpConnection ftp(server.endpoint(), shortLimits());
  ASSERT_TRUE(ftp.connect());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(findPriceListFolder(ftp), "20250315");
    EXPECT_EQ(ftp.downloadToMemory("AVAIL001TXT", 100), "abc");  // same folder as the listing
    EXPECT_EQ(ftp.downloadToMemory("20250315/data.vk", 100), "price list bytes");
  }
  ftp.close();
  const std::string log = server.log();
  std::size_t logins = 0;
  for (std::size_t at = log.find("logged in"); at != std::string::npos; at = log.find("logged in", at + 1)) ++logins;
  EXPECT_EQ(logins, 1u) << log;
}

TEST_F(FtpAgainstServer, AMovedFromConnectionFailsEveryOperation) {
  FtpConnection ftp(server.endpoint(), shortLimits());
  ASSERT_TRUE(ftp.connect());
  FtpConnection taken(std::move(ftp));
  EXPECT_TRUE(taken.isConnected());
  EXPECT_TRUE(taken.list().has_value());

  EXPECT_FALSE(ftp.isConnected());  // NOLINT(bugprone-use-after-move): what the test is about
  EXPECT_FALSE(ftp.connect());
  EXPECT_EQ(ftp.lastError(), FtpError::Connect);
  EXPECT_EQ(ftp.list(), std::nullopt);
  EXPECT_EQ(ftp.downloadToMemory("20250315/data.vk", 100), std::nullopt);
  ScratchDir local;
  EXPECT_FALSE(ftp.downloadToFile("20250315/data.vk", local / "copy"));
  EXPECT_FALSE(std::filesystem::exists(local / "copy"));
  EXPECT_EQ(ftp.bytesReceived(), 0u);
  ftp.cancel();
  ftp.close();
  FtpConnection other(server.endpoint(), shortLimits());
  ftp = std::move(other);
  EXPECT_TRUE(ftp.list().has_value()) << "a moved-from connection takes a new one";
  EXPECT_TRUE(taken.list().has_value()) << "and the cancel of the old one did not reach the moved one";
}

TEST_F(FtpAgainstServer, RefusedLoginFailsEveryOperation) {
  FtpEndpoint wrong = server.endpoint();
  wrong.password = "not-the-password";
  // The server answers a wrong password only after a pause of its own (3 s),
  // longer than the short limits.
  FtpConnection ftp(wrong);
  EXPECT_FALSE(ftp.connect());
  EXPECT_EQ(ftp.lastError(), FtpError::Login);
  EXPECT_EQ(findPriceListFolder(ftp), std::nullopt);
}

TEST(FtpFailures, ServerDownFailsToConnect) {
  FtpConnection ftp(FtpEndpoint{"127.0.0.1", ftptest::closedPort(), "u", "p"}, shortLimits());
  EXPECT_FALSE(ftp.connect());
  EXPECT_EQ(ftp.lastError(), FtpError::Connect);
}

// Why a connection failed is kept: the cause, libcurl's code and text, and
// the server's last reply.
TEST(FtpFailures, TheCauseAndItsDetailAreKept) {
  FtpServer odd = FtpServer::misbehaving("odd-greeting");
  ASSERT_TRUE(odd.running()) << odd.log();
  const struct {
    const char* label;
    FtpEndpoint endpoint;
    FtpCause cause;
    int curlCode;
    std::string reply;
  } cases[] = {
      {"refused", FtpEndpoint{"127.0.0.1", ftptest::closedPort(), "u", "p"}, FtpCause::ConnectionRefused, 7, ""},
      {"odd greeting", odd.endpoint(), FtpCause::OddReply, 8, "200 this is not a greeting"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    FtpConnection ftp(c.endpoint, shortLimits());
    EXPECT_FALSE(ftp.connect());
    const FtpFailure failure = ftp.lastFailure();
    EXPECT_EQ(failure.error, FtpError::Connect);
    EXPECT_EQ(failure.cause, c.cause);
    EXPECT_EQ(failure.curlCode, c.curlCode);
    EXPECT_FALSE(failure.curlText.empty());
    EXPECT_EQ(failure.lastReply, c.reply);
  }
}

// Each of these servers stops in the middle; our time limit of 2 s must end
// the wait (the generous bound only guards against a hang).
struct StallCase {
  const char* mode;
  bool connects;
  bool downloadInsteadOfList;
};

const std::vector<StallCase> StallCases = {
    {"silent", false, false},
    {"stall-reply", true, false},
    {"stall-data", true, true},
};

TEST(FtpFailures, ASilentServerHitsOurTimeLimit) {
  for (const StallCase& c : StallCases) {
    FtpServer server = FtpServer::misbehaving(c.mode);
    ASSERT_TRUE(server.running()) << server.log();
    FtpConnection ftp(server.endpoint(), shortLimits());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ftp.connect(), c.connects) << c.mode;
    if (c.connects) {
      if (c.downloadInsteadOfList) {
        EXPECT_EQ(ftp.downloadToMemory("20250315/data.vk", 1 << 20), std::nullopt) << c.mode;
      } else {
        EXPECT_EQ(ftp.list(), std::nullopt) << c.mode;
      }
    }
    EXPECT_EQ(ftp.lastError(), FtpError::Timeout) << c.mode;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << c.mode;
  }
}

TEST(FtpFailures, ABrokenTransferIsNotASuccess) {
  for (const char* mode : {"drop-data", "short-226"}) {
    FtpServer server = FtpServer::misbehaving(mode);
    ASSERT_TRUE(server.running()) << server.log();
    FtpConnection ftp(server.endpoint(), shortLimits());
    ASSERT_TRUE(ftp.connect()) << mode;
    EXPECT_EQ(findPriceListFolder(ftp), "20250315") << mode;
    std::size_t received = 0;
    EXPECT_FALSE(ftp.download("20250315/data.vk", [&received](std::string_view chunk) {
      received += chunk.size();
      return true;
    })) << mode;
    EXPECT_EQ(ftp.lastError(), FtpError::Transfer) << mode;
    EXPECT_GT(received, 0u) << mode;
  }
}

// Each bound ends a transfer that would otherwise go on for hours, within
// a few seconds of the (short) limit: the withheld final reply within the
// stall limit (libcurl of itself would wait a minute for it).
struct BoundCase {
  const char* label;
  const char* mode;
  FtpLimits limits;
  std::uint64_t maxBytes;
  FtpError error;
  std::chrono::seconds within;
};

TEST(FtpFailures, EveryBoundEndsTheTransfer) {
  FtpLimits slow = shortLimits();  // under 1 KiB/s for 2 s
  slow.minBytesPerSecond = 1024;
  slow.slowSeconds = 2;
  FtpLimits deadline = shortLimits();  // the drip alone would pass the stall and speed limits
  deadline.minBytesPerSecond = 1;
  deadline.slowSeconds = 100;
  deadline.deadlineSeconds = 3;
  FtpLimits stall = shortLimits();  // the data moves at full speed; only the final reply is missing
  stall.stallSeconds = 3;
  const std::vector<BoundCase> cases = {
      {"minimum average speed", "drip", slow, UINT64_MAX, FtpError::Timeout, std::chrono::seconds(12)},
      {"deadline", "drip", deadline, UINT64_MAX, FtpError::Timeout, std::chrono::seconds(12)},
      {"final reply withheld", "no-226", stall, UINT64_MAX, FtpError::Timeout, std::chrono::seconds(3 + 2)},
      {"announced size past the limit", "huge-size", shortLimits(), 1 << 20, FtpError::TooLarge,
       std::chrono::seconds(12)},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.label);
    FtpServer server = FtpServer::misbehaving(c.mode);
    ASSERT_TRUE(server.running()) << server.log();
    FtpConnection ftp(server.endpoint(), c.limits);
    ASSERT_TRUE(ftp.connect());
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t received = 0;
    EXPECT_FALSE(ftp.download(
        "20250315/data.vk",
        [&received](std::string_view chunk) {
          received += chunk.size();
          return true;
        },
        c.maxBytes));
    EXPECT_EQ(ftp.lastError(), c.error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, c.within);
    EXPECT_EQ(ftp.bytesReceived(), received);
    if (c.error == FtpError::TooLarge) {
      EXPECT_EQ(received, 0u) << "aborted on the announcement";
    }
  }
}

TEST(FtpFailures, AnotherThreadCancelsATransferAndWatchesItsProgress) {
  FtpServer server = FtpServer::misbehaving("drip");
  ASSERT_TRUE(server.running()) << server.log();
  FtpLimits limits = shortLimits();
  limits.minBytesPerSecond = 1;
  limits.slowSeconds = 100;
  FtpConnection ftp(server.endpoint(), limits);
  // The watcher wakes at every piece that arrives (or after 10 s) and reads
  // the count from the connection.
  std::mutex arrivedMutex;
  std::condition_variable arrived;
  std::uint64_t seen = 0;
  std::thread watcher([&] {
    std::unique_lock lock(arrivedMutex);
    arrived.wait_for(lock, std::chrono::seconds(10), [&ftp] { return ftp.bytesReceived() >= 4; });
    seen = ftp.bytesReceived();
    ftp.cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ftp.download("20250315/data.vk", [&](std::string_view) {
    { const std::lock_guard lock(arrivedMutex); }
    arrived.notify_all();
    return true;
  }));
  watcher.join();
  EXPECT_EQ(ftp.lastError(), FtpError::Cancelled);
  EXPECT_GE(seen, 4u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  EXPECT_FALSE(ftp.connect()) << "a cancelled connection stays cancelled";
  EXPECT_EQ(ftp.lastError(), FtpError::Cancelled);
}

// A receiver that refuses the data, or throws, aborts the transfer; nothing
// is thrown through libcurl.
TEST(FtpFailures, ARefusingReceiverAbortsTheTransfer) {
  FtpServer server = FtpServer::misbehaving("short-226");
  ASSERT_TRUE(server.running()) << server.log();
  const std::function<bool(std::string_view)> receivers[] = {
      [](std::string_view) { return false; },
      [](std::string_view) -> bool { throw std::bad_alloc(); },
  };
  for (const auto& receiver : receivers) {
    FtpConnection ftp(server.endpoint(), shortLimits());
    EXPECT_FALSE(ftp.download("20250315/data.vk", receiver));
    EXPECT_EQ(ftp.lastError(), FtpError::LocalWrite);
  }
}

// Another thread cancels while the server holds the operation; the stall
// limit is the real one (30 s), so only the cancel can end the wait. The
// connection is closed too, as the program does on its way out.
TEST(FtpCancel, EndsAWaitingOperationFromAnotherThread) {
  for (const StallCase& c : StallCases) {
    SCOPED_TRACE(c.mode);
    FtpServer server = FtpServer::misbehaving(c.mode);
    ASSERT_TRUE(server.running()) << server.log();
    FtpLimits limits;
    limits.cancel = std::make_shared<FtpCancel>();
    FtpConnection ftp(server.endpoint(), limits);
    if (c.connects) {
      ASSERT_TRUE(ftp.connect());
    }

    const auto start = std::chrono::steady_clock::now();
    // Cancels once the server holds the operation (or after 10 s).
    std::thread canceller([&limits, &server] {
      server.waitUntilHolding(std::chrono::seconds(10));
      limits.cancel->cancel();
    });
    bool ok = true;
    if (!c.connects) {
      ok = ftp.connect();
    } else if (c.downloadInsteadOfList) {
      ok = ftp.downloadToMemory("20250315/data.vk", 1 << 20).has_value();
      EXPECT_EQ(ftp.bytesReceived(), 50000u);  // what came before the stall
    } else {
      ok = ftp.list().has_value();
    }
    canceller.join();
    ftp.close();
    EXPECT_FALSE(ok);
    EXPECT_EQ(ftp.lastError(), FtpError::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // Every later operation fails at once.
    EXPECT_FALSE(ftp.connect());
    EXPECT_EQ(ftp.lastError(), FtpError::Cancelled);
  }
}

// The server answers the login and then nothing, QUIT included: closing a
// cancelled connection does not wait for that answer.
TEST(FtpCancel, ClosingACancelledConnectionDoesNotWaitForTheServer) {
  FtpServer server = FtpServer::misbehaving("stall-reply");
  ASSERT_TRUE(server.running()) << server.log();
  FtpLimits limits;  // 30 s stall limit
  limits.cancel = std::make_shared<FtpCancel>();
  FtpConnection ftp(server.endpoint(), limits);
  ASSERT_TRUE(ftp.connect());
  const auto start = std::chrono::steady_clock::now();
  limits.cancel->cancel();
  ftp.close();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(FtpAgainstServer, ACancelledConnectionOfItsOwnFailsAtOnce) {
  FtpConnection ftp(server.endpoint(), shortLimits());
  ASSERT_TRUE(ftp.connect());
  ftp.cancel();
  EXPECT_EQ(ftp.list(), std::nullopt);
  EXPECT_EQ(ftp.lastError(), FtpError::Cancelled);
  // Other connections are not touched.
  FtpConnection other(server.endpoint(), shortLimits());
  EXPECT_TRUE(other.list().has_value());
}

}  // namespace
}  // namespace kalkulo

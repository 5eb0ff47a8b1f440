// Closing the window while a name lookup of the server hangs: the program
// ends at once, without waiting for the lookup (which would otherwise hold
// the worker until the system's resolver gives up).
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/messages.h"
#include "app/startup.h"
#include "platform/text.h"
#include "app_support.h"
#include "support/ftp_server.h"
#include "support/stalled_lookup.h"

namespace kalkulo {
namespace {

using Clock = std::chrono::steady_clock;

class CloseDuringLookup : public StartupObserver {
 public:
  bool stalled = false;
  Clock::time_point closed;
  void eventLoopEntered(MainWindow& window, EventLoop&) override {
    // From here on the server's name is not answered: the first refresh
    // began before the loop, so the next one (its period shortened below)
    // waits in its lookup.
    stalledlookup::stallFromNow();
    QTimer::singleShot(0, &window, [this, &window] {
      stalled = QTest::qWaitFor([] { return stalledlookup::waiting() > 0; }, 10000);
      closed = Clock::now();
      window.close();
    });
  }
};

TEST(NameLookup, ClosingDuringAStalledLookupEndsAtOnce) {
  apptest::qtApp();
  ftptest::ScratchDir root{"kalkulo-server"};
  ftptest::FtpServer server = apptest::serveSample(root.path());
  ASSERT_TRUE(server.running()) << server.log();
  ftptest::ScratchDir work{"kalkulo-work"};
  std::string settings = apptest::settingsFileText(server.port(), ftptest::TestUser, ftptest::TestPassword);
  settings.replace(settings.find("127.0.0.1"), 9, stalledlookup::StalledHost);
  ftptest::writeFile(work / "kalkulo.ini", settings);

  // Should the program wait for the lookup, it ends 10 s after the start
  // here (a failure), not never.
  std::promise<void> finished;
  std::thread releaser([done = finished.get_future()] {
    done.wait_for(std::chrono::seconds(10));
    stalledlookup::release();
  });

  apptest::MessageAnswerer answerer;
  CloseDuringLookup steps;
  Startup startup(work.path(), &steps);
  startup.setLoopTiming(LoopTiming{100, FirstListingWaitMs});
  EXPECT_EQ(startup.run(), 0);
  const auto ended = Clock::now();
  finished.set_value();
  releaser.join();
  EXPECT_TRUE(steps.stalled);
  // The bound guards against the wait for the lookup (released 10 s after
  // the start); the program's own work after Close takes milliseconds, and
  // the bound leaves a loaded machine room.
  EXPECT_LT(ended - steps.closed, std::chrono::seconds(5));
  EXPECT_TRUE(answerer.messages.empty());
}

// A name that does not resolve: the notice says so, naming the host, and
// the log holds libcurl's code and text without the host's name. (After the
// stalled host's lookups fail at once from release() on, when they stall.)
TEST(NameLookup, AFailedLookupIsNamedAndLogged) {
  apptest::qtApp();
  stalledlookup::stallFromNow();
  stalledlookup::release();
  ftptest::ScratchDir work{"kalkulo-work"};
  std::string settings = apptest::settingsFileText(ftptest::closedPort(), ftptest::TestUser, ftptest::TestPassword);
  settings.replace(settings.find("127.0.0.1"), 9, stalledlookup::StalledHost);
  ftptest::writeFile(work / "kalkulo.ini", settings);
  ftptest::writeFile(work / "data.vk",
                     apptest::encipher(apptest::samplePriceListText(), apptest::testCipherKey()));

  apptest::MessageAnswerer answerer;
  struct Closer : StartupObserver {
    void eventLoopEntered(MainWindow& window, EventLoop&) override {
      QTimer::singleShot(0, &window, [&window] { window.close(); });
    }
  } steps;
  Startup startup(work.path(), &steps);
  EXPECT_EQ(startup.run(), 0);
  ASSERT_FALSE(answerer.messages.empty());
  EXPECT_EQ(apptest::q16(answerer.messages[0].text),
            std::u16string(OfflineNotice) +
                u" Ime servera 'stalled-lookup.test' ne može da se pronađe: proverite vezu sa internetom i podešavanje "
                u"'ftp/host' u datoteci kalkulo.ini. Tehnički detalji su zapisani u datoteci '" +
                utf8ToUtf16((work / "kalkulo.log").string()) + u"'.");
  const std::string log = ftptest::readFile(work / "kalkulo.log");
  EXPECT_NE(log.find(" connection test: connect failed (cause host-not-found); libcurl 6: "), std::string::npos) << log;
  EXPECT_EQ(log.find(stalledlookup::StalledHost), std::string::npos) << log;
}

}  // namespace
}  // namespace kalkulo

// What kalkulo-tool publishes, a client's start takes: the real start-up of
// the program, with its window offscreen, against pyftpdlib with a writable
// account and against Debian's vsftpd.
#include <QTest>
#include <gtest/gtest.h>

#include "app/startup.h"
#include "app_support.h"
#include "support/ftp_server.h"
#include "support/tool_run.h"

namespace kalkulo {
namespace {

using ftptest::FtpServer;
using ftptest::ScratchDir;

// Ends the run by itself: the first recalculation that has offers is recorded and the window is
// closed, and the test reads the recorded values once run() has returned.
class Watcher : public StartupObserver {
 public:
  void eventLoopEntered(MainWindow& window, EventLoop& loop) override {
    QObject::connect(&loop, &EventLoop::offersRecalculated, &window, [this, &window](int items, bool offers) {
      // Recalculations without offers are passed over, and those after the first hit leave the
      // recorded values as they are.
      if (!offers || listed) return;
      listed = true;
      itemCount = items;
      title = apptest::q16(window.windowTitle());
      // A zero timer closes the window from the event loop, after the handlers of this signal have
      // returned, not in the middle of the emission.
      QTimer::singleShot(0, &window, [&window] { window.close(); });
    });
    // Fallback when no offers come within 20 seconds: the window closes with listed still false,
    // so the test fails on its expectations and does not wait on.
    QTimer::singleShot(20000, &window, [&window] { window.close(); });
  }
  bool listed = false;
  int itemCount = 0;
  std::u16string title;
};

// The parameter picks the server: true for vsftpd, false for pyftpdlib.
class PublishedStart : public ::testing::TestWithParam<bool> {};

TEST_P(PublishedStart, AClientStartListsTheOffersOfThePublishedList) {
  apptest::qtApp();
  ScratchDir root("kalkulo-server");
  ScratchDir staff("kalkulo-staff");
  ScratchDir client("kalkulo-client");
  FtpServer server = GetParam() ? FtpServer::vsftpd(root.path()) : FtpServer::writable(root.path());
  ASSERT_TRUE(server.running()) << server.log();
  const FtpEndpoint endpoint = server.endpoint();
  const std::string settings = apptest::settingsFileText(endpoint.port, endpoint.user, std::string(endpoint.password.view()));
  ftptest::writeFile(staff / "kalkulo.ini", settings);
  ftptest::writeFile(staff / "cenovnik.txt", apptest::samplePriceListText());
  ftptest::writeFile(staff / "raspolozivost.TXT", apptest::sampleAvailabilityText());

  const tooltest::ToolRun list = tooltest::runTool({"publish", "cenovnik.txt"}, staff.path());
  ASSERT_EQ(list.exitCode, 0) << list.out << list.err;
  const tooltest::ToolRun availability =
      tooltest::runTool({"publish-availability", "raspolozivost.TXT"}, staff.path());
  ASSERT_EQ(availability.exitCode, 0) << availability.out << availability.err;

  // The client folder gets the same settings but neither data file, so the offers have to come
  // from the server.
  ftptest::writeFile(client / "kalkulo.ini", settings);
  apptest::MessageAnswerer answerer;
  Watcher watcher;
  Startup startup(client.path(), &watcher, ftptest::shortLimits());
  EXPECT_EQ(startup.run(), 0);
  EXPECT_TRUE(answerer.messages.empty());
  EXPECT_TRUE(watcher.listed);
  EXPECT_GT(watcher.itemCount, 0);
  EXPECT_EQ(watcher.title, u"Veluna Kalkulo v2.5c - Datum cenovnika: 15.03.2026 (x64)");
}

// Gives the cases readable names in place of the indexes 0 and 1; googletest takes only letters,
// digits and underscores here.
std::string serverName(const ::testing::TestParamInfo<bool>& server) { return server.param ? "vsftpd" : "pyftpdlib"; }

INSTANTIATE_TEST_SUITE_P(Servers, PublishedStart, ::testing::Values(false, true), serverName);

}  // namespace
}  // namespace kalkulo

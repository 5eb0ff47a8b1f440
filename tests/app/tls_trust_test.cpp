// A server that spoke TLS at one start and at the next answers AUTH with 500,
// as a man in the middle who strips TLS would: the password is not sent, and
// the start-up notice names the server and how to accept the change.
#include <QTimer>
#include <gtest/gtest.h>

#include "app/startup.h"
#include "app_support.h"
#include "platform/known_servers.h"
#include "platform/text.h"
#include "support/ftp_server.h"
#include "support/scripted_ftp_server.h"
#include "support/tcp_forwarder.h"

namespace kalkulo {
namespace {

using apptest::q16;

// Lets a start-up run to its end unattended: it closes the window once the event loop is entered,
// and looped records that the start got that far.
class CloseAtLoopEntry : public StartupObserver {
 public:
  bool looped = false;
  void eventLoopEntered(MainWindow& window, EventLoop&) override {
    looped = true;
    // The zero timer leaves the close to the loop's next turn instead of doing it inside this
    // callback. With the window as context, the timer is dropped if the window is destroyed first.
    QTimer::singleShot(0, &window, [&window] { window.close(); });
  }
};

TEST(TlsTrust, AServerThatSpokeTlsAndNowRefusesItGetsNoPasswordAndIsNamed) {
  apptest::qtApp();
  ftptest::ScratchDir root{"kalkulo-server"};
  ftptest::writeFile(root / "15032026" / "data.vk",
                     apptest::encipher(apptest::samplePriceListText(), apptest::testCipherKey()));
  ftptest::ScratchDir certificate{"kalkulo-cert"};
  ftptest::FtpServer tlsServer = ftptest::FtpServer::serve("127.0.0.1", root.path(), true, certificate.path());
  ASSERT_TRUE(tlsServer.running()) << tlsServer.log();
  // Both starts connect to the forwarder's port, never to a server's own. The address stays the
  // same when the server behind it changes, so the entry remembered at the first start still
  // matches at the second.
  ftptest::TcpForwarder forwarder(tlsServer.port());
  ASSERT_TRUE(forwarder.running());
  ftptest::ScratchDir work{"kalkulo-work"};
  ftptest::writeFile(work / "kalkulo.ini",
                     apptest::settingsFileText(forwarder.port(), ftptest::TestUser, ftptest::TestPassword));
  const std::string server = "127.0.0.1:" + std::to_string(forwarder.port());

  {  // The first start: the price list over TLS, the server remembered.
    // The scope destroys this answerer and Startup before the second pair is made, so the second
    // start can know of the first only through the files in the work folder.
    apptest::MessageAnswerer answerer;
    CloseAtLoopEntry steps;
    Startup startup(work.path(), &steps, ftptest::shortLimits());
    EXPECT_EQ(startup.run(), 0);
    EXPECT_TRUE(steps.looped);
    EXPECT_TRUE(answerer.messages.empty());
    const auto known = readKnownServers(work / KnownServersFileName);
    ASSERT_TRUE(known.has_value());
    EXPECT_TRUE(known->contains(server));
  }

  ftptest::ScriptedServer stripper({"", false, ""});
  ASSERT_TRUE(stripper.running());
  // Only the forwarder's target changes here; kalkulo.ini and the known-servers file stay as the
  // first start left them.
  forwarder.retarget(stripper.endpoint().port);
  apptest::MessageAnswerer answerer;
  CloseAtLoopEntry steps;
  Startup startup(work.path(), &steps, ftptest::shortLimits());
  // Both starts return 0, so the exit code cannot tell them apart; the message and the recorded
  // commands do.
  EXPECT_EQ(startup.run(), 0);
  EXPECT_TRUE(steps.looped) << "the program goes on with its local copy";
  ASSERT_EQ(answerer.messages.size(), 1u);
  const std::u16string text = q16(answerer.messages[0].text);
  EXPECT_EQ(answerer.messages[0].caption, "Obaveštenje");
  EXPECT_NE(text.find(u"Server '" + utf8ToUtf16(server) + u"' je ranije uspostavljao šifrovanu vezu"),
            std::u16string::npos);
  EXPECT_NE(text.find(u"obrišite red '" + utf8ToUtf16(server) + u"' iz datoteke '" +
                      utf8ToUtf16((work / KnownServersFileName).string()) + u"'"),
            std::u16string::npos);
  const std::vector<std::string> commands = stripper.commands();
  // Without this check the loop below would pass on an empty list, even if the client had never
  // reached the second server.
  EXPECT_FALSE(commands.empty());
  for (const std::string& command : commands) {
    EXPECT_FALSE(command.starts_with("USER") || command.starts_with("PASS")) << command;
  }
}

}  // namespace
}  // namespace kalkulo

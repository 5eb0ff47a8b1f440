// The start-up sequence end to end: settings, the real FTP server (or an
// unreachable port for offline), the local copy, the window and the message
// boxes, answered by the test.
#include <QTest>
#include <gtest/gtest.h>

#include "app/messages.h"
#include "app/startup.h"
#include "app_support.h"
#include "support/ftp_server.h"

namespace kalkulo {
namespace {

using apptest::Message;
using apptest::q16;
using ftptest::FtpServer;
using ftptest::ScratchDir;

const std::u16string Title = u"Veluna Kalkulo v2.5c - Datum cenovnika: 15.03.2026 (x64)";

// Watches the run: whether the window was shown, and what the first
// listing with offers looked like; then closes the window as a user would.
class Watcher : public StartupObserver {
 public:
  void windowShown(MainWindow& window) override {
    shown = true;
    titleWhenShown = q16(window.windowTitle());
  }
  void eventLoopEntered(MainWindow& window, EventLoop& loop) override {
    entered = true;
    QObject::connect(&loop, &EventLoop::offersRecalculated, &window, [this, &window](int items, bool offers) {
      if (!offers || listed) return;
      listed = true;
      itemCount = items;
      title = q16(window.windowTitle());
      for (int i = 0; i < window.treeOffers->topLevelItemCount(); ++i) {
        if (window.treeOffers->topLevelItem(i)->text(0).startsWith("(prodato)")) ++soldCount;
      }
      QTimer::singleShot(0, &window, [&window] { window.close(); });
    });
    // Never hang a test run: close after a while in any case.
    QTimer::singleShot(20000, &window, [&window] { window.close(); });
  }
  bool shown = false;
  bool entered = false;
  bool listed = false;
  int itemCount = 0;
  int soldCount = 0;
  std::u16string title;
  std::u16string titleWhenShown;
};

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { apptest::qtApp(); }

  // The server: the price list in a folder named after its date, and the
  // availability file.
  void serve(const std::string& folder = "15032026", const std::string& text = apptest::samplePriceListText()) {
    ftptest::writeFile(serverRoot / folder / "data.vk", apptest::encipher(text, apptest::testCipherKey()));
    ftptest::writeFile(serverRoot / "raspolozivost.TXT", apptest::sampleAvailabilityText());
    server = FtpServer::pyftpdlib(serverRoot.path());
    ASSERT_TRUE(server.running()) << server.log();
    writeSettings(server.port());
  }
  void writeSettings(std::uint16_t port) {
    ftptest::writeFile(work / "kalkulo.ini",
                       apptest::settingsFileText(port, ftptest::TestUser, ftptest::TestPassword));
  }
  void goOffline() { writeSettings(ftptest::closedPort()); }
  void localCopy(const std::string& text = apptest::samplePriceListText()) {
    ftptest::writeFile(work / "data.vk", apptest::encipher(text, apptest::testCipherKey()));
  }
  int run() {
    Startup startup(work.path(), &watcher, ftptest::shortLimits());
    return startup.run();
  }
  static void expectBox(const Message& m, bool problem, std::u16string_view text) {
    EXPECT_EQ(q16(m.caption), problem ? u"Problem" : u"Obaveštenje");
    EXPECT_EQ(m.icon, problem ? QMessageBox::Critical : QMessageBox::Information);
    EXPECT_EQ(q16(m.text), text);
    EXPECT_EQ(m.format, Qt::PlainText);
    EXPECT_EQ(m.buttonCount, 1);
    EXPECT_TRUE(m.modal);
  }

  ScratchDir work{"kalkulo-work"};
  ScratchDir serverRoot{"kalkulo-server"};
  FtpServer server;
  Watcher watcher;
  apptest::MessageAnswerer answerer;
};

TEST_F(StartupTest, FirstStartOnlineDownloadsTheCopyAndListsOffers) {
  serve();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(answerer.messages.empty());
  EXPECT_TRUE(std::filesystem::is_regular_file(work / "data.vk"));
  EXPECT_EQ(watcher.titleWhenShown, u"Veluna Kalkulo");
  EXPECT_TRUE(watcher.listed);
  EXPECT_EQ(watcher.title, Title);
}

TEST_F(StartupTest, OfflineWithoutLocalCopyTwoMessagesAndNoWindow) {
  goOffline();
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(answerer.messages.size(), 2u);
  expectBox(answerer.messages[0], false, OfflineNotice);
  expectBox(answerer.messages[1], true, MissingCopyError);
  EXPECT_FALSE(answerer.messages[0].windowVisible);
  EXPECT_FALSE(answerer.messages[1].windowVisible);
  EXPECT_FALSE(watcher.shown);
  EXPECT_FALSE(std::filesystem::exists(work / "data.vk"));
}

TEST_F(StartupTest, OfflineWithLocalCopyRunsWithoutAvailability) {
  localCopy();
  goOffline();
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(answerer.messages.size(), 1u);
  expectBox(answerer.messages[0], false, OfflineNotice);
  EXPECT_FALSE(answerer.messages[0].windowVisible);  // before the window
  EXPECT_TRUE(watcher.listed);
  EXPECT_EQ(watcher.title, Title);
  EXPECT_EQ(watcher.soldCount, 0);
}

struct BrokenCopy {
  const char* name;
  bool folder;           // a folder named data.vk instead of a file
  std::string content;   // the file's bytes
  std::u16string text;   // the message
};

TEST_F(StartupTest, ABrokenLocalCopyIsReportedOverTheShownWindow) {
  const std::string notAPriceList = apptest::encipher("Datum cenovnika,15.03.2026,x,2.5c,y,2026\r\n",
                                                      apptest::testCipherKey());
  const std::vector<BrokenCopy> cases = {
      {"garbage", false, std::string(40, 'x'), u"Fajl cenovnika 'data.vk' nije ispravan. Izvršenje se obustavlja."},
      {"empty", false, "", u"Fajl cenovnika 'data.vk' nije ispravan. Izvršenje se obustavlja."},
      {"wrong signature", false, notAPriceList,
       u"Fajl cenovnika 'data.vk' nije ispravan. Izvršenje se obustavlja."},
      {"folder", true, "", u"Fajl 'data.vk' nije pronađen u direktorijumu ove aplikacije. Izvršenje se obustavlja."},
  };
  serve();
  for (const BrokenCopy& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(work / "data.vk");
    if (c.folder) {
      std::filesystem::create_directory(work / "data.vk");
    } else {
      ftptest::writeFile(work / "data.vk", c.content);
    }
    answerer.messages.clear();
    watcher = Watcher{};
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(answerer.messages.size(), 1u);
    expectBox(answerer.messages[0], true, c.text);
    EXPECT_TRUE(answerer.messages[0].windowVisible);
    EXPECT_TRUE(watcher.shown);
    EXPECT_FALSE(watcher.entered);
    EXPECT_TRUE(std::filesystem::exists(work / "data.vk"));  // left in place
  }
}

TEST_F(StartupTest, AnotherPriceListOnTheServerDeletesTheCopyAndEnds) {
  // The local copy also requires another version: the price-list notice
  // comes first and alone.
  for (const char* header : {"datum cenovnika,15.03.2026,x,2.5c,y,2026,,", "datum cenovnika,15.03.2026,x,2.6,y,2026,,"}) {
    SCOPED_TRACE(header);
    localCopy(apptest::sampleWithHeader(header));
    std::filesystem::permissions(work / "data.vk", std::filesystem::perms::owner_read);  // read-only
    if (!server.running()) serve("16032026");
    answerer.messages.clear();
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(answerer.messages.size(), 1u);
    expectBox(answerer.messages[0], false, NewPriceListNotice);
    EXPECT_TRUE(answerer.messages[0].windowVisible);
    EXPECT_FALSE(std::filesystem::exists(work / "data.vk"));
    EXPECT_FALSE(watcher.entered);
  }
}

TEST_F(StartupTest, AnotherRequiredVersionIsAnnouncedAndTheCopyStays) {
  serve();
  localCopy(apptest::sampleWithHeader("datum cenovnika,15.03.2026,x,2.5C,y,2026,,"));
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(answerer.messages.size(), 1u);
  expectBox(answerer.messages[0], false,
            u"Pronađena je nova verzija aplikacije Veluna Kalkulo (v2.5C). Molimo vas da preuzmete novu verziju na "
            u"www.veluna.example");
  EXPECT_TRUE(answerer.messages[0].windowVisible);
  EXPECT_TRUE(std::filesystem::exists(work / "data.vk"));
  EXPECT_EQ(watcher.titleWhenShown, u"Veluna Kalkulo");
  EXPECT_FALSE(watcher.entered);
}

// The user closes the window while start-up is still reading the price
// list: the program ends instead of running on without a window.
TEST_F(StartupTest, ClosingTheWindowDuringStartUpEndsTheProgram) {
  struct Closer : Watcher {
    void windowShown(MainWindow& window) override {
      Watcher::windowShown(window);
      window.close();
    }
  } closer;
  serve();
  localCopy();
  Startup startup(work.path(), &closer, ftptest::shortLimits());
  EXPECT_EQ(startup.run(), 0);
  EXPECT_TRUE(closer.entered);
  EXPECT_FALSE(closer.listed);
  EXPECT_TRUE(answerer.messages.empty());
}

TEST_F(StartupTest, ASettingsProblemNamesTheSettingAndEnds) {
  struct Case {
    const char* name;
    std::string ini;  // empty: no settings file at all
    std::u16string text;  // after the path of kalkulo.ini
  };
  const std::string good = apptest::settingsFileText(ftptest::closedPort(), "u", "p");
  auto without = [&](const std::string& line) {
    std::string text = good;
    text.erase(text.find(line), line.size() + 1);
    return text;
  };
  std::string badKey = good;
  badKey.replace(badKey.find(apptest::testKeyHex()), 32, "not-hex");
  const std::u16string file = q16(QString::fromStdString((work / "kalkulo.ini").string()));
  const std::vector<Case> cases = {
      {"no file", "", u"Datoteka sa podešavanjima " + file +
                          u" nije pronađena ili ne može da se pročita. Izvršenje se obustavlja."},
      {"no password", without("password=p"),
       u"Podešavanje 'ftp/password' nedostaje u datoteci " + file + u". Izvršenje se obustavlja."},
      {"bad key", badKey, u"Podešavanje 'pricelist/key' u datoteci " + file + u" nije ispravno. Izvršenje se obustavlja."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(work / "kalkulo.ini");
    if (!c.ini.empty()) ftptest::writeFile(work / "kalkulo.ini", c.ini);
    answerer.messages.clear();
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(answerer.messages.size(), 1u);
    expectBox(answerer.messages[0], true, c.text);
    EXPECT_EQ(answerer.messages[0].text.indexOf("not-hex"), -1);
    EXPECT_FALSE(watcher.shown);
  }
}

}  // namespace
}  // namespace kalkulo

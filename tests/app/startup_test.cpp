// The start-up sequence end to end: settings, the real FTP server (or an
// unreachable port for offline), the local copy, the window and the message
// boxes, answered by the test.
#include <QTest>
#include <gtest/gtest.h>

#include "app/messages.h"
#include "app/startup.h"
#include "app_support.h"
#include "platform/signature.h"
#include "support/ftp_server.h"
#include "support/read_only.h"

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
  void writeSettings(std::uint16_t port, const std::string& password = ftptest::TestPassword) {
    ftptest::writeFile(work / "kalkulo.ini", apptest::settingsFileText(port, ftptest::TestUser, password));
  }
  void goOffline() { writeSettings(ftptest::closedPort()); }
  void localCopy(const std::string& text = apptest::samplePriceListText()) {
    ftptest::writeFile(work / "data.vk", apptest::encipher(text, apptest::testCipherKey()));
  }
  int run(FtpLimits limits = ftptest::shortLimits()) {
    Startup startup(work.path(), &watcher, limits);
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

TEST_F(StartupTest, ARefusedLoginIsNotCalledABrokenConnection) {
  serve();
  writeSettings(server.port(), "wrong-password");
  FtpLimits limits = ftptest::shortLimits();
  // pyftpdlib pauses 3 s before it refuses a login (the login is part of the
  // connect time).
  limits.connectTimeoutSeconds = 8;
  limits.stallSeconds = 8;
  EXPECT_EQ(run(limits), 0);
  ASSERT_EQ(answerer.messages.size(), 2u);
  expectBox(answerer.messages[0], false,
            u"Server je odbio prijavu: korisničko ime ili lozinka nisu ispravni (podešavanja 'ftp/user' i "
            u"'ftp/password' u datoteci kalkulo.ini). Rad se privremeno nastavlja sa lokalnom kopijom cenovnika. "
            u"Prikaz raspoloživosti smeštajnih kapaciteta nije moguć.");
  expectBox(answerer.messages[1], true, MissingCopyError);
  EXPECT_FALSE(watcher.shown);
}

TEST_F(StartupTest, AFailedFirstDownloadSaysSoAndKeepsNothing) {
  struct Case {
    const char* name;
    std::string served;  // empty: no data.vk in the folder
    std::u16string text;
  };
  const std::vector<Case> cases = {
      {"not a whole price list", apptest::encipher("datum cenovnika,15.03.2026,x,2.5c,y,2026\r\nno sections\r\n",
                                                    apptest::testCipherKey()),
       u"Preuzeti cenovnik 'data.vk' nije potpun ili nije ispravan i nije sačuvan. Pokušajte ponovo kasnije. "
       u"Izvršenje se obustavlja."},
      {"refused by the server", "",
       u"Server je odbio preuzimanje cenovnika 'data.vk' ili je javio grešku. Izvršenje se obustavlja."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.stop();
    std::filesystem::remove_all(serverRoot / "15032026");
    if (c.served.empty()) {
      ftptest::writeFile(serverRoot / "15032026/readme.txt", "no list here");
    } else {
      ftptest::writeFile(serverRoot / "15032026/data.vk", c.served);
    }
    server = FtpServer::pyftpdlib(serverRoot.path());
    ASSERT_TRUE(server.running()) << server.log();
    writeSettings(server.port());
    answerer.messages.clear();
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(answerer.messages.size(), 1u);
    expectBox(answerer.messages[0], true, c.text);
    EXPECT_FALSE(watcher.shown);
    EXPECT_EQ(ftptest::folderNames(work.path()), std::vector<std::string>{"kalkulo.ini"});
  }
}

TEST_F(StartupTest, AnOutdatedCopyThatCannotBeDeletedIsAProblemNamingIt) {
  localCopy();
  serve("16032026");
  const ftptest::ReadOnlyFolder readOnly(work.path());
  if (!readOnly.ok()) GTEST_SKIP() << "this file system cannot make a folder read-only";
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(answerer.messages.size(), 1u);
  expectBox(answerer.messages[0], true,
            u"Pronađena je nova verzija Veluna cenovnika, ali zastarela lokalna kopija " +
                q16(QString::fromStdString((work / "data.vk").string())) +
                u" ne može da se obriše. Obrišite je ručno i pokrenite aplikaciju ponovo. Izvršenje se obustavlja.");
  EXPECT_TRUE(std::filesystem::exists(work / "data.vk"));
}

TEST_F(StartupTest, WithAPublicKeyOnlyASignedCopyIsUsed) {
  const std::optional<SigningKey> agency = generateSigningKey();
  ASSERT_TRUE(agency);
  serve();
  const std::string list = ftptest::readFile(serverRoot / "15032026/data.vk");
  const SignatureBytes signature =
      *signBytes(agency->privatePem, {reinterpret_cast<const std::uint8_t*>(list.data()), list.size()});
  ftptest::writeFile(serverRoot / "15032026/data.vk.sig", std::string(signature.begin(), signature.end()));
  std::string ini = ftptest::readFile(work / "kalkulo.ini");
  ini.insert(ini.find("[agency]"), "[pricelist]\npublicKey=" + toHex(agency->publicKey) + "\n\n");
  ftptest::writeFile(work / "kalkulo.ini", ini);

  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(answerer.messages.empty());
  EXPECT_TRUE(watcher.listed);
  EXPECT_EQ(ftptest::folderNames(work.path()), (std::vector<std::string>{"data.vk", "data.vk.sig", "kalkulo.ini"}));

  std::filesystem::remove(work / "data.vk.sig");
  watcher = Watcher{};
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(answerer.messages.size(), 1u);
  expectBox(answerer.messages[0], true,
            u"Fajl cenovnika 'data.vk' nije potpisan ključem agencije ili je izmenjen (potpis 'data.vk.sig' nedostaje "
            u"ili ne odgovara). Izvršenje se obustavlja.");
  EXPECT_TRUE(answerer.messages[0].windowVisible);
  EXPECT_FALSE(watcher.entered);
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

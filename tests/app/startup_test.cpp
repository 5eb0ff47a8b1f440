// The start-up sequence end to end: settings, the server, the local copy, the
// window and the message boxes, answered by the test. The server is the
// in-process fake behind the connections that start-up makes; a few starts
// run against a real FTP server (pyftpdlib) for the wire, and offline is a
// real connection to a port where nothing listens.
#include <QTest>
#include <sys/stat.h>

#include <algorithm>
#include <stdexcept>
#include <gtest/gtest.h>

#include "app/messages.h"
#include "app/startup.h"
#include "app_support.h"
#include "platform/signature.h"
#include "platform/text.h"
#include "support/fake_ftp.h"
#include "support/ftp_server.h"
#include "support/read_only.h"

namespace kalkulo {
namespace {

using apptest::Message;
using apptest::q16;
using ftptest::FakeFtp;
using ftptest::FtpServer;
using ftptest::ScratchDir;

const std::u16string Title = u"Veluna Kalkulo v2.5c - Datum cenovnika: 15.03.2026 (x64)";

// The port of the settings that stands for the fake server: start-up's
// connections to it are made on the fake. Nothing listens there.
constexpr std::uint16_t FakePort = 21;

std::string enciphered(const std::string& text) { return apptest::encipher(text, apptest::testCipherKey()); }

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

// The sample price list with another date in its header.
std::string sampleDated(std::string_view date) {
  std::string text = apptest::samplePriceListText();
  text.replace(text.find("15.03.2026"), 10, date);
  return text;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { apptest::qtApp(); }

  // The server: the price list in a folder named after its date, and the
  // availability file; on the fake, or on the wire.
  void serve(const std::string& folder = "15032026", const std::string& text = apptest::samplePriceListText()) {
    fake.putFile(folder + "/data.vk", enciphered(text));
    fake.putFile("raspolozivost.TXT", apptest::sampleAvailabilityText());
    writeSettings(FakePort);
  }
  void serveOnWire(const std::string& folder = "15032026", const std::string& text = apptest::samplePriceListText()) {
    ftptest::writeFile(serverRoot / folder / "data.vk", enciphered(text));
    ftptest::writeFile(serverRoot / "raspolozivost.TXT", apptest::sampleAvailabilityText());
    server = FtpServer::pyftpdlib(serverRoot.path());
    ASSERT_TRUE(server.running()) << server.log();
    writeSettings(server.port());
  }
  // Start-up's connections: on the fake for its port, real ones otherwise;
  // each made with the limits of a job, which can cancel it.
  FtpConnector connector() {
    return [this](const FtpEndpoint& endpoint, const FtpLimits& limits) -> std::unique_ptr<FtpReader> {
      EXPECT_TRUE(limits.cancel) << "a connection that ending the program cannot stop";
      if (endpoint.port == FakePort) return fake.openConnection();
      return makeFtpConnection(endpoint, limits);
    };
  }
  void writeSettings(std::uint16_t port, const std::string& password = ftptest::TestPassword) {
    ftptest::writeFile(work / "kalkulo.ini", apptest::settingsFileText(port, ftptest::TestUser, password));
  }
  void goOffline() {
    offlinePort = ftptest::closedPort();
    writeSettings(offlinePort);
  }
  // The notice of goOffline's refused connection, with a local copy or
  // without one.
  std::u16string refusedNotice(bool withCopy) const {
    const std::u16string refused = u" Server '127.0.0.1:" + utf8ToUtf16(std::to_string(offlinePort)) +
                                   u"' je odbio vezu: na tom portu ne radi FTP server ili veza nije dozvoljena.";
    const std::u16string detail =
        u" Tehnički detalji su zapisani u datoteci '" + utf8ToUtf16((work / "kalkulo.log").string()) + u"'.";
    if (withCopy) return std::u16string(OfflineNotice) + refused + detail;
    return u"Postoji problem sa internet konekcijom." + refused +
           u" Bez veze sa serverom cenovnik ne može da se preuzme." + detail;
  }
  void localCopy(const std::string& text = apptest::samplePriceListText()) {
    ftptest::writeFile(work / "data.vk", enciphered(text));
  }
  int run(FtpLimits limits = ftptest::shortLimits()) {
    Startup startup(work.path(), &watcher, limits, connector());
    return startup.run();
  }
  // One start whose only message box is the given one.
  void startExpecting(bool problem, std::u16string_view text) {
    answerer.messages.clear();
    watcher = Watcher{};
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(answerer.messages.size(), 1u);
    expectBox(answerer.messages[0], problem, text);
  }
  static void expectBox(const Message& m, bool problem, std::u16string_view text) {
    EXPECT_EQ(q16(m.caption), problem ? u"Problem" : u"Obaveštenje");
    EXPECT_EQ(m.icon, problem ? QMessageBox::Critical : QMessageBox::Information);
    EXPECT_EQ(q16(m.text), text);
    EXPECT_EQ(m.format, Qt::PlainText);
    EXPECT_EQ(m.buttonCount, 1);
    EXPECT_TRUE(m.modal);
  }

  std::uint16_t offlinePort = 0;
  ScratchDir work{"kalkulo-work"};
  FakeFtp fake;
  ScratchDir serverRoot{"kalkulo-server"};  // of the server on the wire
  FtpServer server;
  Watcher watcher;
  apptest::MessageAnswerer answerer;
};

// On the wire.
TEST_F(StartupTest, FirstStartOnlineDownloadsTheCopyAndListsOffers) {
  serveOnWire();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(answerer.messages.empty());
  EXPECT_TRUE(std::filesystem::is_regular_file(work / "data.vk"));
  EXPECT_EQ(watcher.titleWhenShown, u"Veluna Kalkulo");
  EXPECT_TRUE(watcher.listed);
  EXPECT_EQ(watcher.title, Title);
}

// The start-up connection serves the update check too: a first start, whose
// download closes it, logs in again for the check; a start with a local copy
// logs in only for the connection test and the first availability refresh.
// Two connections each: the start-up connection and the refresh's.
TEST_F(StartupTest, TheUpdateCheckUsesTheStartupConnection) {
  serve();
  const struct {
    const char* label;
    int logins;
  } starts[] = {{"first start, downloading the copy", 3}, {"with the local copy", 2}};
  for (const auto& start : starts) {
    SCOPED_TRACE(start.label);
    watcher = Watcher{};
    const int loginsBefore = fake.logins();
    const int connectionsBefore = fake.connectionsOpened();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(answerer.messages.empty());
    EXPECT_TRUE(watcher.listed);
    EXPECT_EQ(watcher.title, Title);
    EXPECT_EQ(fake.logins() - loginsBefore, start.logins);
    EXPECT_EQ(fake.connectionsOpened() - connectionsBefore, 2);
  }
}

TEST_F(StartupTest, OfflineWithoutLocalCopyTwoMessagesAndNoWindow) {
  goOffline();
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(answerer.messages.size(), 2u);
  // Nothing says that work goes on with a local copy.
  expectBox(answerer.messages[0], false, refusedNotice(false));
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
  expectBox(answerer.messages[0], false, refusedNotice(true));
  EXPECT_FALSE(answerer.messages[0].windowVisible);  // before the window
  EXPECT_TRUE(watcher.listed);
  EXPECT_EQ(watcher.title, Title);
  EXPECT_EQ(watcher.soldCount, 0);
}

// The refused connection's detail is in the log, without the settings'
// values.
TEST_F(StartupTest, TheLogHoldsTheDetailOfAFailedConnection) {
  localCopy();
  goOffline();
  EXPECT_EQ(run(), 0);
  const std::string log = ftptest::readFile(work / "kalkulo.log");
  const std::string expected =
      " connection test: connect failed (cause connection-refused); libcurl 7: Failed to connect to [ftp/host] port " +
      std::to_string(offlinePort);
  EXPECT_NE(log.find(expected), std::string::npos) << log;
  EXPECT_NE(log.find("; server's last reply: none\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("127.0.0.1"), std::string::npos) << log;
  EXPECT_EQ(log.find(ftptest::TestPassword), std::string::npos) << log;
  EXPECT_EQ(log.find(ftptest::TestUser), std::string::npos) << log;
}

// A failed availability refresh leaves its detail in the log, as a failed
// connection does; the window goes on with the list.
TEST_F(StartupTest, TheLogHoldsTheDetailOfAFailedRefresh) {
  localCopy();
  serve();
  fake.brokenDownloads["raspolozivost.TXT"] = FtpError::Timeout;
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(answerer.messages.empty());
  EXPECT_TRUE(watcher.listed);
  const std::string log = ftptest::readFile(work / "kalkulo.log");
  EXPECT_NE(log.find(" availability refresh: timeout failed"), std::string::npos) << log;
}

// A step that throws on its worker ends the run with a message, not with the
// program's abort.
TEST_F(StartupTest, AThrowingStepEndsTheRunWithAMessage) {
  serve();
  struct Throwing : StartupObserver {
    void loadingPriceList() override { throw std::runtime_error("test failure"); }
  };
  for (const bool withCopy : {true, false}) {
    SCOPED_TRACE(withCopy ? "read ahead" : "read after the download");
    std::filesystem::remove(work / "data.vk");
    if (withCopy) localCopy();
    answerer.messages.clear();
    Throwing throwing;
    Startup startup(work.path(), &throwing, ftptest::shortLimits(), connector());
    EXPECT_EQ(startup.run(), 0);
    ASSERT_EQ(answerer.messages.size(), 1u);
    expectBox(answerer.messages[0], true,
              u"Došlo je do neočekivane greške u radu aplikacije (test failure). Izvršenje se obustavlja.");
  }
}

struct BrokenCopy {
  const char* name;
  bool folder;           // a folder named data.vk instead of a file
  std::string content;   // the file's bytes
  std::u16string text;   // the message
};

TEST_F(StartupTest, ABrokenLocalCopyIsReportedOverTheShownWindow) {
  const std::string notAPriceList = enciphered("Datum cenovnika,15.03.2026,x,2.5c,y,2026\r\n");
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

TEST_F(StartupTest, AnotherPriceListOnTheServerReplacesTheCopyAndEnds) {
  // The server's list is downloaded and checked before it replaces the copy.
  const std::string newer = sampleDated("16.03.2026");
  serve("16032026", newer);
  // The local copy also requires another version: the price-list notice
  // comes first and alone.
  for (const char* header : {"datum cenovnika,15.03.2026,x,2.5c,y,2026,,", "datum cenovnika,15.03.2026,x,2.6,y,2026,,"}) {
    SCOPED_TRACE(header);
    localCopy(apptest::sampleWithHeader(header));
    std::filesystem::permissions(work / "data.vk", std::filesystem::perms::owner_read);  // read-only
    startExpecting(false, NewPriceListNotice);
    EXPECT_TRUE(answerer.messages[0].windowVisible);
    EXPECT_EQ(ftptest::readFile(work / "data.vk"), enciphered(newer));
    EXPECT_FALSE(watcher.entered);
  }

  // The next start runs with it.
  answerer.messages.clear();
  watcher = Watcher{};
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(answerer.messages.empty());
  EXPECT_TRUE(watcher.listed);
  EXPECT_EQ(watcher.title, u"Veluna Kalkulo v2.5c - Datum cenovnika: 16.03.2026 (x64)");
}

// Never back in time on the server's word: the copy stays, the user is told
// once, and the program goes on with it.
TEST_F(StartupTest, AnOlderPriceListOnTheServerNeverReplacesTheCopy) {
  serve();
  localCopy(sampleDated("20.04.2026"));
  const std::string copy = ftptest::readFile(work / "data.vk");
  startExpecting(
      false,
      u"Cenovnik na serveru (direktorijum 15032026) nosi datum 15.03.2026, stariji od lokalne kopije (datum "
      u"20.04.2026), pa nije preuzet: aplikacija se ne vraća na stariji cenovnik. Rad se nastavlja sa lokalnom "
      u"kopijom cenovnika sa datumom 20.04.2026. Ako stariji cenovnik treba ponovo da važi, administrator servera "
      u"treba da ga objavi u direktorijumu sa kasnijim datumom.");
  EXPECT_TRUE(answerer.messages[0].windowVisible);
  EXPECT_TRUE(watcher.listed);
  EXPECT_EQ(ftptest::readFile(work / "data.vk"), copy);
  EXPECT_EQ(ftptest::folderNames(work.path()),
            (std::vector<std::string>{"data.vk", "kalkulo.ini", WindowGeometryFileName}));
}

// The administrator has made the new folder and not yet uploaded into it.
TEST_F(StartupTest, AnEmptyNewFolderKeepsTheCopyAndTheProgramGoesOn) {
  serve();
  fake.remove("15032026/data.vk");
  fake.remove("15032026");
  fake.putFolder("16032026");
  localCopy();
  const std::string copy = ftptest::readFile(work / "data.vk");
  startExpecting(
      false,
      u"Noviji cenovnik na serveru (direktorijum 16032026) nije mogao da se preuzme: fajl 'data.vk' još nije "
      u"postavljen u taj direktorijum ili ga server ne daje. Rad se nastavlja sa lokalnom kopijom cenovnika sa "
      u"datumom 15.03.2026. Biće ponovo potražen pri sledećem pokretanju.");
  EXPECT_TRUE(answerer.messages[0].windowVisible);
  EXPECT_TRUE(watcher.listed);
  EXPECT_EQ(watcher.title, Title);
  EXPECT_EQ(ftptest::readFile(work / "data.vk"), copy);
  // (And the window's remembered place, written when it was closed, and the
  // log with the refused download.)
  EXPECT_EQ(ftptest::folderNames(work.path()),
            (std::vector<std::string>{"data.vk", "kalkulo.ini", "kalkulo.log", WindowGeometryFileName}));
  EXPECT_NE(ftptest::readFile(work / "kalkulo.log").find(" update download: refused failed"), std::string::npos);
}

// An older list uploaded into a newer folder: each start refuses it, says
// why, and goes on; nothing is deleted and no start asks for another.
TEST_F(StartupTest, AListDatedOtherThanItsFolderNeverLoops) {
  serve("16032026");  // holds the list of 15.03.2026
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE(start);
    startExpecting(
        false,
        u"Cenovnik u direktorijumu 16032026 na serveru nosi datum 15.03.2026, a ime direktorijuma kaže "
        u"16.03.2026, pa nije preuzet. Rad se nastavlja sa lokalnom kopijom cenovnika sa datumom 15.03.2026. "
        u"Administrator servera treba da cenovnik postavi u direktorijum nazvan po njegovom datumu (DDMMGGGG).");
    EXPECT_TRUE(watcher.listed);
    EXPECT_EQ(watcher.title, Title);
    // (And the window's remembered place, written when it was closed.)
    EXPECT_EQ(ftptest::folderNames(work.path()),
              (std::vector<std::string>{"data.vk", "kalkulo.ini", WindowGeometryFileName}));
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
  Startup startup(work.path(), &closer, ftptest::shortLimits(), connector());
  EXPECT_EQ(startup.run(), 0);
  EXPECT_TRUE(closer.entered);
  EXPECT_FALSE(closer.listed);
  EXPECT_TRUE(answerer.messages.empty());
}

// On the wire.
TEST_F(StartupTest, ARefusedLoginIsNotCalledABrokenConnection) {
  serveOnWire();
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
            u"'ftp/password' u datoteci kalkulo.ini). Bez veze sa serverom cenovnik ne može da se preuzme.");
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
      {"not a whole price list", enciphered("datum cenovnika,15.03.2026,x,2.5c,y,2026\r\nno sections\r\n"),
       u"Preuzeti cenovnik 'data.vk' nije potpun ili nije ispravan i nije sačuvan. Pokušajte ponovo kasnije. "
       u"Izvršenje se obustavlja."},
      {"refused by the server", "",
       u"Server je odbio preuzimanje cenovnika 'data.vk' ili je javio grešku. Izvršenje se obustavlja."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake = FakeFtp{};
    if (c.served.empty()) {
      fake.putFile("15032026/readme.txt", "no list here");
    } else {
      fake.putFile("15032026/data.vk", c.served);
    }
    writeSettings(FakePort);
    answerer.messages.clear();
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(answerer.messages.size(), 1u);
    expectBox(answerer.messages[0], true, c.text);
    EXPECT_FALSE(watcher.shown);
    // The refusal's detail goes to the log; a list refused after a whole
    // transfer has none.
    const std::vector<std::string> kept = c.served.empty() ? std::vector<std::string>{"kalkulo.ini", "kalkulo.log"}
                                                           : std::vector<std::string>{"kalkulo.ini"};
    EXPECT_EQ(ftptest::folderNames(work.path()), kept);
    if (c.served.empty()) {
      const std::string log = ftptest::readFile(work / "kalkulo.log");
      EXPECT_NE(log.find(" download: refused failed"), std::string::npos) << log;
      std::filesystem::remove(work / "kalkulo.log");
    }
  }
}

TEST_F(StartupTest, ANewListThatCannotBeStoredKeepsTheCopyAndSaysWhere) {
  localCopy();
  serve("16032026", sampleDated("16.03.2026"));
  const ftptest::ReadOnlyFolder readOnly(work.path());
  if (!readOnly.ok()) GTEST_SKIP() << "this file system cannot make a folder read-only";
  startExpecting(
      false, u"Noviji cenovnik na serveru (direktorijum 16032026) nije mogao da se preuzme: u direktorijum " +
                 q16(QString::fromStdString(work.path().string())) +
                 u" ne može da se upiše. Rad se nastavlja sa lokalnom kopijom cenovnika sa datumom 15.03.2026. Biće "
                 u"ponovo potražen pri sledećem pokretanju.");
  EXPECT_TRUE(watcher.listed);
  EXPECT_TRUE(std::filesystem::exists(work / "data.vk"));
}

// On the wire.
TEST_F(StartupTest, WithAPublicKeyOnlyASignedCopyIsUsed) {
  const std::optional<SigningKey> agency = generateSigningKey();
  ASSERT_TRUE(agency);
  serveOnWire();
  const std::string list = ftptest::readFile(serverRoot / "15032026/data.vk");
  const SignatureBytes signature =
      *signBytes(agency->privatePem, {reinterpret_cast<const std::uint8_t*>(list.data()), list.size()});
  ftptest::writeFile(serverRoot / "15032026/data.vk.sig", std::string(signature.begin(), signature.end()));
  std::string ini = ftptest::readFile(work / "kalkulo.ini");
  ini.insert(ini.find("[agency]"), "publicKey=" + toHex(agency->publicKey) + "\n\n");
  ftptest::writeFile(work / "kalkulo.ini", ini);

  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(answerer.messages.empty());
  EXPECT_TRUE(watcher.listed);
  EXPECT_EQ(ftptest::folderNames(work.path()),
            (std::vector<std::string>{"data.vk", "data.vk.sig", "kalkulo.ini", WindowGeometryFileName}));

  // Its signature lost, while offline: nothing to recover from.
  std::filesystem::remove(work / "data.vk.sig");
  ini = ftptest::readFile(work / "kalkulo.ini");
  goOffline();
  std::string offlineIni = ftptest::readFile(work / "kalkulo.ini");
  offlineIni.insert(offlineIni.find("[agency]"), "publicKey=" + toHex(agency->publicKey) + "\n\n");
  ftptest::writeFile(work / "kalkulo.ini", offlineIni);
  watcher = Watcher{};
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(answerer.messages.size(), 2u);
  expectBox(answerer.messages[1], true,
            u"Fajl cenovnika 'data.vk' nije potpisan ključem agencije ili je izmenjen (potpis 'data.vk.sig' nedostaje "
            u"ili ne odgovara). Izvršenje se obustavlja.");
  EXPECT_TRUE(answerer.messages[1].windowVisible);
  EXPECT_FALSE(watcher.entered);

  // Online again: downloaded anew with its signature, in the same start.
  ftptest::writeFile(work / "kalkulo.ini", ini);
  answerer.messages.clear();
  watcher = Watcher{};
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(answerer.messages.empty());
  EXPECT_TRUE(watcher.listed);
  // (The log holds the offline start's failed connection.)
  EXPECT_EQ(ftptest::folderNames(work.path()),
            (std::vector<std::string>{"data.vk", "data.vk.sig", "kalkulo.ini", "kalkulo.log", WindowGeometryFileName}));
}

struct UnverifiedCopy {
  const char* name;
  bool alterList;
  enum { None, Genuine, Fifo } signature;
};

// publicKey added to an installation whose copy is unsigned, a copy altered,
// or a FIFO where its signature belongs: recovered from the server in one
// start, never waited on.
TEST_F(StartupTest, ACopyThatFailsItsSignatureIsRecoveredInOneStart) {
  const std::optional<SigningKey> agency = generateSigningKey();
  ASSERT_TRUE(agency);
  serve();
  const std::string list = enciphered(apptest::samplePriceListText());
  const SignatureBytes signature =
      *signBytes(agency->privatePem, {reinterpret_cast<const std::uint8_t*>(list.data()), list.size()});
  const std::string signatureText(signature.begin(), signature.end());
  fake.putFile("15032026/data.vk.sig", signatureText);
  std::string ini = ftptest::readFile(work / "kalkulo.ini");
  ini.insert(ini.find("[agency]"), "publicKey=" + toHex(agency->publicKey) + "\n\n");
  ftptest::writeFile(work / "kalkulo.ini", ini);

  const std::vector<UnverifiedCopy> cases = {
      {"unsigned copy, then the key is added", false, UnverifiedCopy::None},
      {"altered copy", true, UnverifiedCopy::Genuine},
      {"a FIFO as its signature", false, UnverifiedCopy::Fifo},
  };
  auto spoil = [&](const UnverifiedCopy& c) {
    std::string bytes = list;
    if (c.alterList) bytes[3] = static_cast<char>(bytes[3] ^ 0x20);
    ftptest::writeFile(work / "data.vk", bytes);
    std::filesystem::remove(work / "data.vk.sig");
    if (c.signature == UnverifiedCopy::Genuine) ftptest::writeFile(work / "data.vk.sig", signatureText);
    if (c.signature == UnverifiedCopy::Fifo) {
      ASSERT_EQ(::mkfifo((work / "data.vk.sig").c_str(), 0600), 0);
    }
  };
  for (const UnverifiedCopy& c : cases) {
    SCOPED_TRACE(c.name);
    spoil(c);
    answerer.messages.clear();
    watcher = Watcher{};
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(answerer.messages.empty());
    EXPECT_TRUE(watcher.listed);
    EXPECT_EQ(ftptest::readFile(work / "data.vk"), list);
    EXPECT_EQ(ftptest::readFile(work / "data.vk.sig"), signatureText);
  }

  // The server's list is unsigned too: the message says what the
  // administrator must publish, and the copy is left as it was.
  fake.remove("15032026/data.vk.sig");
  spoil(cases[0]);
  startExpecting(
      true,
      u"Fajl cenovnika 'data.vk' nije potpisan ključem agencije ili je izmenjen (potpis 'data.vk.sig' "
      u"nedostaje ili ne odgovara), a ispravno potpisan cenovnik nije mogao da se preuzme sa servera: nije "
      u"potpisan ključem agencije ili je izmenjen (potpis 'data.vk.sig' nedostaje ili ne odgovara). "
      u"Administrator servera treba da u direktorijum 15032026 postavi cenovnik 'data.vk' zajedno sa njegovim "
      u"potpisom 'data.vk.sig', napravljenim ključem agencije. Izvršenje se obustavlja.");
  EXPECT_TRUE(answerer.messages[0].windowVisible);
  EXPECT_FALSE(watcher.entered);
  // (And the window's remembered place, written when it was closed, and the
  // log with the refused signature download.)
  EXPECT_EQ(ftptest::folderNames(work.path()),
            (std::vector<std::string>{"data.vk", "kalkulo.ini", "kalkulo.log", WindowGeometryFileName}));
  EXPECT_NE(ftptest::readFile(work / "kalkulo.log").find(" signed copy download: refused failed"), std::string::npos);

  // A folder in the signature's place: named, left alone, not blamed on the
  // server, and nothing is downloaded that could not be placed.
  fake.putFile("15032026/data.vk.sig", signatureText);
  ftptest::writeFile(work / "data.vk", list);
  std::filesystem::create_directory(work / "data.vk.sig");
  const auto listDownloads = [this] {
    const std::vector<std::string> all = fake.downloads();
    return std::count_if(all.begin(), all.end(), [](const std::string& p) { return p.starts_with("15032026/"); });
  };
  const auto downloads = listDownloads();
  startExpecting(true, u"Potpis cenovnika ne može da se proveri: umesto potpisa 'data.vk.sig' u direktorijumu " +
                           utf8ToUtf16(work.path().string()) +
                           u" nalazi se direktorijum tog imena; aplikacija ga ne briše: uklonite ga ili preimenujte. "
                           u"Izvršenje se obustavlja.");
  EXPECT_EQ(listDownloads(), downloads) << ::testing::PrintToString(fake.downloads());
  EXPECT_TRUE(std::filesystem::is_directory(work / "data.vk.sig"));
  EXPECT_EQ(ftptest::readFile(work / "data.vk"), list);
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
  // A signature check switched off by a misplaced line is no check at all.
  std::string misplaced = good;
  misplaced.insert(misplaced.find("password=p\n") + 11, "publicKey=" + std::string(64, 'a') + "\n");
  const std::u16string file = q16(QString::fromStdString((work / "kalkulo.ini").string()));
  const std::vector<Case> cases = {
      {"no file", "", u"Datoteka sa podešavanjima " + file +
                          u" nije pronađena ili ne može da se pročita. Izvršenje se obustavlja."},
      {"no password", without("password=p"),
       u"Podešavanje 'ftp/password' nedostaje u datoteci " + file + u". Izvršenje se obustavlja."},
      {"bad key", badKey, u"Podešavanje 'pricelist/key' u datoteci " + file + u" nije ispravno. Izvršenje se obustavlja."},
      {"public key under [ftp]", misplaced,
       u"Podešavanje 'ftp/publicKey' u redu 5 datoteke " + file +
           u" stoji na pogrešnom mestu: pripada odeljku [pricelist]. Izvršenje se obustavlja."},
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

// The program started outside an agency's folder: settings from the
// per-user folder, the local copy in the per-user data folder, and the
// messages when no settings are found or that folder cannot be made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/messages.h"
#include "app/startup.h"
#include "app_support.h"
#include "platform/locations.h"
#include "platform/text.h"
#include "support/ftp_server.h"

namespace kalkulo {
namespace {

namespace fs = std::filesystem;
using apptest::q16;

// Closes the window at the first listing with offers.
class CloseWhenListed : public StartupObserver {
 public:
  void eventLoopEntered(MainWindow& window, EventLoop& loop) override {
    QObject::connect(&loop, &EventLoop::offersRecalculated, &window, [this, &window](int, bool offers) {
      if (!offers || listed) return;
      listed = true;
      QTimer::singleShot(0, &window, [&window] { window.close(); });
    });
    QTimer::singleShot(20000, &window, [&window] { window.close(); });
  }
  bool listed = false;
};

class UserFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    apptest::qtApp();
    fs::create_directories(root / "work");
    folders.workingFolder = root / "work";
    folders.home = (root / "home").string();
  }
  int run() {
    Startup startup(findLocations(folders), &observer, ftptest::shortLimits());
    return startup.run();
  }
  std::u16string onlyProblem() {
    EXPECT_EQ(answerer.messages.size(), 1u);
    if (answerer.messages.empty()) return {};
    EXPECT_EQ(answerer.messages[0].icon, QMessageBox::Critical);
    return q16(answerer.messages[0].text);
  }

  ftptest::ScratchDir root{"kalkulo-user"};
  UserFolders folders;
  CloseWhenListed observer;
  apptest::MessageAnswerer answerer;
};

TEST_F(UserFoldersTest, PerUserSettingsKeepTheCopyInAPrivateDataFolder) {
  ftptest::ScratchDir serverRoot("kalkulo-user-server");
  ftptest::FtpServer server = apptest::serveSample(serverRoot.path());
  ASSERT_TRUE(server.running()) << server.log();
  ftptest::writeFile(root / "home/.config/kalkulo/kalkulo.ini",
                     apptest::settingsFileText(server.port(), ftptest::TestUser, ftptest::TestPassword));

  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(answerer.messages.empty());
  EXPECT_TRUE(observer.listed);
  const fs::path data = root / "home/.local/share/kalkulo";
  EXPECT_TRUE(fs::is_regular_file(data / "data.vk"));
  struct stat st {};
  ASSERT_EQ(::stat(data.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_empty(root / "work"));  // nothing left in the working folder
}

TEST_F(UserFoldersTest, NoSettingsAnywhereNamesEveryPlaceLookedAt) {
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(onlyProblem(), u"Datoteka sa podešavanjima nije pronađena ni na jednom od ovih mesta:\n" +
                               utf8ToUtf16((root / "work/kalkulo.ini").string()) + u"\n" +
                               utf8ToUtf16((root / "home/.config/kalkulo/kalkulo.ini").string()) +
                               u"\nIzvršenje se obustavlja.");
  EXPECT_FALSE(fs::exists(root / "home/.local"));  // nothing made
}

TEST_F(UserFoldersTest, ADataFolderThatCannotBeMadeStopsBeforeAnyConnection) {
  // Settings naming a closed port: a connection attempt would bring the
  // offline notice first.
  ftptest::writeFile(root / "home/.config/kalkulo/kalkulo.ini",
                     apptest::settingsFileText(ftptest::closedPort(), ftptest::TestUser, ftptest::TestPassword));
  ftptest::writeFile(root / "home/.local/share", "a file, not a folder");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(onlyProblem(), u"Direktorijum za lokalnu kopiju cenovnika " +
                               utf8ToUtf16((root / "home/.local/share/kalkulo").string()) +
                               u" ne može da se napravi. Izvršenje se obustavlja.");
  EXPECT_EQ(ftptest::readFile(root / "home/.local/share"), "a file, not a folder");
}

// Another user could replace the copy there, or put a FIFO beside it.
TEST_F(UserFoldersTest, AForeignOrSharedDataFolderIsRefusedBeforeAnyConnection) {
  ftptest::writeFile(root / "home/.config/kalkulo/kalkulo.ini",
                     apptest::settingsFileText(ftptest::closedPort(), ftptest::TestUser, ftptest::TestPassword));
  const fs::path data = root / "home/.local/share/kalkulo";
  fs::create_directories(data);
  ASSERT_EQ(::chmod(data.c_str(), 0777), 0);
  // Only root can give it another owner; as another user it is refused for
  // its mode alone.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(data.c_str(), 65534, 65534), 0);
  }
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(onlyProblem(), u"Direktorijum za lokalnu kopiju cenovnika " + utf8ToUtf16(data.string()) +
                               u" pripada drugom korisniku ili u njega mogu da upisuju i drugi korisnici, pa se ne "
                               u"koristi. Neka mu vlasnik bude korisnik koji pokreće aplikaciju, bez prava upisa za "
                               u"druge (chmod 700). Izvršenje se obustavlja.");
  EXPECT_FALSE(observer.listed);
  EXPECT_TRUE(fs::is_empty(data));
}

}  // namespace
}  // namespace kalkulo

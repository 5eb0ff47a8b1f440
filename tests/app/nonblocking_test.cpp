// The window never waits for the server: start-up, the update check and the
// availability refresh run their transfers on the worker, against the real
// and the misbehaving FTP servers, with the program's own 30 s stall limit
// where only a cancel can end the wait.
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "app/background.h"
#include "app/messages.h"
#include "app/offer_view.h"
#include "app/progress_window.h"
#include "app/startup.h"
#include "platform/text.h"
#include "app_support.h"
#include "support/ftp_server.h"

namespace kalkulo {
namespace {

using apptest::q16;
using ftptest::FtpServer;
using ftptest::ScratchDir;
using Clock = std::chrono::steady_clock;
using Names = std::vector<std::string>;

// "At once" after Close: far below the 30 s stall limit that waiting on the
// stalled server would take, and generous for a loaded machine.
constexpr double AtOnceSeconds = 10.0;

// The misbehaving server's price-list folder is 20250315.
const char* const HeaderOfFolder20250315 = "datum cenovnika,2025.03.15,x,2.5c,y,2026,,";

// Calls the test's steps from inside the run; closes the window after a
// while in any case, so that a failing test never hangs.
class Steps : public StartupObserver {
 public:
  std::function<void(MainWindow&)> onShown;
  std::function<void(MainWindow&, EventLoop&)> onLoop;
  std::function<void()> onLoading;  // on the worker
  void windowShown(MainWindow& window) override {
    if (onShown) QTimer::singleShot(0, &window, [this, &window] { onShown(window); });
  }
  void loadingPriceList() override {
    if (onLoading) onLoading();
  }
  void eventLoopEntered(MainWindow& window, EventLoop& loop) override {
    QTimer::singleShot(60000, &window, [&window] { window.close(); });
    if (onLoop) QTimer::singleShot(0, &window, [this, &window, &loop] { onLoop(window, loop); });
  }
};

int soldLines(const MainWindow& window) {
  int sold = 0;
  for (int i = 0; i < window.treeOffers->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = window.treeOffers->topLevelItem(i);
    if (item->text(0).startsWith("(prodato)")) {
      EXPECT_EQ(item->foreground(0).color(), SoldTextColour);
      ++sold;
    }
  }
  return sold;
}

void chooseWithKeyboard(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  for (int step = 0; step < 64 && combo->currentIndex() != index; ++step) {
    QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
  }
  ASSERT_EQ(combo->currentIndex(), index);
}

class NonBlockingTest : public ::testing::Test {
 protected:
  void SetUp() override { apptest::qtApp(); }

  void settingsFor(const FtpServer& server) {
    ftptest::writeFile(work / "kalkulo.ini",
                       apptest::settingsFileText(server.port(), ftptest::TestUser, ftptest::TestPassword));
  }
  void localCopy(const std::string& text) {
    ftptest::writeFile(work / "data.vk", apptest::encipher(text, apptest::testCipherKey()));
  }
  int run(FtpLimits limits = {}) {
    Startup startup(work.path(), &steps, limits);
    const int code = startup.run();
    ended = Clock::now();
    return code;
  }
  // From the window's close to the end of run().
  double secondsFromClose() const { return std::chrono::duration<double>(ended - closed).count(); }

  ScratchDir work{"kalkulo-work"};
  Steps steps;
  apptest::MessageAnswerer answerer;
  Clock::time_point closed;
  Clock::time_point ended;
};

// The availability download stalls after its first bytes (stall limit 30 s):
// the selectors answer and the offers are recalculated meanwhile, the status
// line says that a refresh runs, and Close ends the program at once.
TEST_F(NonBlockingTest, WhileTheRefreshStallsTheWindowAnswersAndClosesAtOnce) {
  FtpServer server = FtpServer::misbehaving("stall-data");
  ASSERT_TRUE(server.running()) << server.log();
  settingsFor(server);
  localCopy(apptest::sampleWithHeader(HeaderOfFolder20250315));

  bool answered = false;
  steps.onLoop = [&](MainWindow& w, EventLoop& loop) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.refreshRunning() && loop.recalculationCount() >= 1; }, 5000));
    EXPECT_EQ(q16(w.textStatus->text()), u"Raspoloživost se osvežava…");
    const int before = loop.recalculationCount();
    QTest::keyClick(w.comboAdults, Qt::Key_Up);  // 2 -> 3 adults
    EXPECT_EQ(w.comboAdults->currentText(), "3");
    chooseWithKeyboard(w.comboHouse, "Vila Olga");
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.recalculationCount() > before; }, 3000));
    EXPECT_TRUE(loop.refreshRunning());  // still stalled
    EXPECT_GT(w.treeOffers->topLevelItemCount(), 0);
    answered = true;
    closed = Clock::now();
    w.close();
  };
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(answered);
  EXPECT_LT(secondsFromClose(), AtOnceSeconds);
  EXPECT_TRUE(answerer.messages.empty());
  // (And the window's remembered place, written when it was closed.)
  EXPECT_EQ(ftptest::folderNames(work.path()), (Names{"data.vk", "kalkulo.ini", WindowGeometryFileName}));
}

// The server never answers the listing of the remote date check: the shown
// window still closes at once, and no notice follows.
TEST_F(NonBlockingTest, ClosingTheWindowDuringTheUpdateCheckEndsAtOnce) {
  FtpServer server = FtpServer::misbehaving("stall-list");
  ASSERT_TRUE(server.running()) << server.log();
  settingsFor(server);
  localCopy(apptest::sampleWithHeader("datum cenovnika,2025.03.15,x,2.6,y,2026,,"));  // another version, too
  bool looped = false;
  // Closed once the server holds the listing (or after 10 s, failing): a
  // thread waits for that and hands the close to the window's thread.
  QObject relay;
  std::thread waiter;
  steps.onShown = [&](MainWindow& w) {
    waiter = std::thread([&server, &relay, &closed = closed, window = QPointer<MainWindow>(&w)] {
      const bool holding = server.waitUntilHolding(std::chrono::seconds(10));
      QMetaObject::invokeMethod(&relay, [holding, window, &closed] {
        EXPECT_TRUE(holding) << "the update check never listed";
        if (!window) return;
        EXPECT_TRUE(window->isVisible());
        closed = Clock::now();
        window->close();
      }, Qt::QueuedConnection);
    });
  };
  steps.onLoop = [&](MainWindow&, EventLoop&) { looped = true; };
  EXPECT_EQ(run(), 0);
  if (waiter.joinable()) waiter.join();
  EXPECT_LT(secondsFromClose(), AtOnceSeconds);
  EXPECT_FALSE(looped);  // the loop ended before it began
  EXPECT_TRUE(answerer.messages.empty());
  // (And the window's remembered place, written when it was closed.)
  EXPECT_EQ(ftptest::folderNames(work.path()), (Names{"data.vk", "kalkulo.ini", WindowGeometryFileName}));
}

// Holds the price list's load on the worker, at its start, until released.
struct HeldLoad {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> holding{false};
  std::atomic<bool> onWorker{false};
  std::atomic<bool> releasedInTime{false};
  std::function<void()> hook(std::thread::id windowThread) {
    return [this, windowThread] {
      onWorker = std::this_thread::get_id() != windowThread;
      holding = true;
      // Bounded: a load on the window's thread could never be released.
      releasedInTime = released.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    };
  }
};

// While the price list is read, checked and built (held on the worker), the
// shown window shows that it waits (the busy cursor, the status line, empty
// selectors) and takes the user's choice, from which the loop then starts.
TEST_F(NonBlockingTest, WhileThePriceListLoadsTheWindowWaitsAndAnswers) {
  ScratchDir root{"kalkulo-server"};
  FtpServer server = apptest::serveSample(root.path());
  ASSERT_TRUE(server.running()) << server.log();
  settingsFor(server);
  localCopy(apptest::samplePriceListText());
  HeldLoad held;
  steps.onLoading = held.hook(std::this_thread::get_id());
  steps.onShown = [&](MainWindow& w) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.holding.load(); }, 5000));
    EXPECT_EQ(w.cursor().shape(), Qt::BusyCursor);
    EXPECT_EQ(q16(w.textStatus->text()), PriceListLoadingStatus);
    EXPECT_EQ(w.comboResort->count(), 0);
    QTest::keyClick(w.comboAdults, Qt::Key_Up);  // 2 -> 3 adults
    EXPECT_EQ(w.comboAdults->currentText(), "3");
    held.release.set_value();
  };
  bool looped = false;
  steps.onLoop = [&](MainWindow& w, EventLoop& loop) {
    looped = true;
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    EXPECT_NE(q16(w.textStatus->text()), PriceListLoadingStatus);
    EXPECT_EQ(w.comboResort->currentText(), "Sarti");
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.recalculationCount() >= 1; }, 5000));
    EXPECT_NE(w.offerView->listingText().find(u"Odrasli: 3"), std::u16string::npos);
    w.close();
  };
  EXPECT_EQ(run(ftptest::shortLimits()), 0);
  EXPECT_TRUE(held.onWorker);
  EXPECT_TRUE(held.releasedInTime);
  EXPECT_TRUE(looped);
  EXPECT_TRUE(answerer.messages.empty());
}

// The window closed while a broken copy is read: the program ends without a
// message, and the copy stays.
TEST_F(NonBlockingTest, ClosingTheWindowWhileThePriceListLoadsEndsWithoutAMessage) {
  ScratchDir root{"kalkulo-server"};
  FtpServer server = apptest::serveSample(root.path());
  ASSERT_TRUE(server.running()) << server.log();
  settingsFor(server);
  ftptest::writeFile(work / "data.vk", std::string(40, 'x'));
  HeldLoad held;
  steps.onLoading = held.hook(std::this_thread::get_id());
  steps.onShown = [&](MainWindow& w) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.holding.load(); }, 5000));
    w.close();
    held.release.set_value();
  };
  EXPECT_EQ(run(ftptest::shortLimits()), 0);
  EXPECT_TRUE(held.releasedInTime);
  EXPECT_TRUE(answerer.messages.empty());
  // (And the window's remembered place, written when it was closed.)
  EXPECT_EQ(ftptest::folderNames(work.path()), (Names{"data.vk", "kalkulo.ini", WindowGeometryFileName}));
}

// Refreshes from the real server, one after the other (the test re-arms
// timer 666 instead of waiting ten minutes): a new file greys the units it
// sells in the next listing; a file that cannot be downloaded leaves the
// records as they were. The status line follows.
TEST_F(NonBlockingTest, RefreshesReplaceTheRecordsOnlyWhenANewFileArrivesWhole) {
  ScratchDir root{"kalkulo-server"};
  ftptest::writeFile(root / "15032026" / "data.vk",
                     apptest::encipher(apptest::samplePriceListText(), apptest::testCipherKey()));
  ftptest::writeFile(root / "AAAA0001TXT", "1,NOBODY,20260609,20260619,1,S,0\n");
  FtpServer server = FtpServer::pyftpdlib(root.path());
  ASSERT_TRUE(server.running()) << server.log();
  settingsFor(server);

  steps.onLoop = [&](MainWindow& w, EventLoop& loop) {
    auto refreshOnce = [&] {
      const int before = loop.recalculationCount();
      loop.arm(AvailabilityTimerId, 0);
      ASSERT_TRUE(QTest::qWaitFor([&] { return loop.refreshRunning(); }, 2000));
      ASSERT_TRUE(QTest::qWaitFor([&] { return !loop.refreshRunning() && loop.recalculationCount() > before; }, 10000));
      EXPECT_EQ(loop.armedInterval(AvailabilityTimerId), AvailabilityPeriodMs);
    };
    // The first refresh (from loop entry): nothing of Vila Olga is sold.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.recalculationCount() >= 1 && !loop.refreshRunning(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.isArmed(AvailabilityTimerId); }, 10000));
    chooseWithKeyboard(w.comboHouse, "Vila Olga");
    chooseWithKeyboard(w.comboMonth, "Jun");
    chooseWithKeyboard(w.comboShift, "09.06-19.06");
    const int chosen = loop.recalculationCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.recalculationCount() > chosen; }, 3000));
    EXPECT_EQ(soldLines(w), 0);
    // The time of the refresh: now, or a minute ago when a minute began since.
    const QTime now = QTime::currentTime();
    EXPECT_TRUE(w.textStatus->text() == "Raspoloživost osvežena u " + now.toString("HH:mm") ||
                w.textStatus->text() == "Raspoloživost osvežena u " + now.addSecs(-60).toString("HH:mm"))
        << w.textStatus->text().toStdString();

    // A new file sells Vila Olga's studio: greyed in the listing that follows.
    std::filesystem::remove(root / "AAAA0001TXT");
    ftptest::writeFile(root / "BBBB0002TXT", apptest::sampleAvailabilityText());
    refreshOnce();
    const int soldAfterNewFile = soldLines(w);
    EXPECT_GT(soldAfterNewFile, 0);

    // A newer file that cannot be downloaded (a folder of that name): the
    // records stay, and so do the sold lines.
    std::filesystem::remove(root / "BBBB0002TXT");
    std::filesystem::create_directory(root / "CCCC0003TXT");
    refreshOnce();
    EXPECT_EQ(soldLines(w), soldAfterNewFile);
    const std::u16string failed = q16(w.textStatus->text());
    EXPECT_TRUE(failed.starts_with(u"Osvežavanje raspoloživosti nije uspelo; poslednji put osvežena u "))
        << w.textStatus->text().toStdString();
    w.close();
  };
  EXPECT_EQ(run(ftptest::shortLimits()), 0);
  EXPECT_TRUE(answerer.messages.empty());
}

// Start-up before the main window: a server that never answers (or stalls in
// the download) brings up the wait window, which names the step; Cancel ends
// the program without a message and leaves neither data.vk nor a part file,
// and a local copy (being read meanwhile) as it was.
TEST_F(NonBlockingTest, TheStartupWaitWindowAppearsAndCancelEndsCleanly) {
  struct Case {
    const char* mode;
    bool withCopy;
    QString line;
  };
  for (const Case& c : {Case{"silent", false, "Povezivanje sa serverom…"},
                        Case{"silent", true, "Povezivanje sa serverom…"},
                        Case{"stall-data", false, "Preuzimanje cenovnika… 48 KB"}}) {
    SCOPED_TRACE(std::string(c.mode) + (c.withCopy ? ", with a local copy" : ""));
    FtpServer server = FtpServer::misbehaving(c.mode);
    ASSERT_TRUE(server.running()) << server.log();
    settingsFor(server);
    if (c.withCopy) localCopy(apptest::samplePriceListText());
    const std::string copy = c.withCopy ? ftptest::readFile(work / "data.vk") : std::string();
    bool shownMain = false;
    steps.onShown = [&](MainWindow&) { shownMain = true; };
    QString line;
    Clock::time_point started = Clock::now();
    double appearedAfter = -1;
    QTimer poll;
    poll.callOnTimeout([&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* wait = qobject_cast<StartupWaitWindow*>(widget);
        if (wait == nullptr || !wait->isVisible() || !wait->buttonCancel->isEnabled()) continue;
        if (appearedAfter < 0) appearedAfter = std::chrono::duration<double>(Clock::now() - started).count();
        line = wait->textStep->text();
        if (line != c.line) continue;  // the bytes are still coming
        closed = Clock::now();
        QTest::mouseClick(wait->buttonCancel, Qt::LeftButton);
      }
    });
    poll.start(20);
    started = Clock::now();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(line, c.line);
    EXPECT_GE(appearedAfter, 0.25);  // not for a quick step
    EXPECT_LT(secondsFromClose(), AtOnceSeconds);
    EXPECT_FALSE(shownMain);
    EXPECT_TRUE(answerer.messages.empty());
    if (c.withCopy) {
      EXPECT_EQ(ftptest::folderNames(work.path()), (Names{"data.vk", "kalkulo.ini"}));
      EXPECT_EQ(ftptest::readFile(work / "data.vk"), copy);
      std::filesystem::remove(work / "data.vk");
    } else {
      EXPECT_EQ(ftptest::folderNames(work.path()), (Names{"kalkulo.ini"}));
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      EXPECT_FALSE(qobject_cast<StartupWaitWindow*>(widget) && widget->isVisible());
    }
  }
}

// The wait window is gone before a message box shows: here the connection
// gives up (2 s), the offline notice and then the missing-copy error follow.
TEST_F(NonBlockingTest, TheWaitWindowIsGoneBeforeTheFirstMessage) {
  FtpServer server = FtpServer::misbehaving("silent");
  ASSERT_TRUE(server.running()) << server.log();
  settingsFor(server);
  bool waitSeen = false;
  bool together = false;
  QTimer poll;
  poll.callOnTimeout([&] {
    bool wait = false;
    bool box = false;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (!widget->isVisible()) continue;
      wait = wait || qobject_cast<StartupWaitWindow*>(widget) != nullptr;
      box = box || qobject_cast<QMessageBox*>(widget) != nullptr;
    }
    waitSeen = waitSeen || wait;
    together = together || (wait && box);
  });
  poll.start(5);  // before the answerer's 20 ms
  EXPECT_EQ(run(ftptest::shortLimits()), 0);
  EXPECT_TRUE(waitSeen);
  EXPECT_FALSE(together);
  ASSERT_EQ(answerer.messages.size(), 2u);
  EXPECT_EQ(q16(answerer.messages[0].text),
            u"Postoji problem sa internet konekcijom. Server '127.0.0.1:" + utf8ToUtf16(std::to_string(server.port())) +
                u"' je prestao da odgovara. Bez veze sa serverom cenovnik ne može da se preuzme. Tehnički detalji su "
                u"zapisani u datoteci '" + utf8ToUtf16((work / "kalkulo.log").string()) + u"'.");
  EXPECT_EQ(q16(answerer.messages[1].text), MissingCopyError);
}

// The loop starts a refresh only when none runs: firings of timer 666 during
// a refresh start nothing, and the timer is re-armed when it is over.
TEST(EventLoopRefresh, RefreshesNeverOverlap) {
  apptest::qtApp();
  const PriceList list = apptest::samplePriceList();
  apptest::FilledWindow filled(list);
  Availability availability;
  int started = 0;
  std::function<void()> finish;
  EventLoop loop(*filled.window, list, filled.selection, availability,
                 EventLoop::AvailabilityRefresh([&](std::function<void()> finished) {
                   ++started;
                   finish = std::move(finished);
                 }));
  loop.enter();
  ASSERT_TRUE(QTest::qWaitFor([&] { return started == 1; }, 2000));
  EXPECT_TRUE(loop.refreshRunning());
  EXPECT_FALSE(loop.isArmed(AvailabilityTimerId));
  for (int i = 0; i < 3; ++i) {
    loop.arm(AvailabilityTimerId, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loop.isArmed(AvailabilityTimerId); }, 10000));
  }
  EXPECT_EQ(started, 1);
  const int before = loop.recalculationCount();
  finish();
  EXPECT_FALSE(loop.refreshRunning());
  EXPECT_EQ(loop.armedInterval(AvailabilityTimerId), AvailabilityPeriodMs);
  EXPECT_EQ(loop.recalculationCount(), before + 1);
}

// One job at a time, run off the window's thread; the destructor stops a job
// that waits on a stalled server at once.
TEST(BackgroundJobsTest, OneJobAtATimeResultsOnTheWindowsThreadAndAQuickEnd) {
  apptest::qtApp();
  FtpServer server = FtpServer::misbehaving("stall-data");
  ASSERT_TRUE(server.running()) << server.log();
  auto jobs = std::make_unique<BackgroundJobs>();
  std::thread::id workedOn;
  const std::optional<int> answer = jobs->wait<int>([&] {
    workedOn = std::this_thread::get_id();
    return 42;
  });
  EXPECT_EQ(answer, 42);
  EXPECT_NE(workedOn, std::this_thread::get_id());

  std::atomic<bool> transferring{false};
  bool finished = false;
  const FtpLimits limits = jobs->limits(FtpLimits{});  // 30 s stall limit
  ASSERT_TRUE(jobs->start<bool>(
      [&, limits] {
        FtpConnection ftp(server.endpoint(), limits);
        // The server sends part of the file, then holds the transfer.
        return ftp.download("20250315/data.vk", [&](std::string_view) {
          transferring = true;
          return true;
        });
      },
      [&](bool) { finished = true; }));
  EXPECT_TRUE(jobs->busy());
  EXPECT_FALSE(jobs->start<int>([] { return 1; }, [](int) {}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return transferring.load(); }, 10000));
  const auto start = Clock::now();
  jobs.reset();
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), AtOnceSeconds);
  EXPECT_FALSE(finished);  // dropped with the jobs
}

// A job that throws does not end the program: the failure is told on the
// window's thread, the wait ends without a result, and the next job runs.
TEST(BackgroundJobsTest, AJobThatThrowsIsToldNotFatal) {
  apptest::qtApp();
  BackgroundJobs jobs;
  QSignalSpy failed(&jobs, &BackgroundJobs::jobFailed);
  EXPECT_EQ(jobs.wait<int>([]() -> int { throw std::runtime_error("broken"); }), std::nullopt);
  ASSERT_EQ(failed.count(), 1);
  EXPECT_EQ(failed[0][0].toString(), QStringLiteral("broken"));
  EXPECT_EQ(jobs.wait<int>([] { return 2; }), 2);
  // A job that holds what cannot be copied (a connection) is moved into it.
  EXPECT_EQ(jobs.wait<int>([owned = std::make_unique<int>(3)] { return *owned; }), 3);
}

}  // namespace
}  // namespace kalkulo

// What the window tells about the availability: the status line's texts,
// colours and icon in every state; the first listing that waits for the
// first refresh, with its line in the tree area; and, end to end against the
// real server, a file replaced under the same name and a server without an
// availability file.
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/availability_status.h"
#include "app/event_loop.h"
#include "app/startup.h"
#include "app_support.h"
#include "support/ftp_server.h"

namespace kalkulo {
namespace {

using apptest::FilledWindow;
using apptest::q16;
using ftptest::FtpServer;
using ftptest::ScratchDir;
namespace fs = std::filesystem;

// The studio for two of Vila Olga (2 adults fit) in the first shift shown at
// start, 10.05-20.05: free, then sold; both lines have the same size.
const std::string StudioFree = "1,SOL,20260510,20260520,1,S,1\n";
const std::string StudioSold = "1,SOL,20260510,20260520,1,S,0\n";

int soldLines(const QTreeWidget& tree) {
  int sold = 0;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) {
    if (tree.topLevelItem(i)->text(0).startsWith("(prodato)")) ++sold;
  }
  return sold;
}

bool marked(const MainWindow& w) {
  const QLabel& text = *w.textStatus;
  return w.iconStatus->isVisible() && !w.iconStatus->pixmap().isNull() && text.autoFillBackground() &&
         text.palette().color(QPalette::WindowText) == AttentionTextColour &&
         text.palette().color(QPalette::Window) == AttentionBackgroundColour;
}

// The status line through every state, at times the test sets: the texts,
// the attention look (colour, background and icon) of every state that is not
// current, and a size that is readable.
TEST(AvailabilityStatusLineTest, TextsColoursAndIconOfEveryState) {
  const PriceList list = apptest::samplePriceList();
  FilledWindow filled(list);
  MainWindow& w = *filled.window;
  QDateTime now(QDate(2026, 6, 20), QTime(14, 32, 10));
  AvailabilityStatusLine line(*w.iconStatus, *w.textStatus, [&] { return now; });

  // Readable: the captions' font, the whole text inside the window, and
  // nothing else where the line is.
  EXPECT_GE(w.textStatus->font().pointSize(), filled.fonts.captions.pointSize());
  EXPECT_GE(w.textStatus->height(), w.textStatus->fontMetrics().height());
  EXPECT_LE(w.textStatus->geometry().bottom(), ClientHeight - 1);
  for (QObject* child : w.clientArea()->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || widget == w.textStatus || widget == w.iconStatus || !widget->isVisible()) continue;
    EXPECT_FALSE(widget->geometry().intersects(w.textStatus->geometry())) << widget->objectName().toStdString();
    EXPECT_FALSE(widget->geometry().intersects(w.iconStatus->geometry())) << widget->objectName().toStdString();
  }
  EXPECT_TRUE(w.textStatus->text().isEmpty());
  EXPECT_FALSE(w.iconStatus->isVisible());

  struct Step {
    const char* label;
    std::function<void()> act;
    std::u16string_view text;
    bool attention;
  };
  const std::vector<Step> steps = {
      {"first refresh", [&] { line.refreshStarted(); }, u"Raspoloživost se osvežava…", true},
      {"no file on the server", [&] { line.refreshEnded(RefreshOutcome::NoFile); },
       u"Na serveru nema datoteke raspoloživosti; raspoloživost još nije preuzeta", true},
      {"read", [&] { line.refreshEnded(RefreshOutcome::Replaced); }, u"Raspoloživost osvežena u 14:32", false},
      {"refreshing current availability", [&] { now = now.addSecs(600), line.refreshStarted(); },
       u"Raspoloživost se osvežava… (poslednji put osvežena u 14:32)", false},
      {"unchanged file", [&] { line.refreshEnded(RefreshOutcome::Kept); }, u"Raspoloživost osvežena u 14:42",
       false},
      {"listing unreadable", [&] { line.refreshEnded(RefreshOutcome::ListingUnreadable); },
       u"Spisak datoteka na serveru ne može da se pročita; poslednji put osvežena u 14:42", true},
      {"download failed", [&] { line.refreshEnded(RefreshOutcome::DownloadFailed); },
       u"Osvežavanje raspoloživosti nije uspelo; poslednji put osvežena u 14:42", true},
      {"read again", [&] { line.refreshEnded(RefreshOutcome::Replaced); }, u"Raspoloživost osvežena u 14:42",
       false},
      {"19 minutes later", [&] { now = now.addSecs(19 * 60), line.update(); }, u"Raspoloživost osvežena u 14:42",
       false},
      {"20 minutes later: stale", [&] { now = now.addSecs(60), line.update(); },
       u"Raspoloživost je zastarela: poslednji put osvežena u 14:42", true},
      {"offline", [&] { line.setOffline(); }, u"Rad bez veze sa serverom: raspoloživost se ne prikazuje", true},
      // The first refresh runs beside start-up and is shown when the loop
      // asks for it: at the time it read the server.
      {"read before it is shown", [&] { line.refreshEnded(RefreshOutcome::Replaced, now.addSecs(-90)); },
       u"Raspoloživost osvežena u 15:00", false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    step.act();
    EXPECT_EQ(q16(w.textStatus->text()), step.text);
    EXPECT_EQ(marked(w), step.attention);
    if (!step.attention) {
      EXPECT_FALSE(w.iconStatus->isVisible());
      EXPECT_FALSE(w.textStatus->autoFillBackground());
      EXPECT_EQ(w.textStatus->palette().color(QPalette::WindowText), w.palette().color(QPalette::WindowText));
    }
    // The whole text fits its line.
    EXPECT_LE(w.textStatus->fontMetrics().horizontalAdvance(w.textStatus->text()), w.textStatus->width());
  }
}

// The line turns stale by itself, without another refresh.
TEST(AvailabilityStatusLineTest, TurnsStaleByItself) {
  const PriceList list = apptest::samplePriceList();
  FilledWindow filled(list);
  MainWindow& w = *filled.window;
  // The clock runs ahead by `ahead`: read now, shown 20 minutes less a
  // second later.
  qint64 ahead = 0;
  AvailabilityStatusLine line(*w.iconStatus, *w.textStatus, [&] { return QDateTime::currentDateTime().addSecs(ahead); });
  line.refreshEnded(RefreshOutcome::Replaced);
  ahead = AvailabilityStaleMinutes * 60 - 1;
  line.update();
  EXPECT_FALSE(marked(w));
  EXPECT_TRUE(QTest::qWaitFor([&] { return marked(w); }, 5000));
  EXPECT_TRUE(q16(w.textStatus->text()).starts_with(u"Raspoloživost je zastarela: poslednji put osvežena u "));
}

// The first refresh, held by the test: nothing is listed while the listing
// waits for it; past the wait the offers come under a line that says that
// availability is not yet checked; the line goes when a refresh has read it.
class FirstListingTest : public ::testing::Test {
 protected:
  void start(int waitMs) {
    loop = std::make_unique<EventLoop>(w(), list, filled.selection, availability,
                                       EventLoop::AvailabilityRefresh([this](std::function<void()> finished) {
                                         ++refreshes;
                                         finish = std::move(finished);
                                       }));
    loop->setTiming(LoopTiming{AvailabilityPeriodMs, waitMs});
    loop->enter();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes == 1; }, 2000));
  }
  MainWindow& w() { return *filled.window; }
  QString bannerText() const { return loop->banner().label().text(); }
  // The banner lies in the tree's area, above the tree, covering none of it.
  void expectBannerAboveTheTree() {
    const QRect banner = loop->banner().label().geometry();
    const QRect tree = w().treeOffers->geometry();
    EXPECT_TRUE(loop->banner().label().isVisible());
    EXPECT_EQ(banner.top(), area.top());
    EXPECT_EQ(banner.left(), area.left());
    EXPECT_EQ(banner.width(), area.width());
    EXPECT_EQ(tree.top(), banner.bottom() + 1);
    EXPECT_EQ(tree.bottom(), area.bottom());
    EXPECT_GE(banner.height(), loop->banner().label().fontMetrics().height());
  }

  PriceList list = apptest::samplePriceList();
  FilledWindow filled{list};
  QRect area = filled.window->treeOffers->geometry();
  Availability availability;
  std::unique_ptr<EventLoop> loop;
  int refreshes = 0;
  std::function<void()> finish;
};

TEST_F(FirstListingTest, AQuickFirstRefreshIsWaitedForAndTheFirstListingGreysSoldUnits) {
  start(60000);
  // Timer 666 has started the refresh (start waits for it); timer 555 fires
  // meanwhile without listing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !loop->isArmed(RecalcTimerId); }, 10000));
  EXPECT_TRUE(loop->waitingForAvailability());
  EXPECT_EQ(loop->recalculationCount(), 0);
  EXPECT_EQ(w().treeOffers->topLevelItemCount(), 0);
  EXPECT_EQ(q16(bannerText()), u"Provera raspoloživosti…");
  expectBannerAboveTheTree();

  availability = decodeAvailability(StudioSold);
  finish();
  EXPECT_FALSE(loop->waitingForAvailability());
  EXPECT_EQ(loop->recalculationCount(), 1);
  EXPECT_EQ(soldLines(*w().treeOffers), 1);  // the first listing already shows it sold
  EXPECT_FALSE(loop->banner().isShown());
  EXPECT_EQ(w().treeOffers->geometry(), area);
}

TEST_F(FirstListingTest, PastTheWaitOffersAreListedUnderTheLineUntilTheRefreshReadsTheAvailability) {
  start(300);
  ASSERT_TRUE(QTest::qWaitFor([&] { return loop->recalculationCount() == 1; }, 3000));
  EXPECT_FALSE(loop->waitingForAvailability());
  EXPECT_GT(w().treeOffers->topLevelItemCount(), 0);
  EXPECT_EQ(q16(bannerText()), u"Raspoloživost još nije proverena: prodate jedinice nisu označene.");
  expectBannerAboveTheTree();

  // The refresh ends without availability (no file, no server): the line
  // stays and says so.
  loop->setAvailabilityRead(false);
  finish();
  EXPECT_EQ(loop->recalculationCount(), 2);
  EXPECT_EQ(q16(bannerText()), u"Raspoloživost nije mogla da se proveri: prodate jedinice nisu označene.");
  expectBannerAboveTheTree();

  // The next refresh reads it: the line goes, the tree has its area again.
  loop->arm(AvailabilityTimerId, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes == 2; }, 2000));
  availability = decodeAvailability(StudioSold);
  loop->setAvailabilityRead(true);
  finish();
  EXPECT_FALSE(loop->banner().isShown());
  EXPECT_EQ(w().treeOffers->geometry(), area);
  EXPECT_EQ(soldLines(*w().treeOffers), 1);
}

// Offline there is no refresh to wait for: the offers come at once, under
// the line that says that sold units are not marked.
TEST(FirstListingOffline, ListsAtOnceUnderTheOfflineLine) {
  const PriceList list = apptest::samplePriceList();
  FilledWindow filled(list);
  Availability availability;
  EventLoop loop(*filled.window, list, filled.selection, availability, EventLoop::AvailabilityRefresh{});
  loop.enter();
  EXPECT_FALSE(loop.waitingForAvailability());
  ASSERT_TRUE(QTest::qWaitFor([&] { return loop.recalculationCount() == 1; }, 2000));
  ASSERT_TRUE(loop.banner().isShown());
  EXPECT_EQ(q16(loop.banner().label().text()), u"Rad bez veze sa serverom: prodate jedinice nisu označene.");
  // In the tree's area, above the tree, covering none of it.
  const QRect banner = loop.banner().label().geometry();
  const QRect tree = filled.window->treeOffers->geometry();
  EXPECT_EQ(tree.top(), banner.bottom() + 1);
  EXPECT_EQ(banner.left(), tree.left());
  EXPECT_EQ(banner.width(), tree.width());
}

// End to end: the program against the real server, the refresh period
// shortened for the test.
class AvailabilityEndToEnd : public ::testing::Test, public StartupObserver {
 protected:
  void SetUp() override { apptest::qtApp(); }

  void serve() {
    ftptest::writeFile(root / "15032026" / "data.vk",
                       apptest::encipher(apptest::samplePriceListText(), apptest::testCipherKey()));
    server = FtpServer::pyftpdlib(root.path());
    ASSERT_TRUE(server.running()) << server.log();
    ftptest::writeFile(work / "kalkulo.ini",
                       apptest::settingsFileText(server.port(), ftptest::TestUser, ftptest::TestPassword));
  }
  // The file's time this many minutes from now (the listing shows minutes).
  static void setMinutes(const fs::path& file, int minutes) {
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::minutes(minutes));
  }
  void run(std::function<void(MainWindow&, EventLoop&)> steps) {
    steps_ = std::move(steps);
    Startup startup(work.path(), this, ftptest::shortLimits());
    startup.setLoopTiming(LoopTiming{300, FirstListingWaitMs});
    EXPECT_EQ(startup.run(), 0);
    EXPECT_TRUE(ran_);
  }
  void eventLoopEntered(MainWindow& window, EventLoop& loop) override {
    QTimer::singleShot(60000, &window, [&window] { window.close(); });
    QTimer::singleShot(0, &window, [this, &window, &loop] {
      ran_ = true;
      steps_(window, loop);
      window.close();
    });
  }
  void availabilityRefreshStarted(MainWindow&) override { ++refreshesStarted; }
  // Refreshes come every 300 ms: waits until one has brought the sold line.
  static bool soldLineArrives(const MainWindow& w) {
    return QTest::qWaitFor([&] { return soldLines(*w.treeOffers) == 1; }, 10000);
  }

  ScratchDir work{"kalkulo-work"};
  ScratchDir root{"kalkulo-server"};
  FtpServer server;
  apptest::MessageAnswerer answerer;
  std::function<void(MainWindow&, EventLoop&)> steps_;
  bool ran_ = false;
  int refreshesStarted = 0;
};

// The availability file replaced under the same name, with the same size:
// the unit it newly sells is greyed at the next refresh.
TEST_F(AvailabilityEndToEnd, AFileReplacedUnderTheSameNameIsFetchedAgain) {
  ftptest::writeFile(root / "raspolozivost.TXT", StudioFree);
  setMinutes(root / "raspolozivost.TXT", -5);
  serve();
  run([&](MainWindow& w, EventLoop& loop) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.recalculationCount() >= 1 && !loop.refreshRunning(); }, 10000));
    EXPECT_EQ(soldLines(*w.treeOffers), 0);
    EXPECT_TRUE(q16(w.textStatus->text()).starts_with(u"Raspoloživost osvežena u ")) << w.textStatus->text().toStdString();
    EXPECT_FALSE(loop.banner().isShown());

    ftptest::writeFile(root / "raspolozivost.TXT", StudioSold);
    setMinutes(root / "raspolozivost.TXT", -1);
    ASSERT_TRUE(soldLineArrives(w));
    EXPECT_TRUE(q16(w.textStatus->text()).starts_with(u"Raspoloživost osvežena u "));
  });
  EXPECT_TRUE(answerer.messages.empty());
}

// The file the last refresh read, listed again with the same name, size and
// time, is kept and not fetched again: content changed under that listing
// (the studio sold) stays unseen through the next refreshes.
TEST_F(AvailabilityEndToEnd, AnUnchangedFileIsNotFetchedAgain) {
  const fs::path file = root / "raspolozivost.TXT";
  ftptest::writeFile(file, StudioFree);
  setMinutes(file, -5);
  serve();
  run([&](MainWindow& w, EventLoop& loop) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.recalculationCount() >= 1 && !loop.refreshRunning(); }, 10000));
    EXPECT_EQ(soldLines(*w.treeOffers), 0);

    const auto listed = fs::last_write_time(file);
    ftptest::writeFile(file, StudioSold);
    fs::last_write_time(file, listed);
    const int before = refreshesStarted;
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshesStarted >= before + 2 && !loop.refreshRunning(); }, 10000));
    EXPECT_EQ(soldLines(*w.treeOffers), 0) << "the unchanged file was fetched again";
    EXPECT_TRUE(q16(w.textStatus->text()).starts_with(u"Raspoloživost osvežena u ")) << w.textStatus->text().toStdString();
  });
  EXPECT_TRUE(answerer.messages.empty());
}

// No availability file on the server: the status line says so, marked, and
// the offers are listed under the line that sold units are not marked.
TEST_F(AvailabilityEndToEnd, NoAvailabilityFileIsNeverCalledRefreshed) {
  serve();
  run([&](MainWindow& w, EventLoop& loop) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop.recalculationCount() >= 1 && !loop.refreshRunning(); }, 10000));
    EXPECT_EQ(q16(w.textStatus->text()), u"Na serveru nema datoteke raspoloživosti; raspoloživost još nije preuzeta");
    EXPECT_TRUE(marked(w));
    EXPECT_EQ(q16(loop.banner().label().text()),
              u"Raspoloživost nije mogla da se proveri: prodate jedinice nisu označene.");
    EXPECT_GT(w.treeOffers->topLevelItemCount(), 0);

    // The file arrives: read at the next refresh, the line goes.
    ftptest::writeFile(root / "raspolozivost.TXT", StudioSold);
    ASSERT_TRUE(soldLineArrives(w));
    EXPECT_FALSE(loop.banner().isShown());
  });
  EXPECT_TRUE(answerer.messages.empty());
}

}  // namespace
}  // namespace kalkulo

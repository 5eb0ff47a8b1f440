// Where the windows open: the main window at 300, 300 when it fits the
// screen, moved inside the available area with its whole frame when it does
// not (here a 1024 x 768 screen); the comparison beside it where it is
// readable, never over the main window.
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/compare_view.h"
#include "app/main_window.h"
#include "app/offer_view.h"
#include "app_support.h"
#include "support/ftp_server.h"

namespace kalkulo {
namespace {

const bool smallScreen = apptest::useOffscreenScreen("screen-1024x768");

TEST(WindowPlacement, InsideTheAvailableArea) {
  const QSize window(970, 600);
  const struct {
    QRect available;
    QPoint expected;
  } cases[] = {
      {QRect(0, 0, 1920, 1080), QPoint(300, 300)},     // fits where it is
      {QRect(0, 0, 1270, 900), QPoint(300, 300)},      // just fits
      {QRect(0, 0, 1024, 768), QPoint(54, 168)},       // moved left and up as far as needed
      {QRect(0, 0, 1024, 728), QPoint(54, 128)},       // a panel at the bottom
      {QRect(0, 40, 1920, 1040), QPoint(300, 300)},    // a panel at the top
      {QRect(1920, 0, 1280, 1024), QPoint(1920, 300)}, // a second screen to the right
      {QRect(0, 0, 800, 480), QPoint(0, 0)},           // too small: its corner stays on the screen
      {QRect(100, 50, 800, 480), QPoint(100, 50)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(placeOnScreen(QPoint(300, 300), window, c.available), c.expected)
        << c.available.x() << "," << c.available.y() << " " << c.available.width() << "x" << c.available.height();
  }
}

TEST(WindowPlacement, TheWholeFrameOnA1024x768Screen) {
  apptest::FilledWindow filled(PriceList{}, true);
  MainWindow& w = *filled.window;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1024, 768));
  EXPECT_EQ(w.size(), QSize(970, 600));
  // The frame, once known, lies inside the screen at its bottom right: its
  // bottom edge (below the status line and the disclaimer) too.
  const QRect frame = w.frameGeometry();
  ASSERT_NE(frame, w.geometry());  // the window has a frame
  EXPECT_EQ(frame.bottomRight(), QPoint(1023, 767));
  EXPECT_LE(frame.width() - w.width(), 40);
  // Nothing scrolls: the screen holds the whole window.
  EXPECT_FALSE(w.scrollClient()->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(w.scrollClient()->verticalScrollBar()->isVisible());
}

TEST(WindowPlacement, TheComparisonBesideTheMainWindowNeverOverIt) {
  // The main window's frame at 300, 300.
  const QRect main(300, 300, 978, 634);
  const QSize preferred(950, 420);
  const QSize minimum(560, 240);
  const struct {
    QRect available;
    std::optional<QRect> expected;
  } cases[] = {
      // Room at the right: beside it, level with its top.
      {QRect(0, 0, 2560, 1440), QRect(1286, 300, 950, 420)},
      // Less room at the right than wanted, but enough: as wide as the room.
      {QRect(0, 0, 1920, 1080), QRect(1286, 300, 634, 420)},
      // No room at the right, room at the left.
      {QRect(-1000, 0, 2300, 1080), QRect(-658, 300, 950, 420)},
      // No room beside, room below.
      {QRect(0, 0, 1300, 1440), QRect(300, 942, 950, 420)},
      // Room only above the window.
      {QRect(0, -500, 1280, 1434), QRect(300, -128, 950, 420)},
      // Too little room above the window as well: no window of its own (it
      // is docked in the main window), never over the selectors.
      {QRect(0, 100, 1280, 834), std::nullopt},
      // Room at the right narrower than the readable size: not there.
      {QRect(0, 200, 1800, 740), std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<QRect> placed = placeComparison(main, preferred, minimum, c.available);
    EXPECT_EQ(placed, c.expected) << c.available.x() << "," << c.available.y() << " " << c.available.width() << "x"
                                  << c.available.height();
    if (placed) {
      EXPECT_TRUE(c.available.contains(*placed));
      EXPECT_FALSE(placed->intersects(main));
      EXPECT_GE(placed->width(), minimum.width());
    }
  }
}

TEST(RememberedGeometry, TheFileHoldsOneSoundWindowLine) {
  const WindowGeometry normal{QRect(120, 80, 1200, 760), false};
  const WindowGeometry maximised{QRect(-1800, 40, 970, 600), true};
  for (const WindowGeometry& g : {normal, maximised}) {
    EXPECT_EQ(readWindowGeometryText(windowGeometryText(g)), g);
  }
  const struct {
    const char* text;
    std::optional<WindowGeometry> expected;
  } cases[] = {
      {"window 120 80 1200 760\n", normal},
      {"# a comment\r\nwindow 120 80 1200 760\r\n", normal},
      {"window -1800 40 970 600 maximised", maximised},
      {"", std::nullopt},
      {"window 120 80 1200\n", std::nullopt},            // a number missing
      {"window 120 80 0 760\n", std::nullopt},           // no width
      {"window 120 80 1200 100001\n", std::nullopt},     // larger than any screen
      {"window 120 80 1200 760 minimised\n", std::nullopt},
      {"window 120 80 1200 760 maximised more\n", std::nullopt},
      {"window 12x 80 1200 760\n", std::nullopt},
      {"window 99999999999999999999 80 1200 760\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(readWindowGeometryText(c.text), c.expected) << c.text;

  // Written atomically (no part file left) and read back; a file that is
  // not a regular one, or too large, is no geometry.
  ftptest::ScratchDir folder("kalkulo-geometry");
  const std::filesystem::path file = folder / WindowGeometryFileName;
  EXPECT_FALSE(loadWindowGeometry(file));
  ASSERT_TRUE(saveWindowGeometry(file, normal));
  ASSERT_TRUE(saveWindowGeometry(file, maximised));
  EXPECT_EQ(loadWindowGeometry(file), maximised);
  EXPECT_EQ(ftptest::folderNames(folder.path()), std::vector<std::string>{WindowGeometryFileName});
  ftptest::writeFile(file, std::string(5000, ' ') + windowGeometryText(normal));
  EXPECT_FALSE(loadWindowGeometry(file));
  EXPECT_FALSE(loadWindowGeometry(folder.path()));
}

// On this 1024 x 768 screen: a remembered place is taken where it lies on
// the screen (with room for the title bar), refused where it lies off every
// screen or is smaller than the window's smallest size.
TEST(RememberedGeometry, RestoredOnlyWhereItFitsTheScreens) {
  apptest::qtApp();
  const QSize smallest(970, 600);
  const QList<QRect> screens{QRect(0, 0, 1024, 768), QRect(1024, 0, 1920, 1080)};
  EXPECT_TRUE(fitsScreens(QRect(20, 40, 1000, 700), smallest, screens, 24));
  EXPECT_TRUE(fitsScreens(QRect(1100, 100, 1500, 900), smallest, screens, 24));  // the second screen
  EXPECT_FALSE(fitsScreens(QRect(20, 10, 1000, 700), smallest, screens, 24));    // no room for the title
  EXPECT_FALSE(fitsScreens(QRect(600, 40, 1000, 700), smallest, screens, 24));   // across two screens
  EXPECT_FALSE(fitsScreens(QRect(3100, 40, 1000, 700), smallest, screens, 24));  // a screen unplugged
  EXPECT_FALSE(fitsScreens(QRect(20, 40, 900, 700), smallest, screens, 24));     // smaller than smallest

  for (const bool maximised : {false, true}) {
    SCOPED_TRACE(maximised);
    apptest::FilledWindow filled(PriceList{}, false);
    MainWindow& w = *filled.window;
    ASSERT_TRUE(w.restore(WindowGeometry{QRect(20, 40, 1000, 700), maximised}));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(w.isMaximized(), maximised);
    if (!maximised) {
      EXPECT_EQ(w.geometry(), QRect(20, 40, 1000, 700));
    }
    EXPECT_EQ(w.geometryToRemember().normal, QRect(20, 40, 1000, 700));
    EXPECT_EQ(w.geometryToRemember().maximised, maximised);
  }
  // Off every screen: refused, the window unchanged.
  apptest::FilledWindow filled(PriceList{}, false);
  MainWindow& w = *filled.window;
  const QRect before = w.geometry();
  EXPECT_FALSE(w.restore(WindowGeometry{QRect(2100, 40, 1000, 700), false}));
  EXPECT_FALSE(w.restore(WindowGeometry{QRect(-1020, 40, 1000, 700), true}));
  EXPECT_EQ(w.geometry(), before);
  EXPECT_FALSE(w.windowState() & Qt::WindowMaximized);
  // Then it opens centred on the screen.
  w.centreOnPointerScreen();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(std::abs(w.geometry().center().x() - screen.center().x()), 8);
  EXPECT_LE(std::abs(w.geometry().center().y() - screen.center().y()), 8);
}

TEST(WindowPlacement, TheTreeTakesTheRoomOfAGrownWindow) {
  apptest::FilledWindow filled(apptest::samplePriceList(), true);
  MainWindow& w = *filled.window;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QRect tree = w.treeOffers->geometry();
  const QRect shift = w.comboShift->geometry();
  const QRect logo = w.imageLogo->geometry();
  const QRect disclaimer = w.textDisclaimer->geometry();
  // Grown (as a user drags its corner), the tree takes the room; the band
  // of selectors keeps its layout, the status line and the disclaimer keep
  // to the bottom edge.
  w.resize(1000, 700);
  QTRY_COMPARE(w.clientArea()->size(), QSize(1000, 700));
  EXPECT_EQ(w.treeOffers->geometry(), tree.adjusted(0, 0, 30, 100));
  EXPECT_EQ(w.comboShift->geometry(), shift);
  EXPECT_EQ(w.imageLogo->geometry(), logo);
  EXPECT_EQ(w.textDisclaimer->geometry(), disclaimer.translated(30, 100));
  EXPECT_EQ(w.textStatus->geometry().bottom(), 699);
  EXPECT_EQ(w.textStatus->geometry().right(), w.textDisclaimer->x() - StatusGap - 1);
  EXPECT_FALSE(w.scrollClient()->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(w.scrollClient()->verticalScrollBar()->isVisible());
  // The price column at the right of the tree, in view.
  const QHeaderView& header = *w.treeOffers->header();
  EXPECT_EQ(header.sectionViewportPosition(PriceColumn) + header.sectionSize(PriceColumn),
            w.treeOffers->viewport()->width());
  // Maximised, the same; restored, every control is where it was.
  w.showMaximized();
  QTRY_VERIFY(w.isMaximized());
  QTRY_VERIFY(w.treeOffers->width() > tree.width());
  EXPECT_EQ(w.comboShift->geometry(), shift);
  w.showNormal();
  w.resize(970, 600);
  QTRY_COMPARE(w.treeOffers->geometry(), tree);
  EXPECT_EQ(w.textDisclaimer->geometry(), disclaimer);
  // Never smaller than the default size.
  EXPECT_EQ(w.minimumSize(), QSize(970, 600));
}

}  // namespace
}  // namespace kalkulo

// Where the window opens: at 300, 300 when it fits the screen, moved inside
// the available area when it does not (here a 1024 x 768 screen).
#include <QScreen>
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app_support.h"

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

TEST(WindowPlacement, TheWindowOnASmallScreen) {
  apptest::FilledWindow filled(PriceList{}, true);
  MainWindow& w = *filled.window;
  ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1024, 768));
  EXPECT_EQ(w.size(), QSize(970, 600));
  // The frame, once known, lies inside the screen at its bottom right.
  const QRect frame = w.frameGeometry();
  EXPECT_EQ(frame.bottomRight(), QPoint(1023, 767));
  EXPECT_LE(frame.width() - w.width(), 40);
}

}  // namespace
}  // namespace kalkulo

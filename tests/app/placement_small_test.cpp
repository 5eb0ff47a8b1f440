// A screen smaller than the window (800 x 600): the window takes the
// available area with its frame, and its client area scrolls so that every
// control stays reachable, with the mouse and with Tab.
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app_support.h"

namespace kalkulo {
namespace {

const bool smallScreen = apptest::useOffscreenScreen("screen-800x600");

TEST(SmallScreen, TheClientAreaScrollsAndEveryControlIsReachable) {
  apptest::FilledWindow filled(apptest::samplePriceList(), true);
  MainWindow& w = *filled.window;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(available, QRect(0, 0, 800, 600));
  // The whole frame on the screen, as large as the screen allows.
  QTRY_VERIFY(available.contains(w.frameGeometry()));
  EXPECT_EQ(w.frameGeometry().size(), available.size());
  // The controls keep their places on the client area, which scrolls.
  EXPECT_EQ(w.clientArea()->size(), QSize(970, 600));
  EXPECT_EQ(w.comboShift->geometry(), QRect(790, 110, 130, 30));
  QScrollArea& scroll = *w.scrollClient();
  EXPECT_TRUE(scroll.horizontalScrollBar()->isVisible());
  EXPECT_TRUE(scroll.verticalScrollBar()->isVisible());
  const QRect view = scroll.viewport()->rect();
  auto inView = [&](QWidget* control) {
    const QRect at(control->mapTo(scroll.viewport(), QPoint(0, 0)), control->size());
    return view.contains(at);
  };
  EXPECT_FALSE(inView(w.comboShift));  // the right of the window is out of view at first

  // Scrolled to, every control comes fully into view.
  for (QWidget* control : std::initializer_list<QWidget*>{w.comboAdults, w.buttonTransport, w.comboResort,
                                                          w.comboHouse, w.comboMonth, w.comboShift, w.textDisclaimer}) {
    SCOPED_TRACE(control->objectName().toStdString());
    scroll.ensureWidgetVisible(control, 0, 0);
    EXPECT_TRUE(inView(control));
  }
  // Tab brings the control it reaches into view.
  scroll.horizontalScrollBar()->setValue(0);
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.comboMonth->setFocus();
  QTest::keyClick(w.comboMonth, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), w.comboShift);
  EXPECT_TRUE(inView(w.comboShift));
}

}  // namespace
}  // namespace kalkulo

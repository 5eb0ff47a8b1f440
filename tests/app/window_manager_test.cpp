// The window under a real window manager (openbox on Xvfb, started by
// tests/app/on_display): the frame the window manager puts around it, read
// from the X server (the client window's place from xwininfo, the frame's
// widths from _NET_FRAME_EXTENTS through xprop), lies on a 1024 x 768
// screen; on an 800 x 600 screen every control can be scrolled onto the
// screen. Run by CTest once per screen size, each on its own display.
#include <QApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "app/compare_view.h"
#include "app/event_loop.h"
#include "app/main_window.h"
#include "app_support.h"

namespace kalkulo {
namespace {

QString output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(5000)) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

// A top-level window as the X server shows it: the client window and the
// frame around it (null extents while the window manager has not framed it).
struct XWindow {
  QRect client;
  QMargins extents;
  QRect frame() const { return client.marginsAdded(extents); }
};

XWindow xWindow(WId id) {
  const QString window = QString::number(id);
  const QString info = output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
  const auto number = [&info](const char* label) {
    const QRegularExpression line(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
    return line.match(info).captured(1).toInt();
  };
  XWindow x;
  x.client = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
  // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
  const QRegularExpressionMatch extents =
      QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
          .match(output(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")}));
  if (extents.hasMatch()) {
    x.extents = QMargins(extents.captured(1).toInt(), extents.captured(3).toInt(), extents.captured(2).toInt(),
                         extents.captured(4).toInt());
  }
  return x;
}

std::string text(const QRect& r) {
  std::ostringstream out;
  out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
  return out.str();
}

// The main window shown on this display, once the window manager has framed
// it and the frame has come to rest on the screen (or 10 s have passed).
struct FramedWindow {
  FramedWindow() : filled(apptest::samplePriceList(), true) {
    exposed = QTest::qWaitForWindowExposed(filled.window.get());
    settled = QTest::qWaitFor(
        [this] {
          x = xWindow(filled.window->winId());
          return !x.extents.isNull() && screen().contains(x.frame());
        },
        10000);
  }
  static QRect screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }
  apptest::FilledWindow filled;
  bool exposed = false;
  bool settled = false;  // framed, and the frame on the screen
  XWindow x;
};

TEST(UnderAWindowManager, TheWholeFrameIsOnA1024x768Screen) {
  apptest::qtApp();
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 768));
  FramedWindow shown;
  ASSERT_TRUE(shown.exposed);
  EXPECT_TRUE(shown.settled);
  EXPECT_GT(shown.x.extents.top(), 0) << "not framed by a window manager";
  EXPECT_EQ(shown.x.client.size(), QSize(970, 600));
  EXPECT_TRUE(FramedWindow::screen().contains(shown.x.frame()))
      << "frame " << text(shown.x.frame()) << " on " << text(FramedWindow::screen());
}

TEST(UnderAWindowManager, EveryControlCanBeScrolledOntoAn800x600Screen) {
  apptest::qtApp();
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 600));
  FramedWindow shown;
  ASSERT_TRUE(shown.exposed);
  const QRect screen = FramedWindow::screen();
  ASSERT_GT(shown.x.extents.top(), 0) << "not framed by a window manager";
  ASSERT_TRUE(screen.contains(shown.x.frame())) << "frame " << text(shown.x.frame()) << " on " << text(screen);
  MainWindow& w = *shown.filled.window;
  QScrollArea& scroll = *w.scrollClient();
  const QRect view(scroll.viewport()->mapTo(&w, QPoint(0, 0)) + shown.x.client.topLeft(), scroll.viewport()->size());
  for (QWidget* control : std::initializer_list<QWidget*>{
           w.comboAdults, w.comboChildren6to12, w.comboChildrenUnder6, w.buttonTransport, w.comboDeparture,
           w.comboResort, w.comboHouse, w.comboMonth, w.comboShift, w.textDisclaimer, w.textStatus}) {
    SCOPED_TRACE(control->objectName().toStdString());
    scroll.ensureWidgetVisible(control, 0, 0);
    // Where the control is on the screen: its place in the window from the
    // window's client origin as the X server has it.
    const QRect at(control->mapTo(&w, QPoint(0, 0)) + shown.x.client.topLeft(), control->size());
    EXPECT_TRUE(view.contains(at)) << text(at) << " outside the view " << text(view);
    EXPECT_TRUE(screen.contains(at)) << text(at) << " off the screen " << text(screen);
  }
}

// The main window with its offers and the comparison, as the program shows
// them: centred on the screen, the offers of the sample listed (offline).
struct ProgramWindow {
  ProgramWindow() : list(apptest::samplePriceList()), filled(list, false) {
    MainWindow& w = *filled.window;
    w.centreOnPointerScreen();
    w.show();
    loop = std::make_unique<EventLoop>(w, list, filled.selection, availability, EventLoop::AvailabilityRefresh{});
    comparer = new ShiftComparer(w, *loop, list, filled.selection, availability);
    loop->enter();
    listed = QTest::qWaitFor([this] { return loop->recalculationCount() > 0; }, 10000);
    exposed = QTest::qWaitForWindowExposed(&w);
    settled = QTest::qWaitFor(
        [this] {
          x = xWindow(filled.window->winId());
          return !x.extents.isNull() && FramedWindow::screen().contains(x.frame());
        },
        10000);
  }
  PriceList list;
  Availability availability;
  apptest::FilledWindow filled;
  std::unique_ptr<EventLoop> loop;
  ShiftComparer* comparer = nullptr;  // owned by the loop
  bool listed = false;
  bool exposed = false;
  bool settled = false;
  XWindow x;
};

// The whole screen into KALKULO_SHOTS/<name>-<width>x<height>.png when that
// folder is given (for the README's pictures and reviews).
void screenshot(const char* name) {
  const QByteArray folder = qgetenv("KALKULO_SHOTS");
  if (folder.isEmpty()) return;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QString file = QString::fromLocal8Bit(folder) + QStringLiteral("/%1-%2x%3.png")
                                                            .arg(QString::fromLatin1(name))
                                                            .arg(screen.width())
                                                            .arg(screen.height());
  QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
}

// Waits until the X server has drawn what the window asked for.
void letTheServerDraw() {
  QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("sleep"), QStringLiteral("0")});
  ASSERT_TRUE(apptest::passMarker(300));
}

// On each screen size: the main window's frame on the screen, the
// comparison readable and clear of the selectors and the offers: beside the
// main window, docked below its tree, or (on a screen smaller than the
// window) over the whole screen until Esc closes it.
TEST(UnderAWindowManager, TheWindowAndTheComparisonOnThisScreen) {
  apptest::qtApp();
  ProgramWindow shown;
  ASSERT_TRUE(shown.exposed);
  ASSERT_TRUE(shown.listed);
  const QRect screen = FramedWindow::screen();
  EXPECT_TRUE(shown.settled) << "frame " << text(shown.x.frame()) << " on " << text(screen);
  MainWindow& w = *shown.filled.window;
  letTheServerDraw();
  screenshot("main");

  ShiftComparisonWindow* comparison = shown.comparer->comparisonWindow();
  shown.comparer->toggle();
  ASSERT_TRUE(QTest::qWaitFor([&] { return comparison->isVisible(); }, 5000));
  const QSize smallest = w.clientArea()->minimumSize();
  const bool small = screen.width() < smallest.width() || screen.height() < smallest.height();
  switch (shown.comparer->layout()) {
    case ComparisonLayout::FullScreen: {
      EXPECT_TRUE(small);
      ASSERT_TRUE(QTest::qWaitFor([&] { return xWindow(comparison->winId()).client.size() == screen.size() ||
                                              xWindow(comparison->winId()).client.size() ==
                                                  QGuiApplication::primaryScreen()->geometry().size(); },
                                  10000));
      letTheServerDraw();
      screenshot("compare");
      QTest::keyClick(comparison->table(), Qt::Key_Escape);
      EXPECT_FALSE(comparison->isVisible());
      break;
    }
    case ComparisonLayout::Docked: {
      EXPECT_FALSE(small);
      ASSERT_TRUE(QTest::qWaitFor(
          [&] {
            const XWindow now = xWindow(w.winId());
            return now.client.size() == w.size() && screen.contains(now.frame());
          },
          10000))
          << text(xWindow(w.winId()).frame());
      // Below the tree, which is below the selectors: over neither.
      const QRect docked = comparison->geometry();
      EXPECT_GT(docked.top(), w.treeOffers->geometry().bottom());
      EXPECT_GE(w.treeOffers->height(), MinimumTreeHeight);
      EXPECT_TRUE(w.clientArea()->rect().contains(docked));
      letTheServerDraw();
      screenshot("compare");
      break;
    }
    case ComparisonLayout::Beside: {
      EXPECT_FALSE(small);
      ASSERT_TRUE(QTest::qWaitFor([&] { return !xWindow(comparison->winId()).extents.isNull(); }, 10000));
      const XWindow other = xWindow(comparison->winId());
      const XWindow main = xWindow(w.winId());
      EXPECT_TRUE(screen.contains(other.frame())) << text(other.frame());
      EXPECT_FALSE(other.frame().intersects(main.frame())) << text(other.frame()) << " over " << text(main.frame());
      EXPECT_GE(comparison->width(), comparison->readableWidth());
      letTheServerDraw();
      screenshot("compare");
      break;
    }
  }
  std::printf("screen %s: comparison %s, readable width %d\n", text(screen).c_str(),
              shown.comparer->layout() == ComparisonLayout::Beside   ? "beside"
              : shown.comparer->layout() == ComparisonLayout::Docked ? "docked"
                                                                      : "full screen",
              comparison->readableWidth());
}

// The Menu key on the result tree opens one context menu (the window system
// also turns it into a context-menu event); Esc closes it, and nothing is
// left open.
TEST(UnderAWindowManager, TheMenuKeyOpensOneMenu) {
  apptest::qtApp();
  ProgramWindow shown;
  ASSERT_TRUE(shown.exposed);
  ASSERT_TRUE(shown.listed);
  MainWindow& w = *shown.filled.window;
  QTreeWidget& tree = *w.treeOffers;
  ASSERT_GT(tree.topLevelItemCount(), 0);
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  tree.setFocus();
  tree.setCurrentItem(tree.topLevelItem(0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &tree; }, 5000));
  auto openMenus = [] {
    int open = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMenu*>(top) && top->isVisible()) ++open;
    }
    return open;
  };
  // The key from the X server, as a keyboard gives it. A menu runs a loop
  // of its own: a watch counts the open menus meanwhile, and once every
  // event that the key brought has been handled, notes how many are open
  // and closes them with Esc from the X server.
  int most = 0;
  int openOnceHandled = -1;
  bool watching = false;
  QTimer watch;
  QElapsedTimer sinceEsc;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const int open = openMenus();
    most = std::max(most, open);
    // A menu that Esc left open runs its loop still, around the test's own
    // wait: it is closed here, so that the test ends and reports it.
    if (open > 0 && sinceEsc.isValid() && sinceEsc.hasExpired(5000)) {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu*>(top)) top->close();
      }
    }
    if (open == 0 || watching || openOnceHandled >= 0) return;
    watching = true;
    const bool handled = apptest::passMarker(300);
    openOnceHandled = handled ? openMenus() : -2;
    most = std::max(most, openOnceHandled);
    QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    sinceEsc.start();
    watching = false;
  });
  watch.start(10);
  QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Menu")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return openOnceHandled != -1 && openMenus() == 0; }, 10000))
      << "open: " << openMenus();
  // Esc closed what was open, within the time the watch gives it; nothing
  // opens after it.
  ASSERT_TRUE(apptest::passMarker(300));
  EXPECT_EQ(openMenus(), 0);
  EXPECT_FALSE(sinceEsc.hasExpired(5000)) << "a menu stayed open after Esc";
  EXPECT_EQ(openOnceHandled, 1);
  EXPECT_EQ(most, 1);
}

}  // namespace
}  // namespace kalkulo

// The window under a real window manager (openbox on Xvfb, started by
// tests/app/on_display): the frame the window manager puts around it, read
// from the X server (the client window's place from xwininfo, the frame's
// widths from _NET_FRAME_EXTENTS through xprop), lies on a 1024 x 768
// screen; on an 800 x 600 screen every control can be scrolled onto the
// screen. Run by CTest once per screen size, each on its own display.
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <sstream>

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

}  // namespace
}  // namespace kalkulo

// "Uporedi kuće" under a real window manager (openbox on Xvfb, started by
// tests/app/on_display), once per screen size: the table's frame, read from
// the X server (the client's place from xwininfo, the frame's widths from
// _NET_FRAME_EXTENTS through xprop), lies on the screen; where the screen
// has room beside the main window (1920 x 1080) it does not cover the main
// window, and elsewhere it covers the whole screen, never a part of the
// main window. A picture of the screen is saved in the build folder
// (resort-table-WxH.png).
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <sstream>

#include "app/compare_view.h"
#include "app/event_loop.h"
#include "app/resort_table.h"
#include "app_support.h"

namespace kalkulo {
namespace {

QString output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(5000)) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

// A window's frame as the X server has it: null while not framed.
QRect xFrame(WId id) {
  const QString window = QString::number(id);
  const QString info = output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
  const auto number = [&info](const char* label) {
    return QRegularExpression(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)")).match(info).captured(1).toInt();
  };
  const QRect client(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                     number("Height"));
  // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
  const QRegularExpressionMatch extents =
      QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
          .match(output(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")}));
  if (!extents.hasMatch() || extents.captured(3).toInt() == 0) return {};
  return client.marginsAdded(QMargins(extents.captured(1).toInt(), extents.captured(3).toInt(),
                                      extents.captured(2).toInt(), extents.captured(4).toInt()));
}

std::string text(const QRect& r) {
  std::ostringstream out;
  out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
  return out.str();
}

TEST(ResortTableOnScreen, FramedOnTheScreenBesideTheMainWindowWhereThereIsRoom) {
  apptest::qtApp();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize size = QGuiApplication::primaryScreen()->geometry().size();
  PriceList list = apptest::samplePriceList();
  Availability availability = decodeAvailability(apptest::sampleAvailabilityText());
  apptest::FilledWindow filled(list, true);
  MainWindow& w = *filled.window;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QRect mainFrame;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !(mainFrame = xFrame(w.winId())).isNull() && screen.contains(mainFrame); },
                              10000));
  EventLoop loop(w, list, filled.selection, availability, std::function<void()>{});
  auto* shifts = new ShiftComparer(w, loop, list, filled.selection, availability);
  auto* houses = new HouseComparer(w, loop, *shifts->button(), list, filled.selection, availability);
  loop.enter();
  ASSERT_TRUE(QTest::qWaitFor([&] { return loop.recalculationCount() > 0; }, 5000));

  QTest::mouseClick(houses->button(), Qt::LeftButton);
  ResortTableWindow* table = houses->tableWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(table));
  QRect frame;
  const QRect whole = QGuiApplication::primaryScreen()->geometry();
  if (size.width() >= 1920) {
    EXPECT_FALSE(table->isFullScreen());
  }
  if (table->isFullScreen()) {
    // Over the whole screen (unframed), so over all of the main window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return table->geometry() == whole; }, 10000)) << text(table->geometry());
  } else {
    // Framed, and at rest where it was placed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          frame = xFrame(table->winId());
          return !frame.isNull() && frame.topLeft() == table->frameGeometry().topLeft();
        },
        10000))
        << "frame " << text(frame) << ", placed " << text(table->frameGeometry());
    mainFrame = xFrame(w.winId());
    EXPECT_TRUE(screen.contains(frame)) << "frame " << text(frame) << " on " << text(screen);
    EXPECT_FALSE(frame.intersects(mainFrame)) << text(frame) << " over the main window " << text(mainFrame);
  }
  const QString picture = QStringLiteral(KALKULO_BINARY_DIR "/resort-table-%1x%2.png").arg(size.width()).arg(size.height());
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(picture, "PNG")) << picture.toStdString();
  table->close();
}

}  // namespace
}  // namespace kalkulo

// kalkulo_probe: runs Kalkulo in the working directory like the program
// itself, for the smoke test. Every recalculation prints a line that says
// whether an availability refresh is running; the second recalculation
// during one refresh (the first comes from loop entry, so the second answers
// the user) closes the window, which ends the program as a user's close
// would. Not installed.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "app/startup.h"
#include "platform/locations.h"

namespace {

class Probe : public kalkulo::StartupObserver {
 public:
  void eventLoopEntered(kalkulo::MainWindow& window, kalkulo::EventLoop& loop) override {
    QObject::connect(&loop, &kalkulo::EventLoop::offersRecalculated, &window, [this, &window, &loop](int, bool) {
      const bool refreshing = loop.refreshRunning();
      std::printf("kalkulo: recalculated%s\n", refreshing ? " while refreshing" : "");
      std::fflush(stdout);
      if (refreshing && ++duringRefresh_ == 2) {
        QTimer::singleShot(0, &window, [&window] { window.close(); });
      }
    });
  }

 private:
  int duringRefresh_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // As in the program: it ends through its own event loop.
  app.setQuitOnLastWindowClosed(false);
  Probe probe;
  kalkulo::Startup startup(kalkulo::findLocations(kalkulo::UserFolders::current()), &probe);
  return startup.run();
}

// kalkulo_screenshot OUT.png: runs Kalkulo in the working directory like the
// program itself; after the first listing with offers it prints the window's
// title, saves the window as OUT.png, prints the file and closes the window,
// which ends the program as a user's close would. The title line comes at the
// moment of the listing (the start-up benchmark waits for it). Used by
// scripts/demo without a display, the smoke test and the start-up benchmark;
// not installed.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "app/startup.h"
#include "platform/locations.h"

namespace {

class Screenshot : public kalkulo::StartupObserver {
 public:
  explicit Screenshot(QString file) : file_(std::move(file)) {}

  void eventLoopEntered(kalkulo::MainWindow& window, kalkulo::EventLoop& loop) override {
    QObject::connect(&loop, &kalkulo::EventLoop::offersRecalculated, &window,
                     [this, &window](int, bool listsOffers) {
                       if (!listsOffers || done_) return;
                       done_ = true;
                       std::printf("kalkulo: title %s\n", qUtf8Printable(window.windowTitle()));
                       std::fflush(stdout);
                       const bool saved = window.grab().save(file_, "PNG");
                       std::printf("kalkulo: screenshot %s%s\n", qUtf8Printable(file_), saved ? "" : " (not saved)");
                       std::fflush(stdout);
                       QTimer::singleShot(0, &window, [&window] { window.close(); });
                     });
  }

 private:
  QString file_;
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // As in the program: it ends through its own event loop.
  app.setQuitOnLastWindowClosed(false);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kalkulo_screenshot OUT.png\n");
    return 2;
  }
  Screenshot screenshot(QString::fromLocal8Bit(argv[1]));
  // The settings and the local copy where the program finds them without
  // --config.
  kalkulo::Startup startup(kalkulo::findLocations(kalkulo::UserFolders::current()), &screenshot);
  return startup.run();
}

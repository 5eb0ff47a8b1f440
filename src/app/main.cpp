// kalkulo: the Veluna price calculator. Reads kalkulo.ini and data.vk from
// the working directory; exit code 0 on every path.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/startup.h"

namespace {

// Test-only hook for the demo and the smoke test: with KALKULO_SCREENSHOT
// set to a file name, the window is saved there as a PNG after the first
// listing with offers, its title and the file are printed, and the window is
// closed, which ends the program as a user's close would. The title line
// comes at the moment of the listing (the start-up benchmark waits for it).
class ScreenshotHook : public kalkulo::StartupObserver {
 public:
  explicit ScreenshotHook(QString file) : file_(std::move(file)) {}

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
  // The program ends through its own event loop, not when a message box
  // shown before the window closes.
  app.setQuitOnLastWindowClosed(false);
  std::unique_ptr<ScreenshotHook> hook;
  if (const char* file = std::getenv("KALKULO_SCREENSHOT"); file && *file) {
    hook = std::make_unique<ScreenshotHook>(QString::fromLocal8Bit(file));
  }
  kalkulo::Startup startup(std::filesystem::current_path(), hook.get());
  return startup.run();
}

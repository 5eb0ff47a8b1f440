// kalkulo_docs_screenshot OUT.png: runs Kalkulo in the working directory like
// the program itself, then, once the first offers are listed, makes a few
// choices with the keyboard and the mouse as a user would (July, the shift
// 04.07-14.07, three adults and a child under 6, the bus), opens the listed
// groups and saves the window as OUT.png. Used by `scripts/demo --docs` for
// the README's screenshot; not installed.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "app/startup.h"

namespace {

void choose(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text);
  for (int step = 0; step < 64 && index >= 0 && combo->currentIndex() != index; ++step) {
    QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
  }
}

class Tour : public kalkulo::StartupObserver {
 public:
  explicit Tour(QString file) : file_(std::move(file)) {}

  void eventLoopEntered(kalkulo::MainWindow& window, kalkulo::EventLoop& loop) override {
    QObject::connect(&loop, &kalkulo::EventLoop::offersRecalculated, &window, [this, &window](int, bool offers) {
      if (!offers) return;
      if (!toured_) {
        toured_ = true;
        QTimer::singleShot(0, &window, [&window] {
          choose(window.comboMonth, QStringLiteral("Jul"));
          choose(window.comboShift, QStringLiteral("04.07-14.07"));
          choose(window.comboAdults, QStringLiteral("3"));
          choose(window.comboChildrenUnder6, QStringLiteral("1"));
          QTest::mouseClick(window.buttonTransport, Qt::LeftButton);
        });
        return;
      }
      window.treeOffers->expandAll();
      const bool saved = window.grab().save(file_, "PNG");
      std::printf("%s%s\n", qUtf8Printable(file_), saved ? "" : " (not saved)");
      QTimer::singleShot(0, &window, [&window] { window.close(); });
    });
    QTimer::singleShot(60000, &window, [&window] { window.close(); });
  }

 private:
  QString file_;
  bool toured_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kalkulo_docs_screenshot OUT.png\n");
    return 2;
  }
  Tour tour(QString::fromLocal8Bit(argv[1]));
  kalkulo::Startup startup(std::filesystem::current_path(), &tour);
  return startup.run();
}

// kalkulo_docs_screenshot OUT.png [COMPARE.png]: runs Kalkulo in the working
// directory like the program itself, then, once the first offers are listed,
// makes a few choices with the keyboard and the mouse as a user would (July,
// the shift 04.07-14.07, three adults and a child under 6, the bus), opens the
// listed groups and saves the window as OUT.png. With COMPARE.png it then
// clicks "Uporedi smene" and saves the comparison window there.
//
// kalkulo_docs_screenshot --first-refresh OUT.png: the same run without the
// wait for the first availability refresh, so that the first offers come
// under the line that says that availability is not yet checked; as that
// refresh begins it saves the window as OUT.png. The window then looks as it
// does when the first refresh takes longer than the wait.
//
// Used by `scripts/demo --docs` for the README's pictures; not installed.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "app/startup.h"
#include "app/translations.h"

namespace {

void choose(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text);
  for (int step = 0; step < 64 && index >= 0 && combo->currentIndex() != index; ++step) {
    QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
  }
}

class Tour : public kalkulo::StartupObserver {
 public:
  Tour(QString file, QString compareFile) : file_(std::move(file)), compareFile_(std::move(compareFile)) {}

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
      if (shot_++ > 0) return;
      window.treeOffers->expandAll();
      const bool saved = window.grab().save(file_, "PNG");
      std::printf("%s%s\n", qUtf8Printable(file_), saved ? "" : " (not saved)");
      auto* compare = window.findChild<QPushButton*>(QStringLiteral("buttonCompare"));
      if (!compareFile_.isEmpty() && compare != nullptr) {
        QTest::mouseClick(compare, Qt::LeftButton);
        QTimer::singleShot(300, &window, [this, &window] {
          auto* comparison = window.findChild<QWidget*>(QStringLiteral("windowCompare"));
          const bool compared = comparison != nullptr && comparison->grab().save(compareFile_, "PNG");
          std::printf("%s%s\n", qUtf8Printable(compareFile_), compared ? "" : " (not saved)");
          window.close();
        });
        return;
      }
      QTimer::singleShot(0, &window, [&window] { window.close(); });
    });
    QTimer::singleShot(60000, &window, [&window] { window.close(); });
  }

 private:
  QString file_;
  QString compareFile_;
  bool toured_ = false;
  int shot_ = 0;
};

// Saves the window as the first availability refresh begins.
class FirstRefresh : public kalkulo::StartupObserver {
 public:
  explicit FirstRefresh(QString file) : file_(std::move(file)) {}

  void eventLoopEntered(kalkulo::MainWindow& window, kalkulo::EventLoop& /*loop*/) override {
    QTimer::singleShot(60000, &window, [&window] { window.close(); });
  }

  // The offers are listed by then: without a wait, the listing comes at
  // loop entry, before the refresh's timer.
  void availabilityRefreshStarted(kalkulo::MainWindow& window) override {
    if (done_) return;
    done_ = true;
    const bool saved = window.grab().save(file_, "PNG");
    std::printf("%s%s\n", qUtf8Printable(file_), saved ? "" : " (not saved)");
    QTimer::singleShot(0, &window, [&window] { window.close(); });
  }

 private:
  QString file_;
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  kalkulo::installTranslations(app);
  const bool firstRefresh = argc == 3 && std::string_view(argv[1]) == "--first-refresh";
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: kalkulo_docs_screenshot OUT.png [COMPARE.png]\n"
                         "       kalkulo_docs_screenshot --first-refresh OUT.png\n");
    return 2;
  }
  if (firstRefresh) {
    FirstRefresh observer(QString::fromLocal8Bit(argv[2]));
    kalkulo::Startup startup(std::filesystem::current_path(), &observer);
    startup.setLoopTiming(kalkulo::LoopTiming{kalkulo::AvailabilityPeriodMs, 0});
    return startup.run();
  }
  Tour tour(QString::fromLocal8Bit(argv[1]), argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString());
  kalkulo::Startup startup(std::filesystem::current_path(), &tour);
  return startup.run();
}

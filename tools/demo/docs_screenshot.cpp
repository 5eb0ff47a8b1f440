// kalkulo_docs_screenshot OUT.png [COMPARE.png [RESORT.png]]: runs Kalkulo in
// the working directory like the program itself, then, once the first offers
// are listed, makes a few choices with the keyboard and the mouse as a user
// would (June, the shift 30.05-09.06, the bus from Novi Sad), opens the
// listed groups and saves the window as OUT.png. With COMPARE.png it then
// clicks "Uporedi smene" and saves the comparison window there; with
// RESORT.png it then clicks "Uporedi kuće" and saves the resort table there.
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
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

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
  // files: the main window's picture, then those of the windows that
  // "Uporedi smene" and "Uporedi kuće" open (each optional).
  explicit Tour(std::vector<QString> files) : files_(std::move(files)) {}

  void eventLoopEntered(kalkulo::MainWindow& window, kalkulo::EventLoop& loop) override {
    QObject::connect(&loop, &kalkulo::EventLoop::offersRecalculated, &window, [this, &window](int, bool offers) {
      if (!offers) return;
      if (!toured_) {
        toured_ = true;
        QTimer::singleShot(0, &window, [&window] {
          choose(window.comboMonth, QStringLiteral("Jun"));
          choose(window.comboShift, QStringLiteral("30.05-09.06"));
          QTest::mouseClick(window.buttonTransport, Qt::LeftButton);
          choose(window.comboDeparture, QStringLiteral("Novi Sad"));
        });
        return;
      }
      if (shot_++ > 0) return;
      window.treeOffers->expandAll();
      const bool saved = window.grab().save(files_[0], "PNG");
      std::printf("%s%s\n", qUtf8Printable(files_[0]), saved ? "" : " (not saved)");
      saveOpened(window, 1);
    });
    QTimer::singleShot(60000, &window, [&window] { window.close(); });
  }

 private:
  // Clicks the button of the i-th picture's window, saves the window and
  // closes it, then goes on with the next picture; closes the main window
  // after the last.
  void saveOpened(kalkulo::MainWindow& window, std::size_t i) {
    static const std::pair<QLatin1String, QLatin1String> opened[] = {
        {QLatin1String("buttonCompare"), QLatin1String("windowCompare")},
        {QLatin1String("buttonResortTable"), QLatin1String("windowResortTable")}};
    auto* button = i < files_.size() && i <= std::size(opened)
                       ? window.findChild<QPushButton*>(QString(opened[i - 1].first))
                       : nullptr;
    if (button == nullptr) {
      QTimer::singleShot(0, &window, [&window] { window.close(); });
      return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    QTimer::singleShot(300, &window, [this, &window, i] {
      auto* shown = window.findChild<QWidget*>(QString(opened[i - 1].second));
      const bool saved = shown != nullptr && shown->grab().save(files_[i], "PNG");
      std::printf("%s%s\n", qUtf8Printable(files_[i]), saved ? "" : " (not saved)");
      if (shown != nullptr) shown->close();
      saveOpened(window, i + 1);
    });
  }

  std::vector<QString> files_;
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
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: kalkulo_docs_screenshot OUT.png [COMPARE.png [RESORT.png]]\n"
                         "       kalkulo_docs_screenshot --first-refresh OUT.png\n");
    return 2;
  }
  if (firstRefresh) {
    FirstRefresh observer(QString::fromLocal8Bit(argv[2]));
    kalkulo::Startup startup(std::filesystem::current_path(), &observer);
    startup.setLoopTiming(kalkulo::LoopTiming{kalkulo::AvailabilityPeriodMs, 0});
    return startup.run();
  }
  std::vector<QString> files;
  for (int i = 1; i < argc; ++i) files.push_back(QString::fromLocal8Bit(argv[i]));
  Tour tour(std::move(files));
  kalkulo::Startup startup(std::filesystem::current_path(), &tour);
  return startup.run();
}

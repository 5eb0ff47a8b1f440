// The baseline of the start-up benchmark: a Qt program that only opens an
// empty window of Kalkulo's size, prints "shown" once the window has been
// painted, and ends.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class EmptyWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    if (painted_) return;
    painted_ = true;
    std::printf("shown\n");
    std::fflush(stdout);
    QTimer::singleShot(0, qApp, &QApplication::quit);
  }

 private:
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  EmptyWindow window;
  window.setWindowTitle(QStringLiteral("Veluna Kalkulo"));
  window.setFixedSize(970, 600);
  window.move(300, 300);
  window.show();
  return app.exec();
}

#include "app/progress_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "app/artwork.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "pricelist/format.h"

namespace kalkulo {

StartupWaitWindow::StartupWaitWindow(const Fonts& fonts) : QWidget(nullptr) {
  setObjectName(QStringLiteral("startupWaitWindow"));
  setWindowTitle(toQString(AppTitle));
  setWindowIcon(programIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(360, 200);

  imageLogo = new QLabel(this);
  imageLogo->setObjectName(QStringLiteral("imageLogo"));
  imageLogo->setGeometry(76, 10, 207, 135);
  imageLogo->setPixmap(logoPixmap());

  textStep = new QLabel(this);
  textStep->setObjectName(QStringLiteral("textStep"));
  textStep->setTextFormat(Qt::PlainText);
  textStep->setFont(fonts.captions);
  textStep->setGeometry(10, 155, 230, 30);

  buttonCancel = new QPushButton(toQString(CancelCaption), this);
  buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
  buttonCancel->setGeometry(250, 155, 100, 30);
  connect(buttonCancel, &QPushButton::clicked, this, &StartupWaitWindow::cancelRequested);
}

void StartupWaitWindow::closeEvent(QCloseEvent* event) {
  event->ignore();  // the wait ends with the job
  emit cancelRequested();
}

StartupWait::StartupWait(BackgroundJobs& jobs, const Fonts& fonts) : jobs_(jobs), fonts_(fonts) {
  showTimer_.setSingleShot(true);
  connect(&showTimer_, &QTimer::timeout, this, &StartupWait::show);
  connect(&progressTimer_, &QTimer::timeout, this, &StartupWait::updateLine);
}

StartupWait::~StartupWait() = default;

void StartupWait::begin(StartupStep step, Progress progress) {
  step_ = step;
  progress_ = std::move(progress);
  if (window_) {
    updateLine();
    progressTimer_.start(ProgressPeriodMs);
  } else {
    showTimer_.start(ShowDelayMs);
  }
}

void StartupWait::end() {
  showTimer_.stop();
  progressTimer_.stop();
  progress_.reset();
}

void StartupWait::show() {
  window_ = std::make_unique<StartupWaitWindow>(fonts_);
  connect(window_.get(), &StartupWaitWindow::cancelRequested, this, [this] {
    cancelled_ = true;
    jobs_.cancel();
    window_->buttonCancel->setEnabled(false);
  });
  updateLine();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    window_->move(screen->availableGeometry().center() - window_->rect().center());
  }
  window_->show();
  progressTimer_.start(ProgressPeriodMs);
}

void StartupWait::updateLine() {
  if (!window_) return;
  std::optional<std::uint64_t> bytes;
  if (step_ == StartupStep::Downloading && progress_) bytes = progress_->load();
  window_->textStep->setText(toQString(startupStepText(step_, bytes)));
}

void StartupWait::dismiss() {
  end();
  window_.reset();
}

}  // namespace kalkulo

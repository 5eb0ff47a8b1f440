/*
 * Shows whether the availability is current, in a status line and in a banner over the offer tree.
 * Refresh events change the stored status, and update() derives text, colours, icon and the next
 * timer from it and the clock. The banner takes its room from the tree, through the main window's
 * layout if there is one and otherwise by moving the tree itself.
 */
#include "app/availability_status.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>

#include "app/main_window.h"
#include "app/qt_text.h"

namespace kalkulo {

namespace {

// Text and background of a label: the attention look, or the window's own.
void markAttention(QLabel& label, bool attention) {
  // Starting from the parent's palette, not the label's own, drops the attention colours of an
  // earlier call.
  QPalette palette = label.parentWidget() ? label.parentWidget()->palette() : QApplication::palette();
  if (attention) {
    palette.setColor(QPalette::WindowText, AttentionTextColour);
    palette.setColor(QPalette::Window, AttentionBackgroundColour);
  }
  label.setPalette(palette);
  label.setAutoFillBackground(attention);
}

QPixmap warningIcon(int size) {
  return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size);
}

}  // namespace

AvailabilityStatusLine::AvailabilityStatusLine(QLabel& icon, QLabel& text, Clock clock)
    : QObject(&text), icon_(icon), text_(text), clock_(std::move(clock)) {
  // The clock must be set before update() below, which calls it.
  if (!clock_) clock_ = [] { return QDateTime::currentDateTime(); };
  staleTimer_.setSingleShot(true);
  connect(&staleTimer_, &QTimer::timeout, this, &AvailabilityStatusLine::update);
  update();
}

void AvailabilityStatusLine::setOffline() { show(AvailabilityStatus::State::Offline); }

void AvailabilityStatusLine::refreshStarted() { show(AvailabilityStatus::State::Running); }

void AvailabilityStatusLine::refreshEnded(RefreshOutcome outcome, const QDateTime& readAt) {
  const AvailabilityState state = stateAfterRefresh(outcome);
  // Only a success moves the time of the last refresh; after a failure the earlier time stays and
  // still counts in the texts and checks.
  if (state == AvailabilityState::Refreshed) status_.lastRefreshed = readAt.isValid() ? readAt : clock_();
  show(state);
}

bool AvailabilityStatusLine::current() const { return availabilityCurrent(status_, clock_()); }

void AvailabilityStatusLine::show(AvailabilityStatus::State state) {
  status_.state = state;
  update();
}

void AvailabilityStatusLine::update() {
  // One reading of the clock serves the text, the check and the timer, so they cannot disagree
  // within an update.
  const QDateTime now = clock_();
  text_.setText(toQString(availabilityStatusText(status_, now)));
  // Nothing to mark before the first refresh has begun.
  const bool attention = status_.state != AvailabilityStatus::State::Unknown && !availabilityCurrent(status_, now);
  markAttention(text_, attention);
  if (attention) {
    icon_.setPixmap(warningIcon(std::min(icon_.width(), icon_.height())));
  } else {
    icon_.clear();
  }
  icon_.setVisible(attention);
  icon_.setToolTip(attention ? text_.text() : QString());
  // Assistive technology names the icon by the state it shows.
  icon_.setAccessibleName(attention ? text_.text() : QString());
  // Current availability turns stale at a known time: the line changes then.
  staleTimer_.stop();
  if (!attention && status_.lastRefreshed) {
    const qint64 ms = now.msecsTo(status_.lastRefreshed->addSecs(qint64{AvailabilityStaleMinutes} * 60));
    // The clamp keeps the wait between zero and the full stale time, even when the last refresh
    // lies ahead of the clock. If the timer fires early, update() starts it again for the rest.
    staleTimer_.start(static_cast<int>(std::clamp<qint64>(ms, 0, qint64{AvailabilityStaleMinutes} * 60 * 1000)));
  }
}

TreeAreaBanner::TreeAreaBanner(QTreeWidget& tree)
    : tree_(tree), window_(qobject_cast<MainWindow*>(tree.window())), label_(new QLabel(tree.parentWidget())) {
  label_->setObjectName(QStringLiteral("textAvailabilityBanner"));
  label_->setTextFormat(Qt::PlainText);
  label_->setFont(tree.font());
  label_->setIndent(8);
  label_->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
  label_->setFixedHeight(label_->fontMetrics().height() + 8);
  markAttention(*label_, true);
  // It takes its place over the tree only when shown.
  label_->setGeometry(QRect());
  label_->hide();
  if (window_) window_->setTreeAreaLine(label_);
}

void TreeAreaBanner::show(std::u16string_view text) {
  label_->setText(toQString(text));
  // A second call changes only the text. Going on would store the already shortened tree as area_,
  // and hide() could not restore the full height. isHidden() is used because isVisible() is also
  // false while the parent is not shown.
  if (!label_->isHidden()) return;
  label_->show();
  label_->raise();
  if (window_) {
    window_->layoutClient();
    return;
  }
  area_ = tree_.geometry();
  label_->setGeometry(area_.x(), area_.y(), area_.width(), label_->height());
  tree_.setGeometry(area_.adjusted(0, label_->height(), 0, 0));
}

void TreeAreaBanner::hide() {
  if (label_->isHidden()) return;
  label_->hide();
  if (window_) {
    window_->layoutClient();
  } else {
    tree_.setGeometry(area_);
  }
}

bool TreeAreaBanner::isShown() const { return !label_->isHidden(); }

}  // namespace kalkulo

// What the window tells about the availability: the status line at the
// bottom left (its text, and a colour and an icon whenever the availability
// is not current), and the line in the tree area while it is not known.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QLabel>
#include <QObject>
#include <QRect>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <string_view>

#include "app/messages.h"
#include "availability/refresh.h"

namespace kalkulo {

class MainWindow;

// The look of a state that is not current (status line and tree-area line).
inline const QColor AttentionTextColour{140, 40, 0};
inline const QColor AttentionBackgroundColour{255, 236, 179};

// Shows the state of the availability in the status line's icon and text
// labels, which must outlive it. The state follows the refreshes; the line
// turns stale by itself once the last success is AvailabilityStaleMinutes
// old.
class AvailabilityStatusLine : public QObject {
  Q_OBJECT

 public:
  // The time now; the system's clock when empty (tests set their own).
  using Clock = std::function<QDateTime()>;

  AvailabilityStatusLine(QLabel& icon, QLabel& text, Clock clock = {});

  void setOffline();
  void refreshStarted();
  // readAt: when the refresh read the server (a refresh that ended a while
  // before it is shown); now by the clock when not given.
  void refreshEnded(RefreshOutcome outcome, const QDateTime& readAt = {});

  const AvailabilityStatus& status() const { return status_; }
  // A refresh has read the availability from the server at some time.
  bool availabilityRead() const { return status_.lastRefreshed.has_value(); }
  // The availability is current now (by the clock).
  bool current() const;

  // Shows the state as it is now (by the clock); the status line does this
  // itself after every change and when the availability turns stale.
  void update();

 private:
  void show(AvailabilityStatus::State state);

  QLabel& icon_;
  QLabel& text_;
  Clock clock_;
  AvailabilityStatus status_;
  QTimer staleTimer_;
};

// A line at the top of the tree's area. While it shows, the tree gives up
// the room of the line at its top, so that it covers no offer; hidden, the
// tree has its whole area again. In the main window the window's layout
// places it (and follows the window's size).
class TreeAreaBanner {
 public:
  // The line goes into the tree's parent; the tree's geometry when the line
  // appears is the area.
  explicit TreeAreaBanner(QTreeWidget& tree);
  TreeAreaBanner(const TreeAreaBanner&) = delete;
  TreeAreaBanner& operator=(const TreeAreaBanner&) = delete;

  void show(std::u16string_view text);
  void hide();
  bool isShown() const;
  const QLabel& label() const { return *label_; }

 private:
  QTreeWidget& tree_;
  MainWindow* window_;  // the tree's window, when it is the main window
  QRect area_;
  QLabel* label_;  // owned by the tree's parent
};

}  // namespace kalkulo

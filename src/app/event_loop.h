// The event loop of the window: keeps the selection in step with the
// selectors, runs the selector cascade on the user's choices and shows its
// refills, and drives the two window timers (offer recalculation and
// availability refresh).
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <type_traits>

#include "app/availability_status.h"
#include "app/main_window.h"
#include "availability/availability.h"
#include "pricelist/cascade.h"
#include "pricelist/model.h"
#include "pricelist/selection.h"
#include "pricelist/selectors.h"

namespace kalkulo {

inline constexpr int RecalcTimerId = 555;
inline constexpr int AvailabilityTimerId = 666;
inline constexpr int RecalcEntryDelayMs = 100;
inline constexpr int RecalcDelayMs = 200;
inline constexpr int AvailabilityEntryDelayMs = 50;
inline constexpr int AvailabilityPeriodMs = 600000;  // ten minutes
// Online, the first listing waits this long for the first refresh.
inline constexpr int FirstListingWaitMs = 3000;

// The periods of the loop that tests shorten.
struct LoopTiming {
  int availabilityPeriodMs = AvailabilityPeriodMs;
  int firstListingWaitMs = FirstListingWaitMs;
};

// Clears the selector, appends the items and selects the chosen one (none
// when there is none). Raises no control event.
void fillSelector(QComboBox& combo, const SelectorItems& items);

// The start-up fill of the five price-list selectors (the cascade as it
// starts).
void fillStartupSelectors(MainWindow& window, const PriceList& list);

class EventLoop : public QObject {
  Q_OBJECT

 public:
  // Starts one availability refresh and returns at once; the refresh calls
  // finished on the window's thread when it is over, after it has applied
  // its records.
  using AvailabilityRefresh = std::function<void(std::function<void()> finished)>;

  // refreshAvailability is empty when the program is offline. All
  // references must outlive the loop. The selectors show the start-up fill
  // (fillStartupSelectors), where the loop's cascade starts.
  EventLoop(MainWindow& window, const PriceList& list, SelectionState& selection, const Availability& availability,
            AvailabilityRefresh refreshAvailability);
  // The same with a refresh that is over when it returns (none when empty).
  template <typename Refresh>
    requires std::is_invocable_r_v<void, Refresh&>
  EventLoop(MainWindow& window, const PriceList& list, SelectionState& selection, const Availability& availability,
            Refresh refreshAvailability)
      : EventLoop(window, list, selection, availability,
                  synchronous(std::function<void()>(std::move(refreshAvailability)))) {}

  ~EventLoop() override;

  // Before enter(): other periods, for tests.
  void setTiming(LoopTiming timing) { timing_ = timing; }

  // Whether the records hold availability read from the server. The owner of
  // the refresh tells it before it calls finished; without a word, a
  // finished refresh counts as having read it. Online, until the first
  // refresh has finished, and afterwards while it is not read, a line in
  // the tree area says that sold units are not marked.
  void setAvailabilityRead(bool read) { availabilityRead_ = read; }

  // Loop entry: reads the selectors into the selection and arms timer 555
  // with 100 ms, then timer 666 with 50 ms. Online, the listing then waits
  // for the end of the first refresh, at most firstListingWaitMs, with
  // "Provera raspoloživosti…" in the tree area.
  void enter();

  // enter(), then handles events until the window's close event.
  void run();

  // Every timer firing ends with this: the offers for the selection drawn
  // into the tree, then timer 555 removed.
  void recalculateOffers();

  // Arms a window timer (555 or 666): its countdown starts again.
  void arm(int timerId, int milliseconds);
  // Whether a window timer (555 or 666) is armed, and with which period.
  bool isArmed(int timerId) const;
  int armedInterval(int timerId) const;
  int recalculationCount() const { return recalculations_; }
  // An availability refresh has started and not finished yet.
  bool refreshRunning() const { return refreshRunning_; }
  // The listing waits for the first refresh.
  bool waitingForAvailability() const;
  // The line in the tree area.
  const TreeAreaBanner& banner() const { return *banner_; }

  // Month and shift chosen as if the user had picked them in the window, in
  // this order: the shifts are refilled for the month, the shift is then
  // selected, and the offers follow 200 ms later. A month that is no item of
  // the month selector changes nothing (false); a shift the refilled shift
  // selector does not hold leaves it without a selection and the shift
  // empty.
  bool chooseMonthAndShift(std::u16string_view month, std::u16string_view shift);

  // The house chosen first (the shifts are refilled for it), then month and
  // shift as chooseMonthAndShift. A house or month that is no item of its
  // selector changes nothing (false).
  bool chooseHouseMonthAndShift(std::u16string_view house, std::u16string_view month, std::u16string_view shift);

  const SelectorCascade& cascade() const { return cascade_; }

 signals:
  // After each recalculation: how many items the tree got, and whether
  // they are offers (not the two advice lines).
  void offersRecalculated(int itemCount, bool listsOffers);

 private:
  void remove(int timerId);
  static AvailabilityRefresh synchronous(std::function<void()> refresh);
  void onTimer(int timerId);
  void onRefreshFinished();
  void onFirstListingWaitOver();
  void onClose();

  // The user's choice in one of the five price-list selectors: the cascade
  // runs, the selectors it refilled are copied into their combo boxes, and
  // the selection takes the texts in effect.
  void onChoice(Selector which, const QComboBox& combo);

  MainWindow& window_;
  const PriceList& list_;
  SelectorCascade cascade_;
  SelectionState& selection_;
  const Availability& availability_;
  AvailabilityRefresh refreshAvailability_;
  QTimer recalcTimer_;
  QTimer availabilityTimer_;
  QTimer firstListingTimer_;
  std::unique_ptr<TreeAreaBanner> banner_;
  LoopTiming timing_;
  QEventLoop loop_;
  bool closed_ = false;
  bool refreshRunning_ = false;
  bool firstRefreshOver_ = false;
  bool availabilityRead_ = true;
  int recalculations_ = 0;
};

}  // namespace kalkulo

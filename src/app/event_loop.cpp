#include "app/event_loop.h"

#include "app/messages.h"
#include "app/offer_view.h"
#include "app/qt_text.h"
#include "offers/listing.h"
#include "platform/text.h"

namespace kalkulo {

void fillSelector(QComboBox& combo, const SelectorItems& items) {
  combo.clear();
  for (const std::u16string& item : items.items) combo.addItem(toQString(item));
  combo.setCurrentIndex(items.selected && *items.selected < items.items.size() ? static_cast<int>(*items.selected)
                                                                                 : -1);
}

void fillStartupSelectors(MainWindow& w, const PriceList& list) {
  const SelectorCascade cascade(list);
  fillSelector(*w.comboDeparture, cascade.departure());
  fillSelector(*w.comboResort, cascade.resort());
  fillSelector(*w.comboHouse, cascade.house());
  fillSelector(*w.comboMonth, cascade.month());
  fillSelector(*w.comboShift, cascade.shift());
}

EventLoop::AvailabilityRefresh EventLoop::synchronous(std::function<void()> refresh) {
  if (!refresh) return {};
  return [refresh = std::move(refresh)](std::function<void()> finished) {
    refresh();
    finished();
  };
}

EventLoop::EventLoop(MainWindow& window, const PriceList& list, SelectionState& selection,
                     const Availability& availability, AvailabilityRefresh refreshAvailability)
    : window_(window),
      list_(list),
      cascade_(list),
      selection_(selection),
      availability_(availability),
      refreshAvailability_(std::move(refreshAvailability)),
      banner_(std::make_unique<TreeAreaBanner>(*window.treeOffers)) {
  // All are one-shot: arming restarts the countdown, and a firing of the
  // old countdown is never delivered after a restart or a stop.
  for (QTimer* timer : {&recalcTimer_, &availabilityTimer_, &firstListingTimer_}) {
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
  }
  recalcTimer_.setObjectName(QStringLiteral("timer555"));
  availabilityTimer_.setObjectName(QStringLiteral("timer666"));
  connect(&recalcTimer_, &QTimer::timeout, this, [this] { onTimer(RecalcTimerId); });
  connect(&availabilityTimer_, &QTimer::timeout, this, [this] { onTimer(AvailabilityTimerId); });
  connect(&firstListingTimer_, &QTimer::timeout, this, &EventLoop::onFirstListingWaitOver);
  connect(&window_, &MainWindow::closeRequested, this, &EventLoop::onClose);

  // Control events: only the user's own choices (activated, clicked); the
  // program's changes of the selectors raise none. The tree and the logo
  // raise nothing.
  auto onControl = [this](QComboBox* combo, auto action) {
    connect(combo, &QComboBox::activated, this, [this, action] {
      arm(RecalcTimerId, RecalcDelayMs);
      action();
    });
  };
  MainWindow& w = window_;
  onControl(w.comboAdults, [this] {
    selection_.adults = selectorText(*window_.comboAdults);
    selection_.totalPersons = totalPersons(selection_);
  });
  onControl(w.comboChildren6to12, [this] {
    selection_.children6to12 = selectorText(*window_.comboChildren6to12);
    selection_.totalPersons = totalPersons(selection_);
  });
  onControl(w.comboChildrenUnder6, [this] {
    selection_.childrenUnder6 = readInteger(selectorText(*window_.comboChildrenUnder6));
    selection_.totalPersons = totalPersons(selection_);
  });
  onControl(w.comboDeparture, [this] { onChoice(Selector::Departure, *window_.comboDeparture); });
  onControl(w.comboResort, [this] { onChoice(Selector::Resort, *window_.comboResort); });
  onControl(w.comboHouse, [this] { onChoice(Selector::House, *window_.comboHouse); });
  onControl(w.comboMonth, [this] { onChoice(Selector::Month, *window_.comboMonth); });
  onControl(w.comboShift, [this] { onChoice(Selector::Shift, *window_.comboShift); });

  // The mode is the selection's; the button shows it (checked: by bus). A
  // click and assistive technology's toggle both change the button's state;
  // the program's own showing of the mode changes nothing.
  connect(w.buttonTransport, &QPushButton::toggled, this, [this](bool byBus) {
    if (byBus == selection_.byBus) return;
    arm(RecalcTimerId, RecalcDelayMs);
    selection_.byBus = byBus;
    window_.showTransport(selection_.byBus);
  });
}

void EventLoop::enter() {
  SelectionState& s = selection_;
  s.adults = selectorText(*window_.comboAdults);
  s.children6to12 = selectorText(*window_.comboChildren6to12);
  s.childrenUnder6 = readInteger(selectorText(*window_.comboChildrenUnder6));
  s.departure = selectorText(*window_.comboDeparture);
  s.resort = selectorText(*window_.comboResort);
  s.house = selectorText(*window_.comboHouse);
  s.shift = selectorText(*window_.comboShift);
  s.totalPersons = totalPersons(s);
  arm(RecalcTimerId, RecalcEntryDelayMs);
  arm(AvailabilityTimerId, AvailabilityEntryDelayMs);
  // Online, no unit is listed as free before the availability is known,
  // or before it is clear that the first refresh takes long.
  if (refreshAvailability_ && !firstRefreshOver_) {
    banner_->show(availabilityBannerText(AvailabilityBanner::Checking));
    firstListingTimer_.start(timing_.firstListingWaitMs);
  }
  // Offline nothing marks sold units: the tree area says so for the whole
  // run.
  if (!refreshAvailability_) banner_->show(availabilityBannerText(AvailabilityBanner::Offline));
}

EventLoop::~EventLoop() = default;

bool EventLoop::waitingForAvailability() const { return firstListingTimer_.isActive(); }

void EventLoop::onFirstListingWaitOver() {
  if (closed_ || firstRefreshOver_) return;
  banner_->show(availabilityBannerText(AvailabilityBanner::NotChecked));
  recalculateOffers();
}

void EventLoop::run() {
  // A window closed while start-up was still busy ends the loop before it
  // begins.
  if (!window_.isVisible()) {
    onClose();
    return;
  }
  enter();
  if (!closed_) loop_.exec();
}

void EventLoop::onClose() {
  // Ends the loop at once: no timer fires afterwards.
  closed_ = true;
  remove(RecalcTimerId);
  remove(AvailabilityTimerId);
  firstListingTimer_.stop();
  loop_.quit();
}

void EventLoop::onTimer(int timerId) {
  if (closed_) return;
  if (timerId == AvailabilityTimerId && refreshAvailability_) {
    // The refresh runs while the loop goes on; its recalculation follows
    // when it is over. Timer 666 is re-armed only then, so two refreshes
    // never overlap.
    if (refreshRunning_) return;
    refreshRunning_ = true;
    refreshAvailability_([this] { onRefreshFinished(); });
    return;
  }
  // Offline, timer 666 is not re-armed: there is nothing to refresh.
  recalculateOffers();
}

void EventLoop::onRefreshFinished() {
  refreshRunning_ = false;
  if (closed_) return;
  firstRefreshOver_ = true;
  firstListingTimer_.stop();
  if (availabilityRead_) {
    banner_->hide();
  } else {
    banner_->show(availabilityBannerText(AvailabilityBanner::CouldNotCheck));
  }
  arm(AvailabilityTimerId, timing_.availabilityPeriodMs);
  recalculateOffers();
}

void EventLoop::recalculateOffers() {
  if (waitingForAvailability()) {
    // The listing follows the first refresh, or the end of the wait.
    remove(RecalcTimerId);
    return;
  }
  OfferListing listing = listOffers(list_, selection_, availability_);
  const bool listsOffers = !listing.nothingFits();
  const int items = window_.offerView->show(std::move(listing), selection_, list_);
  remove(RecalcTimerId);
  ++recalculations_;
  emit offersRecalculated(items, listsOffers);
}

bool EventLoop::chooseMonthAndShift(std::u16string_view month, std::u16string_view shift) {
  if (!cascade_.month().find(month)) return false;
  arm(RecalcTimerId, RecalcDelayMs);
  cascade_.choose(Selector::Month, month);
  cascade_.choose(Selector::Shift, shift);
  fillSelector(*window_.comboMonth, cascade_.month());
  fillSelector(*window_.comboShift, cascade_.shift());
  selection_.shift = cascade_.shift().text();
  return true;
}

bool EventLoop::chooseHouseMonthAndShift(std::u16string_view house, std::u16string_view month,
                                         std::u16string_view shift) {
  if (!cascade_.house().find(house) || !cascade_.month().find(month)) return false;
  cascade_.choose(Selector::House, house);
  fillSelector(*window_.comboHouse, cascade_.house());
  selection_.house = cascade_.house().text();
  return chooseMonthAndShift(month, shift);
}

void EventLoop::onChoice(Selector which, const QComboBox& combo) {
  cascade_.choose(which, selectorText(combo));
  // The combo box the user changed already shows the choice; the refilled
  // ones are copied. The combo boxes hold the cascade's items, so every
  // choice is an item and the selection takes the selected items' texts.
  switch (which) {
    case Selector::Departure:
      selection_.departure = cascade_.departure().text();
      return;
    case Selector::Resort:
      fillSelector(*window_.comboHouse, cascade_.house());
      fillSelector(*window_.comboShift, cascade_.shift());
      selection_.resort = cascade_.resort().text();
      selection_.house = cascade_.house().text();
      break;
    case Selector::House:
      fillSelector(*window_.comboShift, cascade_.shift());
      selection_.house = cascade_.house().text();
      break;
    case Selector::Month:
      fillSelector(*window_.comboShift, cascade_.shift());
      break;
    case Selector::Shift:
      break;
  }
  selection_.shift = cascade_.shift().text();
}

void EventLoop::arm(int timerId, int milliseconds) {
  QTimer& timer = timerId == RecalcTimerId ? recalcTimer_ : availabilityTimer_;
  timer.start(milliseconds);
}

void EventLoop::remove(int timerId) { (timerId == RecalcTimerId ? recalcTimer_ : availabilityTimer_).stop(); }

bool EventLoop::isArmed(int timerId) const {
  return (timerId == RecalcTimerId ? recalcTimer_ : availabilityTimer_).isActive();
}

int EventLoop::armedInterval(int timerId) const {
  const QTimer& timer = timerId == RecalcTimerId ? recalcTimer_ : availabilityTimer_;
  return timer.isActive() ? timer.interval() : -1;
}

}  // namespace kalkulo

// The event loop: the cascade driven by the user's keyboard and mouse, the
// two timers, and the end of the loop.
#include <QElapsedTimer>
#include <QThread>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "app/event_loop.h"
#include "app_support.h"
#include "availability/refresh.h"
#include "support/ftp_server.h"

namespace kalkulo {
namespace {

using apptest::FilledWindow;
using apptest::q16;

std::vector<std::u16string> itemsOf(const QComboBox& combo) {
  std::vector<std::u16string> items;
  for (int i = 0; i < combo.count(); ++i) items.push_back(q16(combo.itemText(i)));
  return items;
}

int indexOf(const QComboBox& combo, std::u16string_view text) {
  for (int i = 0; i < combo.count(); ++i) {
    if (q16(combo.itemText(i)) == text) return i;
  }
  return -1;
}

// Moves the selection with the arrow keys, as a user does on a closed
// drop-down list; every step is a control event.
void chooseWithKeyboard(QComboBox* combo, int index) {
  ASSERT_GE(index, 0);
  for (int step = 0; step < 64 && combo->currentIndex() != index; ++step) {
    QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
  }
  ASSERT_EQ(combo->currentIndex(), index);
}

void chooseWithKeyboard(QComboBox* combo, std::u16string_view text) { chooseWithKeyboard(combo, indexOf(*combo, text)); }

class EventLoopTest : public ::testing::Test {
 protected:
  void start(std::function<void()> refresh = {}) {
    loop = std::make_unique<EventLoop>(w(), list, filled.selection, availability, std::move(refresh));
    loop->enter();
  }
  // Waits until the recalculations after loop entry are over.
  void settle(int expectedCount = 1) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop->recalculationCount() >= expectedCount; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loop->isArmed(RecalcTimerId); }, 5000));
  }
  MainWindow& w() { return *filled.window; }
  SelectionState& selection() { return filled.selection; }

  PriceList list = apptest::samplePriceList();
  Availability availability;
  FilledWindow filled{list};
  std::unique_ptr<EventLoop> loop;
};

TEST_F(EventLoopTest, LoopEntryReadsTheSelectorsAndArmsBothTimers) {
  start();
  EXPECT_EQ(selection().adults, u"2");
  EXPECT_EQ(selection().children6to12, u"0");
  EXPECT_EQ(selection().childrenUnder6, 0);
  EXPECT_EQ(selection().totalPersons, 2);
  EXPECT_EQ(selection().resort, u"Sarti");
  EXPECT_EQ(selection().house, u"Sve kuće");
  EXPECT_EQ(selection().departure, u"Beograd");
  EXPECT_EQ(selection().shift, u"10.05-20.05");
  EXPECT_FALSE(selection().byBus);
  EXPECT_EQ(loop->armedInterval(RecalcTimerId), 100);
  EXPECT_EQ(loop->armedInterval(AvailabilityTimerId), 50);
}

TEST_F(EventLoopTest, OfflineTheFirstFiringListsOnceAndNothingRepeats) {
  start();
  settle();
  // Timer 666 fired first; its recalculation removed timer 555, and offline
  // it is not armed again: a marker past a recalculation's delay sees no
  // second one.
  ASSERT_TRUE(apptest::passMarker(RecalcDelayMs));
  EXPECT_EQ(loop->recalculationCount(), 1);
  EXPECT_FALSE(loop->isArmed(RecalcTimerId));
  EXPECT_FALSE(loop->isArmed(AvailabilityTimerId));
  EXPECT_GT(w().treeOffers->topLevelItemCount(), 0);
}

TEST_F(EventLoopTest, ResortHouseAndMonthChangesRunTheCascade) {
  using Items = std::vector<std::u16string>;
  start();
  settle();
  const Items months = itemsOf(*w().comboMonth);
  ASSERT_EQ(w().comboMonth->currentText(), "Maj");

  // Resort: the houses of the new resort, "Sve kuće" first and selected;
  // the shifts of the shown month for the resort and all its houses.
  chooseWithKeyboard(w().comboResort, u"Polihrono");
  EXPECT_EQ(itemsOf(*w().comboHouse), (Items{u"Sve kuće", u"Vila Eleni", u"Vila Dimitra"}));
  EXPECT_EQ(w().comboHouse->currentIndex(), 0);
  EXPECT_EQ(selection().resort, u"Polihrono");
  EXPECT_EQ(selection().house, u"Sve kuće");
  EXPECT_EQ(itemsOf(*w().comboShift), (Items{u"10.05-20.05", u"20.05-30.05", u"30.05-09.06"}));
  EXPECT_EQ(w().comboShift->currentIndex(), 0);
  EXPECT_EQ(selection().shift, u"10.05-20.05");

  // Month: the shifts for the resort and house as they stand (both houses of
  // Polihrono); the month list itself never changes.
  chooseWithKeyboard(w().comboMonth, u"Jun");
  EXPECT_EQ(itemsOf(*w().comboShift), (Items{u"30.05-09.06", u"09.06-19.06", u"13.06-24.06", u"19.06-29.06",
                                             u"24.06-04.07", u"29.06-09.07"}));
  EXPECT_EQ(w().comboShift->currentIndex(), 0);
  EXPECT_EQ(selection().shift, u"30.05-09.06");
  EXPECT_EQ(itemsOf(*w().comboMonth), months);

  // House: the resort and month stay, the shifts follow the house.
  chooseWithKeyboard(w().comboHouse, u"Vila Dimitra");
  EXPECT_EQ(selection().resort, u"Polihrono");
  EXPECT_EQ(selection().house, u"Vila Dimitra");
  EXPECT_EQ(w().comboMonth->currentText(), "Jun");
  EXPECT_EQ(itemsOf(*w().comboShift), (Items{u"13.06-24.06", u"24.06-04.07"}));
  EXPECT_EQ(selection().shift, u"13.06-24.06");

  chooseWithKeyboard(w().comboMonth, u"Jul");
  EXPECT_EQ(itemsOf(*w().comboShift), (Items{u"24.06-04.07", u"04.07-14.07", u"14.07-24.07", u"24.07-03.08"}));
  EXPECT_EQ(selection().shift, u"24.06-04.07");
  EXPECT_EQ(selection().house, u"Vila Dimitra");

  // Shift: only the shift changes.
  chooseWithKeyboard(w().comboShift, u"04.07-14.07");
  EXPECT_EQ(selection().shift, u"04.07-14.07");
  EXPECT_EQ(selection().house, u"Vila Dimitra");
  EXPECT_EQ(itemsOf(*w().comboShift).size(), 4u);
}

// The entry point for a choice made elsewhere in the window (a row of
// another table): as if the user had picked the month, then the shift.
TEST_F(EventLoopTest, MonthAndShiftChosenByTheProgramAsIfByTheUser) {
  using Items = std::vector<std::u16string>;
  start();
  settle();
  chooseWithKeyboard(w().comboHouse, u"Vila Marija");
  QSignalSpy activated(w().comboShift, &QComboBox::activated);
  const int before = loop->recalculationCount();
  EXPECT_TRUE(loop->chooseMonthAndShift(u"Septembar", u"12.09-22.09"));
  EXPECT_EQ(w().comboMonth->currentText(), "Septembar");
  EXPECT_EQ(itemsOf(*w().comboShift), (Items{u"23.08-02.09", u"02.09-12.09", u"12.09-22.09", u"22.09-02.10"}));
  EXPECT_EQ(w().comboShift->currentText(), "12.09-22.09");
  EXPECT_EQ(selection().shift, u"12.09-22.09");
  EXPECT_EQ(selection().house, u"Vila Marija");
  EXPECT_EQ(loop->armedInterval(RecalcTimerId), RecalcDelayMs);
  ASSERT_TRUE(QTest::qWaitFor([&] { return loop->recalculationCount() == before + 1; }, 3000));
  EXPECT_EQ(activated.count(), 0);

  // A shift the month does not offer for the house: no shift selected.
  EXPECT_TRUE(loop->chooseMonthAndShift(u"Jun", u"30.05-09.06"));
  EXPECT_EQ(w().comboMonth->currentText(), "Jun");
  EXPECT_EQ(itemsOf(*w().comboShift), (Items{u"13.06-24.06", u"24.06-04.07"}));
  EXPECT_EQ(w().comboShift->currentIndex(), -1);
  EXPECT_EQ(selection().shift, u"");

  // A month the selector does not offer: nothing changes.
  EXPECT_FALSE(loop->chooseMonthAndShift(u"Oktobar", u"02.10-12.10"));
  EXPECT_EQ(w().comboMonth->currentText(), "Jun");
  EXPECT_EQ(itemsOf(*w().comboShift), (Items{u"13.06-24.06", u"24.06-04.07"}));
}

TEST_F(EventLoopTest, AMonthWithoutShiftsLeavesTheShiftEmptyAndStillRecalculates) {
  start();
  settle();
  chooseWithKeyboard(w().comboResort, u"Polihrono");
  chooseWithKeyboard(w().comboHouse, u"Vila Dimitra");
  // Vila Dimitra's periods begin in the middle of June.
  chooseWithKeyboard(w().comboMonth, u"Maj");
  EXPECT_EQ(w().comboShift->count(), 0);
  EXPECT_EQ(w().comboShift->currentIndex(), -1);
  EXPECT_TRUE(selection().shift.empty());
  const int before = loop->recalculationCount();
  ASSERT_TRUE(QTest::qWaitFor([&] { return loop->recalculationCount() == before + 1; }, 3000));
}

TEST_F(EventLoopTest, PartySelectorsGiveTheTotalOfPersons) {
  start();
  settle();
  chooseWithKeyboard(w().comboAdults, u"3");
  chooseWithKeyboard(w().comboChildren6to12, u"2");
  chooseWithKeyboard(w().comboChildrenUnder6, u"1");
  EXPECT_EQ(selection().adults, u"3");
  EXPECT_EQ(selection().children6to12, u"2");
  EXPECT_EQ(selection().childrenUnder6, 1);
  EXPECT_EQ(selection().totalPersons, 6);
}

TEST_F(EventLoopTest, TransportButtonTogglesTheModeAndTheDepartureSelector) {
  start();
  settle();
  const std::u16string departure = selection().departure;
  QTest::mouseClick(w().buttonTransport, Qt::LeftButton);
  EXPECT_EQ(w().buttonTransport->text(), "Autobusom");
  EXPECT_TRUE(selection().byBus);
  EXPECT_TRUE(w().frameDeparture->isVisible());
  EXPECT_TRUE(w().comboDeparture->isVisible());
  EXPECT_EQ(loop->armedInterval(RecalcTimerId), RecalcDelayMs);

  chooseWithKeyboard(w().comboDeparture, u"Niš");
  EXPECT_EQ(selection().departure, u"Niš");

  QTest::mouseClick(w().buttonTransport, Qt::LeftButton);
  EXPECT_EQ(w().buttonTransport->text(), "Sopstveni");
  EXPECT_FALSE(selection().byBus);
  EXPECT_FALSE(w().frameDeparture->isVisible());
  EXPECT_FALSE(w().comboDeparture->isVisible());
  EXPECT_EQ(selection().departure, u"Niš");
  EXPECT_NE(departure, u"Niš");
}

TEST_F(EventLoopTest, ProgramChangesRaiseNoControlEvent) {
  start();
  settle();
  const SelectionState before = selection();
  const int count = loop->recalculationCount();
  QSignalSpy activated(w().comboResort, &QComboBox::activated);
  fillSelector(*w().comboShift, SelectorItems{{u"01.01-02.01", u"02.01-03.01"}, 1});
  fillSelector(*w().comboHouse, houseSelector(list, u"Hanioti"));
  w().comboResort->setCurrentIndex(2);
  w().comboAdults->setCurrentIndex(0);
  w().comboMonth->setCurrentIndex(1);
  EXPECT_FALSE(loop->isArmed(RecalcTimerId));
  ASSERT_TRUE(apptest::passMarker(RecalcDelayMs));
  EXPECT_EQ(activated.count(), 0);
  EXPECT_EQ(loop->recalculationCount(), count);
  EXPECT_EQ(selection().resort, before.resort);
  EXPECT_EQ(selection().shift, before.shift);
  EXPECT_EQ(selection().adults, before.adults);
}

// Lets time pass without handling events, so that no timer can fire
// meanwhile however long the machine takes.
void letTimePass(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (!clock.hasExpired(milliseconds)) QThread::yieldCurrentThread();
}

TEST_F(EventLoopTest, ThreeChangesWithin200MsLeadToOneRecalculation) {
  start();
  settle();
  QSignalSpy recalculated(loop.get(), &EventLoop::offersRecalculated);
  QElapsedTimer sinceLast;
  // Each change comes while the countdown of the one before runs, and starts
  // it again.
  QTest::keyClick(w().comboAdults, Qt::Key_Up);  // 3 adults
  letTimePass(40);
  QTest::keyClick(w().comboChildren6to12, Qt::Key_Up);  // 1 child
  letTimePass(40);
  QTest::mouseClick(w().buttonTransport, Qt::LeftButton);
  sinceLast.start();
  EXPECT_EQ(recalculated.count(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return recalculated.count() >= 1; }, 10000));
  const qint64 delay = sinceLast.elapsed();
  ASSERT_TRUE(apptest::passMarker(RecalcDelayMs));
  EXPECT_EQ(recalculated.count(), 1);
  // The timer never fires early: 200 ms after the last change (a countdown
  // left running from the first change would fire 80 ms or more sooner).
  EXPECT_GE(delay, RecalcDelayMs - 1);
  EXPECT_EQ(selection().totalPersons, 4);
  EXPECT_FALSE(loop->isArmed(RecalcTimerId));
}

TEST_F(EventLoopTest, ClicksInTheTreeOrOnTheLogoRecalculateNothing) {
  start();
  settle();
  QTreeWidget* tree = w().treeOffers;
  ASSERT_GT(tree->topLevelItemCount(), 0);
  const int count = loop->recalculationCount();
  const QRect first = tree->visualItemRect(tree->topLevelItem(0));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, first.center());
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, first.center());
  QTest::keyClick(tree, Qt::Key_Down);
  QTest::mouseClick(w().imageLogo, Qt::LeftButton);
  EXPECT_FALSE(loop->isArmed(RecalcTimerId));
  ASSERT_TRUE(apptest::passMarker(RecalcDelayMs));
  EXPECT_EQ(loop->recalculationCount(), count);
  EXPECT_TRUE(tree->currentItem() != nullptr);  // the user's own selection stays
}

TEST_F(EventLoopTest, FramesLetTheMouseThroughToTheSelectors) {
  start();
  settle();
  // comboResort lies under frameGroupAccommodation and frameResort.
  QWidget* hit = w().childAt(w().comboResort->geometry().center());
  EXPECT_EQ(hit, w().comboResort);
  QTest::mouseClick(w().comboResort, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return w().comboResort->view()->isVisible(); }, 2000));
  w().comboResort->hidePopup();
}

TEST_F(EventLoopTest, ClosingTheWindowEndsTheLoopAtOnce) {
  int countAtClose = -1;
  loop = std::make_unique<EventLoop>(w(), list, filled.selection, availability, std::function<void()>{});
  // After the first listing, a change arms timer 555 and the window closes:
  // the loop returns with the timer removed, before it could fire.
  QObject::connect(
      loop.get(), &EventLoop::offersRecalculated, w().comboAdults,
      [&] {
        QTimer::singleShot(0, w().comboAdults, [&] {
          QTest::keyClick(w().comboAdults, Qt::Key_Up);  // arms timer 555
          EXPECT_TRUE(loop->isArmed(RecalcTimerId));
          countAtClose = loop->recalculationCount();
          w().close();
        });
      },
      Qt::SingleShotConnection);
  loop->run();
  EXPECT_EQ(loop->recalculationCount(), countAtClose);
  EXPECT_FALSE(loop->isArmed(RecalcTimerId));
  EXPECT_FALSE(loop->isArmed(AvailabilityTimerId));
  ASSERT_TRUE(apptest::passMarker(RecalcDelayMs));
  EXPECT_EQ(loop->recalculationCount(), countAtClose);
}

// Online: every firing of timer 666 refreshes the availability from the real
// server, re-arms itself with ten minutes, and recalculates, so that sold
// units are greyed at once.
TEST_F(EventLoopTest, OnlineRefreshRearmsTenMinutesAndGreysSoldUnits) {
  ftptest::ScratchDir root;
  ftptest::writeFile(root / "raspolozivost.TXT", apptest::sampleAvailabilityText());
  ftptest::FtpServer server = ftptest::FtpServer::pyftpdlib(root.path());
  ASSERT_TRUE(server.running()) << server.log();
  AvailabilityFeed feed;
  int refreshes = 0;
  loop = std::make_unique<EventLoop>(w(), list, filled.selection, feed.records, [&] {
    ++refreshes;
    refreshAvailability(server.endpoint(), feed, ftptest::shortLimits());
  });
  loop->enter();
  settle();
  EXPECT_EQ(refreshes, 1);
  EXPECT_FALSE(feed.records.empty());
  EXPECT_EQ(loop->armedInterval(AvailabilityTimerId), 600000);

  // Vila Olga's studio for two is sold in the shift from 09.06.
  chooseWithKeyboard(w().comboHouse, u"Vila Olga");
  chooseWithKeyboard(w().comboMonth, u"Jun");
  chooseWithKeyboard(w().comboShift, u"09.06-19.06");
  const int before = loop->recalculationCount();
  ASSERT_TRUE(QTest::qWaitFor([&] { return loop->recalculationCount() > before; }, 3000));
  QTreeWidget* tree = w().treeOffers;
  bool soldFound = false;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = tree->topLevelItem(i);
    if (item->text(0).startsWith("(prodato)")) {
      soldFound = true;
      EXPECT_EQ(item->foreground(0).color(), SoldTextColour);
    }
  }
  EXPECT_TRUE(soldFound);
}

}  // namespace
}  // namespace kalkulo

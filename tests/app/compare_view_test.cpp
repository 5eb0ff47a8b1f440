// "Uporedi smene": the button and shortcut, the table and the chart of the
// season, and choosing a shift from them, on the sample price list.
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include "app/compare_view.h"
#include "app/event_loop.h"
#include "app_support.h"
#include "offers/compare.h"
#include "offers/listing.h"

namespace kalkulo {
namespace {

using apptest::FilledWindow;
using apptest::q16;

// The tree's texts in pre-order.
void collect(const QTreeWidgetItem* item, std::vector<std::u16string>& out) {
  out.push_back(q16(item->text(0)));
  for (int i = 0; i < item->childCount(); ++i) collect(item->child(i), out);
}

std::vector<std::u16string> treeTexts(const QTreeWidget& tree) {
  std::vector<std::u16string> out;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) collect(tree.topLevelItem(i), out);
  return out;
}

void chooseWithKeyboard(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text);
  ASSERT_GE(index, 0);
  for (int step = 0; step < 64 && combo->currentIndex() != index; ++step) {
    QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
  }
  ASSERT_EQ(combo->currentIndex(), index);
}

class CompareViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop = std::make_unique<EventLoop>(w(), list, filled.selection, availability, std::function<void()>{});
    comparer = new ShiftComparer(w(), *loop, list, filled.selection, availability);
    loop->enter();
    settle();
  }
  void settle() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop->recalculationCount() > 0 && !loop->isArmed(RecalcTimerId); },
                                5000));
  }
  // Waits for the recalculation that a choice armed.
  void waitForRecalculation() {
    const int before = loop->recalculationCount();
    ASSERT_TRUE(loop->isArmed(RecalcTimerId));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop->recalculationCount() > before; }, 5000));
  }
  void open() {
    QTest::mouseClick(comparer->button(), Qt::LeftButton);
    ASSERT_TRUE(comparer->comparisonWindow()->isVisible());
  }
  // The tree lists exactly the offers of the shift, and the selectors show it.
  void expectShiftListed(const ShiftComparison& s) {
    EXPECT_EQ(q16(w().comboMonth->currentText()), s.month);
    EXPECT_EQ(q16(w().comboShift->currentText()), s.shift);
    EXPECT_EQ(filled.selection.shift, s.shift);
    std::vector<std::u16string> expected;
    for (const OfferItem& item : listOfferItems(list, filled.selection, availability)) expected.push_back(item.text);
    EXPECT_EQ(treeTexts(*w().treeOffers), expected);
    // The lowest unsold price of the tree is the comparison's.
    ASSERT_TRUE(s.lowestPrice);
    const QString price = QString::number(*s.lowestPrice) + QStringLiteral("€");
    EXPECT_FALSE(w().treeOffers->findItems(price, Qt::MatchEndsWith | Qt::MatchRecursive).isEmpty());
  }
  MainWindow& w() { return *filled.window; }
  QTableView& table() { return *comparer->comparisonWindow()->table(); }
  QString cell(int row, int column) { return table().model()->index(row, column).data().toString(); }

  PriceList list = apptest::samplePriceList();
  Availability availability = decodeAvailability(apptest::sampleAvailabilityText());
  FilledWindow filled{list};
  std::unique_ptr<EventLoop> loop;
  ShiftComparer* comparer = nullptr;  // owned by the loop
};

TEST_F(CompareViewTest, ButtonInFreeSpaceOpensAndClosesTheComparison) {
  QPushButton* button = comparer->button();
  EXPECT_EQ(button->text(), QStringLiteral("Uporedi smene"));
  EXPECT_TRUE(button->isVisible());
  // It covers none of the window's controls and stays inside the window.
  EXPECT_TRUE(w().rect().contains(button->geometry()));
  for (QObject* child : w().children()) {
    auto* control = qobject_cast<QWidget*>(child);
    if (control == nullptr || control == button || control->isWindow()) continue;
    EXPECT_FALSE(control->geometry().intersects(button->geometry())) << control->objectName().toStdString();
  }
  EXPECT_FALSE(comparer->comparisonWindow()->isVisible());
  open();
  EXPECT_EQ(comparer->comparisonWindow()->windowTitle(), QStringLiteral("Uporedi smene"));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(comparer->comparisonWindow()->isVisible());

  // The shortcut Ctrl+U does the same.
  w().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
  QTest::keyClick(&w(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_TRUE(comparer->comparisonWindow()->isVisible());
  // Opening it is no choice: nothing is recalculated.
  EXPECT_FALSE(loop->isArmed(RecalcTimerId));
}

TEST_F(CompareViewTest, TableListsTheSeasonWithTheCheapestRowMarked) {
  open();
  const SeasonComparison expected = compareShifts(list, filled.selection, availability);
  ASSERT_GT(expected.shifts.size(), 10u);
  ASSERT_TRUE(expected.cheapest);
  ASSERT_EQ(table().model()->rowCount(), static_cast<int>(expected.shifts.size()));
  for (int r = 0; r < table().model()->rowCount(); ++r) {
    const ShiftComparison& s = expected.shifts[static_cast<std::size_t>(r)];
    SCOPED_TRACE(r);
    EXPECT_EQ(q16(cell(r, 0)), s.shift);
    EXPECT_EQ(q16(cell(r, 1)), s.month);
    EXPECT_EQ(cell(r, 3), QString::number(s.freeUnits));
    const bool bold = table().model()->index(r, 0).data(Qt::FontRole).value<QFont>().bold();
    EXPECT_EQ(bold, *expected.cheapest == static_cast<std::size_t>(r));
    // The chart draws a bar for every priced shift, a gap for the others.
    EXPECT_EQ(comparer->comparisonWindow()->chart()->barRect(r).isNull(), !s.lowestPrice);
  }
  const int cheapest = static_cast<int>(*expected.cheapest);
  EXPECT_EQ(cell(cheapest, 2), QString::number(*expected.shifts[*expected.cheapest].lowestPrice) + "€");

  // Sorted by price (a click on its header): the cheapest row comes first,
  // shifts without a price last.
  QHeaderView* header = table().horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2));
  EXPECT_EQ(q16(cell(0, 0)), expected.shifts[*expected.cheapest].shift);
  EXPECT_EQ(comparer->comparisonWindow()->seasonRow(0), cheapest);
}

TEST_F(CompareViewTest, ActivatingARowChoosesItsMonthAndShiftAndListsItsOffers) {
  open();
  const SeasonComparison season = comparer->season();
  // A shift of another month than the one now shown.
  int row = -1;
  for (int r = static_cast<int>(season.shifts.size()) - 1; r >= 0; --r) {
    const ShiftComparison& s = season.shifts[static_cast<std::size_t>(r)];
    if (s.lowestPrice && q16(w().comboMonth->currentText()) != s.month) {
      row = r;
      break;
    }
  }
  ASSERT_GE(row, 0);
  table().setFocus();
  table().setCurrentIndex(table().model()->index(row, 0));
  QTest::keyClick(table().viewport(), Qt::Key_Return);
  waitForRecalculation();
  expectShiftListed(season.shifts[static_cast<std::size_t>(row)]);
  // The window stays open and marks the chosen shift.
  EXPECT_TRUE(comparer->comparisonWindow()->isVisible());
}

TEST_F(CompareViewTest, ClickingABarChoosesItsShift) {
  open();
  const SeasonComparison season = comparer->season();
  ASSERT_TRUE(season.cheapest);
  const int index = static_cast<int>(*season.cheapest);
  ShiftPriceChart* chart = comparer->comparisonWindow()->chart();
  const QRect bar = chart->barRect(index);
  ASSERT_FALSE(bar.isNull());
  QTest::mouseClick(chart, Qt::LeftButton, {}, bar.center());
  waitForRecalculation();
  expectShiftListed(season.shifts[*season.cheapest]);
}

TEST_F(CompareViewTest, FollowsThePartyTransportAndHouseWhileOpen) {
  open();
  const SeasonComparison before = comparer->season();
  chooseWithKeyboard(w().comboAdults, QStringLiteral("3"));
  waitForRecalculation();
  SeasonComparison expected = compareShifts(list, filled.selection, availability);
  EXPECT_EQ(filled.selection.totalPersons, 3);
  ASSERT_EQ(table().model()->rowCount(), static_cast<int>(expected.shifts.size()));
  for (int r = 0; r < table().model()->rowCount(); ++r) {
    const ShiftComparison& s = expected.shifts[static_cast<std::size_t>(r)];
    EXPECT_EQ(cell(r, 2), s.lowestPrice ? QString::number(*s.lowestPrice) + "€"
                                        : QString(s.nothingFits() ? "nema smeštaja" : "sve prodato"));
  }
  EXPECT_NE(comparer->season().shifts[0].lowestPrice, before.shifts[0].lowestPrice);

  QTest::mouseClick(w().buttonTransport, Qt::LeftButton);
  waitForRecalculation();
  EXPECT_TRUE(comparer->season().shifts.size() == expected.shifts.size());
  expected = compareShifts(list, filled.selection, availability);
  EXPECT_TRUE(filled.selection.byBus);
  for (std::size_t i = 0; i < expected.shifts.size(); ++i) {
    EXPECT_EQ(comparer->season().shifts[i].lowestPrice, expected.shifts[i].lowestPrice);
  }

  chooseWithKeyboard(w().comboHouse, QStringLiteral("Vila Marija"));
  waitForRecalculation();
  expected = compareShifts(list, filled.selection, availability);
  ASSERT_EQ(table().model()->rowCount(), static_cast<int>(expected.shifts.size()));
  EXPECT_EQ(q16(cell(0, 0)), expected.shifts[0].shift);
}

}  // namespace
}  // namespace kalkulo

// "Uporedi smene": the button and shortcut, the table and the chart of the
// season, and choosing a shift from them, on the sample price list.
#include <QHeaderView>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>

#include "app/compare_view.h"
#include "app/event_loop.h"
#include "app_support.h"
#include "offers/compare.h"
#include "offers/listing.h"

namespace kalkulo {
namespace {

// A screen with room beside the main window.
const bool largeScreen = apptest::useOffscreenScreen("screen-1920x1080");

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

TEST_F(CompareViewTest, ButtonInTheBandAboveTheTreeOpensAndClosesTheComparison) {
  QPushButton* button = comparer->button();
  EXPECT_EQ(button->text(), QStringLiteral("Uporedi smene"));
  EXPECT_TRUE(button->isVisible());
  // In the band above the tree, as tall as the selectors and in their
  // font; the band covers none of the window's controls and stays inside
  // the window.
  QWidget* band = w().buttonBand();
  EXPECT_EQ(button->parentWidget(), band);
  EXPECT_GE(button->height(), w().comboShift->height());
  EXPECT_EQ(button->font(), w().comboShift->font());
  EXPECT_TRUE(band->rect().contains(button->geometry()));
  EXPECT_TRUE(w().clientArea()->rect().contains(band->geometry()));
  EXPECT_GE(band->y(), w().frameGroupPeriod->geometry().bottom() + 1);
  for (QObject* child : w().clientArea()->children()) {
    auto* control = qobject_cast<QWidget*>(child);
    if (control == nullptr || control == band || control->isWindow() || control->isHidden()) continue;
    EXPECT_FALSE(control->geometry().intersects(band->geometry().adjusted(-2, -2, 2, 2)))
        << control->objectName().toStdString();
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
  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);

  // Tab reaches the button after the result tree.
  w().activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == w().windowHandle(); }, 5000));
  w().treeOffers->setFocus();
  QTest::keyClick(w().treeOffers, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), button);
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
    EXPECT_EQ(bold, expected.isCheapest(static_cast<std::size_t>(r)));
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

TEST_F(CompareViewTest, OpensBesideTheMainWindowAndTakesTheKeyboard) {
  // At the screen's left edge the main window leaves room for the readable
  // comparison at its right.
  w().move(0, 100);
  w().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
  ShiftComparisonWindow* comparison = comparer->comparisonWindow();
  QTest::keyClick(&w(), Qt::Key_U, Qt::ControlModifier);
  ASSERT_TRUE(comparison->isVisible());
  EXPECT_EQ(comparer->layout(), ComparisonLayout::Beside);
  EXPECT_GE(comparison->width(), comparison->readableWidth());
  ShiftPriceChart* chart = comparison->chart();
  EXPECT_EQ(chart->labelStep(), 1);
  // Its own window, beside the main window, clear of the result tree.
  EXPECT_TRUE(comparison->isWindow());
  EXPECT_EQ(comparison->windowType(), Qt::Window);
  const QRect tree(w().treeOffers->mapToGlobal(QPoint(0, 0)), w().treeOffers->size());
  EXPECT_FALSE(comparison->frameGeometry().intersects(tree));
  EXPECT_FALSE(comparison->frameGeometry().intersects(w().frameGeometry()));
  EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(comparison->frameGeometry()));

  // It takes the keyboard: a key goes to it, never to the main window's
  // selectors.
  // (A window is taken as active while its parent has the focus: wait for
  // the focus itself.)
  auto focused = [](QWidget* window) {
    return QTest::qWaitFor([window] { return QGuiApplication::focusWindow() == window->windowHandle(); }, 5000);
  };
  ASSERT_TRUE(focused(comparison));
  EXPECT_EQ(QApplication::focusWidget(), comparison->table());
  const QString adults = w().comboAdults->currentText();
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Space, Qt::Key_6}) {
    QTest::keyClick(QGuiApplication::focusWindow(), key);
  }
  EXPECT_EQ(w().comboAdults->currentText(), adults);
  EXPECT_FALSE(loop->isArmed(RecalcTimerId));
  // Down moved within the table.
  EXPECT_TRUE(comparison->isVisible());

  // Esc closes it and gives the keyboard back; Ctrl+U does the same.
  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
  EXPECT_FALSE(comparison->isVisible());
  EXPECT_TRUE(focused(&w()));
  QTest::keyClick(&w(), Qt::Key_U, Qt::ControlModifier);
  ASSERT_TRUE(focused(comparison));
  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_FALSE(comparison->isVisible());
  EXPECT_EQ(w().comboAdults->currentText(), adults);
}

// Without room around the main window for the readable comparison (at
// 300, 190 and 700 high it leaves 650 pixels at its right, too little for
// the season's 23 shifts, and less than the comparison's height above and
// below), it is docked below the tree: it covers neither the selectors nor
// the offers, and the window grows where the screen has room. Esc gives all
// back.
TEST_F(CompareViewTest, DockedBelowTheTreeWhereNoRoomAroundIsReadable) {
  w().setGeometry(300, 190, 970, 700);
  w().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
  QTRY_COMPARE(w().geometry(), QRect(300, 190, 970, 700));
  const QRect tree = w().treeOffers->geometry();
  const QRect place = w().geometry();
  ShiftComparisonWindow* comparison = comparer->comparisonWindow();
  QTest::keyClick(&w(), Qt::Key_U, Qt::ControlModifier);
  ASSERT_TRUE(comparison->isVisible());
  EXPECT_EQ(comparer->layout(), ComparisonLayout::Docked);
  EXPECT_FALSE(comparison->isWindow());
  EXPECT_EQ(w().docked(), comparison);
  QTRY_VERIFY(w().height() > place.height());
  EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(w().frameGeometry()));
  const QRect docked = comparison->geometry();
  EXPECT_GT(docked.top(), w().treeOffers->geometry().bottom());
  EXPECT_FALSE(docked.intersects(w().frameGroupPeriod->geometry()));
  EXPECT_FALSE(docked.intersects(w().textStatus->geometry()));
  EXPECT_TRUE(w().clientArea()->rect().contains(docked));
  // The tree keeps its place and a good part of its height.
  EXPECT_EQ(w().treeOffers->geometry().topLeft(), tree.topLeft());
  EXPECT_GE(w().treeOffers->height(), MinimumTreeHeight);
  std::printf("readable width of the season: %d\n", comparison->readableWidth());
  // Every date label written apart, or thinned by the rule.
  const ShiftPriceChart& chart = *comparison->chart();
  for (int i = 0; i + chart.labelStep() < chart.barCount(); i += chart.labelStep()) {
    EXPECT_LE(chart.dateLabelRect(i).right() + ShiftPriceChart::LabelGap,
              chart.dateLabelRect(i + chart.labelStep()).left());
  }
  // The place to remember is the window's own, without the room it took.
  EXPECT_EQ(w().geometryToRemember().normal, place);
  // The table has the keyboard; Esc closes it there.
  EXPECT_EQ(QApplication::focusWidget(), comparison->table());
  QTest::keyClick(comparison->table(), Qt::Key_Escape);
  EXPECT_FALSE(comparison->isVisible());
  EXPECT_EQ(w().docked(), nullptr);
  QTRY_COMPARE(w().geometry(), place);
  EXPECT_EQ(w().treeOffers->geometry(), tree);
  // Ctrl+U opens it again, and closes it.
  QTest::keyClick(&w(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_TRUE(comparison->isVisible());
  QTest::keyClick(&w(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_FALSE(comparison->isVisible());
}

// A shift that touches two months is listed by the main window under both;
// the comparison names the month the main window shows it under.
TEST_F(CompareViewTest, TheMonthColumnAgreesWithTheMonthSelector) {
  ASSERT_TRUE(loop->chooseMonthAndShift(u"Jun", u"30.05-09.06"));
  waitForRecalculation();
  ASSERT_EQ(w().comboMonth->currentText(), QStringLiteral("Jun"));
  open();
  int row = -1;
  for (int r = 0; r < table().model()->rowCount(); ++r) {
    if (cell(r, 0) == QStringLiteral("30.05-09.06")) row = r;
  }
  ASSERT_GE(row, 0);
  EXPECT_EQ(cell(row, 1), QStringLiteral("Jun"));
  // The earlier shift of May stays under May.
  EXPECT_EQ(cell(row - 1, 1), QStringLiteral("Maj"));
  // Chosen from May, the same shift says May.
  QTest::mouseClick(comparer->button(), Qt::LeftButton);
  ASSERT_TRUE(loop->chooseMonthAndShift(u"Maj", u"30.05-09.06"));
  waitForRecalculation();
  open();
  EXPECT_EQ(cell(row, 1), QStringLiteral("Maj"));
}

// A season of four shifts, three of them tied for the lowest price.
SeasonComparison tiedSeason() {
  SeasonComparison season;
  for (const auto& [shift, price] : {std::pair{u"04.07-14.07", 552}, {u"14.07-24.07", 600}, {u"24.07-03.08", 552},
                                     {u"03.08-13.08", 552}}) {
    ShiftComparison s;
    s.month = u"Jul";
    s.shift = shift;
    s.lowestPrice = price;
    s.freeUnits = 1;
    season.shifts.push_back(s);
  }
  season.cheapest = 0;
  return season;
}

TEST(CompareViewParts, EveryTiedCheapestShiftIsMarked) {
  apptest::qtApp();
  ShiftComparisonWindow window(nullptr);
  const SeasonComparison season = tiedSeason();
  window.setSeason(season, u"14.07-24.07");
  window.resize(900, 400);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QImage chart = window.chart()->grab().toImage();
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    const bool cheapest = r != 1;
    EXPECT_EQ(season.isCheapest(static_cast<std::size_t>(r)), cheapest);
    EXPECT_EQ(window.table()->model()->index(r, 0).data(Qt::FontRole).value<QFont>().bold(), cheapest);
    // The cheapest bars in green, the other in blue.
    const QColor bar = chart.pixelColor(window.chart()->barRect(r).center());
    EXPECT_EQ(bar, cheapest ? QColor(46, 157, 74) : QColor(74, 127, 193));
  }
}

TEST(CompareViewParts, TheReadableWidthKeepsEveryDateLabelApartAndNarrowerOnesAreThinned) {
  apptest::qtApp();
  ShiftPriceChart chart;
  SeasonComparison season;
  for (int i = 0; i < 14; ++i) {
    ShiftComparison s;
    s.shift = (i < 5 ? u"1" + std::u16string(1, char16_t(u'0' + i)) : u"2" + std::u16string(1, char16_t(u'0' + i % 10))) +
              u".07-11.08";
    s.lowestPrice = 400 + i;
    s.freeUnits = 1;
    season.shifts.push_back(s);
  }
  season.cheapest = 0;
  chart.setSeason(season, u"");
  auto apart = [&chart] {
    int written = 0;
    QRect last;
    for (int i = 0; i < chart.barCount(); ++i) {
      const QRect label = chart.dateLabelRect(i);
      if (label.isNull()) continue;
      ++written;
      if (!last.isNull() && last.right() + ShiftPriceChart::LabelGap >= label.left()) return -1;
      last = label;
    }
    return written;
  };
  chart.resize(chart.readableWidth(), 300);
  EXPECT_EQ(chart.labelStep(), 1);
  EXPECT_EQ(apart(), 14);
  // A pixel per shift narrower: thinned to every other label, still apart.
  chart.resize(chart.readableWidth() - 14, 300);
  EXPECT_EQ(chart.labelStep(), 2);
  EXPECT_EQ(apart(), 7);
  chart.resize(300, 300);
  EXPECT_GT(chart.labelStep(), 2);
  EXPECT_GT(apart(), 0);
}

TEST(CompareViewParts, TheCheapestShiftIsToldInWords) {
  apptest::qtApp();
  ShiftComparisonWindow window(nullptr);
  window.setSeason(tiedSeason(), u"");
  EXPECT_EQ(window.chart()->barText(0), QStringLiteral("04.07-14.07: 552€ (najniža cena)"));
  EXPECT_EQ(window.chart()->barText(1), QStringLiteral("14.07-24.07: 600€"));
  const QAbstractItemModel& model = *window.table()->model();
  EXPECT_EQ(model.index(0, 2).data(Qt::AccessibleTextRole).toString(), QStringLiteral("552€ (najniža cena)"));
  EXPECT_FALSE(model.index(1, 2).data(Qt::AccessibleTextRole).isValid());
}

TEST(CompareViewParts, TheScaleShowsRoundValues) {
  const struct {
    std::int64_t highest, step;
  } cases[] = {{1005, 250}, {502, 200}, {552, 200}, {1131, 250}, {117, 25}, {99, 20},
               {100, 20},   {5, 1},     {6, 2},     {0, 1},      {1, 1},    {48000, 10000}};
  for (const auto& c : cases) EXPECT_EQ(roundScaleStep(c.highest), c.step) << c.highest;

  apptest::qtApp();
  ShiftPriceChart chart;
  SeasonComparison season = tiedSeason();
  season.shifts[1].lowestPrice = 1005;
  chart.setSeason(season, u"");
  EXPECT_EQ(chart.scaleStep(), 250);
  EXPECT_EQ(chart.scaleTop(), 1250);
}

TEST(CompareViewParts, AValueLabelThatWouldCollideIsLeftOut) {
  apptest::qtApp();
  ShiftPriceChart chart;
  SeasonComparison season;
  for (int i = 0; i < 30; ++i) {
    ShiftComparison s;
    s.shift = u"01.07-11.07";
    s.lowestPrice = i % 2 == 0 ? 117 : 99;
    s.freeUnits = 1;
    season.shifts.push_back(s);
  }
  season.shifts[7].lowestPrice = 90;
  season.cheapest = 7;
  chart.setSeason(season, u"");
  chart.resize(420, 240);
  const std::vector<ShiftPriceChart::ValueLabel> labels = chart.valueLabels();
  ASSERT_FALSE(labels.empty());
  EXPECT_LT(labels.size(), season.shifts.size());  // too narrow for every label
  EXPECT_EQ(labels.front().index, 7);               // the cheapest is always written
  for (std::size_t a = 0; a < labels.size(); ++a) {
    for (std::size_t b = a + 1; b < labels.size(); ++b) {
      EXPECT_FALSE(labels[a].rect.intersects(labels[b].rect)) << labels[a].index << " " << labels[b].index;
    }
  }
  // Wide enough, every bar has its label.
  chart.resize(3000, 240);
  EXPECT_EQ(chart.valueLabels().size(), season.shifts.size());
}

}  // namespace
}  // namespace kalkulo

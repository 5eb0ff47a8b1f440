// "Uporedi kuće": the button and shortcut, the table of the resort's houses
// by shifts against kalkulo-tool compare --all-houses, and choosing a house,
// month and shift from it, on the sample price list.
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/compare_view.h"
#include "app/event_loop.h"
#include "app/resort_table.h"
#include "app_support.h"
#include "offers/compare.h"
#include "offers/listing.h"
#include "platform/text.h"
#include "pricelist/selectors.h"
#include "support/ftp_server.h"
#include "support/tool_run.h"

namespace kalkulo {
namespace {

// A screen with room beside the main window.
const bool largeScreen = apptest::useOffscreenScreen("screen-1920x1080");

using apptest::FilledWindow;
using apptest::q16;

// Sends one arrow key per step towards the wanted index, so the combo reacts as it does to a user:
// from index 0 to index 3 that is three Down presses. The cap of 64 presses makes a combo that
// stops responding fail the last assertion instead of looping forever. A failed ASSERT here
// returns from this helper alone; the calling test runs on.
void chooseWithKeyboard(QComboBox* combo, const QString& text) {
  const int index = combo->findText(text);
  ASSERT_GE(index, 0);
  for (int step = 0; step < 64 && combo->currentIndex() != index; ++step) {
    QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
  }
  ASSERT_EQ(combo->currentIndex(), index);
}

// Joins the window, its selection, the price list and the availability to one event loop and both
// comparers. The tests change the selection through the window's controls, wait for the loop to
// recalculate, then read the table or the selection.
class ResortTableTest : public ::testing::Test {
 protected:
  // The order matters: both comparers need the loop, and the house comparer also takes the shift
  // comparer's button, so it is created last. The loop is entered once both exist, and the first
  // recalculation is waited for before a test begins.
  void SetUp() override {
    ASSERT_TRUE(largeScreen);
    loop = std::make_unique<EventLoop>(w(), list, filled.selection, availability, std::function<void()>{});
    shifts = new ShiftComparer(w(), *loop, list, filled.selection, availability);
    houses = new HouseComparer(w(), *loop, *shifts->button(), list, filled.selection, availability);
    loop->enter();
    settle();
  }
  // Waits for a first recalculation with no further one pending, so that a later
  // waitForRecalculation() counts the test's own change and not a leftover of the start.
  void settle() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop->recalculationCount() > 0 && !loop->isArmed(RecalcTimerId); },
                                5000));
  }
  // Call this directly after the input that changes the selection. The timer must still be armed
  // and the count not yet raised; if events were processed in between, the recalculation could
  // already be over and the first assertion would fail.
  void waitForRecalculation() {
    const int before = loop->recalculationCount();
    ASSERT_TRUE(loop->isArmed(RecalcTimerId));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loop->recalculationCount() > before; }, 5000));
  }
  // The button toggles the table, so this expects it to be closed; with the table already open the
  // click would hide it and the assertion would fail.
  void open() {
    QTest::mouseClick(houses->button(), Qt::LeftButton);
    ASSERT_TRUE(houses->tableWindow()->isVisible());
  }
  // The table's cells, row by row, as `kalkulo-tool compare --all-houses
  // --json` prints its elements for the selection now made in the window.
  nlohmann::ordered_json tableAsJson() {
    const QStandardItemModel& model = houses->tableWindow()->model();
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (int r = 0; r < model.rowCount(); ++r) {
      for (int c = 0; c < model.columnCount(); ++c) {
        // A column header holds the month on its first line and the shift on its second. value()
        // gives an empty string for a missing line, so a malformed header shows up as a difference
        // in the comparison.
        const QStringList header = model.horizontalHeaderItem(c)->text().split(u'\n');
        const QString text = model.index(r, c).data().toString();
        nlohmann::ordered_json entry;
        // ordered_json keeps its keys in insertion order and compares them in that order, so
        // house, shift, month and lowestPrice must be added in the order in which the tool prints
        // them.
        entry["house"] = model.verticalHeaderItem(r)->text().toStdString();
        entry["shift"] = header.value(1).toStdString();
        entry["month"] = header.value(0).toStdString();
        // A price cell such as "120€" becomes the number 120; a cell with words, such as "sve
        // prodato", becomes null.
        entry["lowestPrice"] = text.endsWith(u'€') ? nlohmann::ordered_json(text.chopped(1).toLongLong())
                                                   : nlohmann::ordered_json();
        out.push_back(std::move(entry));
      }
    }
    return out;
  }
  // Runs the tool on the same sample list and availability, with its arguments taken from the
  // selection at the time of the call. It must therefore be called after the recalculation that
  // follows a change, as tableAsJson() must.
  nlohmann::ordered_json toolOutput() {
    const SelectionState& s = filled.selection;
    const std::string availabilityFile = (dir.path() + "/raspolozivost.TXT").toStdString();
    ftptest::writeFile(availabilityFile, apptest::sampleAvailabilityText());
    const std::string listFile = (dir.path() + "/cenovnik.txt").toStdString();
    ftptest::writeFile(listFile, apptest::samplePriceListText());
    std::vector<std::string> args = {"compare",       listFile,
                                     "--plain",       "--all-houses",
                                     "--json",        "--resort",
                                     utf16ToUtf8(s.resort), "--adults",
                                     utf16ToUtf8(s.adults), "--children-6-12",
                                     utf16ToUtf8(s.children6to12), "--children-under-6",
                                     std::to_string(s.childrenUnder6), "--availability",
                                     availabilityFile};
    // A departure is passed only together with travel by bus.
    if (s.byBus) {
      args.insert(args.end(), {"--bus", "--departure", utf16ToUtf8(s.departure)});
    }
    const tooltest::ToolRun run = tooltest::runTool(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    nlohmann::ordered_json out = nlohmann::ordered_json::parse(run.out, nullptr, false);
    // Only what the table shows: the counts are in its cells' descriptions.
    for (nlohmann::ordered_json& entry : out) {
      entry.erase("freeUnits");
      entry.erase("soldUnits");
    }
    return out;
  }
  MainWindow& w() { return *filled.window; }
  QTableView& table() { return *houses->tableWindow()->table(); }
  QModelIndex cell(int row, int column) { return table().model()->index(row, column); }

  PriceList list = apptest::samplePriceList();
  Availability availability = decodeAvailability(apptest::sampleAvailabilityText());
  FilledWindow filled{list};
  // Declared after the list, the availability and the filled window, all of which it was given, so
  // it is destroyed before them.
  std::unique_ptr<EventLoop> loop;
  ShiftComparer* shifts = nullptr;  // owned by the loop
  HouseComparer* houses = nullptr;  // owned by the loop
  QTemporaryDir dir;
};

TEST_F(ResortTableTest, ButtonBesideTheShiftComparisonOpensAndClosesTheTable) {
  QPushButton* button = houses->button();
  QPushButton* beside = shifts->button();
  EXPECT_EQ(button->text(), QStringLiteral("Uporedi kuće"));
  EXPECT_TRUE(button->isVisible());
  // Beside "Uporedi smene", level with it, at least as tall as it and the
  // party's selectors, its text whole; neither covers a control or the
  // other.
  EXPECT_EQ(button->geometry().top(), beside->geometry().top());
  // QRect::right() is the last column inside the rectangle, so a button spanning 10 to 109 lets
  // its neighbour start at 110 at the earliest.
  EXPECT_GT(button->geometry().left(), beside->geometry().right());
  EXPECT_GE(button->height(), std::max(beside->height(), w().comboAdults->height()));
  EXPECT_EQ(button->height(), beside->height());
  EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
  EXPECT_GE(beside->width(), beside->fontMetrics().horizontalAdvance(beside->text()));
  // The buttons stand in the window's button band: their places in the
  // client area's coordinates.
  const auto inClient = [this](const QWidget* widget) {
    return QRect(widget->mapTo(w().clientArea(), QPoint(0, 0)), widget->size());
  };
  EXPECT_TRUE(w().clientArea()->rect().contains(inClient(button)));
  for (QObject* child : w().clientArea()->children()) {
    auto* control = qobject_cast<QWidget*>(child);
    // Skips children that are not widgets, the button itself, the band that contains it, and
    // separate windows, whose geometry is in screen coordinates and not in the client area's.
    if (control == nullptr || control == button || control == button->parentWidget() || control->isWindow()) {
      continue;
    }
    // The rectangle is widened by 2 pixels on the left and right, so a control must not only stay
    // clear of this button but also leave that gap beside it.
    EXPECT_FALSE(control->geometry().intersects(inClient(button).adjusted(-2, 0, 2, 0)))
        << control->objectName().toStdString();
    EXPECT_FALSE(control->geometry().intersects(inClient(beside))) << control->objectName().toStdString();
  }

  open();
  EXPECT_EQ(houses->tableWindow()->windowTitle(), QStringLiteral("Uporedi kuće"));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(houses->tableWindow()->isVisible());

  // Ctrl+K opens it, Esc closes it; Ctrl+U is still the shift comparison's.
  w().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
  QTest::keyClick(&w(), Qt::Key_K, Qt::ControlModifier);
  ASSERT_TRUE(houses->tableWindow()->isVisible());
  // Opening the table only reads the selection, so it must not set off a recalculation.
  EXPECT_FALSE(loop->isArmed(RecalcTimerId));
  // Focus moves between windows asynchronously. Escape is sent to whichever window has the focus,
  // so the table's window must have it first.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return QGuiApplication::focusWindow() == houses->tableWindow()->windowHandle(); }, 5000));
  EXPECT_EQ(QApplication::focusWidget(), &table());
  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
  EXPECT_FALSE(houses->tableWindow()->isVisible());
  // Closing the table must give the focus back to the main window, where the next shortcut is
  // pressed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == w().windowHandle(); }, 5000));
  QTest::keyClick(&w(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_TRUE(shifts->comparisonWindow()->isVisible());
  EXPECT_FALSE(houses->tableWindow()->isVisible());

  // Tab reaches it right after "Uporedi smene".
  shifts->comparisonWindow()->close();
  w().activateWindow();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == w().windowHandle(); }, 5000));
  beside->setFocus();
  QTest::keyClick(beside, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), button);
}

TEST_F(ResortTableTest, PricesAreThoseOfTheToolAndFollowThePartyAndTransport) {
  open();
  EXPECT_EQ(tableAsJson(), toolOutput());
  // Two empty arrays would compare equal too, so the table must be shown to have rows and columns
  // for the comparison to mean anything.
  ASSERT_GT(houses->tableWindow()->model().rowCount(), 1);
  ASSERT_GT(houses->tableWindow()->model().columnCount(), 5);

  chooseWithKeyboard(w().comboAdults, QStringLiteral("3"));
  waitForRecalculation();
  EXPECT_EQ(filled.selection.totalPersons, 3);
  EXPECT_EQ(tableAsJson(), toolOutput());

  // The table is still open from the start of the test, so each comparison from here on also shows
  // that a recalculation refreshes it.
  QTest::mouseClick(w().buttonTransport, Qt::LeftButton);
  waitForRecalculation();
  ASSERT_TRUE(filled.selection.byBus);
  EXPECT_EQ(tableAsJson(), toolOutput());

  // Another resort: its houses.
  const int other = w().comboResort->currentIndex() == 0 ? 1 : 0;
  // The chosen index always differs from the current one; choosing the same resort again would arm
  // no timer and the wait would fail.
  chooseWithKeyboard(w().comboResort, w().comboResort->itemText(other));
  waitForRecalculation();
  // The table's first row matches the selector's second item, because the item at 0 has no row.
  EXPECT_EQ(q16(houses->tableWindow()->model().verticalHeaderItem(0)->text()),
            houseSelector(list, filled.selection.resort).items.at(1));
  EXPECT_EQ(tableAsJson(), toolOutput());
}

TEST_F(ResortTableTest, CellsTellSoldOutNothingFitsAndTheCheapestInText) {
  open();
  const ResortComparison& resort = houses->resort();
  std::size_t sold = 0;
  std::size_t nothing = 0;
  std::size_t cheapest = 0;
  for (std::size_t h = 0; h < resort.houses.size(); ++h) {
    for (std::size_t s = 0; s < resort.shifts.size(); ++s) {
      // Rows follow the order of the houses and columns that of the shifts, so the same two
      // indices address the result and its cell.
      const ShiftComparison& c = resort.houses[h].cells[s];
      const QModelIndex index = cell(static_cast<int>(h), static_cast<int>(s));
      const QString text = index.data().toString();
      const QString spoken = index.data(Qt::AccessibleTextRole).toString();
      SCOPED_TRACE(text.toStdString());
      EXPECT_TRUE(spoken.startsWith(text));
      if (c.allSold()) {
        EXPECT_EQ(text, QStringLiteral("sve prodato"));
        ++sold;
      } else if (c.nothingFits()) {
        EXPECT_EQ(text, QStringLiteral("nema smeštaja"));
        ++nothing;
      }
      const bool marked = resort.isCheapest(h, s);
      // A cell without a font of its own yields a default QFont, which is not bold.
      EXPECT_EQ(index.data(Qt::FontRole).value<QFont>().bold(), marked);
      EXPECT_EQ(spoken.contains(QStringLiteral("najniža cena smene")), marked);
      cheapest += marked ? 1 : 0;
    }
  }
  // Without these counts the test would pass on a sample that never reached the two branches
  // above.
  EXPECT_GT(sold, 0u);
  EXPECT_GT(nothing, 0u);
  // Integer division: with 7 shifts at least 3 marked cells are required. Shifts without any
  // priced cell can have none.
  EXPECT_GE(cheapest, resort.shifts.size() / 2);
}

TEST_F(ResortTableTest, ActivatingACellChoosesItsHouseMonthAndShift) {
  open();
  // With all houses, the shift now chosen is current in its cheapest house's row.
  {
    const ResortComparison& resort = houses->resort();
    const QModelIndex current = table().currentIndex();
    ASSERT_TRUE(current.isValid());
    const std::size_t s = static_cast<std::size_t>(current.column());
    EXPECT_EQ(resort.shifts[s].shift, filled.selection.shift);
    // When no house has a price for the shift, the first row is expected to be current.
    EXPECT_EQ(resort.cheapest[s].value_or(0), static_cast<std::size_t>(current.row()));
  }
  // A copy, because the recalculation after the choice may replace the comparer's result while the
  // expectations below still refer to this one.
  const ResortComparison resort = houses->resort();
  // A priced cell of the last house, in a month other than the one shown.
  const std::size_t h = resort.houses.size() - 1;
  int column = -1;
  // Searches from the last shift backwards; column stays -1 when no cell qualifies, which the
  // assertion below catches. Requiring another month makes sure that the choice has to change the
  // month selector as well.
  for (int s = static_cast<int>(resort.shifts.size()) - 1; s >= 0; --s) {
    const ShiftComparison& c = resort.houses[h].cells[static_cast<std::size_t>(s)];
    if (c.lowestPrice && q16(w().comboMonth->currentText()) != c.month) {
      column = s;
      break;
    }
  }
  ASSERT_GE(column, 0);
  const ShiftComparison& chosen = resort.houses[h].cells[static_cast<std::size_t>(column)];
  table().setFocus();
  // Return acts on the current cell, so the cell is made current first.
  table().setCurrentIndex(cell(static_cast<int>(h), column));
  QTest::keyClick(table().viewport(), Qt::Key_Return);
  waitForRecalculation();
  EXPECT_EQ(q16(w().comboHouse->currentText()), resort.houses[h].house);
  EXPECT_EQ(q16(w().comboMonth->currentText()), chosen.month);
  EXPECT_EQ(q16(w().comboShift->currentText()), chosen.shift);
  EXPECT_EQ(filled.selection.house, resort.houses[h].house);
  EXPECT_EQ(filled.selection.shift, chosen.shift);
  // The tree lists that house's offers of that shift, the cell's price among them.
  const QString price = QString::number(*chosen.lowestPrice) + QStringLiteral("€");
  // The search goes below the top-level items too, and the price is looked for at the end of an
  // item's text. Dereferencing lowestPrice is valid because the column was picked for having one.
  EXPECT_FALSE(w().treeOffers->findItems(price, Qt::MatchEndsWith | Qt::MatchRecursive).isEmpty());
  for (const OfferItem& item : listOfferItems(list, filled.selection, availability)) {
    // Only the first listed offer is checked for the house's name; the loop ends after it.
    EXPECT_NE(item.text.find(resort.houses[h].house), std::u16string::npos);
    break;
  }
  // The table stays open, the chosen cell current.
  EXPECT_TRUE(houses->tableWindow()->isVisible());
  // The recalculation caused by the choice must leave the current cell where the user put it.
  EXPECT_EQ(table().currentIndex(), cell(static_cast<int>(h), column));
}

}  // namespace
}  // namespace kalkulo

// "Uporedi kuće": the resort at a glance for the party and transport chosen
// in the main window. A button beside "Uporedi smene" and the shortcut
// Ctrl+K open a window with a table of every house of the resort (rows) by
// every shift of its season (columns): the lowest price of a free unit that
// fits, or why there is none ("sve prodato", "nema smeštaja"), the cheapest
// cell of each shift marked in bold on green and, for assistive technology,
// in its text. Activating a cell chooses that house, month and shift in the
// main window. While open, it follows every recalculation of the offers
// (after a change of the selection or of the availability).
#pragma once

#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableView>
#include <QWidget>
#include <string_view>

#include "app/event_loop.h"
#include "app/main_window.h"
#include "availability/availability.h"
#include "offers/compare.h"
#include "pricelist/model.h"
#include "pricelist/selection.h"

namespace kalkulo {

// Opens and closes the resort table (Ctrl+U is the shift comparison's).
inline const QKeySequence ResortTableKey{Qt::CTRL | Qt::Key_K};

// The window with the table of houses by shifts.
class ResortTableWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ResortTableWindow(QWidget* parent);

  // Fills the table; the cell of the house and shift now chosen (with all
  // houses, of the shift's cheapest house) becomes the current one, in
  // view, which chooses nothing.
  void setResort(const ResortComparison& resort, std::u16string_view currentHouse, std::u16string_view currentShift);

  QTableView* table() const { return table_; }
  const QStandardItemModel& model() const { return model_; }
  // The size that shows the whole table, without scroll bars.
  QSize wholeTableSize() const;

 signals:
  // A cell activated: the house's and the shift's index in the comparison.
  void cellChosen(int house, int shift);
  // Closed (by the user or the program).
  void hidden();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void fitSections(const ResortComparison& resort);

  QTableView* table_;
  QStandardItemModel model_;
};

// Wires the resort table into the main window: the button "Uporedi kuće"
// in the window's button band after "Uporedi smene", the shortcut and the
// window. Owned by the event
// loop (its parent); the button and window go with it.
class HouseComparer : public QObject {
  Q_OBJECT

 public:
  // beside: the button that "Uporedi kuće" stands beside.
  HouseComparer(MainWindow& window, EventLoop& loop, QPushButton& beside, const PriceList& list,
                const SelectionState& selection, const Availability& availability);
  ~HouseComparer() override;

  QPushButton* button() const { return button_; }
  // The table's window, built when it is first opened.
  ResortTableWindow* tableWindow();
  const ResortComparison& resort() const { return resort_; }

  // Opens the window (or closes it when it is open).
  void toggle();
  // Works the table out again and shows it, when the window is open.
  void refresh();

 private:
  void update();
  void choose(int house, int shift);

  MainWindow& main_;
  EventLoop& loop_;
  const PriceList& list_;
  const SelectionState& selection_;
  const Availability& availability_;
  QPointer<QPushButton> button_;
  QPointer<QShortcut> shortcut_;
  QPointer<ResortTableWindow> window_;
  ResortComparison resort_;
  bool built_ = false;
  bool placed_ = false;
  bool fullScreen_ = false;
};

}  // namespace kalkulo

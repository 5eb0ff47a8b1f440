// "Uporedi smene": the season at a glance for the party, transport, resort
// and house chosen in the main window. A button and a shortcut open a window
// with a table (shift, month, lowest price, free units; the cheapest row
// marked; sortable by column) and a bar chart of the lowest price per shift.
// Activating a row, or clicking a bar, chooses that month and shift in the
// main window as the user would. While open, both follow every
// recalculation of the offers (after a change of the selection or of the
// availability).
#pragma once

#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "app/event_loop.h"
#include "app/main_window.h"
#include "availability/availability.h"
#include "offers/compare.h"
#include "pricelist/model.h"
#include "pricelist/selection.h"

namespace kalkulo {

inline constexpr const char* CompareCaption = "Uporedi smene";

// The lowest price per shift as bars, in season order; the cheapest bar in
// its own colour, the shift now chosen outlined, shifts without a price
// (all sold, nothing fits) as gaps with a note. A click on a shift's place
// emits shiftClicked with its index in the season.
class ShiftPriceChart : public QWidget {
  Q_OBJECT

 public:
  explicit ShiftPriceChart(QWidget* parent = nullptr);

  void setSeason(const SeasonComparison& season, std::u16string_view currentShift);

  // The place of shift i (its bar, or its gap) in widget coordinates.
  QRect slotRect(int index) const;
  // The bar of shift i; empty for a gap.
  QRect barRect(int index) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void shiftClicked(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  struct Bar {
    QString label;  // the shift's start date
    std::optional<std::int64_t> price;
    QString gapNote;  // why there is no bar
    bool cheapest = false;
    bool current = false;
  };
  QRect plotRect() const;
  std::int64_t scaleTop() const;

  std::vector<Bar> bars_;
};

// The comparison window with its table and chart.
class ShiftComparisonWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ShiftComparisonWindow(QWidget* parent);

  void setSeason(const SeasonComparison& season, std::u16string_view currentShift);

  QTableView* table() const { return table_; }
  ShiftPriceChart* chart() const { return chart_; }
  // The season row (index into the season's shifts) of a table row as it is
  // now sorted.
  int seasonRow(int tableRow) const;

 signals:
  // A row activated or a bar clicked: the index of the shift in the season.
  void shiftChosen(int index);

 private:
  QTableView* table_;
  QStandardItemModel model_;
  QSortFilterProxyModel sorted_;
  ShiftPriceChart* chart_;
};

// Wires the comparison into the main window: the button "Uporedi smene"
// above the logo, the shortcut Ctrl+U, and the window. Owned by the event
// loop (its parent); the button and window go with it.
class ShiftComparer : public QObject {
  Q_OBJECT

 public:
  ShiftComparer(MainWindow& window, EventLoop& loop, const PriceList& list, const SelectionState& selection,
                  const Availability& availability);
  ~ShiftComparer() override;

  QPushButton* button() const { return button_; }
  ShiftComparisonWindow* comparisonWindow() const { return window_; }
  const SeasonComparison& season() const { return season_; }

  // Opens the window (or closes it when it is open).
  void toggle();
  // Works the comparison out again and shows it, when the window is open.
  void refresh();

 private:
  void choose(int index);

  MainWindow& main_;
  EventLoop& loop_;
  const PriceList& list_;
  const SelectionState& selection_;
  const Availability& availability_;
  QPointer<QPushButton> button_;
  QPointer<QShortcut> shortcut_;
  QPointer<ShiftComparisonWindow> window_;
  SeasonComparison season_;
  bool placed_ = false;
};

}  // namespace kalkulo

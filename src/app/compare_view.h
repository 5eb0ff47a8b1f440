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
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/event_loop.h"
#include "app/main_window.h"
#include "app/window_texts.h"
#include "availability/availability.h"
#include "offers/compare.h"
#include "pricelist/model.h"
#include "pricelist/selection.h"

namespace kalkulo {


// The step between the marks of the chart's price scale for a highest price:
// 1, 2, 2.5 or 5 times a power of ten, at most five steps up to the top.
std::int64_t roundScaleStep(std::int64_t highest);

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

  // The readable width: every date label stands under its own shift,
  // LabelGap pixels clear of the next (the widest label of the season counts
  // for all). Narrower, the labels are thinned: only every labelStep()-th is
  // written, so that the written ones keep that gap.
  int readableWidth() const;
  int labelStep() const;
  // Where the date label of shift i is written; empty when it is thinned out.
  QRect dateLabelRect(int index) const;
  static constexpr int LabelGap = 6;

  // The top of the price scale (a whole number of steps) and its step.
  std::int64_t scaleTop() const;
  std::int64_t scaleStep() const;

  // The prices written above the bars: the cheapest and the chosen shift's
  // first, then the others in season order; a label that would touch one
  // already placed is left out.
  struct ValueLabel {
    int index;  // the shift's index in the season
    QRect rect;
    QString text;
  };
  std::vector<ValueLabel> valueLabels() const;

  int barCount() const { return static_cast<int>(bars_.size()); }
  // The shift and its price (or why it has none), for assistive technology.
  QString barText(int index) const;

 signals:
  void shiftClicked(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  struct Bar {
    QString shift;  // the whole period
    QString label;  // the shift's start date
    std::optional<std::int64_t> price;
    QString gapNote;  // why there is no bar
    bool cheapest = false;
    bool current = false;
  };
  QRect plotRect() const;
  QFont labelFont() const;
  int widestLabel() const;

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
  // The narrowest width at which the chart is readable (its date labels all
  // written apart) beside the table as it is now.
  int readableWidth() const;

 signals:
  // A row activated or a bar clicked: the index of the shift in the season.
  void shiftChosen(int index);
  // Closed (by the user or the program).
  void hidden();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  QTableView* table_;
  QStandardItemModel model_;
  QSortFilterProxyModel sorted_;
  ShiftPriceChart* chart_;
};

// Where the comparison window goes, as an outer frame in screen
// coordinates: beside the main window's frame (right, then left) where the
// available area has room for at least minimum (the readable size),
// otherwise below it, otherwise above it; never over the main window. Its
// size is preferred, or as much as the room holds. Nothing when no room
// holds minimum (the comparison is then docked in the main window).
std::optional<QRect> placeComparison(const QRect& mainFrame, QSize preferred, QSize minimum, const QRect& available);

// How the comparison is shown: in a window of its own beside the main
// window; docked below the result tree in the main window; or, on a screen
// smaller than the main window's smallest size, over the whole screen
// (Esc closes it).
enum class ComparisonLayout { Beside, Docked, FullScreen };

// Moves and sizes a comparison window (not yet shown) to its place by
// placeComparison, from the main window's frame and its screen, at least
// 320 by 200; the comparison's frame is taken to be as wide as the main
// window's. False, and nothing moved, when no room beside the main window
// holds it.
bool placeBesideMainWindow(const MainWindow& main, QWidget& window);

// The keys of a comparison window: Esc closes it, and key (the main
// window's key that opens it) calls toggle.
void addComparisonKeys(QWidget& window, const QKeySequence& key, QObject* context,
                       const std::function<void()>& toggle);

// Shows a comparison window on top and gives it the keyboard, on focus: no
// key reaches the main window's selectors while it is active.
void showComparison(QWidget& window, QWidget& focus);

// Wires the comparison into the main window: the button "Uporedi smene"
// in the window's button band, the shortcut Ctrl+U, and the window. Owned
// by the event loop (its parent); the button and window go with it.
class ShiftComparer : public QObject {
  Q_OBJECT

 public:
  ShiftComparer(MainWindow& window, EventLoop& loop, const PriceList& list, const SelectionState& selection,
                  const Availability& availability);
  ~ShiftComparer() override;

  QPushButton* button() const { return button_; }
  // The comparison's window, built when it is first asked for (opened), so
  // that start-up does not build it.
  ShiftComparisonWindow* comparisonWindow();
  const SeasonComparison& season() const { return season_; }

  // Opens the window (or closes it when it is open).
  void toggle();
  // Works the comparison out again and shows it, when the window is open.
  void refresh();
  // How it is shown now (or was last shown).
  ComparisonLayout layout() const { return layout_; }

 private:
  void update();
  void choose(int index);
  void show();
  void close();
  void undock();

  MainWindow& main_;
  EventLoop& loop_;
  const PriceList& list_;
  const SelectionState& selection_;
  const Availability& availability_;
  QPointer<QPushButton> button_;
  QPointer<QShortcut> shortcut_;
  QPointer<ShiftComparisonWindow> window_;
  QPointer<QShortcut> toggleKey_;  // Ctrl+U in the comparison's own window
  SeasonComparison season_;
  bool built_ = false;
  ComparisonLayout layout_ = ComparisonLayout::Beside;
};

}  // namespace kalkulo

/*
 * Compares the shifts of a season in a sortable table and a bar chart, and lets the user choose a
 * shift from either. ShiftComparer computes the season, hands it to the window and decides whether
 * that window stands beside the main window, fills the screen or is docked. Table and chart both
 * report a choice as an index into the season, which ShiftComparer turns into a month and shift
 * for the event loop. Recalculated offers come back as a signal and refresh a visible comparison.
 * The content must be set before the window is placed, because its readable width depends on it.
 */
#include "app/compare_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QPointer>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QHeaderView>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <limits>

#include "app/qt_text.h"
#include "platform/text.h"

namespace kalkulo {

namespace {

const QColor BarColour{74, 127, 193};
const QColor CheapestColour{46, 157, 74};
const QColor CheapestRowColour{214, 240, 218};
const QColor GapColour{150, 150, 150};

// Sorting moves the table's rows, so each cell carries the season index that a choice needs.
constexpr int SeasonIndexRole = Qt::UserRole + 1;  // the row's index in the season
// Cells sort by this value instead of their text, which would put prices and numbers in the order
// of their characters.
constexpr int SortRole = Qt::UserRole + 2;

// The chart's room for the price scale at the left, and at the right.
constexpr int PlotLeft = 52;
constexpr int PlotRight = 12;
// The comparison's height when it is docked below the result tree.
constexpr int DockedHeight = 300;

// Why a shift has no price.
QString gapNote(const ShiftComparison& s) {
  // The order matters where both conditions hold: the first note is the one shown.
  if (s.nothingFits()) return toQString(GapNothingFits);
  if (s.allSold()) return toQString(GapAllSold);
  return toQString(GapNoPrice);
}

std::u16string q16text(const QModelIndex& index) { return fromQString(index.data().toString()); }

QString priceText(const ShiftComparison& s) { return s.lowestPrice ? toQString(moneyText(*s.lowestPrice)) : gapNote(s); }

// The chart for assistive technology: a chart whose children are its bars,
// each named by its shift and price.
class BarAccessible : public QAccessibleInterface {
 public:
  // The bar is held as an index, not as a copy, so its text and place follow the chart's present
  // data. The guarded pointer turns null when the chart is deleted first.
  BarAccessible(ShiftPriceChart* chart, int index) : chart_(chart), index_(index) {}
  bool isValid() const override { return chart_ && index_ < chart_->barCount(); }
  // A bar is only painted and has no QObject of its own.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return chart_ ? chart_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(chart_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name && chart_ ? chart_->barText(index_) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!chart_) return {};
    // The whole slot is reported, not the bar, so that a shift without a price has an area too.
    const QRect slot = chart_->slotRect(index_);
    return QRect(chart_->mapToGlobal(slot.topLeft()), slot.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.selectable = true;
    return state;
  }

 private:
  QPointer<ShiftPriceChart> chart_;
  int index_;
};

// Makes the interfaces of the bars when they are first asked for and keeps their ids. The list is
// mutable because Qt asks through const methods.
class ChartAccessible : public QAccessibleWidget {
 public:
  explicit ChartAccessible(ShiftPriceChart* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}
  ~ChartAccessible() override { forget(); }
  int childCount() const override { return chart()->barCount(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    // Only a changed number of bars makes the children anew. With the same number they stay
    // registered and read the new texts through their index.
    if (bars_.size() != static_cast<std::size_t>(childCount())) {
      forget();
      for (int i = 0; i < childCount(); ++i) {
        bars_.push_back(QAccessible::registerAccessibleInterface(new BarAccessible(chart(), i)));
      }
    }
    return QAccessible::accessibleInterface(bars_[static_cast<std::size_t>(index)]);
  }
  // Finds only children that child() has already made; before that the list is empty and the
  // result is -1.
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (std::size_t i = 0; i < bars_.size(); ++i) {
      if (QAccessible::accessibleInterface(bars_[i]) == child) return static_cast<int>(i);
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // Qt asks in screen coordinates, while the slots are in the chart's own.
    const QPoint at = chart()->mapFromGlobal(QPoint(x, y));
    for (int i = 0; i < childCount(); ++i) {
      if (chart()->slotRect(i).contains(at)) return child(i);
    }
    return nullptr;
  }

 private:
  ShiftPriceChart* chart() const { return static_cast<ShiftPriceChart*>(widget()); }
  // The ids are registered with QAccessible, which owns the interfaces behind them, so they are
  // deleted there and not with delete.
  void forget() const {
    for (const QAccessible::Id id : bars_) QAccessible::deleteAccessibleInterface(id);
    bars_.clear();
  }
  mutable std::vector<QAccessible::Id> bars_;
};

QAccessibleInterface* chartAccessibleFactory(const QString& className, QObject* object) {
  // Qt passes the class name with its namespace, so renaming or moving the class means changing
  // this text too. For other classes the null result leaves the choice to other factories.
  if (className == QLatin1String("kalkulo::ShiftPriceChart") && object && object->isWidgetType()) {
    return new ChartAccessible(static_cast<ShiftPriceChart*>(object));
  }
  return nullptr;
}

void installChartAccessibility() {
  // The static local runs the installation once, with the first chart made.
  static const bool installed = [] {
    QAccessible::installFactory(chartAccessibleFactory);
    return true;
  }();
  Q_UNUSED(installed);
}

}  // namespace

// ---------------------------------------------------------------- chart

ShiftPriceChart::ShiftPriceChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chartShiftPrices"));
  setCursor(Qt::PointingHandCursor);
  installChartAccessibility();
}

// The bars keep the season's order, gaps included, so a bar's index is also the shift's index in
// the season. shiftClicked and choose() rely on this.
void ShiftPriceChart::setSeason(const SeasonComparison& season, std::u16string_view currentShift) {
  bars_.clear();
  for (std::size_t i = 0; i < season.shifts.size(); ++i) {
    const ShiftComparison& s = season.shifts[i];
    Bar bar;
    bar.shift = toQString(s.shift);
    // The label is the first five characters of the shift; a shorter text is taken whole.
    bar.label = toQString(std::u16string_view(s.shift).substr(0, 5));
    bar.price = s.lowestPrice;
    if (!s.lowestPrice) bar.gapNote = gapNote(s);
    bar.cheapest = season.isCheapest(i);
    bar.current = s.shift == currentShift;
    bars_.push_back(std::move(bar));
  }
  update();
  // Assistive technology reads the bars anew.
  QAccessibleEvent changed(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

QString ShiftPriceChart::barText(int index) const {
  if (index < 0 || index >= barCount()) return {};
  const Bar& bar = bars_[static_cast<std::size_t>(index)];
  // The cheapest told in words, not only by its colour.
  return bar.shift + QStringLiteral(": ") + (bar.price ? toQString(moneyText(*bar.price)) : bar.gapNote) +
         (bar.cheapest ? QStringLiteral(" (") + toQString(CheapestMark) + QStringLiteral(")") : QString());
}

QSize ShiftPriceChart::sizeHint() const { return {std::max(520, readableWidth()), 360}; }
QSize ShiftPriceChart::minimumSizeHint() const { return {240, 200}; }

QFont ShiftPriceChart::labelFont() const {
  QFont small = font();
  // One and a half points below the widget's font, but at least 6: a font of 9 points gives 7.5,
  // one of 7 gives 6.
  small.setPointSizeF(std::max(6.0, font().pointSizeF() - 1.5));
  return small;
}

int ShiftPriceChart::widestLabel() const {
  const QFontMetrics metrics(labelFont());
  int widest = 0;
  for (const Bar& bar : bars_) widest = std::max(widest, metrics.horizontalAdvance(bar.label));
  return widest;
}

// The width at which each bar has room for its date: labelStep() is then 1. The placement takes it
// as the least width for a window beside the main window.
int ShiftPriceChart::readableWidth() const {
  return PlotLeft + PlotRight + static_cast<int>(bars_.size()) * (widestLabel() + LabelGap);
}

int ShiftPriceChart::labelStep() const {
  if (bars_.empty()) return 1;
  // Every step-th label, the labels step slots apart: the least step whose
  // room holds a label and its gap.
  const int room = plotRect().width();
  const int n = static_cast<int>(bars_.size());
  const int needed = widestLabel() + LabelGap;
  // With 400 pixels for 20 bars and 50 needed for a label, steps 1 and 2 give 20 and 40 pixels,
  // and step 3 gives 60 and is taken.
  for (int step = 1; step < n; ++step) {
    if (room * step / n >= needed) return step;
  }
  // No smaller step has room, so only the first bar gets a date.
  return n;
}

QRect ShiftPriceChart::dateLabelRect(int index) const {
  // An empty rectangle means that no date is drawn for this bar; paintEvent() tests for it.
  if (index < 0 || index >= barCount() || index % labelStep() != 0) return {};
  const QRect slot = slotRect(index);
  const int width = widestLabel();
  const int height = QFontMetrics(labelFont()).height();
  return QRect(slot.center().x() - width / 2, plotRect().bottom() + 4, width, height);
}

// Slots, bars, dates and scale are all measured from this rectangle. The 24 pixels above it take
// the prices of bars that reach the top of the scale.
QRect ShiftPriceChart::plotRect() const {
  // Room for the price scale at the left and the dates below.
  return rect().adjusted(PlotLeft, 24, -PlotRight, -44);
}

std::int64_t ShiftPriceChart::scaleStep() const {
  std::int64_t highest = 0;
  for (const Bar& bar : bars_) {
    if (bar.price) highest = std::max(highest, *bar.price);
  }
  return roundScaleStep(highest);
}

// The highest price rounded up to a whole number of steps. For 700 the step is 200, which needs 4
// parts and gives 800. Without a price above zero the result is 0, and no scale marks are drawn.
std::int64_t ShiftPriceChart::scaleTop() const {
  std::int64_t highest = 0;
  for (const Bar& bar : bars_) {
    if (bar.price) highest = std::max(highest, *bar.price);
  }
  if (highest <= 0) return 0;
  const std::int64_t step = roundScaleStep(highest);
  const std::int64_t parts = highest / step + (highest % step != 0 ? 1 : 0);
  // Where the product would overflow, the highest price itself becomes the top.
  return parts > std::numeric_limits<std::int64_t>::max() / step ? highest : parts * step;
}

std::int64_t roundScaleStep(std::int64_t highest) {
  // The smallest step of 1, 2, 2.5 or 5 times a power of ten (2.5 from 10 on,
  // so that every mark is a whole euro) that divides the scale into at most
  // five parts.
  if (highest <= 0) return 1;
  // The limit keeps 5 * power, and the tenfold power of the next round, within 64 bits.
  for (std::int64_t power = 1; power <= std::numeric_limits<std::int64_t>::max() / 50; power *= 10) {
    // The candidates must rise, as the first that is large enough is returned. Below 10, where 2.5
    // would not be whole, 2 stands in its place.
    for (const std::int64_t step : {power, 2 * power, power >= 10 ? 5 * power / 2 : 2 * power, 5 * power}) {
      // The right side is a fifth of the highest price, rounded up without an addition that could
      // overflow. For 1200 it is 240: 200 is too small, and 250 is returned.
      if (step >= highest / 5 + (highest % 5 != 0 ? 1 : 0)) return step;
    }
  }
  // Reached only by prices more than five times the largest step tried; the scale then has a
  // single part.
  return highest;
}

QRect ShiftPriceChart::slotRect(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= bars_.size()) return {};
  const QRect plot = plotRect();
  const int n = static_cast<int>(bars_.size());
  // Both edges are computed from the whole width, so rounding leaves no gaps and does not add up.
  // A plot 100 wide with 3 bars has slots at 0 to 32, 33 to 65 and 66 to 99.
  const int left = plot.left() + plot.width() * index / n;
  const int right = plot.left() + plot.width() * (index + 1) / n;
  return QRect(QPoint(left, plot.top()), QPoint(right - 1, plot.bottom()));
}

QRect ShiftPriceChart::barRect(int index) const {
  const QRect slot = slotRect(index);
  // A null rectangle stands for a shift without a price, and paintEvent() then writes the gap note
  // instead.
  if (slot.isNull() || !bars_[static_cast<std::size_t>(index)].price) return {};
  const std::int64_t price = std::max<std::int64_t>(*bars_[static_cast<std::size_t>(index)].price, 0);
  // At least 1, because the scale's top is 0 when no price is above zero, and the height is
  // divided by it.
  const std::int64_t top = std::max<std::int64_t>(scaleTop(), 1);
  // In a slot 200 high, a price of 600 on a scale to 800 gives a bar of 150. The least height of 2
  // keeps a price of zero visible and apart from a gap.
  const int height = std::max(2, static_cast<int>(static_cast<double>(slot.height()) * static_cast<double>(price) /
                                                  static_cast<double>(top)));
  // A sixth of the slot stays free on each side: a slot of 60 has a bar of 40 between margins of
  // 10.
  const int margin = std::max(1, slot.width() / 6);
  return QRect(slot.left() + margin, slot.bottom() - height + 1, std::max(1, slot.width() - 2 * margin), height);
}

// Paints from back to front: background, scale, bars with dates or gap notes, and last the prices,
// so that no bar covers a price.
void ShiftPriceChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), palette().base());
  const QRect plot = plotRect();
  QFont small = font();
  small.setPointSizeF(std::max(6.0, font().pointSizeF() - 1.5));
  p.setFont(small);

  // Scale: the baseline and a line at every round step up to the top.
  const std::int64_t top = scaleTop();
  const std::int64_t step = scaleStep();
  p.setPen(palette().color(QPalette::Mid));
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  if (top > 0) {
    // Because the top is a multiple of the step, the last mark lies on it: a top of 800 with step
    // 200 has marks at 200, 400, 600 and 800.
    for (std::int64_t mark = step; mark <= top; mark += step) {
      const int y = plot.bottom() - static_cast<int>(static_cast<double>(plot.height()) * static_cast<double>(mark) /
                                                     static_cast<double>(top));
      p.setPen(QPen(palette().color(QPalette::Midlight), 1, Qt::DashLine));
      p.drawLine(plot.left(), y, plot.right(), y);
      p.setPen(palette().color(QPalette::Text));
      p.drawText(QRect(0, y - 8, plot.left() - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                 toQString(moneyText(mark)));
    }
  }

  for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
    const Bar& bar = bars_[static_cast<std::size_t>(i)];
    const QRect slot = slotRect(i);
    // The date under its place; where the places are too narrow, only
    // every labelStep()-th.
    p.setPen(palette().color(QPalette::Text));
    const QRect labelRect = dateLabelRect(i);
    if (!labelRect.isNull()) p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop, bar.label);

    const QRect barArea = barRect(i);
    if (barArea.isNull()) {
      // A gap: its note written upwards from the baseline.
      p.save();
      p.setPen(GapColour);
      // The origin moves to the foot of the slot before the rotation, so the text's x axis then
      // runs upwards and the rectangle's width is the height available. save() and restore() keep
      // this from the next bars.
      p.translate(slot.center().x(), plot.bottom() - 4);
      p.rotate(-90);
      p.drawText(QRect(0, -8, plot.height() - 8, 16), Qt::AlignLeft | Qt::AlignVCenter, bar.gapNote);
      p.restore();
      continue;
    }
    p.fillRect(barArea, bar.cheapest ? CheapestColour : BarColour);
    if (bar.current) {
      p.setPen(QPen(palette().color(QPalette::Text), 2));
      // drawRect() reaches one pixel past the right and bottom edges, hence 1 there and 2 at the
      // left and top.
      p.drawRect(barArea.adjusted(-2, -2, 1, 1));
    }
  }

  // The prices above the bars: the cheapest and the chosen shift's first,
  // then the others; a label that would touch one already placed is left
  // out.
  for (const ValueLabel& label : valueLabels()) {
    const Bar& bar = bars_[static_cast<std::size_t>(label.index)];
    QFont priceFont = small;
    // The bold face must match the one valueLabels() measured with, or the text would not fit its
    // rectangle.
    priceFont.setBold(bar.cheapest);
    p.setFont(priceFont);
    p.setPen(bar.cheapest ? CheapestColour.darker(130) : palette().color(QPalette::Text));
    p.drawText(label.rect, Qt::AlignCenter, label.text);
  }
}

// Places the prices greedily: a label stays only if it is clear of those placed before it, so the
// order decides which prices survive in a narrow chart.
std::vector<ShiftPriceChart::ValueLabel> ShiftPriceChart::valueLabels() const {
  QFont small = font();
  small.setPointSizeF(std::max(6.0, font().pointSizeF() - 1.5));
  QFont bold = small;
  bold.setBold(true);
  std::vector<int> order;
  for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
    const Bar& bar = bars_[static_cast<std::size_t>(i)];
    // A shift that is both cheapest and current enters once here, and the second loop skips it.
    if (bar.price && (bar.cheapest || bar.current)) order.push_back(i);
  }
  for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
    const Bar& bar = bars_[static_cast<std::size_t>(i)];
    if (bar.price && !bar.cheapest && !bar.current) order.push_back(i);
  }
  std::vector<ValueLabel> placed;
  for (const int i : order) {
    const Bar& bar = bars_[static_cast<std::size_t>(i)];
    const QString text = toQString(moneyText(*bar.price));
    const QFontMetrics metrics(bar.cheapest ? bold : small);
    const QRect barArea = barRect(i);
    const int width = metrics.horizontalAdvance(text) + 2;
    const int height = metrics.height();
    QRect rect(slotRect(i).center().x() - width / 2, barArea.top() - 2 - height, width, height);
    // Inside the chart at its edges.
    rect.moveLeft(std::clamp(rect.left(), 0, std::max(0, this->width() - width)));
    rect.moveTop(std::max(rect.top(), 0));
    // One pixel of room between two labels.
    const QRect room = rect.adjusted(-1, -1, 1, 1);
    const bool collides = std::any_of(placed.begin(), placed.end(),
                                      [&](const ValueLabel& other) { return other.rect.intersects(room); });
    if (!collides) placed.push_back({i, rect, text});
  }
  return placed;
}

void ShiftPriceChart::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
    const QRect slot = slotRect(i);
    // The whole column counts, from the chart's top edge to 20 pixels below the plot, so a click
    // on a date, a price or a gap chooses the shift as well.
    if (event->position().toPoint().x() >= slot.left() && event->position().toPoint().x() <= slot.right() &&
        event->position().toPoint().y() <= slot.bottom() + 20) {
      emit shiftClicked(i);
      return;
    }
  }
}

// ---------------------------------------------------------------- window

ShiftComparisonWindow::ShiftComparisonWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), table_(new QTableView(this)), chart_(new ShiftPriceChart(this)) {
  setObjectName(QStringLiteral("windowCompare"));
  setWindowTitle(toQString(CompareCaptionText));
  model_.setHorizontalHeaderLabels({toQString(CompareShiftHeader), toQString(CompareMonthHeader),
                                    toQString(CompareLowestHeader), toQString(CompareFreeHeader)});
  // The view sorts this proxy, while model_ below it keeps the season's order.
  sorted_.setSourceModel(&model_);
  sorted_.setSortRole(SortRole);
  table_->setObjectName(QStringLiteral("tableCompare"));
  table_->setAccessibleName(toQString(CompareTableName));
  chart_->setAccessibleName(toQString(CompareChartName));
  table_->setModel(&sorted_);
  table_->setSortingEnabled(true);
  table_->sortByColumn(0, Qt::AscendingOrder);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // setSeason() makes the table as wide as its columns, so there is nothing to scroll sideways.
  // The vertical bar is always there, so that its width can be counted in.
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(table_, 0);
  layout->addWidget(chart_, 1);
  resize(950, 420);

  connect(table_, &QAbstractItemView::activated, this,
          [this](const QModelIndex& index) { emit shiftChosen(seasonRow(index.row())); });
  // A bar's index is already the season's, so the signal is passed straight on, while the table's
  // row has to go through seasonRow().
  connect(chart_, &ShiftPriceChart::shiftClicked, this, &ShiftComparisonWindow::shiftChosen);
}

void ShiftComparisonWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Spontaneous events come from the window system, for instance when the window is minimised, and
  // do not count as closing.
  if (!event->spontaneous()) emit hidden();
}

// Valid only after setSeason(), which sets the table's width and the chart's bars.
int ShiftComparisonWindow::readableWidth() const {
  const QMargins margins = layout()->contentsMargins();
  return margins.left() + table_->width() + layout()->spacing() + chart_->readableWidth() + margins.right();
}

int ShiftComparisonWindow::seasonRow(int tableRow) const {
  // Sorted by price, table row 0 may hold the season's eighth shift; this then returns 7.
  return sorted_.index(tableRow, 0).data(SeasonIndexRole).toInt();
}

void ShiftComparisonWindow::setSeason(const SeasonComparison& season, std::u16string_view currentShift) {
  model_.removeRows(0, model_.rowCount());
  for (std::size_t i = 0; i < season.shifts.size(); ++i) {
    const ShiftComparison& s = season.shifts[i];
    const auto order = static_cast<qlonglong>(i);
    QList<QStandardItem*> row;
    row << new QStandardItem(toQString(s.shift)) << new QStandardItem(toQString(s.month))
        << new QStandardItem(priceText(s)) << new QStandardItem(QString::number(s.freeUnits));
    // Shift and month sort by their place in the season, so their order does not depend on how the
    // texts are written.
    row[0]->setData(order, SortRole);
    row[1]->setData(order, SortRole);
    // Shifts without a price sort after every price.
    row[2]->setData(s.lowestPrice ? static_cast<qlonglong>(*s.lowestPrice) : std::numeric_limits<qlonglong>::max(),
                    SortRole);
    row[3]->setData(static_cast<qulonglong>(s.freeUnits), SortRole);
    row[2]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row[3]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QStandardItem* item : row) {
      // Set on every cell of the row, so the index can be read from any column.
      item->setData(static_cast<int>(i), SeasonIndexRole);
      item->setEditable(false);
      if (season.isCheapest(i)) {
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        item->setBackground(CheapestRowColour);
        // Told in words too, for assistive technology.
        item->setData(item->text() + QStringLiteral(" (") + toQString(CheapestMark) + QStringLiteral(")"),
                      Qt::AccessibleTextRole);
      } else if (!s.lowestPrice) {
        item->setForeground(GapColour);
      }
    }
    // The model takes ownership of the items.
    model_.appendRow(row);
  }
  // The table as wide as its columns; the chart takes the rest.
  table_->setFixedWidth(table_->horizontalHeader()->length() + table_->verticalScrollBar()->sizeHint().width() +
                        2 * table_->frameWidth());
  // The shift now chosen is the current row (which chooses nothing).
  for (int r = 0; r < sorted_.rowCount(); ++r) {
    if (q16text(sorted_.index(r, 0)) == currentShift) {
      table_->setCurrentIndex(sorted_.index(r, 0));
      break;
    }
  }
  chart_->setSeason(season, currentShift);
}

// ---------------------------------------------------------------- placement

std::optional<QRect> placeComparison(const QRect& mainFrame, QSize preferred, QSize minimum,
                                     const QRect& available) {
  // Pixels left free between the main window's frame and the comparison. With a right edge at 899,
  // the room at the right starts at 908.
  constexpr int Gap = 8;
  // The rooms around the main window, each with the corner the window keeps
  // next to it.
  struct Room {
    QRect area;
    bool alignRight;   // keeps to the area's right edge (left of the window)
    bool alignBottom;  // keeps to the area's bottom edge (above the window)
  };
  const int top = available.top();
  const int bottom = available.bottom();
  const Room rooms[] = {
      {QRect(QPoint(mainFrame.right() + 1 + Gap, top), QPoint(available.right(), bottom)), false, false},
      {QRect(QPoint(available.left(), top), QPoint(mainFrame.left() - 1 - Gap, bottom)), true, false},
      {QRect(QPoint(available.left(), mainFrame.bottom() + 1 + Gap), available.bottomRight()), false, false},
      {QRect(available.topLeft(), QPoint(available.right(), mainFrame.top() - 1 - Gap)), false, true},
  };
  // The rooms are tried in the order right, left, below, above. The first that holds the minimum
  // is taken, even if a later one is larger.
  for (const Room& room : rooms) {
    if (room.area.width() < minimum.width() || room.area.height() < minimum.height()) continue;
    // The preferred size, raised to the minimum and then cut to the room; the check above ensures
    // that the cut does not go below the minimum.
    const QSize size = preferred.expandedTo(minimum).boundedTo(room.area.size());
    // Level with the main window (its top, or its left edge), moved into
    // the room as far as needed.
    int x = room.alignRight ? room.area.right() - size.width() + 1 : std::max(room.area.left(), mainFrame.left());
    int y = room.alignBottom ? room.area.bottom() - size.height() + 1 : std::max(room.area.top(), mainFrame.top());
    x = std::clamp(x, room.area.left(), std::max(room.area.left(), room.area.right() - size.width() + 1));
    // With a main window at y 700, a height of 420 and a screen area from 0 to 1079, the
    // comparison moves up to 660 so that its lower edge stays inside.
    y = std::clamp(y, room.area.top(), std::max(room.area.top(), room.area.bottom() - size.height() + 1));
    return QRect(QPoint(x, y), size);
  }
  // No side has room for the minimum; the callers decide what happens then.
  return std::nullopt;
}

bool placeBesideMainWindow(const MainWindow& main, QWidget& window) {
  const QRect frame = main.frameGeometry();
  // The placement reckons with outer frames, while resize() takes the size without one. The main
  // window's frame widths serve to convert between the two.
  const QMargins margins(main.geometry().left() - frame.left(), main.geometry().top() - frame.top(),
                         frame.right() - main.geometry().right(), frame.bottom() - main.geometry().bottom());
  const QScreen* screen = main.screen();
  // Without a screen the main window's own frame is the area, which leaves no room on any side, so
  // the result is false.
  const QRect available = screen ? screen->availableGeometry() : frame;
  const QSize outer = window.size().grownBy(margins);
  const QSize least = window.minimumSizeHint().expandedTo(QSize(320, 200)).grownBy(margins);
  const std::optional<QRect> place = placeComparison(frame, outer, least, available);
  if (!place) return false;
  window.resize(place->size().shrunkBy(margins).expandedTo(window.minimumSizeHint()));
  window.move(place->topLeft());
  return true;
}

void addComparisonKeys(QWidget& window, const QKeySequence& key, QObject* context,
                       const std::function<void()>& toggle) {
  auto* closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
  QObject::connect(closeKey, &QShortcut::activated, &window, &QWidget::close);
  auto* toggleKey = new QShortcut(key, &window);
  // With context as the receiver, the connection ends when that object is destroyed, and toggle is
  // not called after it.
  QObject::connect(toggleKey, &QShortcut::activated, context, toggle);
}

void showComparison(QWidget& window, QWidget& focus) {
  // The window must be shown before it can be activated and take the keyboard.
  window.show();
  window.raise();
  window.activateWindow();
  focus.setFocus(Qt::ActiveWindowFocusReason);
}

// ---------------------------------------------------------------- wiring

ShiftComparer::ShiftComparer(MainWindow& window, EventLoop& loop, const PriceList& list,
                                 const SelectionState& selection, const Availability& availability)
    : QObject(&loop), main_(window), loop_(loop), list_(list), selection_(selection), availability_(availability) {
  // In the window's button band, in the selectors' font.
  button_ = new QPushButton(toQString(CompareCaptionText));
  button_->setObjectName(QStringLiteral("buttonCompare"));
  button_->setFont(window.buttonTransport->font());
  button_->setAutoDefault(false);
  window.addBandButton(button_);
  // Reached with Tab after the result tree, the last stop of the window.
  button_->setFocusPolicy(Qt::StrongFocus);
  // Qt sets a tab order only between widgets of the same window, so this comes after the button
  // has been added to the band.
  QWidget::setTabOrder(window.treeOffers, button_);
  button_->setToolTip(QStringLiteral("Ctrl+U"));
  button_->show();
  connect(button_, &QPushButton::clicked, this, &ShiftComparer::toggle);

  shortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_U), &window);
  connect(shortcut_, &QShortcut::activated, this, &ShiftComparer::toggle);

  connect(&loop, &EventLoop::offersRecalculated, this, [this] { refresh(); });
  connect(&window, &MainWindow::closeRequested, this, [this] {
    if (window_) close();
  });
}

ShiftComparisonWindow* ShiftComparer::comparisonWindow() {
  // built_ makes this a single construction, at the first use. The callers check window_
  // themselves because it can be null.
  if (built_) return window_;
  built_ = true;
  window_ = new ShiftComparisonWindow(&main_);
  // Esc closes it, in its own window and docked (there while the keyboard
  // is in it).
  auto* closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), window_);
  closeKey->setContext(Qt::WidgetWithChildrenShortcut);
  connect(closeKey, &QShortcut::activated, this, &ShiftComparer::close);
  // Ctrl+U in its own window; docked, the main window's shortcut serves.
  toggleKey_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_U), window_);
  connect(toggleKey_, &QShortcut::activated, this, &ShiftComparer::toggle);
  connect(window_, &ShiftComparisonWindow::shiftChosen, this, &ShiftComparer::choose);
  // Closed, it gives the keyboard back to the main window.
  connect(window_, &ShiftComparisonWindow::hidden, this, [this] {
    // undock() hides the window while layout_ is still Docked. The main window was then the active
    // one all along and needs no activation.
    if (layout_ == ComparisonLayout::Docked) return;
    if (main_.isVisible()) main_.activateWindow();
  });
  return window_;
}

ShiftComparer::~ShiftComparer() {
  // Window, shortcut and button live in the main window, which may outlast this object, so they
  // are deleted here.
  delete window_.data();
  delete shortcut_.data();
  delete button_.data();
}

void ShiftComparer::toggle() {
  if (!comparisonWindow()) return;
  if (window_->isVisible()) {
    close();
  } else {
    show();
  }
}

void ShiftComparer::show() {
  // This comes first because the readable width used below depends on the table's columns and the
  // chart's bars.
  update();
  // Beside the main window where the screen has room for the readable
  // chart; docked below the result tree otherwise; over the whole screen
  // when the screen is smaller than the main window's smallest size. Its
  // frame is taken to be as wide as the main window's.
  const QRect frame = main_.frameGeometry();
  const QMargins margins(main_.geometry().left() - frame.left(), main_.geometry().top() - frame.top(),
                         frame.right() - main_.geometry().right(), frame.bottom() - main_.geometry().bottom());
  const QScreen* screen = main_.screen();
  const QRect available = screen ? screen->availableGeometry() : frame;
  const QSize smallest = main_.clientArea()->minimumSize().grownBy(margins);
  // The least acceptable size beside the main window: every date readable, and the window's
  // smallest height.
  const QSize readable = QSize(window_->readableWidth(), window_->minimumSizeHint().height()).grownBy(margins);
  // A size the user gave the window is kept, but widened to the readable width if it is narrower.
  const QSize preferred = window_->size().expandedTo(QSize(window_->readableWidth(), 0)).grownBy(margins);
  const std::optional<QRect> place = placeComparison(frame, preferred, readable, available);
  // Tested before the place is used, so a very small screen gets the full-screen layout even if a
  // place was found.
  if (available.width() < smallest.width() || available.height() < smallest.height()) {
    layout_ = ComparisonLayout::FullScreen;
  } else {
    layout_ = place ? ComparisonLayout::Beside : ComparisonLayout::Docked;
  }
  // Docked, this shortcut and the main window's would share one window and one key. Qt treats that
  // as ambiguous and would trigger neither normally.
  toggleKey_->setEnabled(layout_ != ComparisonLayout::Docked);
  switch (layout_) {
    case ComparisonLayout::Beside:
      // Ends a full-screen state left from an earlier opening before the size and position are
      // set.
      window_->setWindowState(Qt::WindowNoState);
      window_->resize(place->size().shrunkBy(margins));
      window_->move(place->topLeft());
      window_->show();
      break;
    case ComparisonLayout::FullScreen:
      window_->showFullScreen();
      break;
    case ComparisonLayout::Docked:
      main_.setDocked(window_, DockedHeight);
      break;
  }
  if (layout_ != ComparisonLayout::Docked) {
    window_->raise();
    // The comparison takes the keyboard: no key reaches the main window's
    // selectors while it is active.
    window_->activateWindow();
  }
  window_->table()->setFocus(Qt::ActiveWindowFocusReason);
}

void ShiftComparer::close() {
  if (!window_) return;
  // Docked, hiding alone would leave the main window's dock in place, so undock() releases it and
  // the keyboard goes back to the tree.
  if (layout_ == ComparisonLayout::Docked) {
    undock();
    main_.treeOffers->setFocus();
    return;
  }
  window_->close();
}

void ShiftComparer::undock() {
  // Does nothing unless the main window's docked widget is this window.
  if (main_.docked() != window_) return;
  window_->hide();
  main_.setDocked(nullptr, 0);
  // A window of its own again, for the next time it opens.
  window_->setParent(&main_, Qt::Window);
}

void ShiftComparer::refresh() {
  // A hidden comparison is not kept up to date; show() computes it anew when it opens.
  if (!window_ || !window_->isVisible()) return;
  update();
}

void ShiftComparer::update() {
  // The result is kept in season_ because the indices that table and chart report later refer to
  // exactly this list.
  season_ = compareShifts(list_, selection_, availability_, selectorText(*main_.comboMonth));
  window_->setSeason(season_, selection_.shift);
}

void ShiftComparer::choose(int index) {
  // An index outside the season chooses nothing.
  if (index < 0 || static_cast<std::size_t>(index) >= season_.shifts.size()) return;
  const ShiftComparison& s = season_.shifts[static_cast<std::size_t>(index)];
  loop_.chooseMonthAndShift(s.month, s.shift);
}

}  // namespace kalkulo

#include "app/resort_table.h"

#include <QEvent>
#include <QHeaderView>
#include <QHideEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "app/compare_view.h"
#include "app/qt_text.h"
#include "app/window_texts.h"
#include "platform/text.h"

namespace kalkulo {

namespace {

const QColor CheapestCellColour{214, 240, 218};
const QColor GapColour{110, 110, 110};  // 5.1:1 on white

constexpr int HouseRole = Qt::UserRole + 1;  // the cell's house index in the comparison
constexpr int ShiftRole = Qt::UserRole + 2;  // and its shift index

// The cell's text: the price, or why there is none.
QString cellText(const ShiftComparison& cell) {
  if (cell.lowestPrice) return toQString(moneyText(*cell.lowestPrice));
  if (cell.nothingFits()) return toQString(GapNothingFits);
  if (cell.allSold()) return toQString(GapAllSold);
  return toQString(GapNoPrice);
}

// The cell for assistive technology and its tool tip: the text, the mark of
// the cheapest, and the free and sold units when any fit.
QString cellDescription(const ShiftComparison& cell, bool cheapest) {
  QString text = cellText(cell);
  if (cheapest) text += QStringLiteral(", ") + toQString(ResortCheapestNote);
  if (!cell.nothingFits()) {
    text += QStringLiteral(", %1 %2, %3 %4")
                .arg(toQString(ResortFreeNote))
                .arg(cell.freeUnits)
                .arg(toQString(ResortSoldNote))
                .arg(cell.soldUnits);
  }
  return text;
}

QStandardItem* cellItem(const ResortComparison& resort, std::size_t h, std::size_t s) {
  const ShiftComparison& cell = resort.houses[h].cells[s];
  const bool cheapest = resort.isCheapest(h, s);
  auto* item = new QStandardItem(cellText(cell));
  item->setEditable(false);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  item->setData(static_cast<int>(h), HouseRole);
  item->setData(static_cast<int>(s), ShiftRole);
  const QString description = cellDescription(cell, cheapest);
  item->setData(description, Qt::AccessibleTextRole);
  item->setToolTip(description);
  if (cheapest) {
    QFont bold = item->font();
    bold.setBold(true);
    item->setFont(bold);
    item->setBackground(CheapestCellColour);
  } else if (!cell.lowestPrice) {
    item->setForeground(GapColour);
  }
  return item;
}

}  // namespace

// ---------------------------------------------------------------- window

ResortTableWindow::ResortTableWindow(QWidget* parent) : QWidget(parent, Qt::Window), table_(new QTableView(this)) {
  setObjectName(QStringLiteral("windowResortTable"));
  setWindowTitle(toQString(ResortCompareCaption));
  table_->setObjectName(QStringLiteral("tableResort"));
  table_->setAccessibleName(toQString(ResortTableName));
  table_->setModel(&model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectItems);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  // Sections of one width and one height, set from the texts when the table
  // is filled: fitting each to its contents would measure every cell.
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(table_);

  connect(table_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
    emit cellChosen(index.data(HouseRole).toInt(), index.data(ShiftRole).toInt());
  });
}

void ResortTableWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) emit hidden();
}

void ResortTableWindow::setResort(const ResortComparison& resort, std::u16string_view currentHouse,
                                  std::u16string_view currentShift) {
  // Filled while the table does not show it: a table that fits its
  // sections to their contents would measure them again at every cell.
  table_->setModel(nullptr);
  model_.clear();
  model_.setColumnCount(static_cast<int>(resort.shifts.size()));
  for (std::size_t s = 0; s < resort.shifts.size(); ++s) {
    const ShiftComparison& shift = resort.shifts[s];
    model_.setHorizontalHeaderItem(static_cast<int>(s),
                                   new QStandardItem(toQString(shift.month) + u'\n' + toQString(shift.shift)));
  }
  QModelIndex current;
  for (std::size_t h = 0; h < resort.houses.size(); ++h) {
    QList<QStandardItem*> row;
    for (std::size_t s = 0; s < resort.shifts.size(); ++s) row << cellItem(resort, h, s);
    model_.appendRow(row);
    model_.setVerticalHeaderItem(static_cast<int>(h), new QStandardItem(toQString(resort.houses[h].house)));
  }
  // The cell of the house and shift now chosen; with all houses, the
  // shift's cheapest house, or its first.
  for (std::size_t s = 0; s < resort.shifts.size(); ++s) {
    if (resort.shifts[s].shift != currentShift || resort.houses.empty()) continue;
    std::size_t row = resort.cheapest[s].value_or(0);
    for (std::size_t h = 0; h < resort.houses.size(); ++h) {
      if (resort.houses[h].house == currentHouse) row = h;
    }
    current = model_.index(static_cast<int>(row), static_cast<int>(s));
  }
  table_->setModel(&model_);
  fitSections(resort);
  if (current.isValid()) {
    table_->setCurrentIndex(current);
    table_->scrollTo(current);
  }
}

void ResortTableWindow::fitSections(const ResortComparison& resort) {
  // Every cell's text, in bold where it is marked, and every shift's period
  // fit in one column width.
  QFont bold = table_->font();
  bold.setBold(true);
  const QFontMetrics plain(table_->font());
  const QFontMetrics marked(bold);
  const QFontMetrics header(table_->horizontalHeader()->font());
  int widest = 0;
  for (const std::u16string_view gap : {GapNothingFits, GapAllSold, GapNoPrice}) {
    widest = std::max(widest, plain.horizontalAdvance(toQString(gap)));
  }
  for (const ShiftComparison& shift : resort.shifts) {
    widest = std::max(widest, header.horizontalAdvance(toQString(shift.shift)) + header.averageCharWidth());
  }
  for (std::size_t h = 0; h < resort.houses.size(); ++h) {
    for (std::size_t s = 0; s < resort.shifts.size(); ++s) {
      const ShiftComparison& cell = resort.houses[h].cells[s];
      if (cell.lowestPrice) {
        widest = std::max(widest, (resort.isCheapest(h, s) ? marked : plain)
                                      .horizontalAdvance(toQString(moneyText(*cell.lowestPrice))));
      }
    }
  }
  const int padding = 2 * table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 12;
  table_->horizontalHeader()->setDefaultSectionSize(widest + padding);
  table_->verticalHeader()->setDefaultSectionSize(std::max(plain.height(), marked.height()) + 8);
}

QSize ResortTableWindow::wholeTableSize() const {
  const QMargins margins = layout()->contentsMargins();
  const int frame = 2 * table_->frameWidth();
  return QSize(table_->verticalHeader()->sizeHint().width() + table_->horizontalHeader()->length() + frame +
                   table_->verticalScrollBar()->sizeHint().width() + margins.left() + margins.right(),
               table_->horizontalHeader()->sizeHint().height() + table_->verticalHeader()->length() + frame +
                   table_->horizontalScrollBar()->sizeHint().height() + margins.top() + margins.bottom());
}

// ---------------------------------------------------------------- wiring

HouseComparer::HouseComparer(MainWindow& window, EventLoop& loop, QPushButton& beside, const PriceList& list,
                             const SelectionState& selection, const Availability& availability)
    : QObject(&loop),
      main_(window),
      loop_(loop),
      list_(list),
      selection_(selection),
      availability_(availability) {
  button_ = new QPushButton(toQString(ResortCompareCaption));
  button_->setObjectName(QStringLiteral("buttonResortTable"));
  button_->setFont(beside.font());
  button_->setAutoDefault(false);
  // Reached with Tab right after "Uporedi smene".
  button_->setFocusPolicy(Qt::StrongFocus);
  button_->setToolTip(ResortTableKey.toString(QKeySequence::NativeText));
  window.addBandButton(button_);
  QWidget::setTabOrder(&beside, button_);
  connect(button_, &QPushButton::clicked, this, &HouseComparer::toggle);

  shortcut_ = new QShortcut(ResortTableKey, &window);
  connect(shortcut_, &QShortcut::activated, this, &HouseComparer::toggle);

  connect(&loop, &EventLoop::offersRecalculated, this, [this] { refresh(); });
  connect(&window, &MainWindow::closeRequested, this, [this] {
    if (window_) window_->close();
  });
}

HouseComparer::~HouseComparer() {
  delete window_.data();
  delete shortcut_.data();
  delete button_.data();
}

ResortTableWindow* HouseComparer::tableWindow() {
  if (built_) return window_;
  built_ = true;
  window_ = new ResortTableWindow(&main_);
  addComparisonKeys(*window_, ResortTableKey, this, [this] { toggle(); });
  connect(window_, &ResortTableWindow::cellChosen, this, &HouseComparer::choose);
  // Closed, it gives the keyboard back to the main window.
  connect(window_, &ResortTableWindow::hidden, this, [this] {
    if (main_.isVisible()) main_.activateWindow();
  });
  return window_;
}

void HouseComparer::toggle() {
  if (!tableWindow()) return;
  if (window_->isVisible()) {
    window_->close();
    return;
  }
  update();
  if (!placed_) {
    // As large as the whole table where the screen has room, beside the
    // main window; where no room beside it holds the table, over the whole
    // screen (Esc closes it), never over part of the main window.
    placed_ = true;
    const QScreen* screen = main_.screen();
    const QSize room = screen ? screen->availableGeometry().size() * 9 / 10 : QSize(950, 600);
    window_->resize(window_->wholeTableSize().boundedTo(room).expandedTo(QSize(320, 200)));
    fullScreen_ = !placeBesideMainWindow(main_, *window_);
  }
  if (fullScreen_) {
    window_->showFullScreen();
  }
  showComparison(*window_, *window_->table());
}

void HouseComparer::refresh() {
  if (!window_ || !window_->isVisible()) return;
  update();
}

void HouseComparer::update() {
  resort_ = compareHouses(list_, selection_, availability_, selectorText(*main_.comboMonth));
  window_->setResort(resort_, selection_.house, selection_.shift);
}

void HouseComparer::choose(int house, int shift) {
  if (house < 0 || shift < 0 || static_cast<std::size_t>(house) >= resort_.houses.size() ||
      static_cast<std::size_t>(shift) >= resort_.shifts.size()) {
    return;
  }
  const ShiftComparison& column = resort_.shifts[static_cast<std::size_t>(shift)];
  loop_.chooseHouseMonthAndShift(resort_.houses[static_cast<std::size_t>(house)].house, column.month, column.shift);
}

}  // namespace kalkulo

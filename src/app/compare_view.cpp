#include "app/compare_view.h"

#include <QGuiApplication>
#include <QHBoxLayout>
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

constexpr int SeasonIndexRole = Qt::UserRole + 1;  // the row's index in the season
constexpr int SortRole = Qt::UserRole + 2;

// Why a shift has no price.
QString gapNote(const ShiftComparison& s) {
  if (s.nothingFits()) return QStringLiteral("nema smeštaja");
  if (s.allSold()) return QStringLiteral("sve prodato");
  return QStringLiteral("bez cene");
}

std::u16string q16text(const QModelIndex& index) { return fromQString(index.data().toString()); }

QString priceText(const ShiftComparison& s) { return s.lowestPrice ? toQString(moneyText(*s.lowestPrice)) : gapNote(s); }

}  // namespace

// ---------------------------------------------------------------- chart

ShiftPriceChart::ShiftPriceChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chartShiftPrices"));
  setCursor(Qt::PointingHandCursor);
}

void ShiftPriceChart::setSeason(const SeasonComparison& season, std::u16string_view currentShift) {
  bars_.clear();
  for (std::size_t i = 0; i < season.shifts.size(); ++i) {
    const ShiftComparison& s = season.shifts[i];
    Bar bar;
    bar.label = toQString(std::u16string_view(s.shift).substr(0, 5));
    bar.price = s.lowestPrice;
    if (!s.lowestPrice) bar.gapNote = gapNote(s);
    bar.cheapest = season.cheapest == i;
    bar.current = s.shift == currentShift;
    bars_.push_back(std::move(bar));
  }
  update();
}

QSize ShiftPriceChart::sizeHint() const { return {520, 360}; }
QSize ShiftPriceChart::minimumSizeHint() const { return {240, 200}; }

QRect ShiftPriceChart::plotRect() const {
  // Room for the price scale at the left and the dates below.
  return rect().adjusted(52, 24, -12, -44);
}

std::int64_t ShiftPriceChart::scaleTop() const {
  std::int64_t top = 0;
  for (const Bar& bar : bars_) {
    if (bar.price) top = std::max(top, *bar.price);
  }
  return top;
}

QRect ShiftPriceChart::slotRect(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= bars_.size()) return {};
  const QRect plot = plotRect();
  const int n = static_cast<int>(bars_.size());
  const int left = plot.left() + plot.width() * index / n;
  const int right = plot.left() + plot.width() * (index + 1) / n;
  return QRect(QPoint(left, plot.top()), QPoint(right - 1, plot.bottom()));
}

QRect ShiftPriceChart::barRect(int index) const {
  const QRect slot = slotRect(index);
  if (slot.isNull() || !bars_[static_cast<std::size_t>(index)].price) return {};
  const std::int64_t price = std::max<std::int64_t>(*bars_[static_cast<std::size_t>(index)].price, 0);
  const std::int64_t top = std::max<std::int64_t>(scaleTop(), 1);
  const int height = std::max(2, static_cast<int>(static_cast<double>(slot.height()) * static_cast<double>(price) /
                                                  static_cast<double>(top)));
  const int margin = std::max(1, slot.width() / 6);
  return QRect(slot.left() + margin, slot.bottom() - height + 1, std::max(1, slot.width() - 2 * margin), height);
}

void ShiftPriceChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), palette().base());
  const QRect plot = plotRect();
  QFont small = font();
  small.setPointSizeF(std::max(6.0, font().pointSizeF() - 1.5));
  p.setFont(small);

  // Scale: the baseline, the top price and half of it.
  const std::int64_t top = scaleTop();
  p.setPen(palette().color(QPalette::Mid));
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  if (top > 0) {
    for (const std::int64_t mark : {top, top / 2}) {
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
    // The date under its place, turned when the places are narrow.
    p.setPen(palette().color(QPalette::Text));
    const QRect labelRect(slot.left(), plot.bottom() + 4, slot.width(), 16);
    if (p.fontMetrics().horizontalAdvance(bar.label) + 2 <= slot.width()) {
      p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop, bar.label);
    } else {
      p.save();
      p.translate(slot.center().x() + 4, plot.bottom() + 4);
      p.rotate(-60);
      p.drawText(QRect(-40, -12, 40, 16), Qt::AlignRight | Qt::AlignVCenter, bar.label);
      p.restore();
    }

    const QRect barArea = barRect(i);
    if (barArea.isNull()) {
      // A gap: its note written upwards from the baseline.
      p.save();
      p.setPen(GapColour);
      p.translate(slot.center().x(), plot.bottom() - 4);
      p.rotate(-90);
      p.drawText(QRect(0, -8, plot.height() - 8, 16), Qt::AlignLeft | Qt::AlignVCenter, bar.gapNote);
      p.restore();
      continue;
    }
    p.fillRect(barArea, bar.cheapest ? CheapestColour : BarColour);
    if (bar.current) {
      p.setPen(QPen(palette().color(QPalette::Text), 2));
      p.drawRect(barArea.adjusted(-2, -2, 1, 1));
    }
    // The price above the bar, where the place is wide enough for it, and
    // always above the cheapest and the chosen shift's bar.
    QFont priceFont = small;
    priceFont.setBold(bar.cheapest);
    p.setFont(priceFont);
    const QString price = toQString(moneyText(*bar.price));
    if (bar.cheapest || bar.current || p.fontMetrics().horizontalAdvance(price) + 4 <= slot.width()) {
      p.setPen(bar.cheapest ? CheapestColour.darker(130) : palette().color(QPalette::Text));
      const QRect priceRect(slot.center().x() - 40, barArea.top() - 18, 80, 16);
      p.drawText(priceRect, Qt::AlignHCenter | Qt::AlignBottom, price);
    }
    p.setFont(small);
  }
}

void ShiftPriceChart::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  for (int i = 0; i < static_cast<int>(bars_.size()); ++i) {
    const QRect slot = slotRect(i);
    if (event->position().toPoint().x() >= slot.left() && event->position().toPoint().x() <= slot.right() &&
        event->position().toPoint().y() <= slot.bottom() + 20) {
      emit shiftClicked(i);
      return;
    }
  }
}

// ---------------------------------------------------------------- window

ShiftComparisonWindow::ShiftComparisonWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool), table_(new QTableView(this)), chart_(new ShiftPriceChart(this)) {
  setObjectName(QStringLiteral("windowCompare"));
  setWindowTitle(QString::fromUtf8(CompareCaption));
  model_.setHorizontalHeaderLabels({QStringLiteral("Smena"), QStringLiteral("Mesec"), QStringLiteral("Najniža cena"),
                                    QStringLiteral("Slobodno")});
  sorted_.setSourceModel(&model_);
  sorted_.setSortRole(SortRole);
  table_->setObjectName(QStringLiteral("tableCompare"));
  table_->setModel(&sorted_);
  table_->setSortingEnabled(true);
  table_->sortByColumn(0, Qt::AscendingOrder);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(table_, 0);
  layout->addWidget(chart_, 1);
  resize(950, 420);

  connect(table_, &QAbstractItemView::activated, this,
          [this](const QModelIndex& index) { emit shiftChosen(seasonRow(index.row())); });
  connect(chart_, &ShiftPriceChart::shiftClicked, this, &ShiftComparisonWindow::shiftChosen);
}

int ShiftComparisonWindow::seasonRow(int tableRow) const {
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
    row[0]->setData(order, SortRole);
    row[1]->setData(order, SortRole);
    // Shifts without a price sort after every price.
    row[2]->setData(s.lowestPrice ? static_cast<qlonglong>(*s.lowestPrice) : std::numeric_limits<qlonglong>::max(),
                    SortRole);
    row[3]->setData(static_cast<qulonglong>(s.freeUnits), SortRole);
    row[2]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row[3]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QStandardItem* item : row) {
      item->setData(static_cast<int>(i), SeasonIndexRole);
      item->setEditable(false);
      if (season.cheapest == i) {
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        item->setBackground(CheapestRowColour);
      } else if (!s.lowestPrice) {
        item->setForeground(GapColour);
      }
    }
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

// ---------------------------------------------------------------- wiring

ShiftComparer::ShiftComparer(MainWindow& window, EventLoop& loop, const PriceList& list,
                                 const SelectionState& selection, const Availability& availability)
    : QObject(&loop), main_(window), loop_(loop), list_(list), selection_(selection), availability_(availability) {
  // Free space above the logo: no control of the window lies there.
  button_ = new QPushButton(QString::fromUtf8(CompareCaption), &window);
  button_->setObjectName(QStringLiteral("buttonCompare"));
  button_->setGeometry(20, 1, 207, 18);
  QFont small = button_->font();
  small.setPointSize(8);
  button_->setFont(small);
  button_->setAutoDefault(false);
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setToolTip(QStringLiteral("Ctrl+U"));
  button_->show();
  connect(button_, &QPushButton::clicked, this, &ShiftComparer::toggle);

  shortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_U), &window);
  connect(shortcut_, &QShortcut::activated, this, &ShiftComparer::toggle);

  window_ = new ShiftComparisonWindow(&window);
  auto* closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), window_);
  connect(closeKey, &QShortcut::activated, window_, &QWidget::close);
  auto* toggleKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_U), window_);
  connect(toggleKey, &QShortcut::activated, this, &ShiftComparer::toggle);
  connect(window_, &ShiftComparisonWindow::shiftChosen, this, &ShiftComparer::choose);

  connect(&loop, &EventLoop::offersRecalculated, this, [this] { refresh(); });
  connect(&window, &MainWindow::closeRequested, this, [this] {
    if (window_) window_->close();
  });
}

ShiftComparer::~ShiftComparer() {
  delete window_.data();
  delete shortcut_.data();
  delete button_.data();
}

void ShiftComparer::toggle() {
  if (!window_) return;
  if (window_->isVisible()) {
    window_->close();
    return;
  }
  if (!placed_) {
    // Beside the main window when the screen has room, otherwise over the
    // result tree.
    placed_ = true;
    const QRect frame = main_.frameGeometry();
    const QScreen* screen = main_.screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QPoint beside(frame.right() + 8, frame.top());
    if (available.contains(QRect(beside, window_->size()))) {
      window_->move(beside);
    } else {
      window_->move(main_.treeOffers->mapToGlobal(QPoint(0, 0)));
    }
  }
  window_->show();
  window_->raise();
  refresh();
}

void ShiftComparer::refresh() {
  if (!window_ || !window_->isVisible()) return;
  season_ = compareShifts(list_, selection_, availability_);
  window_->setSeason(season_, selection_.shift);
}

void ShiftComparer::choose(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= season_.shifts.size()) return;
  const ShiftComparison& s = season_.shifts[static_cast<std::size_t>(index)];
  loop_.chooseMonthAndShift(s.month, s.shift);
}

}  // namespace kalkulo

#include "app/offer_view.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QStyle>
#include <algorithm>
#include <vector>

#include "app/file_details.h"
#include "app/main_window.h"
#include "app/messages.h"
#include "app/offer_tree.h"
#include "app/qt_text.h"
#include "app/window_texts.h"
#include "platform/text.h"

namespace kalkulo {

namespace {

constexpr int OfferRole = Qt::UserRole;     // index of the item's offer; none on the advice lines
constexpr int KeyRole = Qt::UserRole + 1;   // the unit and the line within it
constexpr int PriceColumnWidth = 110;

// A unit as it is recognised again in a new listing of the same price list.
QString unitKey(const Offer& offer) {
  return QString::number(offer.row) + QChar(0x1f) + toQString(offer.house) + QChar(0x1f) +
         toQString(offer.description) + QChar(0x1f) + toQString(offer.availabilityKey) + QChar(0x1f) +
         toQString(offer.note);
}

struct TreeState {
  QSet<QString> expanded;
  QString current;
  int scroll = 0;
};

void collectExpanded(QTreeWidgetItem* item, QSet<QString>& expanded) {
  if (item->isExpanded()) expanded.insert(item->data(0, KeyRole).toString());
  for (int i = 0; i < item->childCount(); ++i) collectExpanded(item->child(i), expanded);
}

TreeState captureState(QTreeWidget& tree) {
  TreeState state;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) collectExpanded(tree.topLevelItem(i), state.expanded);
  state.expanded.remove(QString());
  if (QTreeWidgetItem* current = tree.currentItem()) state.current = current->data(0, KeyRole).toString();
  state.scroll = tree.verticalScrollBar()->value();
  return state;
}

}  // namespace

OfferView::OfferView(QTreeWidget& tree, QWidget& window) : QObject(&window), tree_(tree), window_(window) {
  // The texts fill the width beside the price column, which stays in view
  // at the right whatever the lines' width: a line wider than its room ends
  // in "…" and is whole in its tooltip (and in every copy and sheet). Each
  // line's own price stands right-aligned after the texts.
  tree_.setColumnCount(2);
  tree_.setHeaderLabels({toQString(OfferColumnName), toQString(PriceColumnName)});
  QHeaderView* header = tree_.header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Fixed);
  header->setSectionResizeMode(PriceColumn, QHeaderView::Fixed);
  header->resizeSection(PriceColumn, PriceColumnWidth);
  tree_.setTextElideMode(Qt::ElideRight);
  tree_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The view's width changes when the vertical scroll bar comes or goes.
  viewport_ = tree_.viewport();
  viewport_->installEventFilter(this);
  fitColumns();
  tree_.setFocusPolicy(Qt::StrongFocus);
  tree_.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&tree_, &QWidget::customContextMenuRequested, this, &OfferView::showContextMenu);

  auto action = [this](std::u16string_view text, const QKeySequence& keys, void (OfferView::*run)()) {
    auto* a = new QAction(toQString(text), this);
    if (!keys.isEmpty()) {
      a->setShortcut(keys);
      a->setShortcutContext(Qt::WindowShortcut);
      window_.addAction(a);
    }
    connect(a, &QAction::triggered, this, run);
    return a;
  };
  copyOfferAction = action(CopyOfferCaption, QKeySequence::Copy, &OfferView::copyOffer);
  copyAllAction = action(CopyAllCaption, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), &OfferView::copyAll);
  printAction = action(PrintCaption, QKeySequence(Qt::CTRL | Qt::Key_P), &OfferView::printSheet);
  saveAction = action(SaveCaption, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &OfferView::saveSheet);
  // The context menu from the keyboard: Shift+F10 or the Menu key, at the
  // current line.
  auto* menuKey = new QAction(this);
  menuKey->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)});
  menuKey->setShortcutContext(Qt::WidgetShortcut);
  tree_.addAction(menuKey);
  // The window system also turns the Menu key into a context menu event
  // (at the tree's centre); the key's own action above opens the one menu.
  tree_.installEventFilter(this);
  connect(menuKey, &QAction::triggered, this, [this] { openContextMenu(std::nullopt); });

  saveFolder_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (saveFolder_.isEmpty() || !QDir(saveFolder_).exists()) saveFolder_ = QDir::homePath();
}

void OfferView::setWebHost(std::u16string webHost) { webHost_ = std::move(webHost); }

int OfferView::show(OfferListing listing, const SelectionState& selection, const PriceList& list) {
  const TreeState before = captureState(tree_);
  std::vector<QString> unitsBefore;
  unitsBefore.reserve(listing_.offers.size());
  for (const Offer& offer : listing_.offers) unitsBefore.push_back(unitKey(offer));

  listing_ = std::move(listing);
  context_.selection = selection;
  context_.year = list.priceListYear;
  context_.priceListDate = list.priceListDate;

  const std::vector<OfferItem> items = offerItems(listing_, selection.byBus);
  std::vector<QString> units;
  units.reserve(listing_.offers.size());
  for (const Offer& offer : listing_.offers) units.push_back(unitKey(offer));

  QFont bold = tree_.font();
  bold.setBold(true);
  const QBrush sold(SoldTextColour);
  QTreeWidgetItem* current = nullptr;
  std::vector<QTreeWidgetItem*> toExpand;
  std::size_t lastOffer = static_cast<std::size_t>(-1);
  int line = 0;
  const bool listsOffers = !listing_.nothingFits();
  drawOffers(tree_, items, [&](QTreeWidgetItem& item, std::size_t index) {
    const OfferItem& offerItem = items[index];
    // The whole line is its tooltip, wherever the pointer rests on it.
    const QString text = item.text(0);
    item.setToolTip(0, text);
    item.setToolTip(PriceColumn, text);
    if (!listsOffers) return;
    const Offer& offer = listing_.offers[offerItem.offer];
    line = offerItem.offer == lastOffer ? line + 1 : 0;
    lastOffer = offerItem.offer;
    const QString key = units[offerItem.offer] + QLatin1Char('#') + QString::number(line);
    item.setData(0, OfferRole, static_cast<qulonglong>(offerItem.offer));
    item.setData(0, KeyRole, key);
    if (offerItem.price) {
      item.setText(PriceColumn, toQString(moneyText(*offerItem.price)));
      item.setTextAlignment(PriceColumn, Qt::AlignRight | Qt::AlignVCenter);
      item.setFont(PriceColumn, bold);
      if (offer.sold) item.setForeground(PriceColumn, sold);
    }
    if (before.expanded.contains(key)) toExpand.push_back(&item);
    if (!before.current.isEmpty() && key == before.current) current = &item;
  });
  fitColumns();
  for (QTreeWidgetItem* item : toExpand) item->setExpanded(true);
  // The highlight covers the whole line, the price too.
  if (current) tree_.setCurrentItem(current, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (units == unitsBefore && !units.empty()) {
    // The scroll range follows the items only after a layout pass.
    tree_.doItemsLayout();
    tree_.verticalScrollBar()->setValue(before.scroll);
  } else if (current) {
    tree_.scrollToItem(current);
  }
  return static_cast<int>(items.size());
}

void OfferView::fitColumns() {
  // The text column is as wide as the view leaves beside the price.
  tree_.header()->resizeSection(0, std::max(0, tree_.viewport()->width() - PriceColumnWidth));
}

bool OfferView::eventFilter(QObject* watched, QEvent* event) {
  // The filter also sees the events of the tree's own destruction, when the
  // tree can no longer be asked for its viewport: compare the kept pointer.
  if (event->type() == QEvent::Resize && watched == viewport_) fitColumns();
  if (event->type() == QEvent::ContextMenu && watched == &tree_ &&
      static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
    return true;
  }
  return QObject::eventFilter(watched, event);
}

std::optional<std::size_t> OfferView::currentOffer() const {
  const QTreeWidgetItem* item = tree_.currentItem();
  if (!item) return std::nullopt;
  const QVariant offer = item->data(0, OfferRole);
  if (!offer.isValid()) return std::nullopt;
  const auto index = static_cast<std::size_t>(offer.toULongLong());
  if (index >= listing_.offers.size()) return std::nullopt;
  return index;
}

std::u16string OfferView::currentOfferText() const {
  const std::optional<std::size_t> offer = currentOffer();
  if (!offer) return {};
  return offersText(listing_, {*offer}, context_);
}

std::u16string OfferView::listingText() const { return offersText(listing_, allOffers(listing_), context_); }

OfferSheet OfferView::sheet() const {
  OfferSheet sheet;
  sheet.context = context_;
  // The sheet's own copy of the offers it prints.
  const std::optional<std::size_t> offer = currentOffer();
  for (const std::size_t index : offer ? std::vector<std::size_t>{*offer} : freeOffers(listing_)) {
    sheet.offers.push_back(sheet.listing.offers.size());
    sheet.listing.offers.push_back(listing_.offers[index]);
  }
  sheet.webHost = webHost_;
  sheet.issueDate = issueDateToday();
  return sheet;
}

void OfferView::copyOffer() {
  const std::u16string text = currentOfferText();
  if (!text.empty()) QGuiApplication::clipboard()->setText(toQString(text));
}

void OfferView::copyAll() { QGuiApplication::clipboard()->setText(toQString(listingText())); }

void OfferView::printSheet() {
  const OfferSheet content = sheet();
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
  printer.setFullPage(true);
  printer.setDocName(offerSheetFileName(content));
  QPrintDialog dialog(&printer, &window_);
  dialog.setObjectName(QStringLiteral("printOfferDialog"));
  if (dialog.exec() == QDialog::Accepted) paintOfferSheet(printer, content);
}

void OfferView::saveSheet() {
  const OfferSheet content = sheet();
  QFileDialog dialog(&window_, toQString(SaveDialogTitle));
  dialog.setObjectName(QStringLiteral("saveOfferDialog"));
  speakSerbianLatin(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(toQString(PdfFilter));
  dialog.setDefaultSuffix(toQString(PdfSuffix));
  dialog.setDirectory(saveFolder_);
  dialog.selectFile(offerSheetFileName(content));
  // The dialog asks before it names a file that exists.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString file = dialog.selectedFiles().constFirst();
  const SheetSaveOutcome outcome = saveOfferSheetPdf(file, content);
  if (outcome != SheetSaveOutcome::Saved) {
    const QFileInfo info(file);
    showMessage(&window_, MessageKind::Problem,
                sheetSaveFailureText(outcome == SheetSaveOutcome::CannotCreate,
                                     fromQString(QDir::toNativeSeparators(info.absolutePath())),
                                     fromQString(info.fileName())));
    return;
  }
  saveFolder_ = QFileInfo(file).absolutePath();
}

void OfferView::showContextMenu(const QPoint& position) { openContextMenu(position); }

void OfferView::openContextMenu(std::optional<QPoint> position) {
  if (position) {
    if (QTreeWidgetItem* item = tree_.itemAt(*position)) tree_.setCurrentItem(item);
  } else {
    // From the keyboard: below the current line, or at the tree's corner.
    const QRect line = tree_.currentItem() ? tree_.visualItemRect(tree_.currentItem()) : QRect();
    position = line.isValid() && tree_.viewport()->rect().intersects(line)
                   ? QPoint(std::max(line.left(), 0) + 16, line.bottom())
                   : QPoint(4, 4);
  }
  copyOfferAction->setEnabled(currentOffer().has_value());
  QMenu menu(&tree_);
  menu.setObjectName(QStringLiteral("offerMenu"));
  menu.addAction(copyOfferAction);
  menu.addAction(copyAllAction);
  menu.addSeparator();
  menu.addAction(printAction);
  menu.addAction(saveAction);
  menu.exec(tree_.viewport()->mapToGlobal(*position));
  copyOfferAction->setEnabled(true);
}

}  // namespace kalkulo

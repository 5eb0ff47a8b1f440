#include "app/offer_tree.h"

#include <QBrush>

#include "app/main_window.h"
#include "app/qt_text.h"

namespace kalkulo {

std::vector<QTreeWidgetItem*> drawOffers(QTreeWidget& tree, const std::vector<OfferItem>& items,
                                         const DecorateItem& decorate) {
  std::vector<QTreeWidgetItem*> drawn;
  drawn.reserve(items.size());
  tree.setUpdatesEnabled(false);
  tree.clear();
  const QBrush sold(SoldTextColour);
  QList<QTreeWidgetItem*> topLevel;
  QTreeWidgetItem* lastDepth0 = nullptr;
  QTreeWidgetItem* lastDepth1 = nullptr;
  bool first = true;
  for (const OfferItem& offer : items) {
    QTreeWidgetItem* parent = nullptr;
    if (!first) {
      if (offer.depth == 1) parent = lastDepth0;
      if (offer.depth == 2) parent = lastDepth1;
    }
    first = false;
    // Items are built detached and handed to the tree in one call at the end.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem();
    item->setText(0, toQString(offer.text));
    if (offer.sold) item->setForeground(0, sold);
    if (!parent) topLevel.append(item);
    if (offer.depth == 0) lastDepth0 = item;
    if (offer.depth == 1) lastDepth1 = item;
    if (decorate) decorate(*item, drawn.size());
    drawn.push_back(item);
  }
  tree.addTopLevelItems(topLevel);
  tree.setUpdatesEnabled(true);
  return drawn;
}

}  // namespace kalkulo

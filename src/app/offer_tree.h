// Drawing the listed offers into the result tree.
#pragma once

#include <QTreeWidget>
#include <functional>
#include <vector>

#include "offers/listing.h"

namespace kalkulo {

// Removes every item of the tree and appends the items in order, each at its
// depth: depth 0 at the top level; depth 1 under the nearest preceding item
// of depth 0; depth 2 under the nearest preceding item of depth 1. The first
// item, and an item without such a parent, stands at the top level. Sold
// items are drawn in SoldTextColour. Nothing is expanded or selected.
// decorate, when given, is called for each new item with its index in items
// before the items go into the tree. Returns the tree's items in the order
// of items.
using DecorateItem = std::function<void(QTreeWidgetItem& item, std::size_t index)>;
std::vector<QTreeWidgetItem*> drawOffers(QTreeWidget& tree, const std::vector<OfferItem>& items,
                                         const DecorateItem& decorate = {});

}  // namespace kalkulo

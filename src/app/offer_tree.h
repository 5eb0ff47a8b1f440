// Drawing the listed offers into the result tree.
#pragma once

#include <QTreeWidget>
#include <vector>

#include "offers/listing.h"

namespace kalkulo {

// Removes every item of the tree and appends the items in order, each at its
// depth: depth 0 at the top level; depth 1 under the nearest preceding item
// of depth 0; depth 2 under the nearest preceding item of depth 1. The first
// item, and an item without such a parent, stands at the top level. Sold
// items are drawn in SoldTextColour. Nothing is expanded or selected.
void drawOffers(QTreeWidget& tree, const std::vector<OfferItem>& items);

}  // namespace kalkulo

// The items of the five price-list selectors and the item each shows, as
// plain data, so that the window and the tools share one implementation.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pricelist/model.h"

namespace kalkulo {

struct SelectorItems {
  std::vector<std::u16string> items;
  std::optional<std::size_t> selected;
  // The first item equal to text, if any.
  std::optional<std::size_t> find(std::u16string_view text) const {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i] == text) return i;
    }
    return std::nullopt;
  }
  // The text of the selected item, or the empty text.
  std::u16string_view text() const {
    return selected && *selected < items.size() ? std::u16string_view(items[*selected]) : std::u16string_view{};
  }
};

// Start-up fills.
SelectorItems departureSelector(const PriceList& list);   // "Beograd" selected (the last one)
SelectorItems resortSelector(const PriceList& list);      // "Sarti" selected (the last one)
SelectorItems monthSelector(const PriceList& list);       // months with more than one shift; item 0

// "Sve kuće" and the houses of every resort named resort; item 0 selected.
// Start-up passes "Sarti"; the cascade the resort now shown.
SelectorItems houseSelector(const PriceList& list, std::u16string_view resort);

// The periods of month's shifts offered for resort and house ("Sve kuće" for
// any house); item 0 selected, none when empty.
SelectorItems shiftSelector(const PriceList& list, std::u16string_view month, std::u16string_view resort,
                            std::u16string_view house);

}  // namespace kalkulo

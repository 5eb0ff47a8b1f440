// The five price-list selectors of the window as one piece of state: the
// start-up fill, the user's choices, and the refills a choice sets off. The
// window copies its answers into the combo boxes; the tools print them.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "pricelist/model.h"
#include "pricelist/selectors.h"

namespace kalkulo {

enum class Selector { Departure, Resort, House, Month, Shift };

class SelectorCascade {
 public:
  // The start-up fill, in this order: departure ("Beograd" selected),
  // resort ("Sarti" selected), house ("Sve kuće" and the houses of
  // "Sarti"), month, shift (for the resort, house and month now selected).
  // The list must outlive the cascade.
  explicit SelectorCascade(const PriceList& list);

  // The items of a selector and the one it shows.
  const SelectorItems& items(Selector which) const { return items_[index(which)]; }
  const SelectorItems& departure() const { return items(Selector::Departure); }
  const SelectorItems& resort() const { return items(Selector::Resort); }
  const SelectorItems& house() const { return items(Selector::House); }
  const SelectorItems& month() const { return items(Selector::Month); }
  const SelectorItems& shift() const { return items(Selector::Shift); }

  // The text in effect for a selector: the text of its selected item, or the
  // text last chosen for it when that is none of its items (the tools accept
  // such texts), or the empty text.
  std::u16string_view chosen(Selector which) const { return chosen_[index(which)]; }

  // A choice, as the user makes it: the first item equal to text becomes
  // the selected one (with none, nothing is selected) and text is in effect.
  // Then the refills: a resort refills the houses (those of the resort
  // chosen, "Sve kuće" selected) and the shifts; a house or a month refills
  // the shifts. Departure, resort and month are never refilled.
  void choose(Selector which, std::u16string_view text);

 private:
  static std::size_t index(Selector which) { return static_cast<std::size_t>(which); }
  void set(Selector which, SelectorItems items);
  // The periods of the month in effect offered for the resort and house in
  // effect.
  void refillShifts();

  const PriceList& list_;
  std::array<SelectorItems, 5> items_;
  std::array<std::u16string, 5> chosen_;
};

}  // namespace kalkulo

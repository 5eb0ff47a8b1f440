#include "pricelist/cascade.h"

#include <utility>

namespace kalkulo {

SelectorCascade::SelectorCascade(const PriceList& list) : list_(list) {
  set(Selector::Departure, departureSelector(list_));
  set(Selector::Resort, resortSelector(list_));
  set(Selector::House, houseSelector(list_, DefaultResort));
  set(Selector::Month, monthSelector(list_));
  refillShifts();
}

void SelectorCascade::choose(Selector which, std::u16string_view chosenText) {
  // A copy: the text may be one of this cascade's own items.
  const std::u16string text(chosenText);
  SelectorItems& selector = items_[index(which)];
  selector.selected = selector.find(text);
  chosen_[index(which)] = text;
  switch (which) {
    case Selector::Resort:
      set(Selector::House, houseSelector(list_, text));
      refillShifts();
      break;
    case Selector::House:
    case Selector::Month:
      refillShifts();
      break;
    case Selector::Departure:
    case Selector::Shift:
      break;
  }
}

void SelectorCascade::set(Selector which, SelectorItems items) {
  chosen_[index(which)] = items.text();
  items_[index(which)] = std::move(items);
}

void SelectorCascade::refillShifts() {
  set(Selector::Shift,
      shiftSelector(list_, chosen(Selector::Month), chosen(Selector::Resort), chosen(Selector::House)));
}

}  // namespace kalkulo

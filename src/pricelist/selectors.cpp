#include "pricelist/selectors.h"

namespace kalkulo {

namespace {

// Every item equal to text becomes the selected one in turn, so the last
// such item ends up selected; with none, nothing is selected.
void selectLast(SelectorItems& selector, std::u16string_view text) {
  for (std::size_t i = 0; i < selector.items.size(); ++i) {
    if (selector.items[i] == text) {
      selector.selected = i;
    }
  }
}

void selectFirst(SelectorItems& selector) {
  if (!selector.items.empty()) {
    selector.selected = 0;
  }
}

// One item per record, its name, in record order; the last item equal to
// preferred is selected.
template <typename Record, typename Name>
SelectorItems namesWithLastSelected(const std::vector<Record>& records, Name name, std::u16string_view preferred) {
  SelectorItems selector;
  selector.items.reserve(records.size());
  for (const Record& record : records) {
    selector.items.push_back(record.*name);
  }
  selectLast(selector, preferred);
  return selector;
}

bool contains(const std::vector<std::u16string>& texts, std::u16string_view text) {
  for (const std::u16string& t : texts) {
    if (t == text) {
      return true;
    }
  }
  return false;
}

}  // namespace

SelectorItems departureSelector(const PriceList& list) {
  return namesWithLastSelected(list.transportPrices, &TransportPrice::place, DefaultDeparture);
}

SelectorItems resortSelector(const PriceList& list) {
  return namesWithLastSelected(list.resorts, &Resort::name, DefaultResort);
}

SelectorItems houseSelector(const PriceList& list, std::u16string_view resort) {
  SelectorItems selector;
  selector.items.emplace_back(AllHousesItem);
  for (const Resort& r : list.resorts) {
    if (r.name == resort) {
      selector.items.insert(selector.items.end(), r.houses.begin(), r.houses.end());
    }
  }
  selector.selected = 0;
  return selector;
}

SelectorItems monthSelector(const PriceList& list) {
  SelectorItems selector;
  for (std::size_t m = 1; m < list.months.size(); ++m) {
    if (list.months[m].shifts.size() > 1) {
      selector.items.push_back(list.months[m].name);
    }
  }
  selectFirst(selector);
  return selector;
}

SelectorItems shiftSelector(const PriceList& list, std::u16string_view month, std::u16string_view resort,
                            std::u16string_view house) {
  SelectorItems selector;
  const bool anyHouse = house == AllHousesItem;
  for (std::size_t m = 1; m < list.months.size(); ++m) {
    if (list.months[m].name != month) {
      continue;
    }
    for (const ShiftEntry& shift : list.months[m].shifts) {
      if (contains(shift.resorts, resort) && (anyHouse || contains(shift.houses, house))) {
        selector.items.push_back(shift.period);
      }
    }
  }
  selectFirst(selector);
  return selector;
}

}  // namespace kalkulo

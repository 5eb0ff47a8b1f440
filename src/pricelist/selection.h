// The user's current selections, kept in step with the selectors by the
// window's event loop and read by the offer calculation.
#pragma once

#include <cstdint>
#include <string>

namespace kalkulo {

struct SelectionState {
  std::u16string resort;
  std::u16string house;          // "Sve kuće" stands for all houses of the resort
  std::u16string shift;          // DD.MM-DD.MM, or empty when no shift is offered
  std::u16string departure;
  std::u16string adults;         // "1" to "6", as the selector shows it
  std::u16string children6to12;  // "0" to "3", as the selector shows it
  std::int64_t childrenUnder6 = 0;
  std::int64_t totalPersons = 0;
  bool byBus = false;
};

// adults + children6to12 (both read with the integer reader) + childrenUnder6.
std::int64_t totalPersons(const SelectionState& state);

}  // namespace kalkulo

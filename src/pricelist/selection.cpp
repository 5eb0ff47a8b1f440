#include "pricelist/selection.h"

#include "platform/text.h"

namespace kalkulo {

std::int64_t totalPersons(const SelectionState& state) {
  // Party sizes come from selectors of one digit; the sum cannot overflow.
  return readInteger(state.adults) + readInteger(state.children6to12) + state.childrenUnder6;
}

}  // namespace kalkulo

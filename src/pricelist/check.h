// The content checker: every problem of a price-list text that the program
// itself would absorb without a word (an empty text, a zero, a row that is
// never offered), so that the agency can fix the list before publishing it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kalkulo {

struct ContentProblem {
  std::size_t line = 0;  // 1-based line of the text, as an editor counts them (at LF)
  std::string message;   // English, UTF-8; quotes texts of the list
};

// All problems in order of their line. An empty result means the text is
// clean. Never fails and reads nothing outside the text.
std::vector<ContentProblem> checkPriceList(std::u16string_view priceListText);

}  // namespace kalkulo

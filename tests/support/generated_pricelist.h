// Large generated price lists for the extreme-content tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace kalkulo::testdata {

// Appends an accommodation section of about targetBytes (counting the text
// already there) and its terminator: 50 resorts, a house per block of 20
// units, 150 shift periods from May on, four of them per block.
inline void appendGeneratedAccommodation(std::string& text, std::size_t targetBytes) {
  static const int MonthDays[] = {31, 30, 31, 31, 30, 31};  // May to October
  auto date = [](int dayOfSeason) {  // day 0 = 1 May, at most 160
    int month = 5;
    int day = dayOfSeason + 1;
    while (day > MonthDays[month - 5]) day -= MonthDays[month++ - 5];
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d", day, month);
    return std::string(buffer);
  };
  text.reserve(targetBytes + 4096);
  for (int block = 0; text.size() < targetBytes; ++block) {
    text += "grad,objekat,tip,kreveta,dete,proc,evro,klju\xc4\x8d";
    for (int p = 0; p < 4; ++p) {
      const int start = (block * 7 + p * 37) % 150;
      text.append(",").append(date(start)).append("-").append(date(start + 10));
    }
    text += ",,,\r\n,,,,,,,,cena\r\n";
    const std::string number = std::to_string(block);
    for (int unit = 0; unit < 20; ++unit) {
      text.append("Mesto").append(std::to_string(block % 50)).append(",Kuca").append(number);
      text.append(",studio,").append(std::to_string(unit % 6 + 1)).append(",1,1,A,K|").append(number);
      text.append("|").append(std::to_string(unit)).append(",400,410,420*/90,430\r\n");
    }
  }
  text += "@\r\n";
}

}  // namespace kalkulo::testdata

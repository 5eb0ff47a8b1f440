// A listing of 1 000 offers for the window's benchmarks.
#pragma once

#include <string>

#include "availability/availability.h"
#include "platform/text.h"
#include "pricelist/model.h"
#include "pricelist/selection.h"

namespace kalkulo::bench {

inline constexpr int Offers = 1000;
inline const std::u16string Shift = u"04.07-14.07";

// One block of the shift with 1 000 studios for two in Sarti, each with a
// percent discount of two pieces and an information line; one in four sold.
struct ThousandOffers {
  ThousandOffers() {
    list.priceListColumnCount = 10;
    list.priceListYear = 2026;
    list.transportPrices.push_back({u"Beograd", 55, 30});
    list.percentDiscountClasses = {
        {0, u"01.05", u"30.09", 0, u"Boravišna taksa nije uključena u cenu(novi_red)plaća se na licu mesta"},
        {1, u"01.05", u"30.09", 10, u"Popust za rane termine(novi_red)uz uplatu do 31.03."},
    };
    list.euroDiscountTable = TextTable(0, 10);
    list.euroDiscountTable.appendRow(u",,,,,Beograd");
    list.accommodationTable = TextTable(1, 10);
    list.accommodationTable.appendRow(u"grad,objekat,tip,kreveta,dete,klasa %,klasa €,raspoloživost," + Shift + u",x");
    list.accommodationTable.appendRow(u",,,,,,,,cena po smeni,");
    std::u16string records;
    for (int i = 0; i < Offers; ++i) {
      const std::u16string n = decimalText(i);
      list.accommodationTable.appendRow(u"Sarti,Vila " + decimalText(i % 40) + u",studio za 2 osobe,2,1,1,,K|" + n +
                                        u"|S," + decimalText(400 + i % 300) + u",0");
      records += u"1,K,20260704,x," + n + u",S," + (i % 4 == 0 ? u"0" : u"1") + u"\n";
    }
    availability = parseAvailability(records);
    selection.resort = u"Sarti";
    selection.house = std::u16string(AllHousesItem);
    selection.shift = Shift;
    selection.departure = u"Beograd";
    selection.adults = u"2";
    selection.children6to12 = u"0";
    selection.totalPersons = 2;
  }
  PriceList list;
  Availability availability;
  SelectionState selection;
};

}  // namespace kalkulo::bench

// What each fuzz target does with one input, shared by the libFuzzer
// executables (fuzz/*_fuzz.cpp) and the regression test that replays every
// saved finding (tests/pricelist/fuzz_regression_test.cpp). A broken
// property ends the process with abort(), so that the fuzzer reports it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "availability/availability.h"
#include "availability/refresh.h"
#include "offers/listing.h"
#include "platform/crypto.h"
#include "platform/ftp.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "pricelist/build.h"
#include "pricelist/check.h"
#include "pricelist/header.h"
#include "pricelist/load.h"
#include "pricelist/selection.h"
#include "pricelist/selectors.h"

namespace kalkulo::fuzz {

inline void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

namespace detail {

struct Party {
  const char16_t* adults;
  const char16_t* children6to12;
  std::int64_t childrenUnder6;
};

inline constexpr Party Parties[] = {{u"1", u"0", 0}, {u"2", u"1", 1}, {u"6", u"3", 2}};

// Every unit of the accommodation table (the first 64) marked sold for the shift.
inline Availability allSold(const PriceList& list, std::u16string_view shift) {
  ShiftAvailability records{std::u16string(leftChars(shift, 5)), {}};
  const TextTable& table = list.accommodationTable;
  for (std::size_t r = table.firstRow(); table.hasRow(r) && records.units.size() < 64; ++r) {
    records.units.push_back(UnitAvailability{std::u16string(table.cell(r, 8)), 0});
  }
  return Availability{records};
}

// A few party sizes, by bus (every unit sold) and with the own car (none sold).
inline void listFor(const PriceList& list, SelectionState selection) {
  const Availability none;
  const Availability sold = allSold(list, selection.shift);
  for (const Party& party : Parties) {
    selection.adults = party.adults;
    selection.children6to12 = party.children6to12;
    selection.childrenUnder6 = party.childrenUnder6;
    selection.totalPersons = totalPersons(selection);
    for (const bool byBus : {false, true}) {
      selection.byBus = byBus;
      const std::vector<OfferItem> items = listOfferItems(list, selection, byBus ? sold : none);
      require(!items.empty());  // at least the two advice lines
    }
  }
}

inline const CipherKey& testKey() {
  static const CipherKey key = [] {
    CipherKey k;
    for (std::size_t i = 0; i < k.key.size(); ++i) {
      k.key[i] = static_cast<std::uint8_t>(i * 17 + 3);
      k.iv[i] = static_cast<std::uint8_t>(255 - i * 13);
    }
    return k;
  }();
  return key;
}

inline std::string_view asChars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace detail

// Price-list text: the bytes read as UTF-8 into the price model, the content
// checker, the header and the selectors; then the offers of selections drawn
// from the model itself (the selected and the first resort, "Sve kuće" and
// the first house, the shift the selectors offer, and the first shift of the
// model).
inline void priceListInput(std::string_view bytes) {
  const std::u16string text = utf8ToUtf16(bytes);
  const PriceList list = buildPriceList(text);
  (void)checkPriceList(text);
  const PriceListHeader header = readHeader(text);
  (void)windowTitle(AppTitle, header);
  (void)localStamp(header);

  SelectionState selection;
  selection.departure = departureSelector(list).text();
  const SelectorItems resorts = resortSelector(list);
  const SelectorItems months = monthSelector(list);
  std::vector<std::u16string> resortNames{std::u16string(resorts.text())};
  if (!resorts.items.empty()) {
    resortNames.push_back(resorts.items.front());
  }
  for (const std::u16string& resort : resortNames) {
    selection.resort = resort;
    const SelectorItems houses = houseSelector(list, resort);
    for (std::size_t h = 0; h < houses.items.size() && h < 2; ++h) {
      selection.house = houses.items[h];
      selection.shift = shiftSelector(list, months.text(), resort, selection.house).text();
      detail::listFor(list, selection);
    }
  }
  for (const MonthEntry& month : list.months) {
    if (!month.shifts.empty()) {
      const ShiftEntry& shift = month.shifts.front();
      require(!shift.resorts.empty() && !shift.houses.empty());
      selection.shift = shift.period;
      selection.resort = shift.resorts.front();
      selection.house = std::u16string(AllHousesItem);
      detail::listFor(list, selection);
      break;
    }
  }
}

// Availability file: the bytes into records, then the lookups of the listing.
inline void availabilityInput(std::string_view bytes) {
  const Availability records = decodeAvailability(bytes);
  std::size_t lineFeeds = 0;
  for (const char c : bytes.substr(0, bytes.find('\0'))) {
    lineFeeds += c == '\n' ? 1 : 0;
  }
  std::size_t units = 0;
  for (const ShiftAvailability& shift : records) {
    units += shift.units.size();
  }
  require(units == lineFeeds);  // one record per line read
  for (std::size_t i = 0; i < records.size() && i < 8; ++i) {
    const ShiftAvailability& shift = records[i];
    const std::u16string period = shift.startDate + u"-20.07";
    require(findShiftAvailability(records, period) == &shift || shift.startDate.size() != 5);
    for (std::size_t u = 0; u < shift.units.size() && u < 8; ++u) {
      (void)isSold(records, period, shift.units[u].unitKey);
    }
  }
  (void)isSold(records, u"", u"");
  (void)isSold(records, u"10.07-20.07", u"A1|2|S");
}

// LIST reply: the bytes into entries, and the choices made from them.
inline void listingInput(std::string_view bytes) {
  const std::vector<ListEntry> entries = parseListing(bytes);
  if (const ListEntry* file = findAvailabilityFile(entries)) {
    require(file->name.size() >= 3 && file->name.ends_with("TXT"));
    (void)availabilityStamp(file->name);
  }
  const FtpEndpoint endpoint{"127.0.0.1", 21, "u", "p"};
  for (const ListEntry& entry : entries) {
    require(!entry.name.empty());
    if (entry.isFolder) {
      const std::string url = ftpUrl(endpoint, entry.name + "/data.vk");
      // The name stays one escaped segment: no raw line end or blank reaches libcurl.
      require(url.find_first_of(" \r\n") == std::string::npos);
      break;
    }
  }
}

// Settings file: the bytes written to a file in folder, then read as
// kalkulo.ini, and the error it reports: the same as reading the bytes from
// memory; every problem but those of the whole file names the setting or
// section, or the line; a value read is never longer than a setting may be.
inline void settingsInput(std::string_view bytes, const std::filesystem::path& folder) {
  using Kind = SettingsError::Kind;
  const std::filesystem::path file = folder / "kalkulo.ini";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    require(static_cast<bool>(out));
  }
  const SettingsResult fromFile = loadSettings(file);
  const SettingsResult fromText = parseSettings(bytes);
  require(fromFile.settings.has_value() == fromText.settings.has_value() || bytes.size() > MaxSettingsFileBytes);
  for (const SettingsResult& result : {fromFile, loadCipherSettings(file), fromText, parseCipherSettings(bytes)}) {
    if (result.settings) {
      require(result.settings->ftp.password.size() <= MaxSettingBytes);
      require(result.settings->ftp.user.size() <= MaxSettingBytes);
      continue;
    }
    switch (result.error.kind) {
      case Kind::FileMissing:
      case Kind::TooLarge:
        break;
      case Kind::BadLine:
        require(result.error.line > 0);
        break;
      default:
        require(!result.error.setting.empty());  // the setting or section is always named
    }
  }
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

// data.vk: the bytes deciphered with a test key (ciphertext stealing at every
// length) and checked; and the bytes taken as plain text, enciphered, which
// must decode to what the signature check makes of the plain bytes.
inline void decodeInput(std::string_view bytes) {
  const CipherKey& key = detail::testKey();
  std::u16string text;
  (void)decodePriceList(bytes, key, text);

  const std::span<const std::uint8_t> plain(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const std::vector<std::uint8_t> cipher = encryptCts(plain, key);
  if (bytes.size() < 16) {
    require(cipher.empty());  // shorter texts cannot be enciphered
    return;
  }
  const std::vector<std::uint8_t> back = decryptCts(cipher, key);
  require(cipher.size() == plain.size() && back.size() == plain.size() &&
          std::equal(back.begin(), back.end(), plain.begin()));
  std::u16string viaCipher;
  std::u16string direct;
  const LoadFailure a = decodePriceList(detail::asChars(cipher), key, viaCipher);
  const LoadFailure b = priceListTextOf(bytes, direct);
  require(a == b && viaCipher == direct);
  if (a == LoadFailure::None) {
    (void)buildPriceList(viaCipher);
  }
}

}  // namespace kalkulo::fuzz

#include "pricelist/load.h"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace kalkulo {

LoadFailure priceListTextOf(std::string_view plainBytes, std::u16string& text) {
  utf8ToUtf16UntilZero(plainBytes, text);
  if (text.size() < 3 || std::u16string_view(text).substr(0, 3) != u"dat") {
    text.clear();
    return LoadFailure::BadSignature;
  }
  return LoadFailure::None;
}

LoadFailure decodePriceList(std::string_view cipherBytes, const CipherKey& key, std::u16string& text) {
  const std::span<const std::uint8_t> cipher(reinterpret_cast<const std::uint8_t*>(cipherBytes.data()),
                                             cipherBytes.size());
  // Every byte of the plain buffer is written by the decoder, so it needs no
  // filling first.
  const auto plain = std::make_unique_for_overwrite<std::uint8_t[]>(cipher.size());
  decryptCtsInto(cipher, {plain.get(), cipher.size()}, key);
  return priceListTextOf(std::string_view(reinterpret_cast<const char*>(plain.get()), cipher.size()), text);
}

LoadedPriceList loadPriceList(const std::filesystem::path& file, const CipherKey& key) {
  LoadedPriceList result;
  if (!result.file.open(file)) {
    result.failure = LoadFailure::CannotOpen;
    return result;
  }
  // A read error leaves what was read; such a text fails the signature.
  std::string cipher;
  result.file.readAll(cipher);
  result.failure = decodePriceList(cipher, key, result.text);
  return result;
}

}  // namespace kalkulo

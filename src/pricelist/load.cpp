#include "pricelist/load.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "pricelist/format.h"
#include "pricelist/lines.h"

namespace kalkulo {

namespace {

constexpr std::size_t BlockBytes = 16;

bool isTrailByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool hasDatSignature(std::u16string_view text) { return text.starts_with(TextSignature); }

}  // namespace

LoadFailure priceListTextOf(std::string_view plainBytes, std::u16string& text) {
  utf8ToUtf16UntilZero(plainBytes, text);
  if (!hasDatSignature(text)) {
    text.clear();
    return LoadFailure::BadSignature;
  }
  return LoadFailure::None;
}

LoadFailure decodePriceListFrom(const ReadAt& read, std::uint64_t size, const CipherKey& key, std::u16string& text,
                                std::size_t pieceBytes) {
  pieceBytes = std::max<std::size_t>(pieceBytes / BlockBytes * BlockBytes, BlockBytes);
  text.clear();
  // No UTF-8 byte gives more than one UTF-16 unit: the text never grows
  // past this, so it is never copied to a larger buffer.
  text.reserve(static_cast<std::size_t>(size));

  // Every piece but the last is a whole number of blocks, decoded as CBC
  // with the last cipher block of the piece before as its chaining value;
  // the last piece holds at least the two blocks of the stealing, whole.
  std::vector<std::uint8_t> cipher;
  std::vector<std::uint8_t> plain;
  std::string pending;  // decoded bytes not yet converted
  AesBlock chain = key.iv;
  std::uint64_t offset = 0;
  bool ended = false;
  while (offset < size && !ended) {
    const std::uint64_t left = size - offset;
    const bool last = left <= pieceBytes + 2 * BlockBytes;
    const auto take = static_cast<std::size_t>(last ? left : pieceBytes);
    cipher.assign(take, 0);
    for (std::size_t got = 0; got < take;) {
      const std::ptrdiff_t n = read(offset + got, reinterpret_cast<char*>(cipher.data() + got), take - got);
      if (n <= 0) break;  // the rest stays zero
      got += static_cast<std::size_t>(n);
    }
    plain.resize(take);
    if (!decryptCtsInto(cipher, plain, key, chain)) {
      text.clear();
      return LoadFailure::CipherFailed;
    }
    if (!last) {
      std::copy(cipher.end() - BlockBytes, cipher.end(), chain.begin());
    }
    offset += take;

    // The text ends at the first zero byte. Otherwise the decoded bytes are
    // converted up to the last byte that begins a character: a character
    // cut by the piece's end is converted with the next piece, as it would
    // be in one pass.
    const auto* bytes = reinterpret_cast<const char*>(plain.data());
    const char* zero = static_cast<const char*>(std::memchr(bytes, 0, take));
    std::size_t usable = zero != nullptr ? static_cast<std::size_t>(zero - bytes) : take;
    pending.append(bytes, usable);
    std::size_t cut = pending.size();
    if (zero != nullptr || last) {
      ended = true;
    } else {
      while (cut > 0 && isTrailByte(pending[cut - 1])) --cut;
      if (cut > 0) --cut;  // the character that begins there may go on
    }
    appendUtf8AsUtf16(std::string_view(pending).substr(0, cut), text);
    pending.erase(0, cut);
  }
  if (!hasDatSignature(text)) {
    text.clear();
    return LoadFailure::BadSignature;
  }
  return LoadFailure::None;
}

LoadFailure decodePriceList(std::string_view cipherBytes, const CipherKey& key, std::u16string& text) {
  const ReadAt read = [cipherBytes](std::uint64_t offset, char* buffer, std::size_t length) -> std::ptrdiff_t {
    if (offset >= cipherBytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>(length, cipherBytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, cipherBytes.data() + offset, n);
    return static_cast<std::ptrdiff_t>(n);
  };
  return decodePriceListFrom(read, cipherBytes.size(), key, text);
}

bool hasSectionStructure(std::u16string_view text) {
  detail::LineCursor cursor(text);
  std::u16string_view line;
  int terminators = 0;
  while (terminators < SectionCount && cursor.next(line)) {
    if (detail::lineKey(line) == TerminatorKey) {
      if (!cursor.endedWithCrLf()) return false;
      ++terminators;
    }
  }
  return terminators == SectionCount;
}

std::filesystem::path signatureFileOf(const std::filesystem::path& file) {
  std::filesystem::path signature = file;
  signature += SignatureSuffix;
  return signature;
}

bool verifyPriceListSignature(std::string_view bytes, const std::filesystem::path& signatureFile,
                              const PublicKey& key) {
  // Only a regular file of a signature's length: a FIFO or a device is
  // refused at once, never waited on.
  std::string signature;
  if (readRegularFile(signatureFile, SignatureBytes{}.size(), signature) != FileError::None) return false;
  return verifySignature(key, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                         {reinterpret_cast<const std::uint8_t*>(signature.data()), signature.size()});
}

LoadedPriceList loadPriceList(const std::filesystem::path& file, const CipherKey& key, const LoadRules& rules) {
  LoadedPriceList result;
  if (!result.file.open(file)) {
    result.failure = LoadFailure::CannotOpen;
    return result;
  }
  const std::optional<std::uint64_t> size = result.file.size();
  if (!size || *size > rules.maxBytes) {
    result.failure = LoadFailure::TooLarge;
    return result;
  }
  if (rules.publicKey) {
    // The signature covers the bytes as they are on disk; they are let go
    // before the text is built.
    std::string bytes;
    if (!result.file.readAll(bytes) || !verifyPriceListSignature(bytes, signatureFileOf(file), *rules.publicKey)) {
      result.failure = LoadFailure::NotAuthentic;
      return result;
    }
  }
  const LockedFile& locked = result.file;
  result.failure = decodePriceListFrom(
      [&locked](std::uint64_t offset, char* buffer, std::size_t length) {
        return locked.readAt(offset, buffer, length);
      },
      *size, key, result.text);
  return result;
}

}  // namespace kalkulo

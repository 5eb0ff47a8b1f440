#include "pricelist/load.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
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

namespace {

// Bytes deciphered and converted at a time: small enough that the
// deciphered bytes are still in the processor's first cache when they are
// converted, and that writing the text overlaps with deciphering.
constexpr std::size_t StepBytes = 4096;

// Decoding and the signature check of size cipher bytes that cipherAt(offset,
// length, buffer) gives piece by piece: a view of length bytes from offset,
// read into buffer when they are not in memory already.
template <typename CipherAt>
LoadFailure decodePieces(CipherAt cipherAt, std::uint64_t size, const CipherKey& key, std::u16string& text,
                         std::size_t pieceBytes) {
  pieceBytes = std::max<std::size_t>(pieceBytes / BlockBytes * BlockBytes, BlockBytes);
  const std::size_t stepBytes = std::min(pieceBytes, StepBytes);
  text.clear();
  // No UTF-8 byte gives more than one UTF-16 unit: the text never grows
  // past this, so it is never copied to a larger buffer.
  text.reserve(static_cast<std::size_t>(size));

  // Every piece and step but the last is a whole number of blocks; the last
  // holds at least the two blocks of the stealing, whole.
  std::vector<std::uint8_t> buffer;
  std::vector<std::uint8_t> plain(static_cast<std::size_t>(std::min<std::uint64_t>(size, stepBytes + 2 * BlockBytes)));
  CtsDecipher decipher(key);
  Utf8ToUtf16Appender converter(text);
  bool ended = false;  // at a zero byte
  std::uint64_t offset = 0;
  while (offset < size && !ended) {
    const std::uint64_t left = size - offset;
    const bool lastPiece = left <= pieceBytes + 2 * BlockBytes;
    const auto take = static_cast<std::size_t>(lastPiece ? left : pieceBytes);
    const std::span<const std::uint8_t> cipher = cipherAt(offset, take, buffer);
    offset += take;
    for (std::size_t at = 0; at < take && !ended;) {
      const std::size_t rest = take - at;
      const bool last = lastPiece && rest <= stepBytes + 2 * BlockBytes;
      const std::size_t step = last ? rest : std::min(stepBytes, rest);
      const std::span<std::uint8_t> out(plain.data(), step);
      if (!(last ? decipher.last(cipher.subspan(at, step), out) : decipher.piece(cipher.subspan(at, step), out))) {
        text.clear();
        return LoadFailure::CipherFailed;
      }
      at += step;
      // The text ends at the first zero byte. A character cut by the step's
      // end is converted with the next step, as it would be in one pass.
      ended = converter.appendUntilZero({reinterpret_cast<const char*>(out.data()), step});
    }
  }
  converter.finish();
  if (!hasDatSignature(text)) {
    text.clear();
    return LoadFailure::BadSignature;
  }
  return LoadFailure::None;
}

}  // namespace

LoadFailure decodePriceListFrom(const ReadAt& read, std::uint64_t size, const CipherKey& key, std::u16string& text,
                                std::size_t pieceBytes) {
  const auto readPiece = [&read](std::uint64_t offset, std::size_t length, std::vector<std::uint8_t>& buffer) {
    buffer.resize(length);
    std::size_t got = 0;
    while (got < length) {
      const std::ptrdiff_t n = read(offset + got, reinterpret_cast<char*>(buffer.data() + got), length - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), std::uint8_t{0});  // unread: zeros
    return std::span<const std::uint8_t>(buffer);
  };
  return decodePieces(readPiece, size, key, text, pieceBytes);
}

LoadFailure decodePriceList(std::string_view cipherBytes, const CipherKey& key, std::u16string& text) {
  const std::span<const std::uint8_t> bytes = bytesOf(cipherBytes);
  const auto inMemory = [bytes](std::uint64_t offset, std::size_t length, std::vector<std::uint8_t>&) {
    return bytes.subspan(offset, length);
  };
  return decodePieces(inMemory, cipherBytes.size(), key, text, DecodePieceBytes);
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
  return verifySignature(key, bytesOf(bytes), bytesOf(signature));
}

bool signatureIsAFolder(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_directory(signatureFileOf(file), ec);
}

LoadedPriceList loadPriceList(const std::filesystem::path& file, const CipherKey& key, const LoadRules& rules) {
  LoadedPriceList result;
  if (!result.file.open(file, result.heldByAnother)) {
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
      result.failure = signatureIsAFolder(file) ? LoadFailure::SignatureIsAFolder : LoadFailure::NotAuthentic;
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

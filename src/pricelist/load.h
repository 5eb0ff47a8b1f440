// Reading, decoding and checking the local price-list file data.vk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "platform/signature.h"

namespace kalkulo {

inline constexpr const char* PriceListFileName = "data.vk";

enum class LoadFailure {
  None,
  CannotOpen,    // missing, a folder, or held by another process
  BadSignature,  // the decoded text does not begin with "dat": not a price list, or not under this key
  TooLarge,      // longer than LoadRules::maxBytes, or its size cannot be read; not read at all
  NotAuthentic,  // a public key is set, and data.vk.sig is missing or does not match data.vk
  SignatureIsAFolder,  // a public key is set, and data.vk.sig beside the file is a folder (not the program's:
                       // it is neither read nor removed)
  CipherFailed,  // the cipher library failed: nothing was decoded (no statement about the file)
};

struct LoadRules {
  // A longer file is not read (failure TooLarge).
  std::uint64_t maxBytes = UINT64_MAX;
  // When set, data.vk.sig beside the file must be the signature of its bytes.
  std::optional<PublicKey> publicKey;
};

// The rules that the settings give.
inline LoadRules loadRulesOf(const Settings& settings) { return {settings.maxPriceListBytes, settings.publicKey}; }

struct LoadedPriceList {
  LoadFailure failure = LoadFailure::None;
  std::u16string text;  // priceListText when failure is None
  LockedFile file;      // held exclusively until closed or destroyed
  // For CannotOpen: the file is there, but another process (another running
  // copy of the program) holds it.
  bool heldByAnother = false;
};

// Opens the file with an exclusive lock and keeps it open in the result,
// checks its size (and signature), then reads, decodes and converts it piece
// by piece, so that beside the text only a few small buffers are held.
LoadedPriceList loadPriceList(const std::filesystem::path& file, const CipherKey& key, const LoadRules& rules = {});

// Up to length bytes from offset into buffer: the count, 0 at the end, -1 on
// a read error.
using ReadAt = std::function<std::ptrdiff_t(std::uint64_t offset, char* buffer, std::size_t length)>;

inline constexpr std::size_t DecodePieceBytes = std::size_t{256} * 1024;

// Decoding and the signature check of size bytes read through read, piece
// by piece (pieceBytes, a multiple of 16, is there for the tests). Gives the
// same text as decoding the whole file at once. A read error leaves the rest
// of the bytes as zeros; such a text fails the check or ends there.
LoadFailure decodePriceListFrom(const ReadAt& read, std::uint64_t size, const CipherKey& key, std::u16string& text,
                                std::size_t pieceBytes = DecodePieceBytes);

// Decoding and the signature check without the file (tools, fuzzing).
// Returns the text, or the empty text with failure BadSignature.
LoadFailure decodePriceList(std::string_view cipherBytes, const CipherKey& key, std::u16string& text);

// The signature check on bytes already decoded: the text is read as UTF-8 up
// to the first zero byte. Returns the text, or the empty text with failure
// BadSignature.
LoadFailure priceListTextOf(std::string_view plainBytes, std::u16string& text);

// Whether a decoded text is a whole price list: its four sections each end
// with a terminator line, itself ended with CR LF. A text cut short lacks
// the last of them.
bool hasSectionStructure(std::u16string_view text);

// The name of the signature file of a price-list file (data.vk.sig).
std::filesystem::path signatureFileOf(const std::filesystem::path& file);

// Whether signatureFile holds the signature of bytes under key.
bool verifyPriceListSignature(std::string_view bytes, const std::filesystem::path& signatureFile, const PublicKey& key);

// Whether a folder (or a link to one) stands where the signature of file
// goes. Unlike a FIFO or a device, which a placed signature replaces, a
// folder cannot be replaced by a file.
bool signatureIsAFolder(const std::filesystem::path& file);

}  // namespace kalkulo

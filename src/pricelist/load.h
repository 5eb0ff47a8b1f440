// Reading, decoding and checking the local price-list file data.vk.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/crypto.h"
#include "platform/files.h"

namespace kalkulo {

inline constexpr const char* PriceListFileName = "data.vk";

enum class LoadFailure {
  None,
  CannotOpen,    // A: missing, a folder, or held by another process
  BadSignature,  // B: the decoded text does not begin with "dat"
};

struct LoadedPriceList {
  LoadFailure failure = LoadFailure::None;
  std::u16string text;  // priceListText when failure is None
  LockedFile file;      // held exclusively until closed or destroyed
};

// Opens the file with an exclusive lock and keeps it open in the result,
// reads it whole, decodes it and checks the "dat" signature.
LoadedPriceList loadPriceList(const std::filesystem::path& file, const CipherKey& key);

// Decoding and the signature check without the file (tools, fuzzing).
// Returns the text, or the empty text with failure BadSignature.
LoadFailure decodePriceList(std::string_view cipherBytes, const CipherKey& key, std::u16string& text);

// The signature check on bytes already decoded: the text is read as UTF-8 up
// to the first zero byte. Returns the text, or the empty text with failure
// BadSignature.
LoadFailure priceListTextOf(std::string_view plainBytes, std::u16string& text);

}  // namespace kalkulo

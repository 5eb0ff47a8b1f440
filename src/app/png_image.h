// A small PNG decoder on top of libpng: any PNG into 8-bit RGBA pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kalkulo {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // width * height pixels, row after row, each R, G, B, A (not premultiplied).
  std::vector<std::uint8_t> pixels;
};

struct PngResult {
  std::optional<RgbaImage> image;
  std::string error;  // libpng's message when image is empty
};

// Decodes the PNG bytes. Never reads outside the span; a damaged or
// truncated file gives an error, as does an image above maxPixels pixels.
PngResult decodePng(std::span<const std::uint8_t> bytes, std::size_t maxPixels = 16u * 1024u * 1024u);

}  // namespace kalkulo

#include "app/png_image.h"

#include <png.h>

namespace kalkulo {

PngResult decodePng(std::span<const std::uint8_t> bytes, std::size_t maxPixels) {
  PngResult result;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) {
    result.error = png.message;
    png_image_free(&png);
    return result;
  }
  const std::size_t pixelCount = std::size_t{png.width} * png.height;
  if (png.width == 0 || png.height == 0 || pixelCount > maxPixels) {
    result.error = "image size out of range";
    png_image_free(&png);
    return result;
  }
  png.format = PNG_FORMAT_RGBA;
  RgbaImage image;
  image.width = png.width;
  image.height = png.height;
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0) {
    result.error = png.message;
    png_image_free(&png);
    return result;
  }
  result.image = std::move(image);
  return result;
}

}  // namespace kalkulo

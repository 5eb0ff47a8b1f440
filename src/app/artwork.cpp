/*
 * Turns PNG bytes linked into the program into Qt images, pixmaps and the program icon. Each
 * request decodes its bytes anew; nothing is cached here. Bytes that cannot be decoded give a null
 * image, which passes on as a null pixmap or as a size missing from the icon.
 */
#include "app/artwork.h"

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "app/png_image.h"

namespace kalkulo::artwork {
extern const unsigned char logo[];
extern const std::size_t logoSize;
extern const unsigned char icon32[];
extern const std::size_t icon32Size;
extern const unsigned char icon64[];
extern const std::size_t icon64Size;
extern const unsigned char icon96[];
extern const std::size_t icon96Size;
extern const unsigned char icon128[];
extern const std::size_t icon128Size;
extern const unsigned char icon256[];
extern const std::size_t icon256Size;
}  // namespace kalkulo::artwork

namespace kalkulo {

namespace {

QImage decodeToImage(const unsigned char* bytes, std::size_t size) {
  PngResult decoded = decodePng(std::span<const std::uint8_t>(bytes, size));
  if (!decoded.image) return {};
  // Only the pixel vector is moved out below, so width and height can still be read through this
  // reference.
  const RgbaImage& rgba = *decoded.image;
  // The image takes the decoded pixels over (no copy) and frees them with
  // its last copy.
  auto* pixels = new std::vector<std::uint8_t>(std::move(decoded.image->pixels));
  // QImage is told the row length: four bytes a pixel without padding, so a width of 207 gives 828
  // bytes.
  return QImage(
      pixels->data(), static_cast<int>(rgba.width), static_cast<int>(rgba.height),
      static_cast<qsizetype>(rgba.width) * 4, QImage::Format_RGBA8888,
      [](void* owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); }, pixels);
}

QPixmap decodeToPixmap(const unsigned char* bytes, std::size_t size) {
  return QPixmap::fromImage(decodeToImage(bytes, size));
}

}  // namespace

QPixmap logoPixmap() { return decodeToPixmap(artwork::logo, artwork::logoSize); }

QImage logoImage() { return decodeToImage(artwork::logo, artwork::logoSize); }

QIcon programIcon() {
  QIcon icon;
  const struct {
    const unsigned char* bytes;
    std::size_t size;
  } sizes[] = {{artwork::icon32, artwork::icon32Size},
               {artwork::icon64, artwork::icon64Size},
               {artwork::icon96, artwork::icon96Size},
               {artwork::icon128, artwork::icon128Size},
               {artwork::icon256, artwork::icon256Size}};
  for (const auto& s : sizes) {
    const QPixmap pixmap = decodeToPixmap(s.bytes, s.size);
    // A size that fails is left out; if all fail, the icon is null.
    if (!pixmap.isNull()) icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace kalkulo

// The artwork built into the program, decoded with our libpng wrapper.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace kalkulo {

// The agency's logo, 207 x 135 with an alpha channel. A null pixmap if the
// built-in bytes cannot be decoded.
QPixmap logoPixmap();
QImage logoImage();

// The program icon in 32, 64, 96, 128 and 256 pixels.
QIcon programIcon();

}  // namespace kalkulo

#include "app/fonts.h"

namespace kalkulo {

namespace {

QFont arial(int points) {
  QFont font(QStringLiteral("Arial"), points, QFont::Normal);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace

Fonts loadFonts() { return Fonts{arial(12), arial(8), arial(6)}; }

}  // namespace kalkulo

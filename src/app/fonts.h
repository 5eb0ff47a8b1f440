// The three fonts of the window, loaded once at start-up.
#pragma once

#include <QFont>

namespace kalkulo {

struct Fonts {
  QFont controls;  // "Arial" 12 pt: selectors, the transport button, the result tree
  QFont captions;  // "Arial" 8 pt: frame captions
  QFont note;      // "Arial" 6 pt: the disclaimer
};

Fonts loadFonts();

}  // namespace kalkulo

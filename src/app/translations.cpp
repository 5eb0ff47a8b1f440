#include "app/translations.h"

#include <QLocale>
#include <QTranslator>
#include <cstddef>

namespace kalkulo::artwork {
extern const unsigned char qtSerbian[];
extern const std::size_t qtSerbianSize;
}  // namespace kalkulo::artwork

namespace kalkulo {

bool installTranslations(QCoreApplication& app) {
  QLocale::setDefault(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
  auto* translator = new QTranslator(&app);
  if (!translator->load(artwork::qtSerbian, static_cast<int>(artwork::qtSerbianSize)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

}  // namespace kalkulo

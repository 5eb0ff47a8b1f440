// The language of Qt's own dialogs: the program speaks Serbian, and Qt's
// save, overwrite and print dialogs are to speak it too.
#pragma once

#include <QCoreApplication>

namespace kalkulo {

// Installs the Serbian translation of Qt's dialogs built into the program
// and makes Serbian (Latin script) the default locale. Returns false when the
// translation could not be read (the dialogs then stay in English).
bool installTranslations(QCoreApplication& app);

}  // namespace kalkulo

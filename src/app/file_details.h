// The details a file dialog lists for each file (its type, size and date),
// in Serbian in the Latin script whatever the system's locale: Qt's file
// dialog takes them from the system locale (sizes, dates) and from the MIME
// database's Serbian comments, which are Cyrillic.
#pragma once

#include <QFileDialog>
#include <QIdentityProxyModel>
#include <QString>

namespace kalkulo {

// The text in the Latin script: Serbian Cyrillic letters become their Latin
// letters (љ lj, њ nj, џ dž, ...); every other character stays.
QString serbianLatin(const QString& text);

// Over a QFileSystemModel: the size column as the default (Serbian Latin)
// locale writes it, the type column in Latin letters, the date column in
// that locale's short form.
class SerbianFileDetails : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override;
};

// Makes dialog Qt's own (not the desktop's, which speaks the system's
// language) and gives it the details above.
void speakSerbianLatin(QFileDialog& dialog);

}  // namespace kalkulo

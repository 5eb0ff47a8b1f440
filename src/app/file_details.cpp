#include "app/file_details.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QLocale>
#include <QMimeDatabase>
#include <array>
#include <utility>

namespace kalkulo {

namespace {

// The columns of QFileSystemModel.
constexpr int SizeColumn = 1;
constexpr int TypeColumn = 2;
constexpr int DateColumn = 3;

// Serbian Cyrillic to Latin, by the small letter's code point; a capital's
// Latin is the small one's with its first letter in capitals. (Letters of
// the alphabet, not words: the transliteration standard's.)
QString latinOf(char16_t small) {
  static const std::array<std::pair<char16_t, const char*>, 30> letters{{
      {0x430, "a"},      {0x431, "b"}, {0x432, "v"},      {0x433, "g"},      {0x434, "d"},  {0x452, "\u0111"},
      {0x435, "e"},      {0x436, "\u017E"}, {0x437, "z"}, {0x438, "i"},      {0x458, "j"},  {0x43A, "k"},
      {0x43B, "l"},      {0x459, "lj"}, {0x43C, "m"},     {0x43D, "n"},      {0x45A, "nj"}, {0x43E, "o"},
      {0x43F, "p"},      {0x440, "r"}, {0x441, "s"},      {0x442, "t"},      {0x45B, "\u0107"}, {0x443, "u"},
      {0x444, "f"},      {0x445, "h"}, {0x446, "c"},      {0x447, "\u010D"}, {0x45F, "d\u017E"}, {0x448, "\u0161"},
  }};
  for (const auto& [cyrillic, latin] : letters) {
    if (cyrillic == small) return QString::fromUtf8(latin);
  }
  return {};
}

}  // namespace

QString serbianLatin(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const QChar small = c.toLower();
    const QString latin = latinOf(small.unicode());
    if (latin.isEmpty()) {
      out += c;
    } else if (small != c) {
      out += latin.left(1).toUpper() + latin.mid(1);
    } else {
      out += latin;
    }
  }
  return out;
}

QVariant SerbianFileDetails::data(const QModelIndex& index, int role) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  if (!files || role != Qt::DisplayRole || !index.isValid()) return QIdentityProxyModel::data(index, role);
  const QModelIndex source = mapToSource(index);
  const QLocale locale;  // the default: Serbian, Latin script
  switch (index.column()) {
    case SizeColumn:
      if (files->isDir(source)) return QString();
      return locale.formattedDataSize(files->size(source));
    case TypeColumn:
      return serbianLatin(QIdentityProxyModel::data(index, role).toString());
    case DateColumn:
      return locale.toString(files->lastModified(source), QLocale::ShortFormat);
    default:
      return QIdentityProxyModel::data(index, role);
  }
}

void speakSerbianLatin(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setProxyModel(new SerbianFileDetails(&dialog));
}

}  // namespace kalkulo

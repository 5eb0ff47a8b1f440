#include "app/messages.h"

#include <QMessageBox>

#include "app/qt_text.h"
#include "platform/text.h"

namespace kalkulo {

std::u16string newVersionNotice(std::u16string_view requiredVersion, std::string_view webHost) {
  std::u16string text = u"Pronađena je nova verzija aplikacije Veluna Kalkulo (v";
  text += requiredVersion;
  text += u"). Molimo vas da preuzmete novu verziju na ";
  text += utf8ToUtf16(webHost);
  return text;
}

std::u16string_view loadFailureMessage(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::CannotOpen:
      return u"Fajl 'data.vk' nije pronađen u direktorijumu ove aplikacije. Izvršenje se obustavlja.";
    case LoadFailure::BadSignature:
      return u"Fajl cenovnika 'data.vk' nije ispravan. Izvršenje se obustavlja.";
    case LoadFailure::None:
      break;
  }
  return {};
}

std::u16string settingsProblem(const SettingsError& error, const std::filesystem::path& file) {
  const std::u16string name = utf8ToUtf16(file.string());
  const std::u16string setting = utf8ToUtf16(error.setting);
  const std::u16string stop = u" Izvršenje se obustavlja.";
  switch (error.kind) {
    case SettingsError::Kind::FileMissing:
      return u"Datoteka sa podešavanjima " + name + u" nije pronađena ili ne može da se pročita." + stop;
    case SettingsError::Kind::Missing:
      return u"Podešavanje '" + setting + u"' nedostaje u datoteci " + name + u"." + stop;
    case SettingsError::Kind::Malformed:
      break;
  }
  if (error.setting.empty()) {
    return u"Datoteka sa podešavanjima " + name + u" nije ispravna." + stop;
  }
  return u"Podešavanje '" + setting + u"' u datoteci " + name + u" nije ispravno." + stop;
}

void showMessage(QWidget* owner, MessageKind kind, std::u16string_view text) {
  const bool problem = kind == MessageKind::Problem;
  QMessageBox box(problem ? QMessageBox::Critical : QMessageBox::Information,
                  toQString(problem ? ProblemCaption : NoticeCaption), toQString(text), QMessageBox::Ok,
                  owner && owner->isVisible() ? owner : nullptr);
  box.setObjectName(problem ? QStringLiteral("messageProblem") : QStringLiteral("messageNotice"));
  // Texts from the price list or the server are never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
}

std::u16string settingsNotFoundText(const std::vector<std::filesystem::path>& tried) {
  std::u16string text = u"Datoteka sa podešavanjima nije pronađena ni na jednom od ovih mesta:\n";
  for (const std::filesystem::path& place : tried) {
    text += utf8ToUtf16(place.string()) + u"\n";
  }
  return text + u"Izvršenje se obustavlja.";
}

std::u16string dataFolderErrorText(const std::filesystem::path& folder) {
  return u"Direktorijum za lokalnu kopiju cenovnika " + utf8ToUtf16(folder.string()) +
         u" ne može da se napravi. Izvršenje se obustavlja.";
}

}  // namespace kalkulo

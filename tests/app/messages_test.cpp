// The words of the message boxes, exactly as the user reads them.
#include "app/messages.h"

#include <gtest/gtest.h>

namespace kalkulo {
namespace {

TEST(Messages, LoadFailures) {
  EXPECT_EQ(loadFailureMessage(LoadFailure::CannotOpen),
            u"Fajl 'data.vk' nije pronađen u direktorijumu ove aplikacije. Izvršenje se obustavlja.");
  EXPECT_EQ(loadFailureMessage(LoadFailure::BadSignature),
            u"Fajl cenovnika 'data.vk' nije ispravan. Izvršenje se obustavlja.");
}

TEST(Messages, NewVersionNoticeNamesTheVersionAndTheWebHost) {
  EXPECT_EQ(newVersionNotice(u"2.6", "www.veluna.example"),
            u"Pronađena je nova verzija aplikacije Veluna Kalkulo (v2.6). Molimo vas da preuzmete novu "
            u"verziju na www.veluna.example");
}

TEST(Messages, SettingsProblemsNameTheFileAndTheSetting) {
  using K = SettingsError::Kind;
  const struct {
    SettingsError error;
    std::u16string_view text;
  } cases[] = {
      {{K::Missing, "ftp/password"}, u"Podešavanje 'ftp/password' nedostaje u datoteci kalkulo.ini. Izvršenje se obustavlja."},
      {{K::Malformed, "pricelist/key"},
       u"Podešavanje 'pricelist/key' u datoteci kalkulo.ini nije ispravno. Izvršenje se obustavlja."},
      {{K::FileMissing, ""},
       u"Datoteka sa podešavanjima kalkulo.ini nije pronađena ili ne može da se pročita. Izvršenje se obustavlja."},
      {{K::Malformed, ""}, u"Datoteka sa podešavanjima kalkulo.ini nije ispravna. Izvršenje se obustavlja."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settingsProblem(c.error, "kalkulo.ini"), c.text);
  }
}

}  // namespace
}  // namespace kalkulo

// The words of the message boxes, exactly as the user reads them.
#include "app/messages.h"

#include <gtest/gtest.h>

#include "app/progress_window.h"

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

TEST(Messages, StatusLineOfTheAvailability) {
  using State = AvailabilityStatus::State;
  struct Case {
    State state;
    std::optional<QTime> last;
    std::u16string_view text;
  };
  const QTime at1432(14, 32, 59);
  const QTime at0905(9, 5);
  const std::vector<Case> cases = {
      {State::Unknown, std::nullopt, u""},
      {State::Offline, std::nullopt, u"Rad bez veze sa serverom: raspoloživost se ne prikazuje"},
      {State::Running, std::nullopt, u"Raspoloživost se osvežava…"},
      {State::Running, at0905, u"Raspoloživost se osvežava… (poslednji put osvežena u 09:05)"},
      {State::Refreshed, at1432, u"Raspoloživost osvežena u 14:32"},
      {State::Failed, at1432, u"Osvežavanje raspoloživosti nije uspelo; poslednji put osvežena u 14:32"},
      {State::Failed, std::nullopt, u"Osvežavanje raspoloživosti nije uspelo; raspoloživost još nije preuzeta"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(availabilityStatusText(AvailabilityStatus{c.state, c.last}), c.text);
  }
}

TEST(Messages, StartupWaitLines) {
  EXPECT_EQ(CancelCaption, u"Otkaži");
  EXPECT_EQ(startupStepText(StartupStep::Connecting, std::nullopt), u"Povezivanje sa serverom…");
  EXPECT_EQ(startupStepText(StartupStep::Downloading, std::nullopt), u"Preuzimanje cenovnika…");
  EXPECT_EQ(startupStepText(StartupStep::Downloading, 0), u"Preuzimanje cenovnika… 0 KB");
  EXPECT_EQ(startupStepText(StartupStep::Downloading, 50000), u"Preuzimanje cenovnika… 48 KB");
  EXPECT_EQ(startupStepText(StartupStep::Downloading, 5u * 1024 * 1024), u"Preuzimanje cenovnika… 5120 KB");
}

}  // namespace
}  // namespace kalkulo

// The words of the message boxes, exactly as the user reads them.
#include "app/messages.h"

#include <gtest/gtest.h>

#include "app/progress_window.h"
#include "platform/text.h"

namespace kalkulo {
namespace {

// Pins the Serbian texts that the message functions return for start-up failures, settings errors,
// availability states and waiting steps. Each test builds the error or status value by hand,
// passes it to one text function and compares the result as UTF-16, mostly the whole string, so a
// changed space or full stop fails. Larger sets run as tables of input and expected text, and the
// settings rows are built by two small helpers. The tests share no state and can run in any order;
// the status line gets its current time as an argument, so its results do not depend on the clock.
TEST(Messages, LoadFailures) {
  EXPECT_EQ(loadFailureMessage(LoadFailure::CannotOpen),
            u"Fajl 'data.vk' nije pronađen u direktorijumu ove aplikacije. Izvršenje se obustavlja.");
  // The same failure as above: the second argument alone turns "not found" into "in use by another
  // running copy".
  EXPECT_EQ(loadFailureMessage(LoadFailure::CannotOpen, true),
            u"Fajl 'data.vk' je zauzet: koristi ga druga pokrenuta kopija aplikacije. Zatvorite je, ili radite u njoj. "
            u"Izvršenje se obustavlja.");
  EXPECT_EQ(loadFailureMessage(LoadFailure::BadSignature),
            u"Fajl cenovnika 'data.vk' nije ispravan. Izvršenje se obustavlja.");
  // The third argument is the folder and appears in the text as given. The flag before it is
  // written out only to reach it.
  EXPECT_EQ(loadFailureMessage(LoadFailure::SignatureIsAFolder, false, "/data"),
            u"Potpis cenovnika ne može da se proveri: umesto potpisa 'data.vk.sig' u direktorijumu /data nalazi se "
            u"direktorijum tog imena; aplikacija ga ne briše: uklonite ga ili preimenujte. Izvršenje se obustavlja.");
  EXPECT_EQ(loadFailureMessage(LoadFailure::CipherFailed),
            u"Cenovnik 'data.vk' ne može da se dešifruje: biblioteka za šifrovanje (OpenSSL) je javila grešku. "
            u"Izvršenje se obustavlja.");
}

// The start-up connection failed: the specified notice, then the cause in
// the user's words and where its detail was written; without a local copy,
// nothing says that work goes on with one.
TEST(Messages, AFailedConnectionNamesItsCause) {
  // The endpoint also carries the user name and password. As the expected notices are compared
  // whole, either of them turning up in a text would fail the test.
  const FtpEndpoint endpoint{"ftp.veluna.example", 2121, "agent", "secret"};
  // Host and port together, for causes that concern the server itself. The lookup row spells out
  // the host alone, because a port plays no part in resolving a name.
  const std::u16string server = u"'ftp.veluna.example:2121'";
  const std::u16string log = u" Tehnički detalji su zapisani u datoteci '/data/kalkulo.log'.";
  // A row holds only the middle of the notice. The loop puts the shared opening before it and the
  // log sentence after it, and checks it both with and without a local copy.
  const struct {
    const char* label;
    // Error and cause both count: six rows share Connect and differ by cause, while the silent row
    // has the cause Other and gets its sentence from Timeout.
    FtpError error;
    FtpCause cause;
    std::u16string said;  // after the notice
  } cases[] = {
      {"lookup", FtpError::Connect, FtpCause::HostNotFound,
       u"Ime servera 'ftp.veluna.example' ne može da se pronađe: proverite vezu sa internetom i podešavanje "
       u"'ftp/host' u datoteci kalkulo.ini."},
      {"refused", FtpError::Connect, FtpCause::ConnectionRefused,
       u"Server " + server + u" je odbio vezu: na tom portu ne radi FTP server ili veza nije dozvoljena."},
      {"not reached", FtpError::Connect, FtpCause::NotReached,
       u"Server " + server + u" se ne javlja: nije dostupan sa ove mreže."},
      {"odd reply", FtpError::Connect, FtpCause::OddReply,
       u"Server " + server + u" je odgovorio na način koji se ne očekuje od FTP servera."},
      {"option refused", FtpError::Connect, FtpCause::OptionRefused,
       u"Biblioteka za mrežu (libcurl) na ovom računaru ne podržava ono što veza sa serverom traži."},
      {"memory", FtpError::Connect, FtpCause::OutOfMemory, u"Na računaru nema dovoljno slobodne memorije."},
      {"silent", FtpError::Timeout, FtpCause::Other, u"Server " + server + u" je prestao da odgovara."},
  };
  for (const auto& c : cases) {
    // Names the row in a failure report; the expectations below stand on the same lines for all
    // rows.
    SCOPED_TRACE(c.label);
    const FtpFailure failure{c.error, c.cause};
    // The fourth argument says that a local copy exists, so the full notice opens the text.
    EXPECT_EQ(offlineNoticeFor(failure, TlsRefusal::None, endpoint, true, "/data/kalkulo.log"),
              std::u16string(OfflineNotice) + u" " + c.said + log);
    // Without a copy only the first sentence of the opening is left, and the consequence, that the
    // price list cannot be downloaded, stands between the cause and the log sentence.
    EXPECT_EQ(offlineNoticeFor(failure, TlsRefusal::None, endpoint, false, "/data/kalkulo.log"),
              u"Postoji problem sa internet konekcijom. " + c.said +
                  u" Bez veze sa serverom cenovnik ne može da se preuzme." + log);
  }
  // Nothing more known: the notice alone.
  EXPECT_EQ(offlineNoticeFor(FtpFailure{FtpError::Connect}, TlsRefusal::None, endpoint, true), OfflineNotice);
}

// Reached, but its listing not read (a 17 MB listing on a first start) or
// without a price-list folder: said as it is, never "the local copy".
TEST(Messages, AnUnusableServerOnAFirstStart) {
  const FtpEndpoint endpoint{"127.0.0.1", 2121, "agent", "secret"};
  // A failure other than the default one means that the listing was not read, and its kind
  // supplies the reason, here the size limit.
  EXPECT_EQ(serverUnusableNotice(FtpFailure{FtpError::TooLarge}, endpoint, "/data/kalkulo.log"),
            u"Spisak datoteka na serveru '127.0.0.1:2121' ne može da se pročita: veći je od dozvoljenog. Cenovnik "
            u"zato ne može da se preuzme. Tehnički detalji su zapisani u datoteci '/data/kalkulo.log'.");
  // A default failure stands for a listing that was read but held no price-list folder. No log
  // path is passed, so the sentence about technical details is left out.
  EXPECT_EQ(serverUnusableNotice(FtpFailure{}, endpoint),
            u"Na serveru '127.0.0.1:2121' nema direktorijuma sa cenovnikom. Cenovnik zato ne može da se "
            u"preuzme.");
}

TEST(Messages, NewVersionNoticeNamesTheVersionAndTheWebHost) {
  // The version is passed bare and the notice adds the "v": 2.6 becomes (v2.6). The text ends with
  // the host, without a full stop.
  EXPECT_EQ(newVersionNotice(u"2.6", "www.veluna.example"),
            u"Pronađena je nova verzija aplikacije Veluna Kalkulo (v2.6). Molimo vas da preuzmete novu "
            u"verziju na www.veluna.example");
}

// Builds one table row's error. The defaults fit problems without a suggestion or a line number,
// so a row names only what its text depends on.
SettingsError problem(SettingsError::Kind kind, std::string setting, std::string expected = {}, std::size_t line = 0,
                      SettingsError::Value value = SettingsError::Value::Invalid) {
  // Fields not assigned below, such as the file error, keep their default; fileProblem sets that
  // one afterwards.
  SettingsError error;
  error.kind = kind;
  error.setting = std::move(setting);
  error.expected = std::move(expected);
  error.line = line;
  error.value = value;
  return error;
}

// A settings file that is there but cannot be read is not called missing.
SettingsError fileProblem(FileError file) {
  // The kind stays FileMissing and only the file error differs, so these rows show that it is
  // looked at before the general "not found or cannot be read" text is chosen.
  SettingsError error = problem(SettingsError::Kind::FileMissing, "");
  error.file = file;
  return error;
}

TEST(Messages, SettingsProblemsNameTheFileAndTheSetting) {
  using K = SettingsError::Kind;
  // An empty setting makes Malformed speak of the whole file; with a name it speaks of that
  // setting. The expected name is the suggestion: for [FTP] it yields "probably [ftp]", while
  // [proxy] has none and gets the list of known sections. A suggested "pricelist/publicKey" is
  // split at the slash into key and section.
  const struct {
    SettingsError error;
    std::u16string_view text;
  } cases[] = {
      {problem(K::Missing, "ftp/password"), u"Podešavanje 'ftp/password' nedostaje u datoteci kalkulo.ini. Izvršenje se obustavlja."},
      {problem(K::Malformed, "pricelist/key"),
       u"Podešavanje 'pricelist/key' u datoteci kalkulo.ini nije ispravno. Izvršenje se obustavlja."},
      {problem(K::FileMissing, ""),
       u"Datoteka sa podešavanjima kalkulo.ini nije pronađena ili ne može da se pročita. Izvršenje se obustavlja."},
      {fileProblem(FileError::Unreadable),
       u"Datoteka sa podešavanjima kalkulo.ini postoji, ali ne može da se pročita: ovaj korisnik nema pravo da je čita "
       u"ili je čitanje prekinuto greškom. Izvršenje se obustavlja."},
      {fileProblem(FileError::NotRegular),
       u"Datoteka sa podešavanjima kalkulo.ini nije obična datoteka (već direktorijum ili uređaj) i ne čita se. "
       u"Izvršenje se obustavlja."},
      {problem(K::Malformed, ""), u"Datoteka sa podešavanjima kalkulo.ini nije ispravna. Izvršenje se obustavlja."},
      {problem(K::TooLarge, ""), u"Datoteka sa podešavanjima kalkulo.ini je veća od 64 KiB i ne čita se. Izvršenje se obustavlja."},
      {problem(K::BadLine, "", "", 3),
       u"Red 3 datoteke sa podešavanjima kalkulo.ini nije ni odeljak ([ime]), ni podešavanje (ime=vrednost), ni "
       u"komentar. Izvršenje se obustavlja."},
      {problem(K::UnknownSection, "FTP", "ftp", 1),
       u"Odeljak [FTP] u redu 1 datoteke kalkulo.ini nije poznat; verovatno je mišljen odeljak [ftp]. Izvršenje se "
       u"obustavlja."},
      {problem(K::UnknownSection, "proxy", "", 1),
       u"Odeljak [proxy] u redu 1 datoteke kalkulo.ini nije poznat; odeljci su [ftp], [pricelist] i [agency]. "
       u"Izvršenje se obustavlja."},
      {problem(K::DuplicateSection, "ftp", "", 12),
       u"Odeljak [ftp] se u datoteci kalkulo.ini pojavljuje drugi put, u redu 12; upišite sva njegova podešavanja u "
       u"jedan odeljak. Izvršenje se obustavlja."},
      {problem(K::UnknownKey, "pricelist/publickey", "pricelist/publicKey", 9),
       u"Podešavanje 'pricelist/publickey' u redu 9 datoteke kalkulo.ini nije poznato; verovatno je mišljeno "
       u"'publicKey' u odeljku [pricelist]. Izvršenje se obustavlja."},
      {problem(K::MisplacedKey, "publicKey", "pricelist/publicKey", 1),
       u"Podešavanje 'publicKey' u redu 1 datoteke kalkulo.ini stoji na pogrešnom mestu: pripada odeljku "
       u"[pricelist]. Izvršenje se obustavlja."},
      {problem(K::DuplicateKey, "ftp/password", "", 6),
       u"Podešavanje 'ftp/password' je u datoteci kalkulo.ini upisano drugi put, u redu 6; ostavite samo jedno. "
       u"Izvršenje se obustavlja."},
      {problem(K::Malformed, "ftp/password", "", 5, SettingsError::Value::Blanks),
       u"Podešavanje 'ftp/password' u datoteci kalkulo.ini nije ispravno. Vrednost počinje ili se završava "
       u"razmakom; ako razmaci pripadaju vrednosti, upišite je pod navodnicima. Izvršenje se obustavlja."},
  };
  for (const auto& c : cases) {
    // The file name is an argument and is printed as passed, here without a folder.
    EXPECT_EQ(settingsProblem(c.error, "kalkulo.ini"), c.text);
  }
}

TEST(Messages, StatusLineOfTheAvailability) {
  using State = AvailabilityStatus::State;
  struct Case {
    State state;
    // Empty until a first refresh has succeeded; the failure texts then say "not downloaded yet"
    // instead of giving a time.
    std::optional<QDateTime> last;
    std::u16string_view text;
    // Expected true only for Running or Refreshed with a last refresh under 20 minutes old and not
    // in the future. Failed at 14:32 is false although that refresh is just seven minutes old.
    bool current;
  };
  const QDate today(2026, 6, 20);
  const QDateTime now(today, QTime(14, 40));
  // The 59 seconds show that the time is cut to the minute, not rounded: 14:32:59 reads 14:32.
  const QDateTime at1432(today, QTime(14, 32, 59));
  const QDateTime at1420(today, QTime(14, 20));      // exactly 20 minutes: stale
  // Its age is 19 min 59 s. It prints as 14:20 just like the stale time above, so only the age,
  // not the shown minute, can tell the two apart.
  const QDateTime at1421(today, QTime(14, 20, 1));   // under 20 minutes
  // On another day the date goes before the time, as 19.06. 09:05.
  const QDateTime yesterday(today.addDays(-1), QTime(9, 5));
  // Its age is minus 20 minutes, which a bare "less than 20" test would take for fresh; it has to
  // count as stale.
  const QDateTime ahead(today, QTime(15, 0));        // the clock was set back since
  const std::vector<Case> cases = {
      {State::Unknown, std::nullopt, u"", false},
      {State::Offline, std::nullopt, u"Rad bez veze sa serverom: raspoloživost se ne prikazuje", false},
      {State::Running, std::nullopt, u"Raspoloživost se osvežava…", false},
      {State::Running, at1432, u"Raspoloživost se osvežava… (poslednji put osvežena u 14:32)", true},
      {State::Running, yesterday, u"Raspoloživost se osvežava… (poslednji put osvežena u 19.06. 09:05)", false},
      {State::Refreshed, at1432, u"Raspoloživost osvežena u 14:32", true},
      {State::Refreshed, at1421, u"Raspoloživost osvežena u 14:20", true},
      {State::Refreshed, at1420, u"Raspoloživost je zastarela: poslednji put osvežena u 14:20", false},
      {State::Refreshed, yesterday, u"Raspoloživost je zastarela: poslednji put osvežena u 19.06. 09:05", false},
      {State::Refreshed, ahead, u"Raspoloživost je zastarela: poslednji put osvežena u 15:00", false},
      {State::Failed, at1432, u"Osvežavanje raspoloživosti nije uspelo; poslednji put osvežena u 14:32", false},
      {State::Failed, std::nullopt, u"Osvežavanje raspoloživosti nije uspelo; raspoloživost još nije preuzeta", false},
      {State::NoFile, at1432, u"Na serveru nema datoteke raspoloživosti; poslednji put osvežena u 14:32", false},
      {State::NoFile, std::nullopt, u"Na serveru nema datoteke raspoloživosti; raspoloživost još nije preuzeta", false},
      {State::ListingUnreadable, at1432,
       u"Spisak datoteka na serveru ne može da se pročita; poslednji put osvežena u 14:32", false},
      {State::ListingUnreadable, std::nullopt,
       u"Spisak datoteka na serveru ne može da se pročita; raspoloživost još nije preuzeta", false},
  };
  for (const Case& c : cases) {
    const AvailabilityStatus status{c.state, c.last};
    EXPECT_EQ(availabilityStatusText(status, now), c.text);
    // A mismatch here would print only true or false, so the row's text is added, converted to
    // UTF-8 for the narrow output stream.
    EXPECT_EQ(availabilityCurrent(status, now), c.current) << utf16ToUtf8(c.text);
  }
}

TEST(Messages, TreeAreaLinesOfTheAvailability) {
  EXPECT_EQ(availabilityBannerText(AvailabilityBanner::Checking), u"Provera raspoloživosti…");
  // Both this line and the next must tell the user that sold units are not marked, since an
  // unmarked unit could otherwise be taken for a free one.
  EXPECT_EQ(availabilityBannerText(AvailabilityBanner::NotChecked),
            u"Raspoloživost još nije proverena: prodate jedinice nisu označene.");
  EXPECT_EQ(availabilityBannerText(AvailabilityBanner::CouldNotCheck),
            u"Raspoloživost nije mogla da se proveri: prodate jedinice nisu označene.");
}

TEST(Messages, StartupWaitLines) {
  EXPECT_EQ(CancelCaption, u"Otkaži");
  EXPECT_EQ(startupStepText(StartupStep::Connecting, std::nullopt), u"Povezivanje sa serverom…");
  EXPECT_EQ(startupStepText(StartupStep::Downloading, std::nullopt), u"Preuzimanje cenovnika…");
  // Zero bytes is not the same as no count: nullopt gives no number, 0 gives "0 KB".
  EXPECT_EQ(startupStepText(StartupStep::Downloading, 0), u"Preuzimanje cenovnika… 0 KB");
  // A KB is 1024 bytes and the fraction is dropped: 50000 / 1024 is 48.8, shown as 48.
  EXPECT_EQ(startupStepText(StartupStep::Downloading, 50000), u"Preuzimanje cenovnika… 48 KB");
  // Large counts stay in KB: 5 MiB is 5242880 bytes, shown as 5120.
  EXPECT_EQ(startupStepText(StartupStep::Downloading, 5u * 1024 * 1024), u"Preuzimanje cenovnika… 5120 KB");
}

// A signed list that could not be had again: the server's administrator is
// asked to publish one only when the server is at fault, never for what
// this computer refused.
TEST(Messages, AnUnverifiedCopyBlamesOnlyWhatIsAtFault) {
  RecoveryOutcome recovery;
  // The server was reached and had a price-list folder, which leaves the download failure to
  // decide who is named.
  recovery.reachable = true;
  recovery.folder = "15032026";
  recovery.failure = DownloadFailure::NotAuthentic;
  // Only the telling phrase is searched for, so the rest of this text may change without failing
  // the test.
  EXPECT_NE(unverifiedCopyProblem(recovery, "/data").find(u"Administrator servera"), std::u16string::npos);
  for (const DownloadFailure local : {DownloadFailure::LocalWrite, DownloadFailure::SignatureIsAFolder}) {
    // The same outcome is used again with only the failure changed, so a difference in the text
    // comes from that alone.
    recovery.failure = local;
    const std::u16string text = unverifiedCopyProblem(recovery, "/data");
    EXPECT_EQ(text.find(u"Administrator servera"), std::u16string::npos) << utf16ToUtf8(text);
    // Instead of the administrator the text must name the local folder, where the user can act.
    EXPECT_NE(text.find(u"/data"), std::u16string::npos) << utf16ToUtf8(text);
  }
}

}  // namespace
}  // namespace kalkulo

/*
 * Builds the user-facing Serbian texts of the program from failure codes, statuses and paths, and
 * shows a finished text in a modal box. Private helpers supply fragments (causes, consequences,
 * file faults), and the public functions join them into whole messages. Fragments carry their own
 * leading blank or leave out the final full stop, so the joining order matters. Texts after which
 * the program stops pass through one helper that adds the closing sentence, while notices for a
 * run that goes on do not. Apart from the message box, and one helper that reads the file of known
 * servers again, the functions work only on their arguments.
 */
#include "app/messages.h"

#include <QMessageBox>

#include "app/progress_window.h"
#include "app/qt_text.h"
#include "app/window_texts.h"
#include "platform/known_servers.h"
#include "platform/text.h"
#include "pricelist/format.h"

namespace kalkulo {

namespace {

// A message after which the program ends: the text, then the closing
// sentence after a blank (or on its own line when the text ends with one).
std::u16string endingTheRun(std::u16string text) {
  // An empty text gets no blank, so the result is then just the closing sentence. A text ending in
  // a newline, as settingsNotFoundText passes, gets none either, which puts the closing sentence
  // at the start of its own line.
  if (!text.empty() && text.back() != u'\n') text += u' ';
  return text + u"Izvršenje se obustavlja.";
}

// Why a price list is refused by its signature.
constexpr std::u16string_view NotSigned =
    u"nije potpisan ključem agencije ili je izmenjen (potpis 'data.vk.sig' nedostaje ili ne odgovara)";
// What stands where the signature goes, and that it stays.
std::u16string signatureFolderWords(const std::filesystem::path& directory) {
  // Starts in lower case and has no full stop, because callers set it after a colon, end a
  // sentence with it, or use it as a reason inside a longer one.
  return u"umesto potpisa 'data.vk.sig' u direktorijumu " + utf8ToUtf16(directory.string()) +
         u" nalazi se direktorijum tog imena; aplikacija ga ne briše: uklonite ga ili preimenujte";
}
// Has no blank at either end; the two texts that use it put one before it and add the full stop
// where they need it.
constexpr std::u16string_view MaxBytesSetting = u"(podešavanje 'pricelist/maxBytes' u datoteci kalkulo.ini)";

// The first sentence of OfflineNotice.
constexpr std::u16string_view InternetProblem = u"Postoji problem sa internet konekcijom.";
// offlineNoticeFor opens with OfflineNotice when there is a local copy and with InternetProblem
// when there is none. The build stops if the two wordings drift apart.
static_assert(OfflineNotice.starts_with(InternetProblem));

// The leading blank is part of this text and the next, since both are appended straight after a
// full stop.
constexpr std::u16string_view NoCopyWithoutServer = u" Bez veze sa serverom cenovnik ne može da se preuzme.";

// Used only when a specific cause, such as a refused login or a failed encrypted connection,
// replaces the general OfflineNotice.
constexpr std::u16string_view GoesOnOffline =
    u" Rad se privremeno nastavlja sa lokalnom kopijom cenovnika. Prikaz raspoloživosti smeštajnih kapaciteta "
    u"nije moguć.";

// What is wrong with the file of known servers, read again to say it.
std::u16string knownServersTrouble(const std::filesystem::path& file) {
  using Kind = KnownServersProblem::Kind;
  // Returns a predicate without a subject or full stop: offlineNoticeFor puts the file's name
  // before it and a semicolon after it. The file is read only for the problem it reports; what
  // readKnownServers returns is not used.
  KnownServersProblem problem;
  readKnownServers(file, &problem);
  // Built before the switch because two cases need it; the other kinds ignore the line number.
  const std::u16string line = u"red " + utf8ToUtf16(std::to_string(problem.line));
  switch (problem.kind) {
    case Kind::NotRegular:
      return u"nije obična datoteka (već direktorijum, cev, uređaj ili veza); aplikacija je ne dira: uklonite je";
    case Kind::NotOwn:
      return u"pripada drugom korisniku ili drugi mogu da je menjaju; mora biti datoteka ovog korisnika koju samo on "
             u"može da menja";
    case Kind::TooLarge:
      return u"je veća od 64 KiB";
    case Kind::Unreadable:
      return u"ne može da se pročita";
    case Kind::BadLine:
      return u"ima " + line + u" koji nije u obliku 'server:port verified' ili 'server:port sha256//…' (na primer "
             u"znak CR pre kraja reda ili dva razmaka); ispravite ga ili ga obrišite";
    case Kind::SameServer:
      return u"ima " + line + u" koji ponovo navodi server iz ranijeg reda; obrišite jedan od njih";
    case Kind::None:
      break;
  }
  // Reached when this second reading finds nothing wrong with the file, so what is left to report
  // is that it cannot be written, and the text names its parent directory.
  return u"ne može da se zapiše u direktorijum " + utf8ToUtf16(file.parent_path().string());
}

}  // namespace

namespace {

// What follows a failed connection: the program goes on with its local copy,
// or, without one, cannot download the price list.
std::u16string_view whatFollows(bool localCopy) {
  // Both texts are views of string literals, so the returned view stays valid for the whole run.
  return localCopy ? GoesOnOffline : NoCopyWithoutServer;
}

// Where the detail of a failure was written, as a closing sentence; empty
// without a log.
std::u16string detailIn(const std::filesystem::path& log) {
  // The empty result lets callers append this without checking whether a log exists. The sentence
  // brings its own leading blank.
  if (log.empty()) return {};
  return u" Tehnički detalji su zapisani u datoteci '" + utf8ToUtf16(log.string()) + u"'.";
}

}  // namespace

// Looks at the precise cause first and falls back on the broader error only when the cause is None
// or Other. An empty result means that neither says anything useful; offlineNoticeFor and
// serverUnusableNotice both test for it.
std::u16string connectionCauseText(const FtpFailure& failure, const FtpEndpoint& endpoint) {
  const std::u16string server = u"'" + utf8ToUtf16(ftpServerName(endpoint)) + u"'";
  switch (failure.cause) {
    case FtpCause::HostNotFound:
      // Names the bare host, not the server name used in the other cases, because the host setting
      // is what the user is asked to check.
      return u"Ime servera '" + utf8ToUtf16(endpoint.host) +
             u"' ne može da se pronađe: proverite vezu sa internetom i podešavanje 'ftp/host' u datoteci kalkulo.ini.";
    case FtpCause::ConnectionRefused:
      return u"Server " + server + u" je odbio vezu: na tom portu ne radi FTP server ili veza nije dozvoljena.";
    case FtpCause::NotReached:
      return u"Server " + server + u" se ne javlja: nije dostupan sa ove mreže.";
    case FtpCause::OddReply:
      return u"Server " + server + u" je odgovorio na način koji se ne očekuje od FTP servera.";
    case FtpCause::OptionRefused:
      return u"Biblioteka za mrežu (libcurl) na ovom računaru ne podržava ono što veza sa serverom traži.";
    case FtpCause::OutOfMemory:
      return u"Na računaru nema dovoljno slobodne memorije.";
    // None and Other leave the switch instead of returning, so that failure.error below still gets
    // a chance to explain the failure.
    case FtpCause::None:
    case FtpCause::Other:
      break;
  }
  switch (failure.error) {
    case FtpError::Timeout:
      return u"Server " + server + u" je prestao da odgovara.";
    case FtpError::Transfer:
    case FtpError::Refused:
      return u"Veza sa serverom " + server + u" je prekinuta.";
    // Login, Tls and other errors have no text here; offlineNoticeFor words those two itself
    // before it asks for a connection cause.
    default:
      return {};
  }
}

// Picks the text in three steps: a refused login, then a refused encrypted connection sorted by
// refusal, then the general internet problem with its cause. The refusal matters only when
// failure.error is Tls. The log is mentioned only for a general TLS failure or when a connection
// cause is known.
std::u16string offlineNoticeFor(const FtpFailure& failure, TlsRefusal refusal, const FtpEndpoint& endpoint,
                                bool localCopy, const std::filesystem::path& log) {
  const std::u16string server = u"'" + utf8ToUtf16(ftpServerName(endpoint)) + u"'";
  const std::u16string file = u"'" + utf8ToUtf16(endpoint.knownServers.string()) + u"'";
  // Quotes the server exactly as ftpServerName writes it, so the user can find the line to delete
  // in the file of known servers.
  const std::u16string toAccept = u" Ako je promena očekivana (to može da potvrdi administrator servera), obrišite red " +
                                  server + u" iz datoteke " + file + u" i pokrenite aplikaciju ponovo.";
  // Made a string once, because a string and a string view cannot be joined with + in C++20. It
  // already begins with a blank.
  const std::u16string follows(whatFollows(localCopy));
  // The server is not the one it was: what changed, that the password was not sent, how to accept the change.
  const auto changed = [&](std::u16string_view what) {
    // Shared by the two refusals in which a known server now behaves differently. The passed text
    // starts with a blank and ends with a full stop, so it fits between the server's name and the
    // warning.
    return u"Server " + server + std::u16string(what) +
           u" Veza je prekinuta pre slanja lozinke: neko na mreži možda pokušava da je presretne." + toAccept + follows;
  };
  switch (failure.error) {
    case FtpError::Login:
      return u"Server je odbio prijavu: korisničko ime ili lozinka nisu ispravni (podešavanja 'ftp/user' i "
             u"'ftp/password' u datoteci kalkulo.ini)." +
             follows;
    case FtpError::Tls:
      switch (refusal) {
        case TlsRefusal::NoLongerOffered:
          return changed(u" je ranije uspostavljao šifrovanu vezu, a sada je ne nudi.");
        case TlsRefusal::KeyChanged:
          return changed(u" se predstavio drugim ključem nego ranije, a njegov sertifikat nije potvrđen.");
        case TlsRefusal::KnownServers:
          // The predicate from knownServersTrouble completes this sentence, which then goes on to
          // say that no connection was made. The file is therefore read again at the moment the
          // notice is built.
          return u"Datoteka poznatih servera " + file + u" " + knownServersTrouble(endpoint.knownServers) +
                 u"; veza sa serverom " + server + u" nije uspostavljena." + follows;
        // None and Failed give no particular reason, so they share the general text below, which
        // points to the TLS settings and to the log.
        case TlsRefusal::None:
        case TlsRefusal::Failed:
          break;
      }
      return u"Šifrovana veza sa serverom nije uspostavljena: server je ne nudi ili njegov sertifikat nije "
             u"prihvaćen (podešavanja 'ftp/tls' i 'ftp/tlsFingerprint' u datoteci kalkulo.ini)." +
             follows + detailIn(log);
    default:
      break;
  }
  std::u16string cause = connectionCauseText(failure, endpoint);
  // Decided before the blank is inserted below. Without a cause the notice stays general and does
  // not send the reader to the log.
  const std::u16string detail = cause.empty() ? std::u16string() : detailIn(log);
  // The cause follows a full stop in both returns, so it needs a blank in front; an empty cause
  // must stay empty or the notice would gain a stray blank.
  if (!cause.empty()) cause.insert(0, u" ");
  // With a local copy the text is OfflineNotice, the cause and the log. Without one it is only the
  // first sentence, the cause, the statement that nothing can be downloaded, and the log.
  if (localCopy) return std::u16string(OfflineNotice) + cause + detail;
  return std::u16string(InternetProblem) + cause + follows + detail;
}

// Covers a server that was reached but gave no usable price list directory. Each variant says that
// the price list cannot be downloaded, so this is worded for a run without a local copy.
std::u16string serverUnusableNotice(const FtpFailure& failure, const FtpEndpoint& endpoint,
                                    const std::filesystem::path& log) {
  const std::u16string server = u"'" + utf8ToUtf16(ftpServerName(endpoint)) + u"'";
  constexpr std::u16string_view noCopy = u" Cenovnik zato ne može da se preuzme.";
  // No error means that the listing itself was read, so the fault is that it holds no directory
  // with a price list. The log is not mentioned, as nothing failed technically.
  if (failure.error == FtpError::None) {
    return u"Na serveru " + server + u" nema direktorijuma sa cenovnikom." + std::u16string(noCopy);
  }
  // Holds the punctuation as well as the reason: a colon and a short reason, a full stop and a
  // whole sentence, or a full stop alone. The sentence before it is therefore left open.
  std::u16string why;
  if (failure.error == FtpError::TooLarge) {
    why = u": veći je od dozvoljenog.";
  } else if (const std::u16string cause = connectionCauseText(failure, endpoint); !cause.empty()) {
    why = u". " + cause;
  } else {
    why = u".";
  }
  return u"Spisak datoteka na serveru " + server + u" ne može da se pročita" + why + std::u16string(noCopy) +
         detailIn(log);
}

namespace {

// The words of a failed download of the price list, in one place: the
// message of a first download, and the reason as part of a sentence (for a
// later list; directory is the folder of the local copy).
struct DownloadFailureWords {
  // One or more full sentences, without the closing sentence; downloadFailureMessage adds that.
  std::u16string firstDownload;
  // A clause in lower case without a full stop, because serverListNotice and unverifiedCopyProblem
  // place it after a colon and end the sentence themselves.
  std::u16string reason;
};

// The directory appears only in the texts for LocalWrite and SignatureIsAFolder. A new kind of
// failure needs both wordings here, or it ends up as the unknown error below.
DownloadFailureWords downloadFailureWords(DownloadFailure failure, const std::filesystem::path& directory) {
  // Added only for an interrupted or invalid download. The other failures do not suggest that
  // waiting will help.
  constexpr std::u16string_view later = u" Pokušajte ponovo kasnije.";
  switch (failure) {
    case DownloadFailure::Refused:
      return {u"Server je odbio preuzimanje cenovnika 'data.vk' ili je javio grešku.",
              u"fajl 'data.vk' još nije postavljen u taj direktorijum ili ga server ne daje"};
    case DownloadFailure::Interrupted:
      return {u"Preuzimanje cenovnika 'data.vk' je prekinuto: server ne odgovara ili je veza previše spora." +
                  std::u16string(later),
              u"preuzimanje je prekinuto jer server ne odgovara ili je veza previše spora"};
    case DownloadFailure::TooLarge:
      return {u"Cenovnik 'data.vk' na serveru je veći od dozvoljenog " + std::u16string(MaxBytesSetting) + u".",
              u"veći je od dozvoljenog " + std::u16string(MaxBytesSetting)};
    case DownloadFailure::Invalid:
      return {u"Preuzeti cenovnik 'data.vk' nije potpun ili nije ispravan i nije sačuvan." + std::u16string(later),
              u"preuzeti fajl nije potpun ili nije ispravan"};
    case DownloadFailure::NotAuthentic:
      return {u"Preuzeti cenovnik 'data.vk' nije potpisan ključem agencije ili je izmenjen i nije sačuvan.",
              std::u16string(NotSigned)};
    case DownloadFailure::LocalWrite:
      return {u"Cenovnik 'data.vk' ne može da se sačuva u direktorijumu ove aplikacije.",
              u"u direktorijum " + utf8ToUtf16(directory.string()) + u" ne može da se upiše"};
    case DownloadFailure::SignatureIsAFolder:
      return {u"Cenovnik 'data.vk' ne može da se sačuva: " + signatureFolderWords(directory) + u".",
              signatureFolderWords(directory)};
    case DownloadFailure::None:
      break;
  }
  // Gives None a usable reason, since two callers insert the reason without checking the failure
  // first. The first wording stays empty, and downloadFailureMessage returns before it could use
  // it.
  return {{}, u"nepoznata greška"};
}

}  // namespace

// None yields an empty text, not a lone closing sentence, so the check must come before
// endingTheRun.
std::u16string downloadFailureMessage(DownloadFailure failure, const std::filesystem::path& directory) {
  if (failure == DownloadFailure::None) return {};
  return endingTheRun(downloadFailureWords(failure, directory).firstDownload);
}

namespace {

// A folder name as a date (DD.MM.YYYY) when it is one; otherwise the name itself, quoted.
std::u16string folderText(const std::string& folder) {
  const std::u16string name = utf8ToUtf16(folder);
  // The cuts below assume eight digits, so a name that folderDate does not accept must leave here;
  // it is shown whole in quotes.
  if (!folderDate(folder)) return u"'" + name + u"'";
  // Cuts DDMMYYYY after the second and fourth characters: "15062030" gives "15", "06" and "2030",
  // shown as 15.06.2030.
  return name.substr(0, 2) + u"." + name.substr(2, 2) + u"." + name.substr(4);
}


}  // namespace

std::u16string serverListNotice(const UpdateOutcome& outcome, std::u16string_view localDate,
                                const std::filesystem::path& directory) {
  const std::u16string goesOn =
      u" Rad se nastavlja sa lokalnom kopijom cenovnika sa datumom " + std::u16string(localDate) + u".";
  if (outcome.server == ServerList::Older) {
    return u"Cenovnik na serveru (direktorijum " + utf8ToUtf16(outcome.serverFolder) + u") nosi datum " +
           outcome.serverDate + u", stariji od lokalne kopije (datum " + std::u16string(localDate) +
           u"), pa nije preuzet: aplikacija se ne vraća na stariji cenovnik." + goesOn +
           u" Ako stariji cenovnik treba ponovo da važi, administrator servera treba da ga objavi u direktorijumu sa "
           u"kasnijim datumom.";
  }
  if (outcome.server == ServerList::Misdated) {
    // Shows both dates side by side: the one inside the price list and the one its directory name
    // stands for.
    return u"Cenovnik u direktorijumu " + utf8ToUtf16(outcome.serverFolder) + u" na serveru nosi datum " +
           outcome.serverDate + u", a ime direktorijuma kaže " + folderText(outcome.serverFolder) +
           u", pa nije preuzet." + goesOn +
           u" Administrator servera treba da cenovnik postavi u direktorijum nazvan po njegovom datumu (DDMMGGGG).";
  }
  // outcome.newer changes only the first word, "newer" or "another"; the reason comes from the
  // same table as the message of a first download.
  return std::u16string(outcome.newer ? u"Noviji" : u"Drugi") + u" cenovnik na serveru (direktorijum " + utf8ToUtf16(outcome.serverFolder) +
         u") nije mogao da se preuzme: " + downloadFailureWords(outcome.failure, directory).reason + u"." + goesOn +
         u" Biće ponovo potražen pri sledećem pokretanju.";
}

// Joins two faults: the local copy fails its signature check, and a properly signed one could not
// be fetched. The run ends in both variants; only the advice to the administrator differs.
std::u16string unverifiedCopyProblem(const RecoveryOutcome& recovery, const std::filesystem::path& directory) {
  const std::u16string said = u"Fajl cenovnika 'data.vk' " + std::u16string(NotSigned) +
                              u", a ispravno potpisan cenovnik nije mogao da se preuzme sa servera: " +
                              downloadFailureWords(recovery.failure, directory).reason + u".";
  // What this computer refused is not for the server's administrator to mend.
  const bool local =
      recovery.failure == DownloadFailure::LocalWrite || recovery.failure == DownloadFailure::SignatureIsAFolder;
  // For a local fault recovery.folder is not used, and the reason already names the directory on
  // this computer.
  if (local) return endingTheRun(said);
  return endingTheRun(said + u" Administrator servera treba da u direktorijum " + utf8ToUtf16(recovery.folder) +
                      u" postavi cenovnik 'data.vk' zajedno sa njegovim potpisom 'data.vk.sig', napravljenim ključem "
                      u"agencije.");
}

std::u16string jobFailureText(std::u16string_view what) {
  std::u16string text = u"Došlo je do neočekivane greške u radu aplikacije";
  // The detail goes in brackets before the full stop, so an empty one leaves no empty pair of
  // brackets behind.
  if (!what.empty()) text += u" (" + std::u16string(what) + u")";
  return endingTheRun(text + u".");
}

std::u16string newVersionNotice(std::u16string_view requiredVersion, std::string_view webHost) {
  std::u16string text = u"Pronađena je nova verzija aplikacije ";
  text += AppTitle;
  text += u" (v";
  text += requiredVersion;
  text += u"). Molimo vas da preuzmete novu verziju na ";
  text += utf8ToUtf16(webHost);
  return text;
}

// heldByAnother matters only for CannotOpen, where it separates a file in use by another running
// copy from one that was not found. None gives an empty text without the closing sentence.
std::u16string loadFailureMessage(LoadFailure failure, bool heldByAnother, const std::filesystem::path& directory) {
  switch (failure) {
    case LoadFailure::CannotOpen:
      if (heldByAnother) {
        return endingTheRun(u"Fajl 'data.vk' je zauzet: koristi ga druga pokrenuta kopija aplikacije. Zatvorite je, "
                            u"ili radite u njoj.");
      }
      return endingTheRun(u"Fajl 'data.vk' nije pronađen u direktorijumu ove aplikacije.");
    case LoadFailure::BadSignature:
    case LoadFailure::TooLarge:  // as a price list that cannot be used
      return endingTheRun(u"Fajl cenovnika 'data.vk' nije ispravan.");
    case LoadFailure::NotAuthentic:
      return endingTheRun(u"Fajl cenovnika 'data.vk' " + std::u16string(NotSigned) + u".");
    case LoadFailure::SignatureIsAFolder:
      return endingTheRun(u"Potpis cenovnika ne može da se proveri: " + signatureFolderWords(directory) + u".");
    case LoadFailure::CipherFailed:
      return endingTheRun(u"Cenovnik 'data.vk' ne može da se dešifruje: biblioteka za šifrovanje (OpenSSL) je javila "
                          u"grešku.");
    case LoadFailure::None:
      break;
  }
  return {};
}

namespace {

// What is wrong with the settings file, without the closing sentence.
std::u16string settingsFault(const SettingsError& error, const std::filesystem::path& file) {
  using Kind = SettingsError::Kind;
  const std::u16string name = utf8ToUtf16(file.string());
  const std::u16string setting = utf8ToUtf16(error.setting);
  const std::u16string line = utf8ToUtf16(std::to_string(error.line));
  // "pricelist/publicKey" -> "'publicKey' u odeljku [pricelist]"
  const auto where = [](const std::string& full) {
    // For "pricelist/publicKey" the slash is at 9, so the key is taken from 10 and the section is
    // the first 9 characters. Without a slash, npos + 1 wraps to 0 and the whole name serves as
    // both.
    const std::size_t slash = full.find('/');
    return u"'" + utf8ToUtf16(full.substr(slash + 1)) + u"' u odeljku [" + utf8ToUtf16(full.substr(0, slash)) + u"]";
  };
  switch (error.kind) {
    case Kind::FileMissing:
      // FileMissing also covers a file that exists but is not regular or cannot be read;
      // error.file tells these apart, and other values get the "not found" text.
      switch (error.file) {
        case FileError::NotRegular:
          return u"Datoteka sa podešavanjima " + name + u" nije obična datoteka (već direktorijum ili uređaj) i ne "
                 u"čita se.";
        case FileError::Unreadable:
          return u"Datoteka sa podešavanjima " + name +
                 u" postoji, ali ne može da se pročita: ovaj korisnik nema pravo da je čita ili je čitanje prekinuto "
                 u"greškom.";
        default:
          return u"Datoteka sa podešavanjima " + name + u" nije pronađena ili ne može da se pročita.";
      }
    case Kind::TooLarge:
      return u"Datoteka sa podešavanjima " + name + u" je veća od 64 KiB i ne čita se.";
    case Kind::BadLine:
      return u"Red " + line + u" datoteke sa podešavanjima " + name +
             u" nije ni odeljak ([ime]), ni podešavanje (ime=vrednost), ni komentar.";
    case Kind::UnknownSection:
      // The brackets limit the choice to the end of the sentence, as + binds tighter than ?:.
      // Without a likely match in error.expected the known sections are listed, so that list must
      // change when a section is added.
      return u"Odeljak [" + setting + u"] u redu " + line + u" datoteke " + name + u" nije poznat; " +
             (error.expected.empty() ? u"odeljci su [ftp], [pricelist] i [agency]."
                                     : u"verovatno je mišljen odeljak [" + utf8ToUtf16(error.expected) + u"].");
    case Kind::DuplicateSection:
      return u"Odeljak [" + setting + u"] se u datoteci " + name + u" pojavljuje drugi put, u redu " + line +
             u"; upišite sva njegova podešavanja u jedan odeljak.";
    case Kind::UnknownKey:
      return u"Podešavanje '" + setting + u"' u redu " + line + u" datoteke " + name + u" nije poznato" +
             (error.expected.empty() ? u"." : u"; verovatno je mišljeno " + where(error.expected) + u".");
    case Kind::MisplacedKey:
      // error.expected is a full name such as "ftp/host", and only the part before the slash, the
      // section, is shown.
      return u"Podešavanje '" + setting + u"' u redu " + line + u" datoteke " + name +
             u" stoji na pogrešnom mestu: pripada odeljku [" +
             utf8ToUtf16(error.expected.substr(0, error.expected.find('/'))) + u"].";
    case Kind::DuplicateKey:
      return u"Podešavanje '" + setting + u"' je u datoteci " + name + u" upisano drugi put, u redu " + line +
             u"; ostavite samo jedno.";
    case Kind::Missing:
      return u"Podešavanje '" + setting + u"' nedostaje u datoteci " + name + u".";
    case Kind::Malformed:
      // The only kind that leaves the switch; what is wrong with the value is worked out from
      // error.value below.
      break;
  }
  // Without a setting's name there is nothing to point at, so the file as a whole is called
  // invalid.
  if (error.setting.empty()) {
    return u"Datoteka sa podešavanjima " + name + u" nije ispravna.";
  }
  std::u16string why;
  switch (error.value) {
    case SettingsError::Value::Blanks:
      why = u" Vrednost počinje ili se završava razmakom; ako razmaci pripadaju vrednosti, upišite je pod "
            u"navodnicima.";
      break;
    case SettingsError::Value::Quotes:
      why = u" Vrednost pod navodnicima nije zatvorena ili sadrži obrnutu kosu crtu koja nije \\\" ili \\\\.";
      break;
    case SettingsError::Value::AtForm:
      why = u" Vrednost koja počinje sa @@ ili @Ime( upišite pod navodnicima.";
      break;
    case SettingsError::Value::NotText:
      why = u" Vrednost mora biti tekst u UTF-8, bez kontrolnih znakova, najviše 255 bajtova.";
      break;
    // Adds no hint, so the message ends after saying that the setting is not valid.
    case SettingsError::Value::Invalid:
      break;
  }
  return u"Podešavanje '" + setting + u"' u datoteci " + name + u" nije ispravno." + why;
}

}  // namespace

std::u16string settingsProblem(const SettingsError& error, const std::filesystem::path& file) {
  return endingTheRun(settingsFault(error, file));
}

// The byte count is used only while downloading; it is ignored while connecting.
std::u16string startupStepText(StartupStep step, std::optional<std::uint64_t> bytesReceived) {
  switch (step) {
    case StartupStep::Connecting:
      return u"Povezivanje sa serverom…";
    case StartupStep::Downloading:
      break;
  }
  std::u16string text = u"Preuzimanje cenovnika…";
  // Whole kilobytes, rounded down: 1536 bytes shows 1 KB and 1023 shows 0 KB. No count at all
  // leaves the number out, which differs from a count of zero.
  if (bytesReceived) text += u" " + utf8ToUtf16(std::to_string(*bytesReceived / 1024)) + u" KB";
  return text;
}

// Turns the time of the last refresh into an age in seconds and leaves the decision to the
// overload that takes a state and an age. The age stays empty when there was no refresh, and is
// negative if the refresh lies after now.
bool availabilityCurrent(const AvailabilityStatus& status, const QDateTime& now) {
  std::optional<std::int64_t> age;
  if (status.lastRefreshed) age = status.lastRefreshed->secsTo(now);
  return availabilityCurrent(status.state, age);
}

std::u16string availabilityStatusText(const AvailabilityStatus& status, const QDateTime& now) {
  using State = AvailabilityState;
  std::u16string last;
  if (status.lastRefreshed) {
    // The same calendar day shows the time alone. A refresh at 23:50 seen at 00:10 already shows
    // its day and month, though only 20 minutes have passed.
    const bool today = status.lastRefreshed->date() == now.date();
    last = fromQString(status.lastRefreshed->toString(today ? QStringLiteral("HH:mm") : QStringLiteral("dd.MM. HH:mm")));
  }
  // Ends in nothing when there was no refresh, so Running and the failed states test last before
  // they use it. Refreshed does not test it and relies on lastRefreshed being set.
  const std::u16string lastTime = std::u16string(AvailabilityLastTime) + last;
  // A refresh that did not read the availability: why, then since when none has.
  const auto failed = [&](std::u16string_view why) {
    return std::u16string(why) + u"; " + (last.empty() ? std::u16string(AvailabilityNeverRead) : lastTime);
  };
  switch (status.state) {
    case State::Unknown:
      return {};
    case State::Offline:
      return std::u16string(AvailabilityOfflineText);
    case State::Running:
      if (last.empty()) return std::u16string(AvailabilityRunningText);
      return std::u16string(AvailabilityRunningText) + u" (" + lastTime + u")";
    case State::Refreshed:
      // A refresh that succeeded can still be too old, so the text depends on now and has to be
      // asked for again as time passes.
      if (!availabilityCurrent(status, now)) return std::u16string(AvailabilityStaleText) + lastTime;
      return std::u16string(AvailabilityRefreshedAt) + last;
    case State::Failed:
      return failed(AvailabilityFailedText);
    case State::NoFile:
      return failed(AvailabilityNoFileText);
    case State::ListingUnreadable:
      return failed(AvailabilityListingText);
  }
  return {};
}

std::u16string_view availabilityBannerText(AvailabilityBanner banner) {
  switch (banner) {
    case AvailabilityBanner::Checking:
      return AvailabilityCheckingBanner;
    case AvailabilityBanner::NotChecked:
      return AvailabilityNotCheckedBanner;
    case AvailabilityBanner::CouldNotCheck:
      return AvailabilityCouldNotCheckBanner;
    case AvailabilityBanner::Offline:
      return AvailabilityOfflineBanner;
  }
  return {};
}

// Blocks until the user closes the box, while exec runs its own event loop, so timers and other
// events of the program can still be handled meanwhile.
void showMessage(QWidget* owner, MessageKind kind, std::u16string_view text) {
  const bool problem = kind == MessageKind::Problem;
  // A null or hidden owner gives a box without a parent, so a message can also be shown before the
  // main window is.
  QMessageBox box(problem ? QMessageBox::Critical : QMessageBox::Information,
                  toQString(problem ? ProblemCaption : NoticeCaption), toQString(text), QMessageBox::Ok,
                  owner && owner->isVisible() ? owner : nullptr);
  box.setObjectName(problem ? QStringLiteral("messageProblem") : QStringLiteral("messageNotice"));
  // Texts from the price list or the server are never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.setDefaultButton(QMessageBox::Ok);
  // Ok is the only button, so Enter and Escape both lead to it and the result of exec carries no
  // information.
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
}

// cannotCreate separates a file that could not be created from one whose writing failed. The
// program goes on, so no closing sentence is added.
std::u16string sheetSaveFailureText(bool cannotCreate, std::u16string_view folder, std::u16string_view fileName) {
  if (cannotCreate) {
    return u"Ponuda nije sačuvana: u fascikli " + std::u16string(folder) + u" nije moguće napraviti datoteku " +
           std::u16string(fileName) + u".";
  }
  return u"Ponuda nije sačuvana: upisivanje datoteke " + std::u16string(folder) + u"/" + std::u16string(fileName) +
         u" nije uspelo.";
}

std::u16string settingsNotFoundText(const std::vector<std::filesystem::path>& tried) {
  std::u16string text = u"Datoteka sa podešavanjima nije pronađena ni na jednom od ovih mesta:\n";
  for (const std::filesystem::path& place : tried) {
    // The newline after each path, the last one included, makes endingTheRun start the closing
    // sentence on a new line without a blank.
    text += utf8ToUtf16(place.string()) + u"\n";
  }
  return endingTheRun(text);
}

std::u16string dataFolderErrorText(const std::filesystem::path& folder) {
  return endingTheRun(u"Direktorijum za lokalnu kopiju cenovnika " + utf8ToUtf16(folder.string()) +
                      u" ne može da se napravi.");
}

// Unlike dataFolderErrorText, this is for a directory that exists but belongs to, or can be
// written by, other users; the text names the permissions that would make it acceptable.
std::u16string dataFolderNotPrivateText(const std::filesystem::path& folder) {
  return endingTheRun(u"Direktorijum za lokalnu kopiju cenovnika " + utf8ToUtf16(folder.string()) +
                      u" pripada drugom korisniku ili u njega mogu da upisuju i drugi korisnici, pa se ne koristi. Neka "
                      u"mu vlasnik bude korisnik koji pokreće aplikaciju, bez prava upisa za druge (chmod 700).");
}

}  // namespace kalkulo

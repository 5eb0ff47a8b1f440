// The program's message boxes and their texts. The lower layers report
// outcomes; the words the user reads are all here.
#pragma once

#include <QString>
#include <QDateTime>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "availability/status.h"
#include "platform/settings.h"
#include "platform/ftp.h"
#include "pricelist/load.h"
#include "pricelist/remote.h"

namespace kalkulo {

inline constexpr std::u16string_view NoticeCaption = u"Obaveštenje";  // information icon
inline constexpr std::u16string_view ProblemCaption = u"Problem";      // error icon

inline constexpr std::u16string_view OfflineNotice =
    u"Postoji problem sa internet konekcijom. Rad se privremeno nastavlja sa lokalnom kopijom "
    u"cenovnika. Prikaz raspoloživosti smeštajnih kapaciteta nije moguć. Pristup internetu će "
    u"omogućiti preuzimanje aktuelnog cenovnika i prikaz raspoloživosti smeštajnih kapaciteta.";
inline constexpr std::u16string_view MissingCopyError = u"Lokalna kopija cenovnika nije nađena i rad se obustavlja.";
inline constexpr std::u16string_view NewPriceListNotice =
    u"Pronađena je nova verzija Veluna cenovnika. Ugasite i pokrenite aplikaciju ponovo kako bi "
    u"najnoviji podaci bili preuzeti. Hvala na razumevanju.";

// The notice when the start-up connection to endpoint failed: why (the
// cause in words, and where the log holds the detail), and that the program
// goes on with its local copy, or, without one (localCopy false), that the
// price list cannot be downloaded. A server that spoke TLS before and now
// does not, or shows another key, is named, with how to accept the change.
std::u16string offlineNoticeFor(const FtpFailure& failure, TlsRefusal refusal, const FtpEndpoint& endpoint,
                                bool localCopy, const std::filesystem::path& log = {});

// The notice when the server was reached but its listing could not be read
// (failure) or held no price-list folder (failure.error None), on a first
// start: the missing-copy error follows.
std::u16string serverUnusableNotice(const FtpFailure& failure, const FtpEndpoint& endpoint,
                                    const std::filesystem::path& log = {});

// Why a connection failed, as a sentence: the cause that libcurl reported
// (a host name that does not resolve, a refused connection, a server that
// answered oddly, ...); empty when the failure tells nothing more.
std::u16string connectionCauseText(const FtpFailure& failure, const FtpEndpoint& endpoint);

// The "Problem" text of a failed first download of data.vk into directory.
std::u16string downloadFailureMessage(DownloadFailure failure, const std::filesystem::path& directory);

// The notice when the server holds another price list that could not be
// fetched (outcome.failure; directory is the folder of the local copy),
// whose own date is not its folder's name, or that is older than the local
// copy (never taken): says why, names the dates, and
// that the program goes on with the local copy of localDate.
std::u16string serverListNotice(const UpdateOutcome& outcome, std::u16string_view localDate,
                                const std::filesystem::path& directory);

// The "Problem" text when the local copy fails its signature check and no
// signed list could be downloaded instead: why, and what the server's
// administrator must publish.
std::u16string unverifiedCopyProblem(const RecoveryOutcome& recovery, const std::filesystem::path& directory);

// "Pronađena je nova verzija aplikacije Veluna Kalkulo (v" + requiredVersion +
// "). Molimo vas da preuzmete novu verziju na " + webHost, nothing after it.
std::u16string newVersionNotice(std::u16string_view requiredVersion, std::string_view webHost);

// The "Problem" text when work on a worker failed unexpectedly; what: what
// the failure said (may be empty).
std::u16string jobFailureText(std::u16string_view what);

// The "Problem" text of a failed load of data.vk in directory; heldByAnother:
// the file could not be opened because another running copy holds it.
std::u16string loadFailureMessage(LoadFailure failure, bool heldByAnother = false,
                                  const std::filesystem::path& directory = {});

// The "Problem" text of a settings error: names the file and the setting,
// never its value; ends with "Izvršenje se obustavlja.".
std::u16string settingsProblem(const SettingsError& error, const std::filesystem::path& file);

// The start-up wait window: its button, and the line that says what
// start-up waits for ("Preuzimanje cenovnika… 48 KB" with the bytes received
// so far, in whole KB).
enum class StartupStep : int;
inline constexpr std::u16string_view CancelCaption = u"Otkaži";
std::u16string startupStepText(StartupStep step, std::optional<std::uint64_t> bytesReceived);

// The status line of the main window while the price list is read, checked
// and built (the window shows the busy cursor meanwhile).
inline constexpr std::u16string_view PriceListLoadingStatus = u"Učitavanje cenovnika…";

// The status line of the main window about the availability: its state
// (availability/status.h), and when a refresh last read the server.
struct AvailabilityStatus {
  using State = AvailabilityState;
  State state = State::Unknown;
  std::optional<QDateTime> lastRefreshed;  // when a refresh last read the server
};
// The availability is current at now (the rule of availability/status.h).
bool availabilityCurrent(const AvailabilityStatus& status, const QDateTime& now);
// The line at now; the time of the last success with its date when that
// was another day.
std::u16string availabilityStatusText(const AvailabilityStatus& status, const QDateTime& now);

// The line in the tree area while the availability is not known: the first
// listing waits for the first refresh; then the offers are listed under the
// line until a refresh reads the availability.
enum class AvailabilityBanner { Checking, NotChecked, CouldNotCheck, Offline };
std::u16string_view availabilityBannerText(AvailabilityBanner banner);

enum class MessageKind {
  Problem,  // ProblemCaption, error icon: an error that stops the program
  Notice,   // NoticeCaption, information icon
};

// Shows the box and returns when the user has closed it. owner may be null
// (before the window exists).
void showMessage(QWidget* owner, MessageKind kind, std::u16string_view text);

// An offer sheet not saved: the folder would not let the file be made
// (cannotCreate), or writing it failed.
std::u16string sheetSaveFailureText(bool cannotCreate, std::u16string_view folder, std::u16string_view fileName);

// No settings file in any of the places looked at (each named on a line).
std::u16string settingsNotFoundText(const std::vector<std::filesystem::path>& tried);
// The per-user folder of the local copy cannot be made.
std::u16string dataFolderErrorText(const std::filesystem::path& folder);
// The per-user folder of the local copy belongs to another user, or others
// may write in it.
std::u16string dataFolderNotPrivateText(const std::filesystem::path& folder);

}  // namespace kalkulo

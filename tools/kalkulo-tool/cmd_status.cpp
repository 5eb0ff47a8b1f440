// status: what a client sees on the agency's FTP server now, read with the
// client's own code: the folder it takes, the list in it, the availability
// file; and how the connection's TLS was taken, with the server's
// certificate and key. Exit 0 when a client would work, 1 with the reasons
// otherwise.
#include <array>
#include <cctype>
#include <cstdint>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "availability/refresh.h"
#include "commands.h"
#include "common.h"
#include "platform/ftp.h"
#include "platform/hex.h"
#include "platform/log.h"
#include "platform/signature.h"
#include "platform/system.h"
#include "platform/text.h"
#include "pricelist/header.h"
#include "pricelist/load.h"
#include "pricelist/publish.h"
#include "pricelist/remote.h"

namespace kalkulo::tool {

namespace {

// runStatus walks through the checks in the order a client depends on them: connection, listing,
// folder, price list, availability. Findings go to a Report, which prints facts at once and
// collects problems for its verdict. A failed connection, a failed listing or a listing that is
// cut off ends the walk early, since the later checks build on them. Other problems are noted and
// the walk goes on, so one run can name several. The price list uses the open connection, while
// the availability is fetched after it is closed.
struct StatusOptions {
  std::string config;
};

const char* tlsSetting(FtpTls tls) {
  switch (tls) {
    case FtpTls::Off:
      return "off";
    case FtpTls::Try:
      return "try";
    case FtpTls::Required:
      return "required";
  }
  // Only for a value outside the enumeration; there is no default, so the compiler can point out a
  // new setting.
  return "?";
}

// The certificate's SHA-256 as tlsFingerprint takes it (and as
// "openssl x509 -noout -fingerprint -sha256" prints it).
std::string fingerprintText(const std::array<std::uint8_t, 32>& digest) {
  std::string text;
  for (const char c : toHex(digest)) {
    // A colon goes in before every third character position. The bytes AB CD grow as "A", "AB",
    // then "AB:C" and "AB:CD"; the lengths 2, 5, 8 and so on mark a finished pair. The 32 bytes
    // give 95 characters.
    if (!text.empty() && text.size() % 3 == 2) text += ':';
    // The cast matters because toupper is undefined for negative values, which a plain char may
    // have.
    text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

// How the connection's TLS was taken, in words.
std::string tlsStateText(const TlsPeer& peer, const FtpEndpoint& endpoint) {
  const std::string file = "'" + endpoint.knownServers.string() + "'";
  switch (peer.state) {
    case TlsState::Plain:
      return "plain FTP, not enciphered (the password goes to the server in the clear)";
    case TlsState::Verified:
      return "TLS, the certificate verifies against the system's authorities for " + endpoint.host;
    case TlsState::Fingerprint:
      return "TLS, the certificate is the one of ftp/tlsFingerprint";
    case TlsState::KnownKey:
      return "TLS, a known server: the certificate does not verify, its key is the one remembered in " + file;
    case TlsState::FirstUse:
      return "TLS, trusted on first use: the certificate does not verify, its key is now remembered in " + file;
    case TlsState::Refused:
      // Kept short, because a refused connection also fails to log in, and runStatus then reports
      // the reason as a problem.
      return "refused";
  }
  return "?";
}

// Facts go to standard output as they are found. Problems wait until finish, which prints the
// verdict to standard output and the reasons to standard error and turns them into the exit code,
// so return its result last.
class Report {
 public:
  void line(const std::string& caption, const std::string& value) {
    std::cout << caption << ": " << value << "\n";
  }
  void problem(const std::string& reason) { problems_.push_back(reason); }
  // The collected problems alone decide the result: a line that merely sounds bad does not change
  // the exit code unless problem was called too.
  int finish() {
    if (problems_.empty()) {
      std::cout << "a client would work: yes\n";
      return ExitDone;
    }
    std::cout << "a client would work: no\n";
    for (const std::string& reason : problems_) std::cerr << "kalkulo-tool: " << reason << "\n";
    return ExitBadInput;
  }

 private:
  std::vector<std::string> problems_;
};

std::string joined(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string text;
  // The separator goes in before every name but the first: two names a and b give "a, b".
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The price list of the chosen folder, downloaded and loaded as a client does
// on its first start.
void reportPriceList(Report& report, FtpConnection& ftp, const Settings& settings, const std::string& folder) {
  const ClientPriceList client = downloadClientPriceList(ftp, settings);
  // No usable file was obtained, so there is no header to examine and the remaining checks are
  // skipped.
  if (!client.downloaded) {
    report.line("price list", folder + "/" + PriceListFileName + ": not usable");
    report.problem("the price list in " + folder + ": " + client.problem);
    return;
  }
  report.line("price list", folder + "/" + PriceListFileName + ", " + std::to_string(client.bytes) +
                                " bytes, decodes to a whole price list" +
                                (settings.publicKey ? ", signature verified with publicKey"
                                                    : " (no publicKey in the settings: signature not checked)"));
  // A list can be downloaded and still give no text; its size line is already printed then, and
  // the problem follows it.
  if (!client.text) {
    report.problem(client.problem);
    return;
  }
  const PriceListHeader header = readHeader(*client.text);
  const std::string stamp = utf16ToUtf8(localStamp(header));
  report.line("list date", utf16ToUtf8(header.priceListDate));
  // A wrong date does not end the function: the version is still checked, and both problems can
  // appear in one run.
  if (!datedAsItsFolder(header, folder)) {
    report.problem("the list's date " + utf16ToUtf8(header.priceListDate) + " does not match its folder " + folder);
  }
  const std::string required = utf16ToUtf8(header.requiredVersion);
  report.line("program version", "required " + required + ", this is " + utf16ToUtf8(AppVersion));
  // The version line above is printed in either case; only a list that asks for another version
  // counts as a problem.
  if (requiresOtherVersion(header)) {
    report.problem("the list requires program version " + required + "; clients of version " +
                   utf16ToUtf8(AppVersion) + " stop with the new-version notice");
  }
}

void reportAvailability(Report& report, const Settings& settings, const std::vector<ListEntry>& entries) {
  const ListEntry* file = findAvailabilityFile(entries);
  // Without a file there is nothing to fetch, and the verdict becomes no, even if the price list
  // is fine.
  if (file == nullptr) {
    report.line("availability", "no file ending in TXT");
    report.problem("no availability file on the server: clients cannot tell which units are sold");
    return;
  }
  // Several files are reported but are not a problem, because clients still find one to read.
  if (const std::vector<const ListEntry*> files = availabilityFiles(entries); files.size() > 1) {
    std::vector<std::string> names;
    for (const ListEntry* each : files) names.push_back(each->name);
    report.line("availability files", std::to_string(files.size()) + " on the server: " + joined(names) +
                                          " (clients read the newest, " + file->name +
                                          "; publish-availability removes the others)");
  }
  // Size and date are the listing's own words, taken over as text and not measured on the
  // download.
  const std::string size = file->size + " bytes, modified " + file->modified + ", ";
  AvailabilityFeed feed;
  // Takes the server settings and not the open connection. The feed starts empty, so any outcome
  // other than Replaced means that there are no records to count.
  const RefreshOutcome outcome = refreshAvailability(settings.ftp, feed);
  if (outcome != RefreshOutcome::Replaced) {
    report.line("availability", file->name + ": not readable");
    report.problem("the availability file " + file->name + " cannot be read whole");
    return;
  }
  std::size_t records = 0;
  // Units are summed over the shifts: two shifts with 3 and 5 units give "8 records for 2 shifts".
  for (const ShiftAvailability& shift : feed.records) records += shift.units.size();
  report.line("availability", file->name + ", " + size + std::to_string(records) + " records for " +
                                  std::to_string(feed.records.size()) + " shifts");
}

// A line as the server sent it, quoted, its control characters as \xNN.
std::string shownLine(std::string_view line) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text = "'";
  for (const char c : line) {
    // Without the cast, bytes from 0x80 up could be negative, fall below 0x20 and be escaped. As
    // it is they pass unchanged, so letters in UTF-8 stay readable.
    const auto byte = static_cast<unsigned char>(c);
    // Control characters from the server would act on the terminal if printed raw. An escape
    // character, 0x1B, becomes \x1B: the high half gives the 1, the low half the B.
    if (byte < 0x20 || byte == 0x7F) {
      text += "\\x";
      text += Digits[byte >> 4];
      text += Digits[byte & 0xF];
    } else {
      text += c;
    }
  }
  return text + "'";
}

// The listing's lines that are not entries, which clients pass over.
void reportSkippedLines(Report& report, const Listing& read) {
  if (read.skippedCount == 0) return;
  std::string lines;
  for (const std::string& line : read.skipped) lines += (lines.empty() ? "" : ", ") + shownLine(line);
  // The count can exceed the lines that were kept: 12 skipped with 10 kept ends in " and 2 more".
  if (read.skippedCount > read.skipped.size()) {
    lines += " and " + std::to_string(read.skippedCount - read.skipped.size()) + " more";
  }
  report.line("listing lines skipped", std::to_string(read.skippedCount) + ", not entries (clients pass over them): " +
                                           lines);
}

int runStatus(const StatusOptions& options) {
  const std::optional<Settings> settings = loadToolSettings(options.config);
  if (!settings) return ExitBadInput;
  Report report;
  report.line("server", ftpServerName(settings->ftp) + " as " + settings->ftp.user);
  FtpConnection ftp(settings->ftp);
  const bool connected = ftp.connect();
  // Read even after a failed connect, because a refused certificate is just what the user needs to
  // see then.
  const TlsPeer peer = ftp.tlsPeer();
  // A fingerprint in the settings is named in place of the tls value.
  const std::string setting = settings->ftp.tlsFingerprint ? "tlsFingerprint" : tlsSetting(settings->ftp.tls);
  // Plain is also the state when no TLS was reached, so after a failed connect it must not be
  // shown as plain FTP; "no connection" is printed instead. Any other state is worth showing even
  // when the login failed.
  report.line("tls", "setting " + setting + "; " +
                         (connected || peer.state != TlsState::Plain ? tlsStateText(peer, settings->ftp)
                                                                      : std::string("no connection")));
  if (peer.certificateSha256) {
    report.line("certificate SHA-256", fingerprintText(*peer.certificateSha256) + " (the form of ftp/tlsFingerprint)");
    report.line("server key", peer.keyPin + " (the form of the file of known servers)");
  }
  if (!connected) {
    // The failure is read before any other command on the connection. The detail line carries the
    // log's wording, the problem the explanation for the user.
    report.line("detail", ftpFailureLogLine("connection test", ftp.lastFailure(), settings->ftp));
    report.problem("cannot log in: " + describeConnectFailure(ftp, settings->ftp));
    return report.finish();
  }
  const std::optional<std::string> listing = ftp.list();
  if (!listing) {
    report.line("detail", ftpFailureLogLine("listing", ftp.lastFailure(), settings->ftp));
    report.problem("cannot list the server: " + describeFtpFailure(ftp.lastFailure(), settings->ftp));
    return report.finish();
  }
  const Listing read = readListing(*listing);
  const std::vector<ListEntry>& entries = read.entries;
  reportSkippedLines(report, read);
  // Entries may be missing from a listing that was cut off, so choosing a folder from it could
  // name the wrong one. The run stops before readLayout.
  if (!read.whole) {
    report.problem("the server's listing ends within a line (cut off, although the server called it complete): "
                   "clients take neither a price list nor the availability from it");
    return report.finish();
  }
  const ServerLayout layout = readLayout(entries);
  // Not the end of the run: the availability file is independent of the folders and is still
  // checked below.
  if (!layout.chosen) {
    report.line("folder", "none");
    report.problem("no dated folder (DDMMYYYY) on the server: clients have no price list to download");
  } else {
    // A folder can be chosen although none is dated; the wording then says so, and there are no
    // other dated folders to list.
    const bool dated = !layout.datedFolders.empty();
    report.line("folder", *layout.chosen + (dated ? " (the newest dated folder, which clients take)"
                                                  : " (no folder is named with a date; clients take the first)"));
    // The first dated folder is the chosen one and is left out: of three dated folders the last
    // two are listed. With none dated the offset is 0, because stepping past the end of an empty
    // vector is undefined.
    const std::vector<std::string> others(layout.datedFolders.begin() + (dated ? 1 : 0), layout.datedFolders.end());
    report.line("other dated folders", joined(others) + (others.empty() ? "" : " (clients ignore them)"));
  }
  // Leftovers are shown as a fact and not as a problem, as they do not keep a client from working.
  if (!layout.staging.empty() || !layout.aside.empty()) {
    std::vector<std::string> left = layout.staging;
    left.insert(left.end(), layout.aside.begin(), layout.aside.end());
    report.line("left by an interrupted publish", joined(left) + " (clients ignore them)");
  }
  // Needs the connection still open, so it comes before the close; the availability check that
  // follows does not use it.
  if (layout.chosen) reportPriceList(report, ftp, *settings, *layout.chosen);
  ftp.close();
  reportAvailability(report, *settings, entries);
  return report.finish();
}

}  // namespace

void registerStatusCommand(CLI::App& app, Action& run) {
  // Shared with the stored action, which reads the options after parsing, when this function has
  // long returned.
  auto options = std::make_shared<StatusOptions>();
  CLI::App* command = app.add_subcommand(
      "status", "show what a client sees on the server now (exit 0 when a client would work, 1 otherwise)");
  command->add_option("--config", options->config,
                      "settings file with the server and the key (default: found as the program finds it)");
  command->callback([options, &run] { run = [options] { return runStatus(*options); }; });
}

}  // namespace kalkulo::tool

// publish-availability: a new availability file onto the agency's FTP
// server, under a name whose stamp (its first eight characters) no client
// has processed, so that every client fetches it at its next refresh.
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "availability/publish.h"
#include "availability/refresh.h"
#include "commands.h"
#include "common.h"
#include "platform/ftp.h"
#include "platform/system.h"
#include "platform/text.h"

namespace kalkulo::tool {

namespace {

// Publishes in one straight run: the local file is checked and decoded, the server is listed, a
// fresh name is chosen, the bytes go up and are renamed into place, the old files are removed, and
// the result is read back the way a client reads it. Up to the upload the server is only read, so
// a failure until then leaves it unchanged. The records decoded at the start are kept to the end,
// where they are compared with what the client side fetched. Registration only stores the action
// in `run`; nothing is published while the command line is being parsed.
struct AvailabilityOptions {
  std::string file;
  std::string config;
};

// Turns a problem into the end of an error line; the caller has already printed the file and,
// where there is one, the line. `readAs` matters for NoCount alone: with 0 the text ends in
// "clients would read 0 (sold)". The switch has no default, so a compiler that warns about
// unhandled enumerators can point at a newly added kind.
std::string describe(const AvailabilityProblem& problem) {
  using Kind = AvailabilityProblem::Kind;
  switch (problem.kind) {
    case Kind::NotUtf8:
      return "not valid UTF-8; save the file as UTF-8";
    case Kind::ZeroByte:
      return "holds a NUL byte; clients stop reading there";
    case Kind::NoLineFeed:
      return "has no line feed at its end; clients do not read it";
    case Kind::TooFewFields:
      return "has fewer than 7 comma-separated fields; clients would mark the unit sold";
    case Kind::NoDate:
      return "field 3 does not end in a date MMDD";
    case Kind::NoCount:
      return "field 7 is not a number as clients read it (decimal, $ hexadecimal or % binary, nothing after "
             "it); clients would read " +
             std::to_string(problem.readAs) + (problem.readAs == 0 ? " (sold)" : "");
    case Kind::TooLarge:
      return "the file is larger than the " + std::to_string(MaxAvailabilityBytes) + " bytes clients take";
    case Kind::TooManyLines:
      return "the file has more than the " + std::to_string(MaxAvailabilityRecords) + " lines clients take";
  }
  return "cannot be read";
}

// Returns ExitDone only after the read-back agrees. ExitBadInput therefore does not by itself mean
// that nothing changed: if the last check fails, the new file is already in place and stays there.
int runPublishAvailability(const AvailabilityOptions& options) {
  const std::optional<std::string> bytes = readWholeFile(options.file);
  if (!bytes) return ExitBadInput;
  const std::vector<AvailabilityProblem> problems =
      checkAvailabilityFile(*bytes, MaxAvailabilityBytes, MaxAvailabilityRecords);
  if (!problems.empty()) {
    for (const AvailabilityProblem& problem : problems) {
      std::cerr << "kalkulo-tool: " << options.file;
      if (problem.line != 0) std::cerr << ": line " << problem.line;
      std::cerr << ": " << describe(problem) << "\n";
    }
    std::cerr << "kalkulo-tool: " << options.file << ": " << problems.size()
              << (problems.size() == 1 ? " problem" : " problems") << " found; nothing published\n";
    return ExitBadInput;
  }
  const Availability records = decodeAvailability(*bytes);
  std::size_t units = 0;
  // One element per shift, each with its own units: two shifts with 3 and 4 units are reported as
  // 7 records for 2 shifts.
  for (const ShiftAvailability& shift : records) units += shift.units.size();
  printStep("checked " + options.file + ": " + std::to_string(units) + " records for " + std::to_string(records.size()) +
       " shifts");

  const std::optional<Settings> settings = loadToolSettings(options.config);
  if (!settings) return ExitBadInput;
  FtpConnection ftp(settings->ftp);
  const std::optional<std::vector<ListEntry>> listed = openServer(ftp, settings->ftp);
  if (!listed) return ExitBadInput;
  const std::vector<ListEntry>& entries = *listed;
  // Null when the server has no such file; this changes only the message, and publishing goes on.
  const ListEntry* current = findAvailabilityFile(entries);
  printStep(current != nullptr ? "clients now read " + current->name : std::string("the server holds no availability file"));
  std::vector<std::u16string> stamps;
  std::vector<std::string> old;
  for (const ListEntry& entry : entries) {
    // The test is case-sensitive and covers the end of the name only, so a leftover ".part" file
    // is neither counted as a used stamp nor removed later.
    if (!entry.name.ends_with("TXT")) continue;
    stamps.push_back(availabilityStamp(entry.name));
    // A folder's stamp still counts as used, but the folder itself is not put up for removal. The
    // list is filled before the upload, so it cannot hold the new file.
    if (!entry.isFolder) old.push_back(entry.name);
  }
  const std::time_t now = std::time(nullptr);
  const std::tm local = localTime(now);
  const std::string name = newAvailabilityName(local, stamps);
  // An empty name means that no usable one was found; stopping here keeps the server untouched.
  if (name.empty()) {
    std::cerr << "kalkulo-tool: no free name for the new file; nothing published\n";
    return ExitBadInput;
  }

  // Under a name that clients do not take, then renamed into place.
  const std::string part = name + ".part";
  if (!uploadWithReport(ftp, part, *bytes)) {
    // A failed upload may have left part of the file behind, hence the clean-up; if that fails
    // too, the user is told which name remains.
    if (ftp.deleteFile(part)) {
      std::cerr << "kalkulo-tool: the server is as it was before; nothing published\n";
    } else {
      std::cerr << "kalkulo-tool: left on the server: " << part << " (clients ignore it; remove it by hand)\n";
    }
    return ExitBadInput;
  }
  printStep("renaming " + part + " to " + name + " (clients fetch it at their next refresh)");
  // This is the moment of publishing: the complete file appears under its final name in one step,
  // while the old files are still there.
  if (!ftp.rename(part, name)) {
    std::cerr << "kalkulo-tool: cannot rename " << part << ": " << describeFtpError(ftp.lastError()) << "\n";
    if (!ftp.deleteFile(part)) {
      std::cerr << "kalkulo-tool: left on the server: " << part << " (clients ignore it; remove it by hand)\n";
    }
    std::cerr << "kalkulo-tool: nothing published\n";
    return ExitBadInput;
  }
  // Done only after the rename, so that a failure before it leaves clients with the file they had.
  // A file that cannot be removed does not end the run; the result only adds a hint to the message
  // below.
  const bool allRemoved = removeEach(
      ftp, old, "removing the old file ", [&ftp](const std::string& file) { return ftp.deleteFile(file); },
      "clients that list it before " + name + " keep reading it: remove it by hand");
  ftp.close();

  printStep("checking as a client: fetching the availability file a client would take");
  AvailabilityFeed feed;
  const RefreshOutcome outcome = refreshAvailability(settings->ftp, feed);
  // All three must hold: the fresh feed was filled, it was filled from the new name, and the
  // content survived the transfer. The stamp catches a client that picked a remaining old file,
  // even one with equal records.
  if (outcome != RefreshOutcome::Replaced || feed.lastStamp != availabilityStamp(name) ||
      !sameRecords(feed.records, records)) {
    std::cerr << "kalkulo-tool: a client does not read " << name << " as published"
              << (allRemoved ? "" : " (an old availability file is still on the server)") << "\n";
    return ExitBadInput;
  }
  printStep("published: " + name + "; every client fetches it at its next refresh");
  return ExitDone;
}

}  // namespace

void registerAvailabilityCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<AvailabilityOptions>();
  CLI::App* command = app.add_subcommand(
      "publish-availability",
      "check an availability file and upload it under a new name, so that every client fetches it at its next "
      "refresh; the old file is removed");
  command->add_option("FILE", options->file, "the availability file (UTF-8, one line per unit and shift)")
      ->required();
  command->add_option("--config", options->config,
                      "settings file with the server and a writable account (default: found as the program finds "
                      "it)");
  // The shared pointer is copied into both lambdas, because the parser writes into the options and
  // the action reads them after this function has returned. `run` is held by reference and must
  // outlive the parsing.
  command->callback([options, &run] { run = [options] { return runPublishAvailability(*options); }; });
}

}  // namespace kalkulo::tool

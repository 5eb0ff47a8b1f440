// publish: a price-list text onto the agency's FTP server, so that no client
// ever sees a half-published folder. Each step is printed as it is done; a
// failure undoes what was done on the server, or names what is left there.
#include <openssl/crypto.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "commands.h"
#include "common.h"
#include "platform/crypto.h"
#include "platform/ftp.h"
#include "platform/signature.h"
#include "platform/text.h"
#include "pricelist/check.h"
#include "pricelist/header.h"
#include "pricelist/load.h"
#include "pricelist/publish.h"
#include "pricelist/remote.h"

namespace kalkulo::tool {

namespace {

namespace fs = std::filesystem;

// The work runs from local to remote: runPublish reads, checks, enciphers and signs the text
// before it opens the connection, so a text with problems is turned away without touching the
// server. planPublish then chooses the folder names from the listing, and Publication carries the
// plan out, with three flags that record how far it got. checkAsClient downloads the result, and
// its answer decides whether finish or undo ends the publication. Older folders are removed last,
// once the new list has passed that check.
struct PublishOptions {
  std::string text;
  std::string signingKey;
  std::string config;
  bool replace = false;
  bool keepOld = false;
  bool dryRun = false;
};

// Only a view of the vector's bytes, no copy: it holds as long as the vector lives and is not
// resized. runPublish passes its local cipher, which outlasts the upload and the check.
std::string_view asText(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string uniqueTag() {
  std::random_device seed;
  const std::uint64_t value = (std::uint64_t{seed()} << 32) ^ seed();
  static const char* digits = "0123456789abcdef";
  std::string tag;
  // Each round takes four bits, the lowest first, so the tag is eight hex digits in reverse order:
  // a value whose low 32 bits are 0x0000002f gives "f2000000".
  for (int i = 0; i < 8; ++i) tag.push_back(digits[(value >> (4 * i)) & 0xf]);
  return tag;
}

// The server's side of a publication, with what must be undone on failure.
class Publication {
 public:
  // Connection and plan are kept as references, so both must outlive this object; runPublish
  // declares them before it.
  Publication(FtpConnection& ftp, const PublishPlan& plan) : ftp_(ftp), plan_(plan) {}

  bool makeStaging() {
    printStep("creating the staging folder " + plan_.stagingFolder + " (clients ignore it)");
    if (!ftp_.makeFolder(plan_.stagingFolder)) return fail("cannot create " + plan_.stagingFolder);
    // Set only once the server has confirmed the folder, so undo does not try to remove one that
    // was never made.
    stagingMade_ = true;
    return true;
  }

  // Files go under the staging name, which clients ignore, so an upload that breaks off is not
  // seen by them. A false result ends the chain in runPublish, and undo then removes the folder
  // with whatever it holds.
  bool upload(const std::string& name, std::string_view bytes) {
    return uploadWithReport(ftp_, plan_.stagingFolder + "/" + name, bytes);
  }

  bool placeIntoFolder() {
    // The plan has an aside name when a folder already bears the target name. That folder must
    // move first, because the new one takes over its name in the next step; between the two
    // renames the server has no folder of that name.
    if (plan_.asideName) {
      printStep("moving the existing folder " + plan_.folder + " aside to " + *plan_.asideName);
      if (!ftp_.rename(plan_.folder, *plan_.asideName)) return fail("cannot rename " + plan_.folder);
      // Recorded before the second rename is tried: if that one fails, undo knows from this flag
      // that the old folder must get its name back.
      movedAside_ = true;
    }
    printStep("renaming " + plan_.stagingFolder + " to " + plan_.folder + " (clients see the new list from now on)");
    if (!ftp_.rename(plan_.stagingFolder, plan_.folder)) return fail("cannot rename " + plan_.stagingFolder);
    // The staging name is gone after the rename, so its flag is cleared and placed_ takes over. At
    // most one of the two is set at any time, and undo removes the new list under the name it has
    // at that moment.
    stagingMade_ = false;
    placed_ = true;
    return true;
  }

  // After success: the folder moved aside is removed.
  void finish() {
    if (movedAside_) {
      printStep("removing " + *plan_.asideName + " (the replaced list)");
      // A failure here is only a warning. The new list is in place and has passed its check by
      // now, so the publication still counts as done.
      if (!removeRemoteFolder(ftp_, *plan_.asideName)) {
        warn("cannot remove " + *plan_.asideName + " (" + describeFtpError(ftp_.lastError()) +
             "); clients ignore it; remove it by hand");
      }
      movedAside_ = false;
    }
  }

  // Puts the server back as it was, as far as it goes, and names what is
  // left.
  void undo() {
    // The order of the three steps matters: the new list must leave the target name before the old
    // folder can return to it. What cannot be undone is gathered here and printed at the end, so
    // one failed step does not keep the later ones from being tried.
    std::vector<std::string> left;
    if (placed_) {
      printStep("undoing: removing " + plan_.folder);
      if (removeRemoteFolder(ftp_, plan_.folder)) {
        // Clearing the flag also tells the last step that the target name is free again.
        placed_ = false;
      } else {
        left.push_back("folder " + plan_.folder + " holds the new list, which failed its check: remove it");
      }
    }
    if (stagingMade_) {
      printStep("undoing: removing " + plan_.stagingFolder);
      if (!removeRemoteFolder(ftp_, plan_.stagingFolder)) {
        left.push_back("folder " + plan_.stagingFolder + " (incomplete; clients ignore it, the next publish removes it)");
      }
    }
    if (movedAside_) {
      // If the new folder could not be removed, its name is still taken and a rename back is not
      // tried. Example: with --replace, the check fails and the removal fails too; placed_ and
      // movedAside_ both stay set, and the user is told about both folders. Had the removal
      // worked, the old folder would be renamed back and nothing listed.
      if (!placed_) {
        printStep("undoing: renaming " + *plan_.asideName + " back to " + plan_.folder);
        if (ftp_.rename(*plan_.asideName, plan_.folder)) movedAside_ = false;
      }
      // Tested again because the rename above clears the flag on success. It is still set both
      // when the rename failed and when it was not tried.
      if (movedAside_) {
        left.push_back("folder " + *plan_.asideName + " holds the list that was replaced: rename it back to " +
                       plan_.folder);
      }
    }
    if (left.empty()) {
      std::cerr << "kalkulo-tool: the server is as it was before\n";
    } else {
      for (const std::string& item : left) std::cerr << "kalkulo-tool: left on the server: " << item << "\n";
    }
  }

  // Returns false in every case, so that a step can report and give up in one statement. The
  // reason comes from the connection's last error, so call it right after the failed command,
  // before another one is sent.
  bool fail(const std::string& what) {
    std::cerr << "kalkulo-tool: " << what << ": " << describeFtpError(ftp_.lastError()) << "\n";
    return false;
  }
  static void warn(const std::string& what) { std::cerr << "kalkulo-tool: " << what << "\n"; }

 private:
  FtpConnection& ftp_;
  const PublishPlan& plan_;
  bool stagingMade_ = false;
  bool movedAside_ = false;
  bool placed_ = false;
};

// Downloads the list and its signature back as a client would on its first
// start, and compares them with what was uploaded.
bool checkAsClient(FtpConnection& ftp, const Settings& settings, std::string_view cipher,
                   const std::optional<SignatureBytes>& signature, const std::string& folder) {
  printStep("checking as a client: downloading the list a client would take");
  // A fresh folder stands in for a client that has no local copy yet, so the list must really come
  // from the server and not from this machine.
  LocalScratch local("kalkulo-publish");
  if (local.path().empty()) {
    std::cerr << "kalkulo-tool: cannot make a temporary folder for the check\n";
    return false;
  }
  // This goes through the same listing and choice of folder as a client, not straight to the
  // folder just published. A newer folder that appeared meanwhile therefore shows up as a
  // different list below.
  const LocalCopyOutcome outcome = ensureLocalPriceList(local.path(), false, ftp, downloadRulesOf(settings));
  // Anything but a fresh download counts as failure. The switch names the causes a user can act
  // on; the default covers the other download failures.
  if (outcome.copy != LocalCopy::Downloaded) {
    std::cerr << "kalkulo-tool: a client could not download the list (";
    switch (outcome.failure) {
      case DownloadFailure::NotAuthentic:
        std::cerr << "its signature is missing or does not match publicKey";
        break;
      case DownloadFailure::Invalid:
        std::cerr << "it does not decode to a whole price list";
        break;
      case DownloadFailure::TooLarge:
        std::cerr << "it is larger than the settings' maxBytes";
        break;
      default:
        std::cerr << "the download failed";
        break;
    }
    std::cerr << ")\n";
    return false;
  }
  const std::optional<std::string> got = readWholeFile((local.path() / PriceListFileName).string());
  // Byte for byte against the enciphered list that was uploaded, not against the plain text.
  if (!got || *got != cipher) {
    std::cerr << "kalkulo-tool: a client takes another list than the one published into " << folder << "\n";
    return false;
  }
  // Compared whenever a signature was uploaded, also when the settings hold no publicKey.
  if (signature) {
    const std::optional<std::string> sig = readWholeFile(signatureFileOf(local.path() / PriceListFileName).string());
    if (!sig || std::string_view(*sig) != std::string_view(reinterpret_cast<const char*>(signature->data()),
                                                          signature->size())) {
      std::cerr << "kalkulo-tool: a client gets another signature than the one published\n";
      return false;
    }
  }
  printStep(std::string("  ") + folder + "/" + PriceListFileName + ": complete, decodes to a whole price list" +
       (settings.publicKey ? ", signature verified with publicKey" : ""));
  return true;
}

int runPublish(const PublishOptions& options) {
  // 1. The text.
  const std::optional<std::string> text = readWholeFile(options.text);
  // A text that cannot be read or is refused here ends the run before any price-list rule is
  // applied.
  if (!text || !checkPlainText(options.text, *text)) return ExitBadInput;
  std::u16string wide;
  utf8ToUtf16UntilZero(*text, wide);
  const std::vector<ContentProblem> problems = checkPriceList(wide);
  // The problems go to standard output, one per line with their line number, and the summary to
  // standard error, so a script can collect the list by itself. The flush keeps the two in order
  // on a terminal.
  if (!problems.empty()) {
    for (const ContentProblem& problem : problems) std::cout << problem.line << ": " << problem.message << "\n";
    std::cout.flush();
    std::cerr << "kalkulo-tool: " << options.text << ": " << problems.size()
              << (problems.size() == 1 ? " problem" : " problems") << " found; nothing published\n";
    return ExitBadInput;
  }
  // The folder name comes from the date inside the text, not from the user or today's date.
  // Whether it is a usable date is decided later by planPublish, which answers NotDated if not.
  const PriceListHeader header = readHeader(wide);
  const std::string folder = utf16ToUtf8(localStamp(header));
  printStep("checked " + options.text + ": no problems; date " + utf16ToUtf8(header.priceListDate) + ", folder " +
       folder + ", requires program version " + utf16ToUtf8(header.requiredVersion) + " (this is " +
       utf16ToUtf8(AppVersion) + ")");

  const std::optional<Settings> settings = loadToolSettings(options.config);
  if (!settings) return ExitBadInput;

  // 2. Encipher and sign.
  const std::vector<std::uint8_t> cipher =
      encryptCts(bytesOf(*text), settings->cipher);
  // The cipher keeps the length: a text of 1000 bytes must give 1000 enciphered bytes. Any other
  // size, an empty result included, means that enciphering failed.
  if (cipher.size() != text->size()) {
    std::cerr << "kalkulo-tool: the cipher library failed\n";
    return ExitBadInput;
  }
  // Checked here because a client with the same settings would refuse a larger list; after the
  // upload the same limit would show only as a failed check. A list of exactly the maximum passes.
  if (cipher.size() > settings->maxPriceListBytes) {
    std::cerr << "kalkulo-tool: the list is " << cipher.size() << " bytes; clients take at most "
              << settings->maxPriceListBytes << " (pricelist/maxBytes)\n";
    return ExitBadInput;
  }
  printStep("enciphered with the settings' key: " + std::to_string(cipher.size()) + " bytes");
  std::optional<SignatureBytes> signature;
  if (!options.signingKey.empty()) {
    // Not const, because the private key's text is overwritten below.
    std::optional<std::string> pem = readWholeFile(options.signingKey);
    if (!pem) return ExitBadInput;
    signature = signBytes(*pem, {cipher.data(), cipher.size()});
    // The public half is derived from the same key text, so it can be compared with the settings
    // before anything is uploaded.
    const std::optional<PublicKey> ours = publicKeyOf(*pem);
    // The key text is wiped as soon as both results exist and before they are tested, so the
    // returns below also leave with the buffer cleared. OPENSSL_cleanse is used because a plain
    // memset on a buffer that is not read again may be optimised away.
    OPENSSL_cleanse(pem->data(), pem->size());
    if (!signature || !ours) {
      std::cerr << "kalkulo-tool: " << options.signingKey << ": not an Ed25519 private key (made by keygen)\n";
      return ExitBadInput;
    }
    // A valid signature by another key would still be refused by clients, so the mismatch ends the
    // run here. Without a publicKey in the settings there is nothing to compare, and the list is
    // signed all the same.
    if (settings->publicKey && *settings->publicKey != *ours) {
      std::cerr << "kalkulo-tool: " << options.signingKey
                << ": not the key of the settings' publicKey; clients would refuse the list\n";
      return ExitBadInput;
    }
    printStep("signed with " + options.signingKey +
         (settings->publicKey ? ": matches the settings' publicKey"
                              : " (the settings hold no publicKey: clients do not check the signature)"));
  } else if (settings->publicKey) {
    std::cerr << "kalkulo-tool: the settings hold publicKey, so clients accept only a signed list: give "
                 "--signing-key PRIVATE\n";
    return ExitBadInput;
  }

  // 3. The server as clients see it, and the plan.
  FtpConnection ftp(settings->ftp);
  const std::optional<std::vector<ListEntry>> listing = openServer(ftp, settings->ftp);
  if (!listing) return ExitBadInput;
  const ServerLayout layout = readLayout(*listing);
  printStep(std::string("clients now take: ") + (layout.chosen ? "folder " + *layout.chosen : "no folder (none is dated)"));
  // Publication holds a reference to this plan, so it must stay alive until finish or undo has
  // run. The tag is drawn anew on each run and goes into the plan as its unique part.
  const PublishPlan plan = planPublish(layout, folder, options.replace, uniqueTag());
  // Each refusal returns before the first change on the server, so there is nothing to undo. There
  // is no default, which lets the compiler point out a refusal added later.
  switch (plan.refusal) {
    case PublishRefusal::None:
      break;
    case PublishRefusal::NotDated:
      std::cerr << "kalkulo-tool: the list's date '" << utf16ToUtf8(header.priceListDate)
                << "' gives the folder name '" << folder
                << "', which is no date DDMMYYYY; clients would never take it. Fix the date in line 1\n";
      return ExitBadInput;
    case PublishRefusal::FolderExists:
      std::cerr << "kalkulo-tool: folder " << folder
                << " already exists on the server; give --replace to replace the list in it; nothing published\n";
      return ExitBadInput;
    case PublishRefusal::NewerFolder:
      std::cerr << "kalkulo-tool: the server holds the newer folder " << plan.newerFolder
                << ", which clients would keep taking; remove it first if this older list must be used again; "
                   "nothing published\n";
      return ExitBadInput;
  }
  // Collected before the upload, from the listing as it was then, so the folders of this run are
  // not among the staging folders gathered here. With --keep-old the list stays empty: neither
  // older dated folders nor leftover staging folders are removed.
  std::vector<std::string> toRemove = options.keepOld ? std::vector<std::string>{} : plan.olderFolders;
  if (!options.keepOld) toRemove.insert(toRemove.end(), layout.staging.begin(), layout.staging.end());

  // The plan is final at this point, so what is printed uses the very names a real run would use,
  // apart from the tag, which differs each time.
  if (options.dryRun) {
    printStep("dry run: nothing changes on the server. Publishing would:");
    printStep("  create " + plan.stagingFolder + " and upload" + (signature ? " data.vk.sig, then" : "") + " data.vk");
    if (plan.asideName) printStep("  move the existing " + plan.folder + " aside to " + *plan.asideName);
    printStep("  rename " + plan.stagingFolder + " to " + plan.folder + " and download it back as a client would");
    if (plan.asideName) printStep("  remove " + *plan.asideName);
    for (const std::string& name : toRemove) printStep("  remove " + name);
    for (const std::string& name : options.keepOld ? plan.olderFolders : std::vector<std::string>{}) {
      printStep("  keep " + name + " (--keep-old)");
    }
    return ExitDone;
  }

  // 4. Upload into the staging folder, the signature first; then into place.
  Publication publication(ftp, plan);
  const bool placed = publication.makeStaging() &&
                      (!signature || publication.upload(std::string(PriceListFileName) + SignatureSuffix,
                                                        {reinterpret_cast<const char*>(signature->data()),
                                                         signature->size()})) &&
                      publication.upload(PriceListFileName, asText(cipher)) && publication.placeIntoFolder();
  // A failed step and a failed check take the same way back. After a failed check the new folder
  // is already visible, so undo removes it under its final name.
  if (!placed || !checkAsClient(ftp, *settings, asText(cipher), signature, plan.folder)) {
    publication.undo();
    std::cerr << "kalkulo-tool: nothing published\n";
    return ExitBadInput;
  }
  // Only after the check may the replaced list go; until here it is what undo would put back.
  publication.finish();

  // 5. Old folders.
  const bool allRemoved = removeEach(
      ftp, toRemove, "removing ", [&ftp](const std::string& name) { return removeRemoteFolder(ftp, name); },
      "clients take the newest folder, so it does no harm; remove it by hand");
  // Folders that could not be removed change the closing message but not the exit code, since the
  // new list is already the one clients take.
  ftp.close();
  printStep("published: clients take folder " + plan.folder + " (" + utf16ToUtf8(header.priceListDate) +
       ") at their next start" + (allRemoved ? "" : "; see above for what is left"));
  return ExitDone;
}

}  // namespace

void registerPublishCommand(CLI::App& app, Action& run) {
  // Shared, because parsing fills the options after this function has returned and the stored
  // action reads them later still; the lambdas' copies keep them alive.
  auto options = std::make_shared<PublishOptions>();
  CLI::App* command = app.add_subcommand(
      "publish",
      "check, encipher, sign and upload a price-list text into the server's dated folder, so that no client sees "
      "it half published");
  command->add_option("TEXT", options->text, "the plain price-list text (UTF-8, beginning with \"dat\")")->required();
  command->add_option("--signing-key", options->signingKey,
                      "private key made by keygen (required when the settings hold publicKey)");
  command->add_option("--config", options->config,
                      "settings file with the server, a writable account and the key (default: found as the "
                      "program finds it)");
  command->add_flag("--replace", options->replace, "replace the list of an existing folder of the same date");
  command->add_flag("--keep-old", options->keepOld, "keep the older dated folders (default: removed)");
  command->add_flag("--dry-run", options->dryRun, "check, connect and print the plan; change nothing");
  // Parsing only stores the action; the work starts when the caller runs it. run is captured by
  // reference, so it must outlive the parsing of the command line.
  command->callback([options, &run] { run = [options] { return runPublish(*options); }; });
}

}  // namespace kalkulo::tool

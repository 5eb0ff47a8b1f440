// quote: the result list of the window for one selection (resort, house,
// shift, party, transport), with sold units marked from a local availability
// file.
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#ifdef KALKULO_TOOL_SHEET
#include <QGuiApplication>

#include "app/offer_sheet.h"
#endif

#include "commands.h"
#include "common.h"
#include "offers/listing.h"
#include "offers/offer_text.h"
#include "platform/locations.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "selection_options.h"

namespace kalkulo::tool {

namespace {

// One selection is turned into one OfferListing, and each output form is made from it: a PDF
// sheet, the copied text, JSON or an indented list. runQuote reads the inputs, builds the listing
// and the context of the quote, and then takes exactly one form. The PDF form and its helpers
// exist only in builds with KALKULO_TOOL_SHEET and return early with their own exit code. The
// other forms share the flush and the stream test at the end.
struct QuoteOptions {
  SelectionOptions selection;
  bool json = false;
  bool text = false;
  std::optional<std::string> pdf;
  std::optional<std::string> webHost;
};

#ifdef KALKULO_TOOL_SHEET
// The web address: --web-host, or the settings file's when one is found and
// can be read.
std::u16string sheetWebHost(const QuoteOptions& options) {
  // A given --web-host wins, and no settings file is looked for.
  if (options.webHost) {
    return utf8ToUtf16(*options.webHost);
  }
  // Left empty without a named settings file, which leaves the search to the usual places.
  std::optional<std::filesystem::path> named;
  if (!options.selection.keys.config.empty()) {
    named = std::filesystem::path(options.selection.keys.config);
  }
  const Locations locations = findLocations(UserFolders::current(), named);
  // The address is optional on the sheet, so a missing settings file, or one that cannot be loaded
  // below, gives an empty address and not an error.
  if (!locations.settingsFile) {
    return {};
  }
  const SettingsResult settings = loadSettings(*locations.settingsFile);
  return settings.settings ? utf8ToUtf16(settings.settings->webHost) : std::u16string();
}

// Draws the sheet with Qt's offscreen platform (no display) into a new file.
int writeSheet(const std::string& file, const OfferListing& listing, const QuoteContext& context,
               std::u16string webHost) {
  std::error_code ec;
  // symlink_status does not follow links, so even a link to a missing target counts as existing.
  // If the path cannot be examined, the type is not not_found either, and the file is refused as
  // well.
  if (std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found) {
    std::cerr << "kalkulo-tool: " << file << " exists; it is not overwritten\n";
    return ExitBadInput;
  }
  // Must be set before the QGuiApplication is made, because Qt picks its platform plugin in that
  // constructor.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt's notes about the session (no runtime folder and the like) are no
  // concern of a script; its errors still reach stderr.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Debug, info and warning messages are dropped.
    if (type == QtCriticalMsg || type == QtFatalMsg) {
      std::cerr << "kalkulo-tool: " << message.toStdString() << "\n";
    }
  });
  // Static, because QGuiApplication keeps references to argc and argv and needs them valid for its
  // whole life. The name is a writable array, as argv takes no const strings.
  static int argc = 1;
  static char name[] = "kalkulo-tool";
  static char* argv[] = {name, nullptr};
  // Must exist before the sheet is drawn, since Qt's fonts need it.
  const QGuiApplication app(argc, argv);
  OfferSheet sheet;
  sheet.context = context;
  sheet.listing = listing;
  // The sheet gets the free offers only, while --text below prints all of them.
  sheet.offers = freeOffers(listing);
  sheet.webHost = std::move(webHost);
  sheet.issueDate = issueDateToday();
  switch (saveOfferSheetPdf(QString::fromStdString(file), sheet)) {
    case SheetSaveOutcome::Saved:
      return ExitDone;
    case SheetSaveOutcome::CannotCreate:
      std::cerr << "kalkulo-tool: cannot create " << file << ": its folder is missing or not writable\n";
      return ExitBadInput;
    case SheetSaveOutcome::WriteFailed:
      std::cerr << "kalkulo-tool: writing " << file << " failed; nothing was written\n";
      return ExitBadInput;
  }
  // Reached only for a value outside the three outcomes above.
  return ExitBadInput;
}
#endif

int runQuote(const QuoteOptions& options) {
  const std::optional<SelectionInputs> inputs = readSelectionInputs(options.selection);
  if (!inputs) {
    return ExitBadInput;
  }
  const OfferListing listing = listOffers(inputs->list, inputs->selection, inputs->availability);
  QuoteContext context;
  context.selection = inputs->selection;
  context.year = inputs->list.priceListYear;
  context.priceListDate = inputs->list.priceListDate;
  // Tested first, so a PDF run prints no list. Without sheet support the option is not registered,
  // and pdf stays empty.
  if (options.pdf) {
#ifdef KALKULO_TOOL_SHEET
    return writeSheet(*options.pdf, listing, context, sheetWebHost(options));
#endif
  }
  const std::vector<OfferItem> items = offerItems(listing, inputs->selection.byBus);

  if (options.text) {
    // The text the window copies with "Kopiraj sve ponude".
    printUtf8(std::cout, offersText(listing, allOffers(listing), context));
  } else if (options.json) {
    // The ordered type keeps the keys as inserted: depth, text, sold. An empty listing prints an
    // empty array.
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const OfferItem& item : items) {
      nlohmann::ordered_json entry;
      entry["depth"] = item.depth;
      entry["text"] = utf16ToUtf8(item.text);
      entry["sold"] = item.sold;
      out.push_back(std::move(entry));
    }
    std::cout << out.dump(2) << "\n";
  } else {
    // Two blanks per depth; the lines of a sold unit end in " [sold]".
    for (const OfferItem& item : items) {
      // An item of depth 2 starts after four blanks, one of depth 0 at the margin.
      std::cout << std::string(static_cast<std::size_t>(item.depth) * 2, ' ');
      printUtf8(std::cout, item.text);
      std::cout << (item.sold ? " [sold]\n" : "\n");
    }
  }
  // Flushed before the test, because a full disk or a closed pipe may show only when the buffer is
  // written out. A failed write then gives ExitBadInput.
  std::cout.flush();
  return std::cout ? ExitDone : ExitBadInput;
}

}  // namespace

void registerQuoteCommand(CLI::App& app, Action& run) {
  auto options = std::make_shared<QuoteOptions>();
  CLI::App* command =
      app.add_subcommand("quote", "list the offers for one selection as the window's result tree shows them");
  addSelectionOptions(*command, options->selection, true);
  CLI::Option* json =
      command->add_flag("--json", options->json, "print a JSON array of {depth, text, sold} instead of text");
  CLI::Option* text = command->add_flag(
      "--text", options->text,
      "print the offers as the window copies them: the selection, every offer, the price list's date and the "
      "disclaimer");
  // The parser itself refuses both flags together, so runQuote need not settle which one wins.
  text->excludes(json);
#ifdef KALKULO_TOOL_SHEET
  CLI::Option* pdf = command->add_option(
      "--pdf", options->pdf, "write the offer sheet of every free offer to this new PDF file (A4; no display needed)");
  pdf->excludes(json)->excludes(text);
  command->add_option("--web-host", options->webHost,
                      "the agency's web address on the sheet (default: [agency] webHost of the settings file, "
                      "when there is one)");
#endif
  // The shared options live on in the stored action, which the caller runs after parsing.
  command->callback([options, &run] { run = [options] { return runQuote(*options); }; });
}

}  // namespace kalkulo::tool

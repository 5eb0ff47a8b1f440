// kalkulo-tool quote, run as a program on plain price lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/os_support.h"
#include "support/tool_run.h"

namespace {

using kalkulo::tooltest::ToolRun;

const std::string Fixture = KALKULO_TEST_DATA_DIR "/offers/quote.txt";
const std::string FixtureAvailability = KALKULO_TEST_DATA_DIR "/offers/availability.TXT";
// The demo's earlier season, whose content these tests rely on.
const std::string Sample = KALKULO_TEST_DATA_DIR "/sample/cenovnik.txt";
const std::string SampleAvailability = KALKULO_TEST_DATA_DIR "/sample/raspolozivost.TXT";

// Runs kalkulo-tool quote with args.
ToolRun quote(std::vector<std::string> args) {
  // The subcommand has to come first. args is taken by value, so the insert changes this
  // function's own copy and not the caller's list.
  args.insert(args.begin(), "quote");
  return kalkulo::tooltest::runTool(args);
}

// Compares plain output as a whole, so order, indentation and marks all count. Each nesting level
// adds two spaces, and [sold] follows the offer and also the lines below it. The early booking
// price is 420 less 10%, that is 420 - 42 = 378.
TEST(ToolQuote, StartUpSelectionWithSoldUnits) {
  // Default selection: resort Sarti, all houses, the first shift of July
  // (the first month with more than one shift), two adults, own transport.
  const ToolRun run = quote({Fixture, "--plain", "--availability", FixtureAvailability});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "(prodato) Smeštaj (studio) u kući Vila A košta: 420€ [sold]\n"
            "  Rani booking popust je 10%. Konačna cena: 378€ [sold]\n"
            "    uplata do 31.03. [sold]\n"
            "(na upit) Smeštaj (studio) u kući Vila B košta: 380€\n"
            "  Taksa nije uključena\n");
  EXPECT_EQ(run.err, "");
}

// Nesting appears as depth 0, 1, 2 where plain text indents by 0, 2 and 4 spaces. The first text
// starts with a blank, in the place where other offers carry a mark such as (na upit). The
// discount is 690 - 630 = 60 and not 69, so the 10% is not taken from the whole price shown.
TEST(ToolQuote, JsonByBus) {
  // The availability file marks the unit sold for this shift only after a
  // zero byte, where reading stops.
  const ToolRun run =
      quote({Fixture, "--plain", "--bus", "--shift", "04.07-14.07", "--house", "Vila A", "--json", "--availability",
             FixtureAvailability});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "[\n"
            "  {\n"
            "    \"depth\": 0,\n"
            "    \"text\": \" Smeštaj (studio) u kući Vila A, sa prevozom košta: 690€\",\n"
            "    \"sold\": false\n"
            "  },\n"
            "  {\n"
            "    \"depth\": 1,\n"
            "    \"text\": \"Autobus popust je 10% po osobi. Konačna cena: 630€\",\n"
            "    \"sold\": false\n"
            "  },\n"
            "  {\n"
            "    \"depth\": 2,\n"
            "    \"text\": \"po osobi\",\n"
            "    \"sold\": false\n"
            "  }\n"
            "]\n");
}

// A mixed party with a chosen departure place. The discount is 640 - 612 = 28, which is 5% of 560,
// so again the percentage does not apply to the full 640. No availability file is passed, so (na
// upit) does not depend on one.
TEST(ToolQuote, PartyAndDeparture) {
  const ToolRun run = quote({Fixture, "--plain", "--adults", "1", "--children-under-6", "1", "--bus", "--departure",
                             "Novi Sad", "--shift", "04.07-14.07", "--house", "Vila B"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "(na upit) Smeštaj (studio) u kući Vila B, sa prevozom košta: 640€\n"
            "  Autobus popust je 5% po osobi. Konačna cena: 612€\n"
            "    po osobi\n");
}

// A search without a match is a normal result: exit code 0, with the advice on standard output. A
// shift or resort that the list does not hold ends here too, unlike in the selectors command,
// which refuses an unknown resort with exit code 1.
TEST(ToolQuote, NothingFitsGivesTheAdviceLines) {
  const std::string advice =
      "U ponudi ne postoji smeštaj za uneti broj putnika.\n"
      "Promenite izabranu kuću ili povećajte broj putnika radi izlistavanja ponuda za smeštaj veće strukture.\n";
  // The value that makes each case special stands last, so args.back() in a failure message tells
  // which case broke.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {Fixture, "--plain", "--adults", "3"},
           {Fixture, "--plain", "--shift", "bilo šta"},
           {Fixture, "--plain", "--resort", "Nigde"},
       }) {
    const ToolRun run = quote(args);
    EXPECT_EQ(run.exitCode, 0) << args.back();
    EXPECT_EQ(run.out, advice) << args.back();
  }
}

// Relies on the default resort and party of the sample list. The sold offer has no discount or
// note lines, so the whole output is a single line.
TEST(ToolQuote, SampleSoldUnitByBus) {
  const ToolRun run =
      quote({Sample, "--plain", "--shift", "09.06-19.06", "--bus", "--availability", SampleAvailability});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "(prodato) Smeštaj (studio za 2 osobe) u kući Vila Olga, sa prevozom košta: 520€ [sold]\n");
}

// Wrong arguments give exit code 2, nothing on standard output and some message on standard error;
// its wording is left open. The adult counts 0 and 7 are refused here, while 1 and 3 are accepted
// in the tests above. The last case has no price list at all.
TEST(ToolQuote, UsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {Fixture, "--plain", "--adults", "0"},
           {Fixture, "--plain", "--adults", "7"},
           {Fixture, "--plain", "--adults", "dva"},
           {Fixture, "--plain", "--children-6-12", "4"},
           {Fixture, "--plain", "--children-under-6", "-1"},
           {Fixture, "--plain", "--no-such-option"},
           {"--plain"},
       }) {
    const ToolRun run = quote(args);
    EXPECT_EQ(run.exitCode, 2) << args.back();
    EXPECT_EQ(run.out, "") << args.back();
    EXPECT_NE(run.err, "") << args.back();
  }
}

// Files that cannot be read give exit code 1, which keeps them apart from usage errors with 2. The
// message has to name the file concerned.
TEST(ToolQuote, BadInput) {
  const ToolRun missing = quote({KALKULO_TEST_DATA_DIR "/offers/no-such-file.txt", "--plain"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("no-such-file.txt"), std::string::npos) << missing.err;
  const ToolRun noAvailability =
      quote({Fixture, "--plain", "--availability", KALKULO_TEST_DATA_DIR "/offers/no-such-file.TXT"});
  // A missing availability file fails the whole run. No offers may be printed, since they would
  // lack their sold marks.
  EXPECT_EQ(noAvailability.exitCode, 1);
  EXPECT_EQ(noAvailability.out, "");
  EXPECT_NE(noAvailability.err.find("no-such-file.TXT"), std::string::npos) << noAvailability.err;
}

TEST(ToolQuote, TextAsTheWindowCopiesIt) {
  const ToolRun run = quote({Fixture, "--plain", "--availability", FixtureAvailability, "--text"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Here the selection comes first, blank lines separate the offers, and (prodato) stays while the
  // [sold] suffix is gone. The nested lines keep their indentation.
  EXPECT_EQ(run.out,
            "Letovalište: Sarti\n"
            "Kuća: Sve kuće\n"
            "Smena: 24.06.2024-04.07.2024\n"
            "Odrasli: 2\n"
            "Vid prevoza: Sopstveni\n"
            "\n"
            "(prodato) Smeštaj (studio) u kući Vila A košta: 420€\n"
            "  Rani booking popust je 10%. Konačna cena: 378€\n"
            "    uplata do 31.03.\n"
            "\n"
            "(na upit) Smeštaj (studio) u kući Vila B košta: 380€\n"
            "  Taksa nije uključena\n"
            "\n"
            "Datum cenovnika: 01.03.2024\n"
            "Sve izlistane cene su informativnog karaktera. Za precizne podatke kontaktirajte Vašeg agenta.\n");
  EXPECT_EQ(run.err, "");
  // Text and JSON are two forms of the same output, so asking for both counts as a usage error.
  const ToolRun both = quote({Fixture, "--plain", "--text", "--json"});
  EXPECT_EQ(both.exitCode, 2);
}

// Today's date in local time, in the form the sheet prints. DD.MM.YYYY takes ten characters and a
// terminator, 11 bytes, which fits the buffer of 16.
std::string today() {
  const std::time_t now = std::time(nullptr);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%d.%m.%Y", std::localtime(&now));
  return buffer;
}

TEST(ToolQuote, PdfSheetOfTheFreeOffersWithoutADisplay) {
  // The process id in the folder name keeps test runs that go on at the same time out of each
  // other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("kalkulo-quote-pdf-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string pdf = (dir / "ponuda.pdf").string();
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  // No house is chosen, but the availability file marks Vila A as sold for the default shift. The
  // sheet therefore lists Vila B alone and names it as the house in its heading.
  const ToolRun run = quote({Fixture, "--plain", "--availability", FixtureAvailability, "--bus", "--departure",
                             "Novi Sad", "--pdf", pdf, "--web-host", "www.veluna.example"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  // With -raw the text comes in the order in which the PDF draws it, and the final "-" sends it to
  // standard output. A form feed ends each page, so the single one expected below also confirms a
  // one-page sheet.
  const std::string text = kalkulo::ostest::runCommand("pdftotext -raw '" + pdf + "' -");
  EXPECT_EQ(text,
            "www.veluna.example\n"
            "Datum izdavanja: " + today() + "\n"
            "Datum cenovnika: 01.03.2024\n"
            "Ponuda\n"
            "Letovalište: Sarti\n"
            "Kuća: Vila B\n"
            "Smena: 24.06.2024-04.07.2024\n"
            "Odrasli: 2\n"
            "Vid prevoza: Autobusom\n"
            "Mesto polaska: Novi Sad\n"
            "Strana 1 od 1\n"
            "(na upit) Smeštaj (studio) u kući Vila B, sa prevozom košta: 500€ 500€\n"
            "Taksa nije uključena\n"
            "Sve izlistane cene su informativnog karaktera. Za precizne podatke kontaktirajte Vašeg agenta.\n"
            "\f");

  // An existing file is never overwritten.
  const ToolRun again = quote({Fixture, "--plain", "--pdf", pdf});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("exists"), std::string::npos) << again.err;
  // The second call asked for own transport instead of the bus, so its sheet would read
  // differently. Equal text shows that the first file is still in place.
  EXPECT_EQ(kalkulo::ostest::runCommand("pdftotext -raw '" + pdf + "' -"), text);

  // A folder that does not let a file be made: a clear message, nothing left.
  {
    // A privileged user can create files even in a folder without write permission, which would
    // defeat this case. The assertion stops the test if the guard is not in force.
    kalkulo::ostest::WithoutFileOverride asUser;
    ASSERT_TRUE(asUser.active());
    const std::filesystem::path locked = dir / "zakljucano";
    std::filesystem::create_directories(locked);
    // Read and execute permission let the folder be entered and listed, as is_empty needs below,
    // but without write permission no file can be created in it.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const ToolRun refused = quote({Fixture, "--plain", "--pdf", (locked / "ponuda.pdf").string()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("cannot create"), std::string::npos) << refused.err;
    EXPECT_TRUE(std::filesystem::is_empty(locked));
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

// The offer sheet written as a PDF and read back with poppler-utils.
#include "app/offer_sheet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_support.h"
#include "offers/copy_fixture.h"
#include "support/os_support.h"

namespace kalkulo {
namespace {

using ostest::runCommand;
using testing::CopyFixture;

// Puts the fixture's selection and listing on a sheet. The numbers in offers are positions in
// sheet.listing.offers, so a test that swaps the listing must pass positions that hold for the new
// one. Host and issue date are fixed text because they come back as the first two lines of the PDF
// and are compared literally.
OfferSheet fixtureSheet(const CopyFixture& f, std::vector<std::size_t> offers) {
  OfferSheet sheet;
  sheet.context = f.context;
  sheet.listing = f.listing;
  sheet.offers = std::move(offers);
  sheet.webHost = u"www.veluna.example";
  sheet.issueDate = u"05.06.2024";
  return sheet;
}

// Splits at newlines and drops empty lines. pdftotext ends a page with a form feed, which lands in
// front of the next page's first line: "a\n\n\fb" gives "a" and "b".
std::vector<std::string> nonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // Without a final newline the rest of the text is the last line; start then becomes size + 1
    // and ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // A line that is just a form feed becomes empty here, so the next check has to test for empty
    // again before it calls front().
    if (!line.empty() && line.back() == '\f') line.pop_back();
    if (!line.empty() && line.front() == '\f') line.erase(0, 1);
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The page count that pdfinfo reports, -1 without one.
int pageCount(const std::string& info) {
  // The leading newline ties the match to the start of a line. The 7 is the length of "\nPages:",
  // and atoi skips the blanks that pad the number.
  const std::size_t at = info.find("\nPages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 7);
}

class OfferSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt's fonts and painting need an application object, so it is fetched before a test draws
    // anything.
    apptest::qtApp();
    ASSERT_TRUE(dir.isValid());
  }
  // A path in this test's own directory. GoogleTest builds a new fixture object for each test and
  // QTemporaryDir deletes its directory at the end, so two tests can both use "ponuda.pdf".
  QString file(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
  QTemporaryDir dir;
};

TEST_F(OfferSheetTest, FreeOffersWithLettersAndEuroSignOnOneA4PageWithEmbeddedFonts) {
  CopyFixture f;
  const OfferSheet sheet = fixtureSheet(f, freeOffers(f.listing));
  const QString pdf = file("ponuda.pdf");
  ASSERT_EQ(saveOfferSheetPdf(pdf, sheet), SheetSaveOutcome::Saved);
  const std::string path = pdf.toStdString();

  // -raw keeps the order in which the text was drawn, so the list checks the drawing order as well
  // as the words; "-" sends the text to standard output.
  EXPECT_EQ(nonEmptyLines(runCommand("pdftotext -raw '" + path + "' -")),
            (std::vector<std::string>{
                "www.veluna.example",
                "Datum izdavanja: 05.06.2024",
                "Datum cenovnika: 01.03.2024",
                "Ponuda",
                "Letovalište: Sarti",
                "Kuća: Sve kuće",
                "Smena: 04.07.2024-14.07.2024",
                "Odrasli: 1",
                "Vid prevoza: Autobusom",
                "Mesto polaska: Novi Sad",
                "Strana 1 od 1",
                // Each line's own price follows in its column: the unit's on
                // its unit line, a discount's final price on its line; the
                // unit without a line of its own is named without a price.
                "Smeštaj (studio) u kući Vila Marija, sa prevozom košta: 360€ 360€",
                "Rani booking popust je 10%. Konačna cena: 324€ 324€",
                "važi uz uplatu do 31.03.",
                "Popust za penzionere popust je 5%. Konačna cena: 342€ 342€",
                "Smeštaj (studio) u kući Vila Đurđica",
                "Autobus popust je 5% po osobi. Konačna cena: 325€ 325€",
                "Sve izlistane cene su informativnog karaktera. Za precizne podatke kontaktirajte Vašeg agenta.",
            }));

  const std::string info = runCommand("pdfinfo '" + path + "'");
  EXPECT_EQ(pageCount(info), 1) << info;
  EXPECT_NE(info.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << info;

  // Every font is embedded; the text is set in Liberation Sans, "Arial"'s
  // metric twin, regular and bold.
  const std::vector<std::string> fonts = nonEmptyLines(runCommand("pdffonts '" + path + "'"));
  // pdffonts prints two heading lines first, so four lines mean at least two fonts, and the loop
  // starts at index 2.
  ASSERT_GE(fonts.size(), 4u);
  bool regular = false;
  bool bold = false;
  for (std::size_t i = 2; i < fonts.size(); ++i) {
    EXPECT_NE(fonts[i].find(" yes "), std::string::npos) << fonts[i];  // emb
    // The blank after "LiberationSans " keeps the bold face, whose name goes on with a hyphen,
    // from counting as the regular one.
    regular = regular || fonts[i].find("LiberationSans ") != std::string::npos ||
              fonts[i].find("LiberationSans-Regular") != std::string::npos;
    bold = bold || fonts[i].find("LiberationSans-Bold") != std::string::npos;
  }
  EXPECT_TRUE(regular) << runCommand("pdffonts '" + path + "'");
  EXPECT_TRUE(bold) << runCommand("pdffonts '" + path + "'");
}

TEST_F(OfferSheetTest, NothingFreeGivesTheAdviceLines) {
  CopyFixture f;
  // The listing still holds the fixture's offers; it is the empty list of positions that brings
  // the advice.
  const OfferSheet sheet = fixtureSheet(f, {});
  const QString pdf = file("prazno.pdf");
  ASSERT_EQ(saveOfferSheetPdf(pdf, sheet), SheetSaveOutcome::Saved);
  const std::string text = runCommand("pdftotext -raw '" + pdf.toStdString() + "' -");
  EXPECT_NE(text.find("U ponudi ne postoji smeštaj za uneti broj putnika."), std::string::npos) << text;
}

TEST_F(OfferSheetTest, LongListingGoesOnOverPagesWithTheHeaderOnEach) {
  CopyFixture f;
  OfferListing many;
  // Sixty copies of one offer that differ just in the house number, so that each can be found
  // again in the text.
  for (int i = 0; i < 60; ++i) {
    Offer offer = f.listing.offers[0];
    offer.house = u"Vila " + decimalText(i);
    many.offers.push_back(offer);
  }
  OfferSheet sheet = fixtureSheet(f, allOffers(many));
  // The positions from allOffers(many) refer to many, while fixtureSheet has put in the fixture's
  // listing; the two must match before the sheet is saved.
  sheet.listing = many;
  const QString pdf = file("dugo.pdf");
  ASSERT_EQ(saveOfferSheetPdf(pdf, sheet), SheetSaveOutcome::Saved);
  const std::string path = pdf.toStdString();
  const std::string info = runCommand("pdfinfo '" + path + "'");
  const int pages = pageCount(info);
  // Three pages or more, so that at least one is neither the first nor the last.
  ASSERT_GE(pages, 3) << info;
  for (int page = 1; page <= pages; ++page) {
    SCOPED_TRACE(page);
    const std::vector<std::string> lines = nonEmptyLines(runCommand(
        "pdftotext -raw -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + path + "' -"));
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], "www.veluna.example");
    EXPECT_EQ(lines[3], "Ponuda");
    EXPECT_EQ(lines[4], "Letovalište: Sarti");
    EXPECT_EQ(lines[10], "Strana " + std::to_string(page) + " od " + std::to_string(pages));
    // An offer is never cut: every page begins with a unit line.
    EXPECT_EQ(lines[11].rfind("Smeštaj (studio) u kući Vila ", 0), 0u) << lines[11];
  }
  // Every offer is there once, in order.
  const std::string all = runCommand("pdftotext -raw '" + path + "' -");
  std::size_t from = 0;
  for (int i = 0; i < 60; ++i) {
    // The comma ends the number, so "Vila 1," does not match "Vila 10,". Searching on from the
    // previous hit makes an offer out of order fail.
    const std::size_t found = all.find("u kući Vila " + std::to_string(i) + ",", from);
    ASSERT_NE(found, std::string::npos) << i;
    from = found;
  }
}

TEST_F(OfferSheetTest, ReadOnlyFolderLeavesNothing) {
  // Permission bits do not stop a process that may override them, such as one run by root, so that
  // right is given up for the whole test.
  ostest::WithoutFileOverride asUser;
  ASSERT_TRUE(asUser.active()) << "cannot give up the right to write anywhere";
  CopyFixture f;
  const QString folder = file("zakljucano");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  EXPECT_EQ(saveOfferSheetPdf(folder + "/ponuda.pdf", fixtureSheet(f, {0})), SheetSaveOutcome::CannotCreate);
  // Hidden entries count too, so a temporary file left under a dotted name would show.
  EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  // Deleting anything inside the folder needs the write right, so it is given back before the
  // temporary directory is cleaned up.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(OfferSheetTest, SavingReplacesOnlyTheNamedFile) {
  CopyFixture f;
  const QString pdf = file("ponuda.pdf");
  QFile old(pdf);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  ASSERT_EQ(saveOfferSheetPdf(pdf, fixtureSheet(f, {0})), SheetSaveOutcome::Saved);
  QFile saved(pdf);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // The first five bytes have changed from "old" to the PDF signature, so the old content is
  // really gone.
  EXPECT_EQ(saved.read(5), QByteArray("%PDF-"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ponuda.pdf"});
}

TEST_F(OfferSheetTest, FileNameFromResortHouseAndShift) {
  CopyFixture f;
  // Offers of one house put its name into the file name, with underscores for blanks; a choice
  // that spans houses gives "Sve_kuće". The shift appears without its year, which the printed
  // header does show.
  EXPECT_EQ(offerSheetFileName(fixtureSheet(f, {0})), "Sarti_Vila_Marija_04.07-14.07.pdf");
  EXPECT_EQ(offerSheetFileName(fixtureSheet(f, {0, 2})), "Sarti_Sve_kuće_04.07-14.07.pdf");
}

}  // namespace
}  // namespace kalkulo

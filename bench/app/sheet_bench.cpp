// The offer sheet of a 1 000-offer listing written to a PDF file, against a
// PDF of one empty page in the same run.
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "app/offer_sheet.h"
#include "offers/listing.h"
#include "offers/offer_text.h"
#include "thousand_offers.h"

namespace kalkulo {
namespace {

void BM_EmptyPagePdf(benchmark::State& state) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("leer.pdf"));
  for (auto _ : state) {
    QPdfWriter writer(file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    painter.end();
  }
}
BENCHMARK(BM_EmptyPagePdf)->Unit(benchmark::kMillisecond);

void BM_Sheet1000OffersPdf(benchmark::State& state) {
  const bench::ThousandOffers f;
  const OfferListing listing = listOffers(f.list, f.selection, f.availability);
  OfferSheet sheet;
  sheet.context.selection = f.selection;
  sheet.context.year = f.list.priceListYear;
  sheet.context.priceListDate = u"15.03.2026";
  sheet.listing = listing;
  sheet.offers = allOffers(listing);
  sheet.webHost = u"www.veluna.example";
  sheet.issueDate = u"01.06.2026";
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("ponuda.pdf"));
  for (auto _ : state) {
    if (saveOfferSheetPdf(file, sheet) != SheetSaveOutcome::Saved) state.SkipWithError("not saved");
  }
  state.counters["offers"] = static_cast<double>(sheet.offers.size());
}
BENCHMARK(BM_Sheet1000OffersPdf)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalkulo

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

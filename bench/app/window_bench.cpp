// One recalculation drawn into the result tree: 1 000 offers, each with its
// discount lines, against the listing alone (no window) in the same run.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "app/event_loop.h"
#include "app/fonts.h"
#include "app/main_window.h"
#include "offers/listing.h"
#include "platform/text.h"
#include "thousand_offers.h"

namespace kalkulo {
namespace {

using ThousandOffers = bench::ThousandOffers;

void BM_ListingOnly(benchmark::State& state) {
  ThousandOffers f;
  std::size_t items = 0;
  for (auto _ : state) {
    const auto listed = listOfferItems(f.list, f.selection, f.availability);
    items = listed.size();
    benchmark::DoNotOptimize(listed.data());
  }
  state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_ListingOnly)->Unit(benchmark::kMillisecond);

void BM_RecalculateAndDraw1000Offers(benchmark::State& state) {
  ThousandOffers f;
  const Fonts fonts = loadFonts();
  MainWindow window(fonts, WindowLeft, WindowTop, ClientWidth, ClientHeight);
  window.setInitialControlStates(f.selection);
  window.show();
  EventLoop loop(window, f.list, f.selection, f.availability, {});
  for (auto _ : state) {
    loop.recalculateOffers();
    window.treeOffers->viewport()->repaint();  // the tree as the user sees it
  }
  state.counters["items"] = static_cast<double>(window.treeOffers->topLevelItemCount());
}
BENCHMARK(BM_RecalculateAndDraw1000Offers)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalkulo

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

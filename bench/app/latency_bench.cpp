// Input latency of the window: a key press posted to a selector until the
// selector has handled it (its activated signal).
// - With no transfer and while an availability refresh stalls on a server
//   that stopped sending, both in the same run: the window's thread must not
//   notice the transfer.
// - While a price list of 64 MiB (signed) is read, decoded, verified and built
//   as start-up does it once the window is shown: on the worker, against the
//   same work done on the window's thread as before, in the same run. Target: p99 under
//   16 ms on the worker.
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "app/background.h"
#include "app/event_loop.h"
#include "app_support.h"
#include "availability/refresh.h"
#include "platform/signature.h"
#include "pricelist/build.h"
#include "pricelist/load.h"
#include "support/ftp_server.h"
#include "support/generated_pricelist.h"

namespace kalkulo {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int Samples = 400;

struct Latencies {
  int samples = 0;
  double meanMs = 0;
  double p50Ms = 0;
  double p99Ms = 0;
  double maxMs = 0;
};

// Posts key presses (up and down in turn) to comboAdults, one at a time,
// each after the previous one was handled and a 2 ms pause, as long as
// more(samples so far) holds, and at least once.
Latencies measure(MainWindow& window, const std::function<bool(int)>& more) {
  std::vector<double> ms;
  ms.reserve(Samples);
  Clock::time_point posted;
  bool handled = false;
  const QMetaObject::Connection c = QObject::connect(window.comboAdults, &QComboBox::activated, [&] {
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
    handled = true;
  });
  for (int i = 0; i == 0 || more(i); ++i) {
    handled = false;
    const Qt::Key key = i % 2 == 0 ? Qt::Key_Up : Qt::Key_Down;
    posted = Clock::now();
    QCoreApplication::postEvent(window.comboAdults, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(window.comboAdults, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
    while (!handled) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QTest::qWait(2);
  }
  QObject::disconnect(c);
  Latencies result;
  result.samples = static_cast<int>(ms.size());
  for (double v : ms) result.meanMs += v;
  result.meanMs /= static_cast<double>(ms.size());
  std::sort(ms.begin(), ms.end());
  result.p50Ms = ms[ms.size() / 2];
  result.p99Ms = ms[ms.size() * 99 / 100];
  result.maxMs = ms.back();
  return result;
}

Latencies measure(MainWindow& window) {
  return measure(window, [](int count) { return count < Samples; });
}

void BM_InputLatencyDuringAStalledRefresh(benchmark::State& state) {
  ftptest::FtpServer server = ftptest::FtpServer::misbehaving("stall-data");
  if (!server.running()) {
    state.SkipWithError("FTP server did not start");
    return;
  }
  const PriceList list = apptest::samplePriceList();
  Latencies idle;
  Latencies stalled;
  for (auto _ : state) {
    // No transfer: the loop of an offline program.
    {
      apptest::FilledWindow filled(list);
      Availability availability;
      EventLoop loop(*filled.window, list, filled.selection, availability, EventLoop::AvailabilityRefresh{});
      loop.enter();
      QTest::qWait(150);
      idle = measure(*filled.window);
    }
    // The same while the refresh's download stalls (stall limit 30 s).
    {
      apptest::FilledWindow filled(list);
      AvailabilityFeed feed;
      BackgroundJobs jobs;
      EventLoop loop(*filled.window, list, filled.selection, feed.records,
                     EventLoop::AvailabilityRefresh([&](std::function<void()> finished) {
                       jobs.start<RefreshOutcome>(
                           [endpoint = server.endpoint(), limits = jobs.limits(FtpLimits{})] {
                             AvailabilityFeed copy;
                             return refreshAvailability(endpoint, copy, limits);
                           },
                           [finished](RefreshOutcome) { finished(); });
                     }));
      loop.enter();
      (void)QTest::qWaitFor([&] { return loop.refreshRunning(); }, 2000);
      QTest::qWait(150);
      if (!loop.refreshRunning()) {
        state.SkipWithError("the refresh did not stall");
        return;
      }
      stalled = measure(*filled.window);
      if (!loop.refreshRunning()) {
        state.SkipWithError("the refresh ended while measuring");
        return;
      }
    }
    state.SetIterationTime(stalled.meanMs / 1000);
  }
  state.counters["idle_mean_ms"] = idle.meanMs;
  state.counters["idle_p99_ms"] = idle.p99Ms;
  state.counters["stalled_mean_ms"] = stalled.meanMs;
  state.counters["stalled_p50_ms"] = stalled.p50Ms;
  state.counters["stalled_p99_ms"] = stalled.p99Ms;
  state.counters["ratio_mean"] = stalled.meanMs / idle.meanMs;
  state.counters["ratio_p99"] = stalled.p99Ms / idle.p99Ms;
}
BENCHMARK(BM_InputLatencyDuringAStalledRefresh)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A signed, enciphered price list of about 64 MiB (50 resorts, a house per
// block of 20 units) as data.vk with its data.vk.sig.
struct LargeCopy {
  LargeCopy() {
    std::string text =
        "datum cenovnika,01.04.2026,x,2.5c,y,2026,,,,,,\r\n"
        "cene prevoza\r\nBeograd,55,30\r\n@\r\n"
        "klase procentualnih popusta na zakup\r\n1,01.05,30.09,10,Popust\r\n@\r\n"
        "klase popusta u evrima\r\n,,,,,Beograd\r\nA,01.05,30.09,Evro,1,10;45\r\n@\r\n";
    testdata::appendGeneratedAccommodation(text, std::size_t{64} << 20);
    const std::string cipher = apptest::encipher(text, apptest::testCipherKey());
    const std::optional<SigningKey> agency = generateSigningKey();
    const std::optional<SignatureBytes> signature =
        agency ? signBytes(agency->privatePem, {reinterpret_cast<const std::uint8_t*>(cipher.data()), cipher.size()})
               : std::nullopt;
    if (!signature) return;
    ftptest::writeFile(file(), cipher);
    ftptest::writeFile(signatureFileOf(file()), std::string(signature->begin(), signature->end()));
    rules.publicKey = agency->publicKey;
    ok = true;
  }
  std::filesystem::path file() const { return folder / PriceListFileName; }
  ftptest::ScratchDir folder{"kalkulo-latency"};
  LoadRules rules;
  bool ok = false;
};

// What start-up does with the copy once the window is shown: read, decode,
// verify, build.
struct Loaded {
  LoadedPriceList list;
  PriceList model;
};
Loaded load(const LargeCopy& copy) {
  Loaded loaded{loadPriceList(copy.file(), apptest::testCipherKey(), copy.rules), {}};
  if (loaded.list.failure == LoadFailure::None) loaded.model = buildPriceList(loaded.list.text);
  return loaded;
}

void BM_InputLatencyDuringTheLoadOfALargeList(benchmark::State& state) {
  const LargeCopy copy;
  if (!copy.ok) {
    state.SkipWithError("the large copy could not be signed");
    return;
  }
  const PriceList sample = apptest::samplePriceList();
  Latencies onWindowThread;
  Latencies onWorker;
  double loadMs = 0;
  std::size_t units = 0;
  for (auto _ : state) {
    // Before: the load on the window's thread, as an event of its loop.
    {
      apptest::FilledWindow filled(sample);
      QTest::qWait(150);
      std::optional<Loaded> loaded;
      QTimer::singleShot(0, filled.window.get(), [&] {
        const auto start = Clock::now();
        loaded = load(copy);
        loadMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      });
      onWindowThread = measure(*filled.window, [&](int) { return !loaded; });
      if (loaded->list.failure != LoadFailure::None) {
        state.SkipWithError("the large copy did not load");
        return;
      }
    }
    // After: the same on the worker, as start-up runs it.
    {
      apptest::FilledWindow filled(sample);
      QTest::qWait(150);
      std::optional<Loaded> loaded;
      BackgroundJobs jobs;
      jobs.start<Loaded>([&copy] { return load(copy); }, [&](Loaded result) { loaded = std::move(result); });
      onWorker = measure(*filled.window, [&](int) { return !loaded; });
      if (loaded->list.failure != LoadFailure::None) {
        state.SkipWithError("the large copy did not load");
        return;
      }
      units = loaded->model.accommodationTable.rowCount();
    }
    state.SetIterationTime(onWorker.p99Ms / 1000);
  }
  state.counters["load_ms"] = loadMs;
  state.counters["units"] = static_cast<double>(units);
  state.counters["window_thread_samples"] = onWindowThread.samples;
  state.counters["window_thread_p99_ms"] = onWindowThread.p99Ms;
  state.counters["window_thread_max_ms"] = onWindowThread.maxMs;
  state.counters["worker_samples"] = onWorker.samples;
  state.counters["worker_mean_ms"] = onWorker.meanMs;
  state.counters["worker_p50_ms"] = onWorker.p50Ms;
  state.counters["worker_p99_ms"] = onWorker.p99Ms;
  state.counters["worker_max_ms"] = onWorker.maxMs;
  state.counters["ratio_p99"] = onWorker.p99Ms / onWindowThread.p99Ms;
}
BENCHMARK(BM_InputLatencyDuringTheLoadOfALargeList)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalkulo

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  kalkulo::apptest::qtApp();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

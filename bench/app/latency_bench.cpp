// Input latency of the window: a key press posted to a selector until the
// selector has handled it (its activated signal), with no transfer and while
// an availability refresh stalls on a server that stopped sending, both in
// the same run. The window's thread must not notice the transfer.
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

#include "app/background.h"
#include "app/event_loop.h"
#include "app_support.h"
#include "availability/refresh.h"
#include "support/ftp_server.h"

namespace kalkulo {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int Samples = 400;

struct Latencies {
  double meanMs = 0;
  double p50Ms = 0;
  double p99Ms = 0;
};

// Posts key presses (up and down in turn) to comboAdults, one at a time,
// each after the previous one was handled and a 2 ms pause.
Latencies measure(MainWindow& window) {
  std::vector<double> ms;
  ms.reserve(Samples);
  Clock::time_point posted;
  bool handled = false;
  const QMetaObject::Connection c = QObject::connect(window.comboAdults, &QComboBox::activated, [&] {
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
    handled = true;
  });
  for (int i = 0; i < Samples; ++i) {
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
  for (double v : ms) result.meanMs += v;
  result.meanMs /= static_cast<double>(ms.size());
  std::sort(ms.begin(), ms.end());
  result.p50Ms = ms[ms.size() / 2];
  result.p99Ms = ms[ms.size() * 99 / 100];
  return result;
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

// From start to the first listed offers: the program's start-up and window
// (in kalkulo_screenshot, which reports the listing) on the sample price
// list (local copy present, a local FTP server for the date check and the
// availability), against a Qt program that only opens an empty window, both
// started as processes in the same run and timed until they report.
//
// With KALKULO_BASELINE_SCREENSHOT naming the kalkulo_screenshot of another
// build (an older tree), that program runs in every iteration too, so that
// before and after come from the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_support.h"
#include "support/ftp_server.h"

namespace kalkulo {
namespace {

// Starts program (with at most one argument) in directory with the extra
// environment, waits for a line that begins with marker, and returns the
// seconds until then; the process is then waited for. Negative when the
// marker never came.
double timeUntilLine(const std::string& program, const std::string& argument, const std::string& directory,
                     const std::vector<std::string>& env, const std::string& marker) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    if (chdir(directory.c_str()) != 0) _exit(127);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    if (argument.empty()) {
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    } else {
      execl(program.c_str(), program.c_str(), argument.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  close(fds[1]);
  double seconds = -1;
  FILE* out = fdopen(fds[0], "r");
  char line[1024];
  while (out && std::fgets(line, sizeof line, out)) {
    if (seconds < 0 && std::string(line).rfind(marker, 0) == 0) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  if (out) std::fclose(out);
  int status = 0;
  waitpid(pid, &status, 0);
  return seconds;
}

struct Setup {
  Setup() {
    ftptest::writeFile(root / "15032026" / "data.vk",
                       apptest::encipher(apptest::samplePriceListText(), apptest::testCipherKey()));
    ftptest::writeFile(root / "raspolozivost.TXT", apptest::sampleAvailabilityText());
    server = ftptest::FtpServer::pyftpdlib(root.path());
    ftptest::writeFile(work / "kalkulo.ini",
                       apptest::settingsFileText(server.port(), ftptest::TestUser, ftptest::TestPassword));
    ftptest::writeFile(work / "data.vk", apptest::encipher(apptest::samplePriceListText(), apptest::testCipherKey()));
  }
  ftptest::ScratchDir work{"kalkulo-bench"};
  ftptest::ScratchDir root{"kalkulo-bench-server"};
  ftptest::FtpServer server;
};

const std::vector<std::string> Platform = {"QT_QPA_PLATFORM=offscreen"};

double runScreenshot(const std::string& program, const Setup& setup) {
  return timeUntilLine(program, (setup.work / "window.png").string(), setup.work.path().string(), Platform,
                       "kalkulo: title");
}

double runEmptyWindow(const Setup& setup) {
  return timeUntilLine(EMPTY_WINDOW_PROGRAM, "", setup.work.path().string(), Platform, "shown");
}

struct Times {
  std::vector<double> seconds;
  double mean() const {
    double sum = 0;
    for (double s : seconds) sum += s;
    return sum / static_cast<double>(seconds.size());
  }
  double median() const {
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
};

// The programs in turn in every iteration; the iteration's time is Kalkulo's,
// and the counters give the means (and medians, in ms) and their ratios.
void BM_StartToFirstOffersAgainstEmptyWindow(benchmark::State& state) {
  Setup setup;
  if (!setup.server.running()) {
    state.SkipWithError("FTP server did not start");
    return;
  }
  const char* baselineProgram = std::getenv("KALKULO_BASELINE_SCREENSHOT");
  const bool withBaseline = baselineProgram != nullptr && *baselineProgram != '\0';
  Times kalkulo;
  Times empty;
  Times baseline;
  for (auto _ : state) {
    const double k = runScreenshot(KALKULO_SCREENSHOT_PROGRAM, setup);
    const double b = withBaseline ? runScreenshot(baselineProgram, setup) : 0;
    const double e = runEmptyWindow(setup);
    if (k < 0 || e < 0 || b < 0) {
      state.SkipWithError("a program did not report");
      return;
    }
    kalkulo.seconds.push_back(k);
    empty.seconds.push_back(e);
    if (withBaseline) baseline.seconds.push_back(b);
    state.SetIterationTime(k);
  }
  // The loop waits 50 ms before its first refresh: the target is measured
  // against the empty window plus that wait.
  const double target = empty.mean() + 0.050;
  state.counters["kalkulo_ms"] = kalkulo.mean() * 1000;
  state.counters["kalkulo_median_ms"] = kalkulo.median() * 1000;
  state.counters["empty_window_ms"] = empty.mean() * 1000;
  state.counters["empty_window_median_ms"] = empty.median() * 1000;
  state.counters["ratio"] = kalkulo.mean() / empty.mean();
  state.counters["ratio_to_empty_plus_50ms"] = kalkulo.mean() / target;
  state.counters["median_ratio_to_empty_plus_50ms"] = kalkulo.median() / (empty.median() + 0.050);
  if (withBaseline) {
    state.counters["baseline_ms"] = baseline.mean() * 1000;
    state.counters["baseline_median_ms"] = baseline.median() * 1000;
    state.counters["baseline_ratio_to_empty_plus_50ms"] = baseline.mean() / target;
    state.counters["baseline_median_ratio_to_empty_plus_50ms"] = baseline.median() / (empty.median() + 0.050);
    state.counters["ratio_to_baseline"] = kalkulo.mean() / baseline.mean();
  }
}
BENCHMARK(BM_StartToFirstOffersAgainstEmptyWindow)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalkulo

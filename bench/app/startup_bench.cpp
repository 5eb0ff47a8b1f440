// From start to the first listed offers: the program's start-up and window
// (in kalkulo_screenshot, which reports the listing) on the sample price
// list (local copy present, a local FTP server for the date check and the
// availability), against a Qt program that only opens an empty window, both
// started as processes in the same run and timed until they report.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

double runKalkulo(const Setup& setup) {
  return timeUntilLine(KALKULO_SCREENSHOT_PROGRAM, (setup.work / "window.png").string(), setup.work.path().string(),
                       Platform, "kalkulo: title");
}

double runEmptyWindow(const Setup& setup) {
  return timeUntilLine(EMPTY_WINDOW_PROGRAM, "", setup.work.path().string(), Platform, "shown");
}

// Both programs in turn in every iteration; the iteration's time is Kalkulo's,
// and the counters give both means and their ratio.
void BM_StartToFirstOffersAgainstEmptyWindow(benchmark::State& state) {
  Setup setup;
  if (!setup.server.running()) {
    state.SkipWithError("FTP server did not start");
    return;
  }
  double kalkulo = 0;
  double empty = 0;
  for (auto _ : state) {
    const double k = runKalkulo(setup);
    const double e = runEmptyWindow(setup);
    if (k < 0 || e < 0) {
      state.SkipWithError("a program did not report");
      return;
    }
    kalkulo += k;
    empty += e;
    state.SetIterationTime(k);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["kalkulo_ms"] = kalkulo / n * 1000;
  state.counters["empty_window_ms"] = empty / n * 1000;
  state.counters["ratio"] = kalkulo / empty;
  // The loop waits 50 ms before its first refresh: the target is measured
  // against the empty window plus that wait.
  state.counters["ratio_to_empty_plus_50ms"] = kalkulo / (empty + 0.050 * n);
}
BENCHMARK(BM_StartToFirstOffersAgainstEmptyWindow)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalkulo

#include "support/tool_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kalkulo::tooltest {

namespace fs = std::filesystem;

namespace {

const std::string Tool = KALKULO_BINARY_DIR "/tools/kalkulo-tool/kalkulo-tool";

// A new empty folder under the system's temporary folder, or empty.
fs::path scratchFolder(const char* prefix) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  return ::mkdtemp(pattern.data()) == nullptr ? fs::path() : fs::path(pattern);
}

// The tool and its arguments as execv takes them.
struct ToolArgv {
  explicit ToolArgv(const std::vector<std::string>& args) : texts{Tool} {
    texts.insert(texts.end(), args.begin(), args.end());
    for (std::string& a : texts) {
      pointers.push_back(a.data());
    }
    pointers.push_back(nullptr);
  }
  std::vector<std::string> texts;
  std::vector<char*> pointers;
};

}  // namespace

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) {
      out.emplace_back(text.substr(start, end - start));
    }
    start = end + 1;
  }
  return out;
}

ToolRun runTool(const std::vector<std::string>& args, const fs::path& workDir) {
  ToolRun result;
  const fs::path streams = scratchFolder("kalkulo-tool-streams");
  if (streams.empty()) {
    return result;
  }
  const fs::path ownDir = workDir.empty() ? scratchFolder("kalkulo-tool-run") : fs::path();
  const std::string dir = (workDir.empty() ? ownDir : workDir).string();
  const std::string outFile = (streams / "stdout").string();
  const std::string errFile = (streams / "stderr").string();
  ToolArgv argv(args);

  const pid_t pid = dir.empty() ? -1 : ::fork();
  if (pid == 0) {
    // No terminal and nothing to read: a question is never waited on.
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(dir.c_str()) != 0) {
      ::_exit(127);
    }
    ::execv(Tool.c_str(), argv.pointers.data());
    ::_exit(127);
  }
  if (pid > 0) {
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
      result.exitCode = WEXITSTATUS(status);
    }
  }
  result.out = readFile(outFile);
  result.err = readFile(errFile);
  std::error_code ec;
  fs::remove_all(streams, ec);
  if (!ownDir.empty()) {
    fs::remove_all(ownDir, ec);
  }
  return result;
}

ToolRun runToolOnTerminal(const std::vector<std::string>& args, const fs::path& workDir, const std::string& prompt,
                          const std::string& answer) {
  ToolRun result;
  ToolArgv argv(args);
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (::chdir(workDir.c_str()) != 0) {
      ::_exit(127);
    }
    ::execv(Tool.c_str(), argv.pointers.data());
    ::_exit(127);
  }
  if (pid < 0) {
    return result;
  }
  // Read until the tool ends (EIO once it has closed the terminal), answering
  // once the prompt has appeared; bounded, so that a tool that never asks or
  // never ends fails the test instead of hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool answered = false;
  char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{terminal, POLLIN, 0};
    if (::poll(&ready, 1, 1000) <= 0) {
      continue;
    }
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    result.out.append(buffer, static_cast<std::size_t>(got));
    if (!answered && result.out.find(prompt) != std::string::npos) {
      const std::string line = answer + "\n";
      answered = ::write(terminal, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }
  }
  ::close(terminal);
  int status = 0;
  if (std::chrono::steady_clock::now() >= deadline) {
    ::kill(pid, SIGKILL);
  }
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  // The terminal ends lines with CR LF.
  std::string text;
  for (std::size_t i = 0; i < result.out.size(); ++i) {
    if (!(result.out[i] == '\r' && i + 1 < result.out.size() && result.out[i + 1] == '\n')) {
      text += result.out[i];
    }
  }
  result.out = std::move(text);
  return result;
}

}  // namespace kalkulo::tooltest

// Runs kalkulo-tool for the check and selectors tests, in a scratch folder
// of its own, and collects exit code, stdout and stderr.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kalkulo::tooltest {

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline const std::string Tool = KALKULO_BINARY_DIR "/tools/kalkulo-tool/kalkulo-tool";

inline std::string fixture(const std::string& name) {
  return std::string(KALKULO_TEST_DATA_DIR) + "/pricelist/" + name;
}

inline std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// args is passed to the shell as it stands: quote words with blanks.
inline ToolRun runTool(const std::string& args) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "kalkulo-tool-run-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return {};
  }
  const fs::path dir = pattern;
  const std::string command = "cd '" + dir.string() + "' && '" + Tool + "' " + args + " >'" +
                              (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "'";
  const int status = std::system(command.c_str());
  ToolRun result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = slurp(dir / "stdout");
  result.err = slurp(dir / "stderr");
  std::error_code ec;
  fs::remove_all(dir, ec);
  return result;
}

}  // namespace kalkulo::tooltest

// Runs the built kalkulo-tool as the staff would, without a shell, and
// collects its exit code, stdout and stderr. Shared by the tool tests.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kalkulo::tooltest {

struct ToolRun {
  int exitCode = -1;  // -1 when the tool could not run or did not exit normally
  std::string out;
  std::string err;
};

// The tool with args (each one argument as it stands), in workDir, or in a
// scratch folder of its own when workDir is empty. The captured streams are
// kept outside workDir.
ToolRun runTool(const std::vector<std::string>& args, const std::filesystem::path& workDir = {});

// The tool on a terminal of its own (a pseudo-terminal), in workDir: once
// its output shows prompt, answer and a line end are typed. out holds all
// that the terminal showed (stdout and stderr, and the answer's echo), err
// is empty.
ToolRun runToolOnTerminal(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                          const std::string& prompt, const std::string& answer);

// A price list of tests/data/pricelist.
inline std::string fixture(const std::string& name) {
  return std::string(KALKULO_TEST_DATA_DIR) + "/pricelist/" + name;
}

// The words of a text cut at blanks, for argument lists of plain words.
std::vector<std::string> words(std::string_view text);

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);

}  // namespace kalkulo::tooltest

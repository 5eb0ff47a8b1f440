// kalkulo-tool diff, run as a program on the demo's earlier price list
// (tests/data/sample, whose content these cases name) and changed copies of
// it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "support/ftp_server.h"
#include "support/tool_run.h"

namespace {

using kalkulo::ftptest::ScratchDir;
using kalkulo::ftptest::writeFile;
using kalkulo::tooltest::readFile;
using kalkulo::tooltest::runTool;
using kalkulo::tooltest::ToolRun;

// Each test derives a new price list from the sample by replacing text, writes it to a scratch
// folder and runs the tool on the old and the new list. The exit code carries the result: 0 when
// nothing changes for a customer, 1 when something does and 2 when the comparison could not be
// made. The edits are anchored on exact text of the sample, so a change to that file can break
// these tests before the tool is even run.
const std::string Sample = KALKULO_TEST_DATA_DIR "/sample/cenovnik.txt";
// Spelled as UTF-8 bytes, so the expectation does not depend on how the source file is encoded.
const std::string Euro = "\xe2\x82\xac";
const std::string Arrow = " \xe2\x86\x92 ";

// Changes the first occurrence only. If the text is not found, it records a failure and returns
// the input unchanged, so the test goes on without an exception from replace.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

class ToolDiff : public ::testing::Test {
 protected:
  // The sample is always the old list and newText the new one. Each call overwrites new.txt, so a
  // test can compare several times; extra options go last.
  ToolRun diff(const std::string& newText, std::vector<std::string> extra = {}) {
    writeFile(work / "new.txt", newText);
    std::vector<std::string> args{"diff", Sample, (work / "new.txt").string(), "--plain"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runTool(args);
  }
  const std::string sample = readFile(Sample);
  ScratchDir work{"kalkulo-diff"};
};

TEST_F(ToolDiff, ExitsZeroWhenNothingChangesForACustomer) {
  // The two Vila Olga studios swapped, a blank line and a title in the
  // accommodation, a fare written with a leading blank.
  const std::string studio2 = sample.substr(sample.find("Sarti,Vila Olga,studio za 2"));
  // The row is taken with its line end, so rows can be swapped or removed without leaving half a
  // line.
  const std::string row2 = studio2.substr(0, studio2.find('\n') + 1);
  const std::string studio3 = sample.substr(sample.find("Sarti,Vila Olga,studio za 3"));
  const std::string row3 = studio3.substr(0, studio3.find('\n') + 1);
  // Looks for the two rows as one piece, which requires them to be neighbours in the sample.
  std::string same = replaced(sample, row2 + row3, row3 + "\r\nnaslov,,,,,,,,\r\n" + row2);
  same = replaced(same, "Beograd,55,30", "Beograd, 55,30");
  const ToolRun run = diff(same);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "nothing changes for a customer; no warnings\n");
}

TEST_F(ToolDiff, ExitsOneWithTheChangesGroupedAndTheWarnings) {
  // Two edits in different parts: 740 becomes 7400, a rise of 900%, and the Beograd fare goes from
  // 55 to 60, which is 5/55 or 9.1%. Only the first one earns a warning.
  const std::string changed = replaced(replaced(sample, "SMA|1|S,610,740,", "SMA|1|S,610,7400,"), "Beograd,55,30", "Beograd,60,30");
  const ToolRun run = diff(changed);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // Line numbers count from 1: the line ends before the row, plus one. It is computed so that the
  // expectation follows the sample.
  const std::size_t line = static_cast<std::size_t>(
      std::count(changed.begin(), changed.begin() + static_cast<std::ptrdiff_t>(changed.find("SMA|1|S")), '\n') + 1);
  EXPECT_EQ(run.out, "bus prices\n"
                     "  changed: Beograd: adult 55" + Euro + Arrow + "60" + Euro + " (+9.1%) (line 4)\n"
                     "Sarti, Vila Marija\n"
                     "  changed: studio za 2 osobe (2 beds, SMA|1|S), 24.06-04.07: 740" + Euro + Arrow + "7400" + Euro +
                     " (+900.0%) (line " + std::to_string(line) + ")\n"
                     "2 changed, 0 added, 0 removed; 1 warning\n"
                     "warning: line " + std::to_string(line) +
                     ": Sarti, Vila Marija, studio za 2 osobe (2 beds, SMA|1|S), 24.06-04.07: the price grows about "
                     "tenfold: 740" + Euro + Arrow + "7400" + Euro + "\n");

  const ToolRun json = diff(changed, {"--json"});
  EXPECT_EQ(json.exitCode, 1);
  const nlohmann::json parsed = nlohmann::json::parse(json.out);
  EXPECT_EQ(parsed["summary"]["changed"], 2);
  EXPECT_EQ(parsed["warnings"][0]["kind"], "tenfold");
  // The same line number as in the text output, here as a number.
  EXPECT_EQ(parsed["warnings"][0]["line"], line);
  EXPECT_EQ(parsed["houses"][0]["prices"][0]["after"]["price"], 7400);
}

TEST_F(ToolDiff, TheChangeThresholdCanBeSet) {
  // (1200 - 740) / 740 is 62.2%, above the default limit but below the 70 set in the second run.
  const std::string changed = replaced(sample, "SMA|1|S,610,740,", "SMA|1|S,610,1200,");  // +62 %
  EXPECT_NE(diff(changed).out.find("the price grows by 62.2%"), std::string::npos);
  const ToolRun higher = diff(changed, {"--warn-change", "70"});
  // A higher limit silences the warning, not the change, so the exit code remains 1.
  EXPECT_EQ(higher.exitCode, 1);
  EXPECT_EQ(higher.out.find("warning:"), std::string::npos) << higher.out;
}

TEST_F(ToolDiff, SoldUnitsThatDisappearAreWarnedOf) {
  // SOL|1|S is sold for the shift from 09.06 in the sample availability file.
  const std::string row = sample.substr(sample.find("Sarti,Vila Olga,studio za 2"));
  // The whole row is cut out, which takes the unit from the new list altogether.
  const std::string changed = replaced(sample, row.substr(0, row.find('\n') + 1), "");
  // Only the availability file tells that the unit is sold; the price lists alone would show a
  // plain removal.
  const ToolRun run = diff(changed, {"--availability", KALKULO_TEST_DATA_DIR "/sample/raspolozivost.TXT"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("removed: unit studio za 2 osobe (2 beds, SOL|1|S)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Sarti, Vila Olga, studio za 2 osobe (2 beds, SOL|1|S), 09.06-19.06: sold (a customer has "
                         "booked it), and the new list no longer offers it"),
            std::string::npos)
      << run.out;
}

TEST_F(ToolDiff, BadInputExitsTwo) {
  const ToolRun missing = runTool({"diff", Sample, (work / "none.txt").string(), "--plain"});
  // 2 and not 1, because for diff 1 already means that there are changes.
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("none.txt"), std::string::npos) << missing.err;
  EXPECT_EQ(runTool({"diff", Sample}).exitCode, 2);
  // The same list on both sides would give 0, so the 2 can come only from the negative limit.
  EXPECT_EQ(runTool({"diff", Sample, Sample, "--plain", "--warn-change", "-5"}).exitCode, 2);
}

}  // namespace

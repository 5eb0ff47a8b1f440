// kalkulo-tool check, run as the staff would run it.
#include <gtest/gtest.h>

#include <string>

#include "support/tool_run.h"

namespace kalkulo {
namespace {

using tooltest::fixture;
using tooltest::ToolRun;
using tooltest::runTool;

TEST(CheckTool, CleanListExitsZeroSilently) {
  const ToolRun run = runTool({"check", "--plain", fixture("small.txt")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

TEST(CheckTool, SampleListIsClean) {
  for (const char* sample : {KALKULO_ASSETS_DIR "/sample/cenovnik.txt", KALKULO_TEST_DATA_DIR "/sample/cenovnik.txt"}) {
    const ToolRun run = runTool({"check", "--plain", sample});
    EXPECT_EQ(run.exitCode, 0) << sample << "\n" << run.out << run.err;
  }
}

TEST(CheckTool, ProblemsOnePerLine) {
  const ToolRun run = runTool({"check", fixture("broken.txt"), "--plain"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out,
            "14: departure place \"Zrenjanin\" in the euro class header has no transport price\n"
            "19: euro discount class \"B\" is not defined\n"
            "20: shift period \"31.06-10.07\" in field 12: \"31.06\" is not a date in 2026\n"
            "22: capacity \"02\" is not plain decimal digits; it never matches a party size\n"
            "26: missing terminator line: the text has 3 of the 4 \"@\" lines that end its sections\n");
  EXPECT_NE(run.err.find("5 problems found"), std::string::npos) << run.err;
}

TEST(CheckTool, UnreadableInput) {
  ToolRun run = runTool({"check", "--plain", fixture("no-such-file.txt")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("no-such-file.txt"), std::string::npos) << run.err;

  // Without --plain the file is decoded first: a plain text is no cipher text.
  run = runTool({"check", fixture("small.txt"), "--key", "000102030405060708090a0b0c0d0e0f", "--iv",
                 "000102030405060708090a0b0c0d0e0f"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("not a price list"), std::string::npos) << run.err;
}

TEST(CheckTool, Usage) {
  EXPECT_EQ(runTool({"check"}).exitCode, 2);
  EXPECT_EQ(runTool({"check", "--plain", "a.txt", "b.txt"}).exitCode, 2);
}

}  // namespace
}  // namespace kalkulo

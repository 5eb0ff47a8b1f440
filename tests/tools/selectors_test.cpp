// kalkulo-tool selectors: start-up fills and the cascade, as text and JSON.
#include <gtest/gtest.h>

#include <string>

#include "support/tool_run.h"

namespace kalkulo {
namespace {

using tooltest::fixture;
using tooltest::ToolRun;
using tooltest::runTool;

// kalkulo-tool with args on the plain price list small.txt.
ToolRun onSmall(std::vector<std::string> args) {
  // The shared arguments go at the end, so each test's own list starts with the subcommand.
  args.push_back("--plain");
  args.push_back(fixture("small.txt"));
  return runTool(args);
}

// The part that both JSON tests share. It breaks off right after the resort's "selected": so that
// each test can add its own index, 1 for Sarti or 0 for Polihrono, and continue the object from
// there.
const std::string DepartureAndResort = R"({
  "departure": {
    "items": [
      "Novi Sad",
      "Beograd"
    ],
    "selected": 1
  },
  "resort": {
    "items": [
      "Polihrono",
      "Sarti"
    ],
    "selected": )";

// Without choices the defaults are not simply the first items: departure and resort both start at
// index 1. The house starts at 0, the entry for all houses.
TEST(SelectorsTool, StartUpJson) {
  const ToolRun run = onSmall({"selectors", "--json"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, DepartureAndResort + R"(1
  },
  "house": {
    "items": [
      "Sve kuće",
      "Vila Olga",
      "Vila Marija"
    ],
    "selected": 0
  },
  "month": {
    "items": [
      "Jun",
      "Jul"
    ],
    "selected": 0
  },
  "shift": {
    "items": [
      "05.06-15.06",
      "15.06-25.06",
      "25.06-05.07"
    ],
    "selected": 0
  }
}
)");
}

TEST(SelectorsTool, CascadeJson) {
  const ToolRun run = onSmall({"selectors", "--json", "--resort", "Polihrono", "--house", "Vila Eleni", "--month", "Jul"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, DepartureAndResort + R"(0
  },
  "house": {
    "items": [
      "Sve kuće",
      "Vila Eleni"
    ],
    "selected": 1
  },
  "month": {
    "items": [
      "Jun",
      "Jul"
    ],
    "selected": 1
  },
  "shift": {
    "items": [
      "25.06-05.07"
    ],
    "selected": 0
  }
}
)");
}

TEST(SelectorsTool, EmptyShiftSelectorHasNoSelection) {
  // Vila Marija offers nothing in July's first half; in July only 05.07-15.07.
  ToolRun run = onSmall({"selectors", "--json", "--house", "Vila Marija", "--month", "Jul"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Looks just for the shift block, including its exact line breaks and indentation; the other
  // selectors are not compared.
  EXPECT_NE(run.out.find("\"shift\": {\n    \"items\": [\n      \"05.07-15.07\"\n    ],\n    \"selected\": 0"),
            std::string::npos)
      << run.out;
  // The second house, "x", is no item either, which alone would give exit code 1. The expected 2
  // shows that the repeated option is refused as a usage error first.
  run = onSmall({"selectors", "--json", "--resort", "Polihrono", "--house", "Vila Eleni", "--month", "Jun", "--house", "x"});
  EXPECT_EQ(run.exitCode, 2);  // an option given twice
}

// The star marks the selected item, and the others are indented to the same column. June has three
// shifts for all houses but two for Vila Marija, so the house filters the shifts as well.
TEST(SelectorsTool, PlainText) {
  const ToolRun run = onSmall({"selectors", "--resort", "Sarti", "--house", "Vila Marija"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "departure:\n"
            "    Novi Sad\n"
            "  * Beograd\n"
            "resort:\n"
            "    Polihrono\n"
            "  * Sarti\n"
            "house:\n"
            "    Sve kuće\n"
            "    Vila Olga\n"
            "  * Vila Marija\n"
            "month:\n"
            "  * Jun\n"
            "    Jul\n"
            "shift:\n"
            "  * 05.06-15.06\n"
            "    15.06-25.06\n");
}

// An unknown item gives exit code 1 and nothing on standard output. The message names the option,
// quotes the value and lists the valid items in selector order.
TEST(SelectorsTool, UnknownChoiceListsTheItems) {
  ToolRun run = onSmall({"selectors", "--resort", "Kalithea"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "kalkulo-tool: --resort \"Kalithea\" is not an item of the selector; choose one of: \"Polihrono\" "
            "\"Sarti\"\n");
  // The houses offered are those of the resort picked before.
  run = onSmall({"selectors", "--resort", "Polihrono", "--house", "Vila Olga"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "kalkulo-tool: --house \"Vila Olga\" is not an item of the selector; choose one of: \"Sve kuće\" "
            "\"Vila Eleni\"\n");
  run = onSmall({"selectors", "--month", "Maj"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "kalkulo-tool: --month \"Maj\" is not an item of the selector; choose one of: \"Jun\" \"Jul\"\n");
}

TEST(SelectorsTool, EmptyPriceListJson) {
  // No section holds anything: resort and month without selection.
  const ToolRun run = runTool({"selectors", "--json", "--plain", fixture("empty.txt")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The house list keeps its fixed entry for all houses even without data, so index 0 is valid
  // there. The empty lists have null as their selection, not a number.
  EXPECT_EQ(run.out, R"({
  "departure": {
    "items": [],
    "selected": null
  },
  "resort": {
    "items": [],
    "selected": null
  },
  "house": {
    "items": [
      "Sve kuće"
    ],
    "selected": 0
  },
  "month": {
    "items": [],
    "selected": null
  },
  "shift": {
    "items": [],
    "selected": null
  }
}
)");
}

}  // namespace
}  // namespace kalkulo

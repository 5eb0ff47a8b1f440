// kalkulo-tool compare, run as a program on plain price lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/tool_run.h"

namespace {

using kalkulo::tooltest::runTool;
using kalkulo::tooltest::ToolRun;

// Each test builds a command line, hands it to compare(), which runs the tool as a separate
// program, and then judges the exit code, standard output and standard error. Most tests share one
// price list, and some add an availability file, so the same shifts and prices turn up in several
// expectations and can be checked against each other. Output is mostly compared as whole text, so
// a change of wording, order or indentation in the tool shows up here. Exit code 0 covers empty
// results too, 1 stands for a file that cannot be read and 2 for wrong usage.
const std::string Fixture = KALKULO_TEST_DATA_DIR "/offers/compare.txt";
const std::string FixtureAvailability = KALKULO_TEST_DATA_DIR "/offers/compare-availability.TXT";
// The demo's earlier season, whose content these tests rely on.
const std::string Sample = KALKULO_TEST_DATA_DIR "/sample/cenovnik.txt";

// Takes the arguments by value because the subcommand name is inserted in front of them; callers
// pass only what follows "compare".
ToolRun compare(std::vector<std::string> args) {
  args.insert(args.begin(), "compare");
  return runTool(args);
}

// A null lowestPrice has two meanings that only the counts tell apart: 25.06-05.07 has 0 free and
// 0 sold, so nothing fits, while 15.07-25.07 has 2 sold, so everything is taken.
TEST(ToolCompare, JsonInSelectorOrder) {
  const ToolRun run = compare({Fixture, "--plain", "--availability", FixtureAvailability, "--json"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Standard error must stay empty, so that the output can be piped into a JSON reader without
  // stray notices.
  EXPECT_EQ(run.err, "");
  // The shift 25.06-05.07 touches June and July: one element, under June.
  EXPECT_EQ(run.out,
            "[\n"
            "  {\n"
            "    \"shift\": \"05.06-15.06\",\n"
            "    \"month\": \"Jun\",\n"
            "    \"lowestPrice\": 400,\n"
            "    \"freeUnits\": 1,\n"
            "    \"soldUnits\": 1\n"
            "  },\n"
            "  {\n"
            "    \"shift\": \"15.06-25.06\",\n"
            "    \"month\": \"Jun\",\n"
            "    \"lowestPrice\": 378,\n"
            "    \"freeUnits\": 2,\n"
            "    \"soldUnits\": 0\n"
            "  },\n"
            "  {\n"
            "    \"shift\": \"25.06-05.07\",\n"
            "    \"month\": \"Jun\",\n"
            "    \"lowestPrice\": null,\n"
            "    \"freeUnits\": 0,\n"
            "    \"soldUnits\": 0\n"
            "  },\n"
            "  {\n"
            "    \"shift\": \"05.07-15.07\",\n"
            "    \"month\": \"Jul\",\n"
            "    \"lowestPrice\": 380,\n"
            "    \"freeUnits\": 2,\n"
            "    \"soldUnits\": 0\n"
            "  },\n"
            "  {\n"
            "    \"shift\": \"15.07-25.07\",\n"
            "    \"month\": \"Jul\",\n"
            "    \"lowestPrice\": null,\n"
            "    \"freeUnits\": 0,\n"
            "    \"soldUnits\": 2\n"
            "  }\n"
            "]\n");
}

TEST(ToolCompare, TextByBus) {
  // The fare changes which shift wins. Without the bus 378 (15.06-25.06) beats 380 (05.07-15.07);
  // with it the same shifts cost 468 and 450, so the mark belongs to the July one. The free and
  // sold counts stay as in the JSON test.
  const ToolRun run = compare({Fixture, "--plain", "--bus", "--departure", "Beograd", "--availability", FixtureAvailability});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "Jun 05.06-15.06: 500€ (Vila A, studio), free 1, sold 1\n"
            "Jun 15.06-25.06: 468€ (Vila A, studio, 10% discount), free 2, sold 0\n"
            "Jun 25.06-05.07: nothing fits\n"
            "Jul 05.07-15.07: 450€ (Vila A, studio, 10% per person discount), free 2, sold 0 <- cheapest\n"
            "Jul 15.07-25.07: all sold (2)\n");
}

TEST(ToolCompare, PartyHouseAndResort) {
  const ToolRun house =
      compare({Fixture, "--plain", "--house", "Vila B", "--adults", "2", "--children-6-12", "2", "--json"});
  EXPECT_EQ(house.exitCode, 0) << house.err;
  // The comma after the number is part of the search, so 700 cannot be satisfied by a price such
  // as 7000.
  EXPECT_NE(house.out.find("\"lowestPrice\": 700,"), std::string::npos) << house.out;
  EXPECT_NE(house.out.find("\"lowestPrice\": 1100,"), std::string::npos) << house.out;

  // An unknown resort is an empty result and no error: exit code 0, with an empty array in JSON
  // and a sentence in text.
  const ToolRun nowhere = compare({Fixture, "--plain", "--resort", "Nigde", "--json"});
  EXPECT_EQ(nowhere.exitCode, 0) << nowhere.err;
  EXPECT_EQ(nowhere.out, "[]\n");
  const ToolRun nowhereText = compare({Fixture, "--plain", "--resort", "Nigde"});
  EXPECT_EQ(nowhereText.exitCode, 0) << nowhereText.err;
  EXPECT_EQ(nowhereText.out, "No shift is offered for this resort and house.\n");

  // The sample's default selection: Sarti, all houses, two adults.
  const ToolRun sample = compare({Sample, "--plain"});
  EXPECT_EQ(sample.exitCode, 0) << sample.err;
  // rfind with start position 0 can match only at the beginning, so this asks whether the output
  // starts with this shift.
  EXPECT_EQ(sample.out.rfind("Maj 10.05-20.05: ", 0), 0u) << sample.out;
  EXPECT_NE(sample.out.find(" <- cheapest\n"), std::string::npos) << sample.out;
}

TEST(ToolCompare, AllHousesAsText) {
  // The counts per house add up to those of the other tests: for 05.06-15.06 Vila A has 1 free and
  // Vila B 1 sold, which JsonInSelectorOrder sees as 1 and 1. The cheapest mark is given per shift
  // across the houses here (378 against 500, 380 against 420), not once for the whole list as in
  // TextByBus.
  const ToolRun run = compare({Fixture, "--plain", "--all-houses", "--availability", FixtureAvailability});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "Vila A\n"
            "  Jun 05.06-15.06: 400\u20ac (Vila A, studio), free 1, sold 0 <- cheapest\n"
            "  Jun 15.06-25.06: 378\u20ac (Vila A, studio, 10% discount), free 1, sold 0 <- cheapest\n"
            "  Jun 25.06-05.07: nothing fits\n"
            "  Jul 05.07-15.07: 380\u20ac (Vila A, studio), free 1, sold 0 <- cheapest\n"
            "  Jul 15.07-25.07: all sold (1)\n"
            "Vila B\n"
            "  Jun 05.06-15.06: all sold (1)\n"
            "  Jun 15.06-25.06: 500\u20ac (Vila B, studio), free 1, sold 0\n"
            "  Jun 25.06-05.07: nothing fits\n"
            "  Jul 05.07-15.07: 420\u20ac (Vila B, studio), free 1, sold 0\n"
            "  Jul 15.07-25.07: all sold (1)\n");

  const ToolRun nowhere = compare({Fixture, "--plain", "--all-houses", "--resort", "Nigde"});
  EXPECT_EQ(nowhere.exitCode, 0) << nowhere.err;
  // The sentence leaves out the house, unlike the one for a single selection, since no house can
  // be chosen together with --all-houses.
  EXPECT_EQ(nowhere.out, "No shift is offered for this resort.\n");
  const ToolRun nowhereJson = compare({Fixture, "--plain", "--all-houses", "--resort", "Nigde", "--json"});
  EXPECT_EQ(nowhereJson.out, "[]\n");

  // One house and all of them together is a usage error.
  const ToolRun both = compare({Fixture, "--plain", "--all-houses", "--house", "Vila A"});
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_EQ(both.out, "");
  // The message has to name the option that clashes, not just fail.
  EXPECT_NE(both.err.find("--house"), std::string::npos) << both.err;
}

TEST(ToolCompare, AllHousesJsonIsCompareJsonOfEachHouse) {
  // Each house's elements are compare --json's for that house, with its
  // house in front, under every shift the house offers.
  const std::vector<std::string> party = {"--plain", "--bus", "--departure", "Novi Sad", "--availability",
                                          FixtureAvailability};
  std::vector<std::string> args = {Fixture, "--all-houses", "--json"};
  // The same party options go to both kinds of run; a difference between them would make the
  // comparison below meaningless.
  args.insert(args.end(), party.begin(), party.end());
  const ToolRun all = compare(args);
  // ASSERT stops the test here, because parsing the output of a failed run would throw.
  ASSERT_EQ(all.exitCode, 0) << all.err;
  // ordered_json keeps the keys as written. Plain json sorts them, which would put freeUnits
  // before house and defeat the check of the first key below.
  const nlohmann::ordered_json resort = nlohmann::ordered_json::parse(all.out);
  // Five shifts for each of two houses.
  ASSERT_EQ(resort.size(), 10u);
  for (const char* house : {"Vila A", "Vila B"}) {
    SCOPED_TRACE(house);
    std::vector<std::string> one = {Fixture, "--house", house, "--json"};
    one.insert(one.end(), party.begin(), party.end());
    const ToolRun run = compare(one);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    nlohmann::ordered_json expected = nlohmann::ordered_json::parse(run.out);
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    // The entry is a copy, so erasing its house leaves the parsed result whole for the second
    // house.
    for (nlohmann::ordered_json entry : resort) {
      if (entry["house"] != house) continue;
      EXPECT_EQ(entry.begin().key(), "house");
      entry.erase("house");
      rows.push_back(entry);
    }
    // Comparing whole arrays also checks the number and order of the shifts, not only their
    // contents.
    EXPECT_EQ(rows, expected);
  }
}

TEST(ToolCompare, UsageAndBadInput) {
  // An option that compare does not take, a party size that is refused, and no price list at all.
  const std::vector<std::string> usageErrors[] = {
      {Fixture, "--plain", "--shift", "05.06-15.06"}, {Fixture, "--plain", "--adults", "7"}, {"--plain"}};
  for (const std::vector<std::string>& args : usageErrors) {
    const ToolRun run = compare(args);
    // The last argument labels a failure, as it differs in each of the three cases.
    EXPECT_EQ(run.exitCode, 2) << args.back();
    EXPECT_EQ(run.out, "") << args.back();
    EXPECT_NE(run.err, "") << args.back();
  }
  // The usage is right here and only the file is absent, hence 1 instead of 2. The message must
  // name the file, which matters when two are given, as in the next run.
  const ToolRun missing = compare({KALKULO_TEST_DATA_DIR "/offers/no-such-file.txt", "--plain"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("no-such-file.txt"), std::string::npos) << missing.err;
  const ToolRun noAvailability =
      compare({Fixture, "--plain", "--availability", KALKULO_TEST_DATA_DIR "/offers/no-such-file.TXT"});
  EXPECT_EQ(noAvailability.exitCode, 1);
  EXPECT_EQ(noAvailability.out, "");
  EXPECT_NE(noAvailability.err.find("no-such-file.TXT"), std::string::npos) << noAvailability.err;
}

}  // namespace

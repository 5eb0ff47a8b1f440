// Publishing an availability file: the lines a client would misread, and a
// new name whose stamp no client has processed.
#include "availability/publish.h"

#include <gtest/gtest.h>

#include "availability/refresh.h"

namespace kalkulo {
namespace {

using Kind = AvailabilityProblem::Kind;

struct Case {
  const char* bytes;
  std::vector<AvailabilityProblem::Kind> kinds;  // in order, with lines 1, 2, ... as listed below
  std::vector<std::size_t> lines;
};

TEST(AvailabilityCheck, EachLineAClientWouldMisreadIsNamed) {
  const std::vector<Case> cases = {
      {"1,SOL,20260530,20260609,1,S,1\n\"2\",\"SOL\",\"20260609\",\"x\",\"1\",\"S\",\"0\"\r\n", {}, {}},
      {"\n", {Kind::TooFewFields}, {1}},
      {"1,SOL,20260530,x,1,S\n", {Kind::TooFewFields}, {1}},
      {"ok,SOL,20261330,x,1,S,1\n", {Kind::NoDate}, {1}},
      {"ok,SOL,20260530,x,1,S,ima\n", {Kind::NoCount}, {1}},
      {"ok,SOL,20260530,x,1,S, -3\n", {}, {}},
      {"ok,SOL,20260530,x,1,S,1\nok,SOL,20260530,x,1,S,1", {Kind::NoLineFeed}, {2}},
      {"ok,SOL,2026\xff" "0530,x,1,S,1\n", {Kind::NotUtf8}, {1}},
  };
  for (const Case& c : cases) {
    const std::vector<AvailabilityProblem> problems = checkAvailabilityFile(c.bytes, 1000, 1000);
    ASSERT_EQ(problems.size(), c.kinds.size()) << c.bytes;
    for (std::size_t i = 0; i < problems.size(); ++i) {
      EXPECT_EQ(problems[i].kind, c.kinds[i]) << c.bytes;
      EXPECT_EQ(problems[i].line, c.lines[i]) << c.bytes;
    }
  }
  const std::string zero("ok,SOL,20260530,x,1,S,1\nok\0,x\n", 30);
  const std::vector<AvailabilityProblem> problems = checkAvailabilityFile(zero, 1000, 1000);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].kind, Kind::NoLineFeed);
  EXPECT_EQ(problems[1].kind, Kind::ZeroByte);
  EXPECT_EQ(problems[1].line, 2u);

  EXPECT_EQ(checkAvailabilityFile("a,b,0101,d,e,f,1\na,b,0101,d,e,f,1\n", 10, 1000)[0].kind, Kind::TooLarge);
  EXPECT_EQ(checkAvailabilityFile("a,b,0101,d,e,f,1\na,b,0101,d,e,f,1\n", 1000, 1)[0].kind, Kind::TooManyLines);
}

// The tool and the client read field 7 with one reader: what the tool
// takes, the client reads as it looks; what the client would misread, the
// tool refuses, saying what the client would read.
TEST(AvailabilityCheck, TheCountIsReadAsTheClientReadsIt) {
  const struct {
    const char* count;
    bool taken;
    std::int32_t clientReads;
  } cases[] = {
      {"1", true, 1},       {"$1F", true, 31},      {"%101", true, 5},    {" +7", true, 7},
      {"\t-3", true, -3},    {"0", true, 0},         {"12 ", true, 12},    {"0x10", false, 0},
      {"12kom", false, 12}, {"1.5", false, 1},      {"$", false, 0},      {"", false, 0},
      {"$1G", false, 1},    {"%12", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const std::string line = std::string("x,SOL,20260530,x,1,S,") + c.count + "\n";
    const std::vector<AvailabilityProblem> problems = checkAvailabilityFile(line, 1000, 1000);
    EXPECT_EQ(problems.empty(), c.taken);
    const Availability records = decodeAvailability(line);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].units.size(), 1u);
    EXPECT_EQ(records[0].units[0].available, c.clientReads);
    if (!c.taken) {
      ASSERT_EQ(problems.size(), 1u);
      EXPECT_EQ(problems[0].kind, Kind::NoCount);
      EXPECT_EQ(problems[0].readAs, c.clientReads);
    }
  }
}

TEST(AvailabilityName, TheStampDiffersFromEveryListedOne) {
  std::tm time{};
  time.tm_year = 2026 - 1900;
  time.tm_mon = 11;
  time.tm_mday = 31;
  time.tm_hour = 23;
  time.tm_min = 59;
  time.tm_isdst = -1;
  EXPECT_EQ(newAvailabilityName(time, {}), "12312359-2026.TXT");
  // Taken: the minute moves on, over the year's end.
  EXPECT_EQ(newAvailabilityName(time, {availabilityStamp("12312359-2025.TXT")}), "01010000-2027.TXT");
  // A file of another name with that stamp counts too.
  EXPECT_EQ(newAvailabilityName(time, {u"12312359", u"01010000"}), "01010001-2027.TXT");
}

}  // namespace
}  // namespace kalkulo

// The content checker: a clean list, and one fault at a time in the small
// fixture, each with the exact lines the checker reports.
#include "pricelist/check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pricelist_fixture.h"

namespace kalkulo {
namespace {

using Lines = std::vector<std::string>;

std::vector<std::string> report(std::u16string_view text) {
  std::vector<std::string> out;
  for (const ContentProblem& p : checkPriceList(text)) {
    out.push_back(std::to_string(p.line) + ": " + p.message);
  }
  return out;
}

// Sets field k (from 1) of line n (from 1).
void setField(Lines& lines, std::size_t n, std::size_t k, const std::string& value) {
  std::string& line = lines.at(n - 1);
  std::size_t start = 0;
  for (std::size_t i = 1; i < k; ++i) {
    start = line.find(',', start) + 1;
  }
  const std::size_t end = line.find(',', start);
  line.replace(start, end == std::string::npos ? std::string::npos : end - start, value);
}

TEST(CheckPriceList, CleanListsHaveNoProblems) {
  EXPECT_EQ(report(testing::crlf(testing::smallLines())), Lines{});
  EXPECT_EQ(report(testing::sampleText()), Lines{});
  EXPECT_EQ(report(testing::shippedSampleText()), Lines{});
}

struct CheckCase {
  const char* name;
  std::function<void(Lines&)> change;
  Lines expected;
};

class CheckFault : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckFault, Reported) {
  Lines lines = testing::smallLines();
  GetParam().change(lines);
  EXPECT_EQ(report(testing::crlf(lines)), GetParam().expected);
}

const std::string NoSubHeader =
    "block has no sub-header row (the row after a column-header row must have an empty field 1 and a non-empty "
    "field 9)";
const std::string NoUnitRow =
    "block has no unit row (the block's resort and house come from the second row after the column-header row)";

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckFault,
    ::testing::Values(
        CheckCase{"shortHeader", [](Lines& l) { l[0] = "datum cenovnika,01.04.2026,x,2.5c"; },
                  {"1: header line has 4 fields; at least 6 are needed (field 6 holds the season's year)",
                   "1: grid is 4 fields wide; price columns start at field 9"}},
        CheckCase{"dateBeyond30", [](Lines& l) { setField(l, 1, 2, "01.04.2026-izmena"); },
                  {"1: price-list date \"01.04.2026-izmena\" ends after character 30 of the text; only "
                   "\"01.04.2026-izm\" is used"}},
        CheckCase{"yearNotANumber", [](Lines& l) { setField(l, 1, 6, "leto"); },
                  {"1: season's year \"leto\" is not a year from 1601 to 9999"}},
        CheckCase{"missingTerminator", [](Lines& l) { l.pop_back(); },
                  {"26: missing terminator line: the text has 3 of the 4 \"@\" lines that end its sections"}},
        CheckCase{"surplusTerminator", [](Lines& l) { l.push_back("@,,"); },
                  {"28: surplus terminator line after the 4th; it is not read"}},
        CheckCase{"lineFeedOnly", [](Lines& l) { l[3] += "\nNiš,50,25"; },
                  {"4: line ends with LF only, not CR LF; it is read together with the next line"}},
        CheckCase{"euroPlaceWithoutFare", [](Lines& l) { l[13] += ",Zrenjanin"; },
                  {"14: departure place \"Zrenjanin\" in the euro class header has no transport price"}},
        CheckCase{"noSubHeader", [](Lines& l) { l.erase(l.begin() + 20); }, {"20: " + NoSubHeader}},
        CheckCase{"noUnitRowAtEnd", [](Lines& l) { l.erase(l.begin() + 25); }, {"24: " + NoUnitRow}},
        CheckCase{"headerAfterHeader", [](Lines& l) { l.erase(l.begin() + 17, l.begin() + 19); },
                  {"17: " + NoSubHeader, "17: " + NoUnitRow}},
        CheckCase{"droppedColumnHeader", [](Lines& l) { setField(l, 24, 9, ""); },
                  {"24: column-header row with an empty field 9 is dropped; the rows below join the previous block"}},
        CheckCase{"periodForm", [](Lines& l) { setField(l, 17, 10, "5.06-15.06"); },
                  {"17: shift period \"5.06-15.06\" in field 10 is not DD.MM-DD.MM"}},
        CheckCase{"periodNoDate", [](Lines& l) { setField(l, 20, 12, "31.06-29.02"); },
                  {"20: shift period \"31.06-29.02\" in field 12: \"31.06\" is not a date in 2026",
                   "20: shift period \"31.06-29.02\" in field 12: \"29.02\" is not a date in 2026"}},
        CheckCase{"periodBackwards", [](Lines& l) { setField(l, 20, 12, "15.07-05.07"); },
                  {"20: shift period \"15.07-05.07\" in field 12 ends before it starts"}},
        CheckCase{"capacityLeadingZero", [](Lines& l) { setField(l, 22, 4, "02"); },
                  {"22: capacity \"02\" is not plain decimal digits; it never matches a party size"}},
        CheckCase{"capacityBlank", [](Lines& l) { setField(l, 22, 4, "2 "); },
                  {"22: capacity \"2 \" is not plain decimal digits; it never matches a party size"}},
        CheckCase{"percentClassUndefined", [](Lines& l) { setField(l, 23, 6, "5"); },
                  {"23: percent discount class 5 is not defined"}},
        CheckCase{"euroClassUndefined", [](Lines& l) { setField(l, 19, 7, "B"); },
                  {"19: euro discount class \"B\" is not defined"}},
        CheckCase{"unitBeforeFirstBlock",
                  [](Lines& l) { l.insert(l.begin() + 16, "Sarti,Vila Zora,studio,2,0,1,,k,100"); },
                  {"17: unit row before the first column-header row; its prices belong to no shift"}}),
    [](const ::testing::TestParamInfo<CheckCase>& p) { return std::string(p.param.name); });

TEST(CheckPriceList, RawTexts) {
  std::u16string text = testing::crlf(testing::smallLines());
  text.resize(text.size() - 2);
  EXPECT_EQ(report(text), Lines{"27: last line does not end with CR LF"});

  EXPECT_EQ(report(u""), (Lines{"1: header line has 1 field; at least 6 are needed (field 6 holds the season's year)",
                                "1: grid is 1 field wide; price columns start at field 9",
                                "1: missing terminator line: the text has 0 of the 4 \"@\" lines that end its sections"}));

  // A file saved with LF line ends is one long line to the program.
  EXPECT_EQ(report(u"datum cenovnika,01.04.2026,x,2.5c,y,2026,,,\n@\n@\n@\n@\n"),
            (Lines{"1: line ends with LF only, not CR LF; it is read together with the next line",
                   "2: line ends with LF only, not CR LF; it is read together with the next line",
                   "3: line ends with LF only, not CR LF; it is read together with the next line",
                   "4: line ends with LF only, not CR LF; it is read together with the next line",
                   "5: last line ends with LF only, not CR LF",
                   "5: missing terminator line: the text has 0 of the 4 \"@\" lines that end its sections"}));
}

}  // namespace
}  // namespace kalkulo

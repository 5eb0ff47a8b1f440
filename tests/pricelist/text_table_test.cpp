// TextTable: rows cut to the grid width, missing fields empty, and nothing
// readable outside the rectangle.
#include "pricelist/text_table.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace kalkulo {
namespace {

TEST(TextTable, CellsAndBounds) {
  TextTable table(1, 4);
  table.appendRow(u"a,b,c,d,e,f");  // cut after field 4
  table.appendRow(u"x,,y");         // field 4 missing
  table.appendRow(u"");             // an empty line: one empty field
  table.reserve(100, 100, 10);      // a hint only; rows stay as they are
  table.appendRow(u",,,");
  ASSERT_EQ(table.rowCount(), 4u);
  EXPECT_EQ(table.endRow(), 5u);
  struct Case {
    std::size_t row;
    std::size_t field;
    const char* expected;
  };
  for (const Case& c : {Case{1, 1, "a"}, Case{1, 4, "d"}, Case{1, 5, ""}, Case{2, 2, ""}, Case{2, 3, "y"},
                        Case{2, 4, ""}, Case{3, 1, ""}, Case{4, 4, ""}, Case{0, 1, ""}, Case{5, 1, ""},
                        Case{1, 0, ""}, Case{static_cast<std::size_t>(-1), 1, ""}}) {
    EXPECT_EQ(utf16ToUtf8(table.cell(c.row, c.field)), c.expected) << c.row << "," << c.field;
  }
  EXPECT_EQ(utf16ToUtf8(table.rowText(1)), "a,b,c,d");
  EXPECT_EQ(utf16ToUtf8(table.rowText(2)), "x,,y");
  EXPECT_EQ(utf16ToUtf8(table.rowText(3)), "");
  EXPECT_EQ(utf16ToUtf8(table.rowText(4)), ",,,");
  EXPECT_EQ(utf16ToUtf8(table.rowText(9)), "");
  EXPECT_GT(table.memoryBytes(), sizeof(TextTable));
}

// The row range is empty for a table without rows, also when its first row is
// 0, so that a loop over it reads nothing.
TEST(TextTable, RowRangeOfATableWithoutRows) {
  for (const std::size_t first : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
    TextTable table(first, 3);
    EXPECT_EQ(table.endRow(), first) << first;
    std::size_t visited = 0;
    for (std::size_t r = table.firstRow(); r < table.endRow(); ++r) {
      ++visited;
    }
    EXPECT_EQ(visited, 0u) << first;
    table.appendRow(u"a,b");
    EXPECT_EQ(table.endRow(), first + 1) << first;
    EXPECT_TRUE(table.hasRow(table.endRow() - 1));
    EXPECT_FALSE(table.hasRow(table.endRow()));
  }
}

TEST(TextTable, NoRowsAndNoColumns) {
  const TextTable empty(0, 3);
  EXPECT_EQ(empty.rowCount(), 0u);
  EXPECT_FALSE(empty.hasRow(0));
  EXPECT_EQ(empty.cell(0, 1), u"");

  TextTable narrow(0, 0);
  narrow.appendRow(u"a,b");
  EXPECT_EQ(narrow.rowCount(), 1u);
  EXPECT_EQ(narrow.cell(0, 1), u"");
  EXPECT_EQ(narrow.rowText(0), u"");
}

}  // namespace
}  // namespace kalkulo

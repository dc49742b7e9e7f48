// The grid's row record: cells split at the separator, joined back as four, cut at the limit.
#include "editors/TreeListItemData.h"

#include <gtest/gtest.h>

TEST(TreeListItemData, CellsSplitJoinAndCut)
{
    CTreeListItemData record;
    record.m_text = CString("a") + '\xB6' + "b";
    EXPECT_EQ(CString("b"), record.GetColumnText(1));
    EXPECT_EQ(CString(""), record.GetColumnText(2));
    EXPECT_EQ(CString(""), record.GetColumnText(-1));
    record.m_text = "a";
    EXPECT_TRUE(record.SetColumnText(3, "alt"));
    EXPECT_EQ(CString("a") + '\xB6' + '\xB6' + '\xB6' + "alt", record.m_text);
    EXPECT_FALSE(record.SetColumnText(4, "x"));
    // A text longer than a cell holds is cut, not overrun.
    EXPECT_TRUE(record.SetColumnText(1, CString('x', 5000)));
    EXPECT_EQ(kMaxCellText, record.GetColumnText(1).GetLength());
    EXPECT_EQ(CString("alt"), record.GetColumnText(3));
    record.SetColour(0x123456, -1);
    EXPECT_EQ(0x123456u, record.GetColour(3));
    EXPECT_EQ(0u, record.GetColour(4));
}

// A cell text holding the separator byte (a Greek, Thai or East Asian letter) stays one cell.
TEST(TreeListItemData, CellsHoldingTheSeparatorStayWhole)
{
    for (const char* text : {"Q\xB6" "A", "\xB6\xE8\xE7\xED\xE1", "\xA4\xB6\xA4\xE5", "\x01s", "\xB6"}) {
        CTreeListItemData record;
        for (int column = 0; column < kTreeListColumns; ++column)
            ASSERT_TRUE(record.SetColumnText(column, CString(text) + char('0' + column)));
        for (int column = 0; column < kTreeListColumns; ++column)
            EXPECT_EQ(CString(text) + char('0' + column), record.GetColumnText(column)) << text;
    }
}

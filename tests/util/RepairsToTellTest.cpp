// The repairs a start could not tell, kept for the next one: what is written reads back whole,
// a file damaged anywhere gives the messages before the damage and never more than its bounds,
// and an empty list leaves no file behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/util/TestSupport.h"
#include "util/RepairsToTell.h"

namespace {

const char kHeader[] = "Barwright repairs to tell 1\n";

std::string Entry(unsigned id, const std::string& list)
{
    return std::to_string(id) + " " + std::to_string(list.size()) + "\n" + list + "\n";
}

}  // namespace

TEST(RepairsToTell, AFileGivesTheMessagesBeforeAnyDamage)
{
    const std::string first = Entry(33331, "C:\\Site\\ news.html, main.js\nRemoved from C:\\Site\\ old.gif");
    const std::string second = Entry(33333, "Left as found in C:\\Links\\");
    const struct {
        const char* what;
        std::string bytes;
        std::size_t messages;
    } cases[] = {
        {"whole", kHeader + first + second, 2},
        {"another header", "Barwright repairs to tell 2\n" + first, 0},
        {"cut inside the second list", kHeader + first + second.substr(0, second.size() - 5), 1},
        {"cut before the second list's line end", kHeader + first + second.substr(0, second.size() - 1), 1},
        {"a length past the end", kHeader + std::string("33331 9999\nshort\n"), 0},
        {"a length over the bound", kHeader + std::string("33331 99999999\n"), 0},
        {"no id", kHeader + std::string(" 5\nabcde\n"), 0},
        {"id 0", kHeader + Entry(0, "abc"), 0},
        {"an id past the string ids", kHeader + Entry(70000, "abc"), 0},
        {"a NUL in the list", kHeader + first + Entry(33332, std::string("a\0b", 3)), 1},
        {"a list longer than it says", kHeader + std::string("33331 3\nabcdef\n") + second, 0},
    };
    for (const auto& each : cases) {
        const std::vector<RepairMessage> messages = ParseRepairsToTell(each.bytes);
        EXPECT_EQ(each.messages, messages.size()) << each.what;
        if (!messages.empty()) {
            EXPECT_EQ(33331u, messages[0].messageId) << each.what;
            EXPECT_STREQ("C:\\Site\\ news.html, main.js\nRemoved from C:\\Site\\ old.gif", messages[0].list.GetString())
                << each.what;
        }
    }
    // However many a file names, no more than the bound are believed.
    std::string many = kHeader;
    for (std::size_t i = 0; i < kMaxRepairsToTell + 5; ++i)
        many += Entry(33331, "x");
    EXPECT_EQ(kMaxRepairsToTell, ParseRepairsToTell(many).size());
}

TEST(RepairsToTell, WhatIsKeptReadsBackAndNothingLeftRemovesTheFile)
{
    ScratchFolder dir;
    const CString path = dir / "RepairsToTell.txt";
    std::vector<RepairMessage> kept(2);
    kept[0].messageId = 33332;
    kept[0].list = "C:\\Projects\\Default\\ bar_off.qtw, bar_on.qtw";
    kept[1].messageId = 33333;
    kept[1].list = "Left as found in C:\\Links\\\nThis list is kept in C:\\notes.txt";
    ASSERT_TRUE(SaveRepairsToTell(path, kept));
    const std::vector<RepairMessage> read = LoadRepairsToTell(path);
    ASSERT_EQ(2u, read.size());
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(kept[i].messageId, read[i].messageId);
        EXPECT_STREQ(kept[i].list.GetString(), read[i].list.GetString());
    }
    EXPECT_TRUE(SaveRepairsToTell(path, {}));
    EXPECT_FALSE(CFileUtils::FileExists(path));
    EXPECT_TRUE(LoadRepairsToTell(path).empty());
    EXPECT_TRUE(dir.Leftovers().empty());
}

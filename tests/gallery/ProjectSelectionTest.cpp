/*
 * Checks how a project's graphics are selected by path. One test runs separator clean-up over a
 * table of paths; the other takes a single selection through adding, reordering and removing until
 * it is empty. Each step of that second test starts from the list the steps before it left, so its
 * order matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gallery/ProjectSelection.h"
#include "tests/util/TestSupport.h"

namespace {

// Copies the paths in selection order, so one comparison checks both content and order.
std::vector<std::string> Paths(const CProjectSelection& selection)
{
    std::vector<std::string> paths;
    for (const CString& path : selection.GetPaths())
        paths.push_back(S(path));
    return paths;
}

TEST(ProjectSelectionTest, SeparatorsAreNormalisedOrTheTextIsLeftAlone)
{
    // Slashes become backslashes and a run of them becomes one, even at the start: \\server/share
    // ends as \server\share.
    struct Case {
        const char* in;
        bool changed;
        const char* out;
    } cases[] = {
        {"C:/T//Site (Project)\\\\home.qtw", true, "C:\\T\\Site (Project)\\home.qtw"},
        {"\\\\server/share", true, "\\server\\share"},
        {"home.qtw", false, "home.qtw"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        CString path = c.in;
        // Rewrites path in place, so this call must come before the check of the text.
        EXPECT_EQ(NormalizeSeparators(path), c.changed) << c.in;
        EXPECT_EQ(S(path), c.out) << c.in;
    }
}

TEST(ProjectSelectionTest, OneFileIsSelectedOnceAndTheFirstIsTheEditedGraphic)
{
    CProjectSelection selection;
    EXPECT_FALSE(selection.CanApply("C:\\P\\a.qtw"));
    EXPECT_TRUE(selection.Add("C:\\P\\a.qtw"));
    EXPECT_TRUE(selection.Add("C:\\P\\b.qtw"));
    // Another spelling of a selected file is the same file.
    EXPECT_FALSE(selection.Add("c:/p//A.QTW"));
    // Only the first selected file can be applied, and here too the spelling may differ.
    EXPECT_TRUE(selection.CanApply("C:/P/a.qtw"));
    EXPECT_FALSE(selection.CanApply("C:\\P\\b.qtw"));

    // A project whose graphics are partly selected adds only the missing ones, in its order.
    const std::vector<CString> added = selection.AddAll({"C:\\P\\c.qtw", "C:\\P\\b.qtw", "C:\\P\\d.qtw"});
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(Paths(selection), (std::vector<std::string>{"C:\\P\\a.qtw", "C:\\P\\b.qtw", "C:\\P\\c.qtw", "C:\\P\\d.qtw"}));

    EXPECT_TRUE(selection.MoveToFront("C:\\P\\c.qtw"));
    EXPECT_FALSE(selection.MoveToFront("C:\\P\\c.qtw"));  // already first
    EXPECT_EQ(S(selection.GetFirst()), "C:\\P\\c.qtw");

    // Unselecting the first makes the next one the edited graphic; the last leaves nothing.
    bool firstChanged = false;
    EXPECT_TRUE(selection.Remove("C:\\P\\c.qtw", firstChanged));
    EXPECT_TRUE(firstChanged);
    // firstChanged is still true from the call before, so the false below shows that Remove resets
    // it.
    EXPECT_TRUE(selection.Remove("C:\\P\\d.qtw", firstChanged));
    EXPECT_FALSE(firstChanged);
    EXPECT_FALSE(selection.Remove("C:\\P\\x.qtw", firstChanged));
    selection.Remove("C:\\P\\b.qtw", firstChanged);
    selection.Remove("C:\\P\\a.qtw", firstChanged);
    // Removing the last file reports no change of first, as no other file takes its place.
    EXPECT_FALSE(firstChanged);
    EXPECT_TRUE(selection.IsEmpty());
}

}  // namespace

// Each end-to-end test works in a copy of the whole program root (some 45 MB): the copies of a
// test that passed are removed when it ends, so that a run of both Windows builds does not leave
// gigabytes behind. A failed test's copies stay, to be looked at.
#include "tests/e2e/ProgramProcess.h"

#include <gtest/gtest.h>

namespace {

class RootSweeper : public ::testing::EmptyTestEventListener {
    // Copies made before a test began (a suite's own) belong to no single test: they stay.
    void OnTestStart(const ::testing::TestInfo&) override { e2e::CopiedRoots().clear(); }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        if (!test.result()->Failed()) {
            for (const auto& root : e2e::CopiedRoots()) {
                std::error_code error;
                std::filesystem::remove_all(root, error);
                if (error)
                    std::printf("the program root %s stays: %s\n", root.string().c_str(), error.message().c_str());
            }
        }
        e2e::CopiedRoots().clear();
    }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RootSweeper);
    return true;
}();

}  // namespace

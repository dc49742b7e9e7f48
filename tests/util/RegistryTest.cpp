// Runs against the real registry on Windows (a test key that the test removes) and against the
// in-memory registry of the host build.
#include <gtest/gtest.h>

#include <cstring>

#include "util/Registry.h"
#include "tests/util/TestSupport.h"

namespace {

// TearDown deletes by this same path, so the key must belong to these tests alone. RegDeleteKeyA
// refuses a key that has subkeys, so a test should store only values under it.
const char kTestKey[] = "Software\\Quor\\Barwright 1\\ApputilTest";

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        key = CreateRegKey(HKEY_CURRENT_USER, kTestKey, nullptr);
        // A fatal failure here skips the test body, but TearDown still runs, then with a null key.
        ASSERT_NE(key, nullptr);
    }
    void TearDown() override {
        CloseRegKey(key);
#ifdef _WIN32
        RegDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
#endif
    }
    HKEY key = nullptr;
    // Built with the fixture, so it is in place before SetUp makes the first registry call.
    FakeServices services;
};

TEST_F(Registry, NumbersAreCheckedForTypeAndSize) {
    ASSERT_TRUE(SetRegValue(key, "Text5", REG_SZ, reinterpret_cast<const BYTE*>("5"), 1));
    ASSERT_TRUE(SetRegDWORD(key, "Dword", 0x12345678));
    const DWORD cafe = 0xCAFE;
    ASSERT_TRUE(SetRegValue(key, "Binary", REG_BINARY, reinterpret_cast<const BYTE*>(&cafe), 4));
    const BYTE two[2] = {1, 2};
    ASSERT_TRUE(SetRegValue(key, "Binary2", REG_BINARY, two, 2));

    // Expected results of the strict and the lenient reader. Four binary bytes count as a number
    // only for GetRegDWORDOrBinary; two bytes, text and a missing value give 0 from both, so a 0
    // alone does not tell a stored zero from a refusal.
    struct Case {
        const char* name;
        DWORD dword, dwordOrBinary;
    } cases[] = {
        {"Text5", 0, 0},   {"Dword", 0x12345678, 0x12345678}, {"Binary", 0, 0xCAFE},
        {"Binary2", 0, 0}, {"Missing", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetRegDWORD(key, c.name), c.dword) << c.name;
        EXPECT_EQ(GetRegDWORDOrBinary(key, c.name), c.dwordOrBinary) << c.name;
    }
    DWORD type = 0, size = 0;
    EXPECT_TRUE(QueryRegValue(key, "Binary", &type, nullptr, &size));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(size, 4u);
    // A wrong type, a wrong size or a missing value is an ordinary result, not an internal error.
    EXPECT_TRUE(services.internalErrors.empty());
}

TEST_F(Registry, StringsAreTerminatedAndSizeChecked) {
    // The program stores strings without their terminating NUL.
    ASSERT_TRUE(SetRegValue(key, "Path", REG_SZ, reinterpret_cast<const BYTE*>("C:\\abc"), 6));
    char buffer[16];
    // With no NUL in the buffer beforehand, EXPECT_STREQ passes only if GetRegString writes the
    // terminator itself.
    std::memset(buffer, 'z', sizeof(buffer));
    DWORD size = sizeof(buffer);
    ASSERT_TRUE(GetRegString(key, "Path", buffer, &size));
    EXPECT_STREQ(buffer, "C:\\abc");
    EXPECT_GE(size, 6u);  // the ANSI functions of the platform may count a terminator they add
    EXPECT_LE(size, 7u);

    // The size is capacity on the way in and length on the way out, so it is set again before each
    // call.
    size = 6;  // exactly the value, no room for a terminator
    EXPECT_FALSE(GetRegString(key, "Path", buffer, &size));
    size = 3;
    EXPECT_FALSE(GetRegString(key, "Path", buffer, &size));
    size = sizeof(buffer);
    EXPECT_FALSE(GetRegString(key, "Missing", buffer, &size));
    // Four bytes would fit the buffer; it is the type that is refused.
    SetRegDWORD(key, "Number", 5);
    size = sizeof(buffer);
    EXPECT_FALSE(GetRegString(key, "Number", buffer, &size));
}

TEST_F(Registry, NullArgumentsRecordInternalErrors) {
    char buffer[4];
    DWORD size = sizeof(buffer);
    EXPECT_EQ(GetRegDWORD(nullptr, "x"), 0u);
    EXPECT_EQ(GetRegDWORDOrBinary(key, nullptr), 0u);
    EXPECT_FALSE(GetRegString(key, "x", nullptr, &size));
    EXPECT_FALSE(SetRegDWORD(key, nullptr, 1));
    EXPECT_FALSE(SetRegValue(key, "x", REG_BINARY, nullptr, 0));
    EXPECT_EQ(CreateRegKey(HKEY_CURRENT_USER, nullptr, nullptr), nullptr);
    EXPECT_EQ(OpenRegKey(nullptr, "x"), nullptr);
    // The results above look the same as for a missing value; the count shows that each of the
    // seven calls noticed its null.
    ASSERT_EQ(services.internalErrors.size(), 7u);
    for (const auto& error : services.internalErrors)
        EXPECT_EQ(error.second, "Registry.cpp");
    EXPECT_FALSE(CloseRegKey(nullptr));
}

TEST_F(Registry, ApplicationKeys) {
    HKEY startup = OpenStartupKey("");
    ASSERT_NE(startup, nullptr);
    CloseRegKey(startup);
    HKEY reopened = OpenRegKeyRead(HKEY_CURRENT_USER, "Software\\Quor\\Barwright 1\\Startup");
    ASSERT_NE(reopened, nullptr);
    CloseRegKey(reopened);

    HKEY options = OpenOptionsKey();
    ASSERT_NE(options, nullptr);
    CloseRegKey(options);

    EXPECT_EQ(OpenRegKeyRead(HKEY_CURRENT_USER, "Software\\Quor\\Barwright 1\\NoSuchKey"), nullptr);

    // A second handle to the fixture's key: what is written through one must be readable through
    // the other.
    HKEY sub = OpenRegKey(HKEY_CURRENT_USER, kTestKey);
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(SetRegDWORD(sub, "Running", 2));
    EXPECT_EQ(GetRegDWORD(key, "running"), 2u);  // names ignore case
    CloseRegKey(sub);
}

}  // namespace

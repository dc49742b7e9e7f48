// Characters the code page lacks, typed or pasted into a field: refused with a note, never
// turned into "?"; characters it holds go through untouched.
#include "framework/win/TextInputGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void Pump()
{
    MSG msg;
    for (int round = 0; round < 3; ++round) {
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        ::Sleep(10);
    }
}

std::string TextOf(HWND window)
{
    char text[256] = "";
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

bool PutOnClipboard(HWND owner, const wchar_t* text)
{
    if (!::OpenClipboard(owner))
        return false;
    ::EmptyClipboard();
    const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL data = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    memcpy(::GlobalLock(data), text, bytes);
    ::GlobalUnlock(data);
    const bool put = ::SetClipboardData(CF_UNICODETEXT, data) != nullptr;
    ::CloseClipboard();
    return put;
}

class TextInputGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(1252u, ::GetACP()) << "the cases are written for the Western European code page";
        ASSERT_TRUE(InstallTextInputGuard());
        field = ::CreateWindowExA(0, "EDIT", "", WS_POPUP | WS_VISIBLE | WS_BORDER, 100, 100, 300, 24, nullptr, nullptr,
                                  ::GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(field);
        ::SetForegroundWindow(field);
        ::SetFocus(field);
    }
    void TearDown() override
    {
        ::DestroyWindow(field);
        RemoveTextInputGuard();
    }
    void Type(const wchar_t* text)
    {
        for (const wchar_t* at = text; *at; ++at)
            ::PostMessageW(field, WM_CHAR, *at, 1);
        Pump();
    }
    HWND field = nullptr;
};

TEST_F(TextInputGuard, TypedCharactersTheCodePageLacksAreRefusedWithANote)
{
    const struct {
        const wchar_t* typed;
        const char* kept;        // what the field then holds, in the code page
        const wchar_t* refused;  // named in the note; null when nothing is refused
    } cases[] = {
        {L"\x00DC" L"ber uns \x20AC", "\xDC" "ber uns \x80", nullptr},
        {L"\x039C\x03B5\x03BD\x03BF\x03CD", "", L"\x03CD"},       // Greek: the note names the last refused
        {L"Menu \x041C\x0435\x043D\x044E", "Menu ", L"\x044E"},   // Cyrillic
        {L"Caf\x00E9 \x0153\x0160", "Caf\xE9 \x9C\x8A", nullptr},  // in 1252 above 0x7F
        {L"ab\x0101" L"c", "abc", L"\x0101"},                        // best fit would make "a"
    };
    for (const auto& c : cases) {
        ::SetWindowTextA(field, "");
        const std::wstring before = GetTextInputRefusal();
        Type(c.typed);
        EXPECT_EQ(std::string(c.kept), TextOf(field));
        const std::wstring note = GetTextInputRefusal();
        if (c.refused) {
            EXPECT_NE(std::wstring::npos, note.find(std::wstring(L"\"") + c.refused)) << "the note names the character";
            EXPECT_NE(std::wstring::npos, note.find(L"1252"));
            ASSERT_TRUE(GetTextInputNoteWindow());
            EXPECT_TRUE(::IsWindowVisible(GetTextInputNoteWindow()));
        } else {
            EXPECT_EQ(before, note) << "nothing refused, no note";
        }
    }
}

TEST_F(TextInputGuard, PastingTextTheCodePageLacksIsRefused)
{
    ASSERT_TRUE(PutOnClipboard(field, L"\x0391\x03B8\x03AE\x03BD\x03B1"));
    ::PostMessageW(field, WM_CHAR, 0x16, 1);
    Pump();
    EXPECT_EQ("", TextOf(field));
    EXPECT_NE(std::wstring::npos, std::wstring(GetTextInputRefusal()).find(L"\x0391"));

    ASSERT_TRUE(PutOnClipboard(field, L"M\x00FC" L"nchen"));
    ::PostMessageW(field, WM_CHAR, 0x16, 1);
    Pump();
    EXPECT_EQ("M\xFCnchen", TextOf(field));

    // A paste from the field's own menu arrives as WM_PASTE: undone, the text as it was.
    ASSERT_TRUE(PutOnClipboard(field, L" \x041C\x0438\x0440"));
    ::SendMessageW(field, EM_SETSEL, 8, 8);
    ::SendMessageW(field, WM_PASTE, 0, 0);
    EXPECT_EQ("M\xFCnchen", TextOf(field));
    EXPECT_NE(std::wstring::npos, std::wstring(GetTextInputRefusal()).find(L"\x041C\x0438\x0440"));
    ASSERT_TRUE(PutOnClipboard(field, L" \x20AC"));
    ::SendMessageW(field, WM_PASTE, 0, 0);
    EXPECT_EQ("M\xFCnchen \x80", TextOf(field));
}

TEST(TextInCodePage, ExactCharactersOnly)
{
    EXPECT_TRUE(IsTextInCodePage(L"", 0));
    EXPECT_TRUE(IsTextInCodePage(L"\x00C4\x00D6\x00DC\x00DF\x20AC plain", 11));
    EXPECT_FALSE(IsTextInCodePage(L"\x0101", 1));  // no "best fit" to "a"
    EXPECT_FALSE(IsTextInCodePage(L"ok \xD83D\xDE00", 5));
    // Longer than one conversion chunk, the missing character at the end.
    EXPECT_FALSE(IsTextInCodePage(L"abcdefghijklmnopqrstuvwxyz\x03A9", 27));
}

}  // namespace

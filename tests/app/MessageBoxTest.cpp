// The shared message box: texts of internal errors, the pending-error record, layout of
// buttons and text, default and cancel answers, one box at a time.
#include "app/services/AppServices.h"
#include "app/services/Errors.h"
#include "app/services/MessageBoxDlg.h"
#include "app/services/TextWrap.h"
#include "app/Resource.h"
#include "app/startup/widgets.h"
#include "tests/FileSeams.h"
#include "tests/Patience.h"
#include "util/FilePlatform.h"
#include "util/FolderRepair.h"
#include "util/RepairsToTell.h"
#include "util/ReplacementBatch.h"
#include "util/ReplacementJournal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// What a test sees of the box on screen, and how it closes it.
struct BoxView {
    std::string title;
    std::string text;
    std::vector<std::string> visibleButtons;
    int defaultId = 0;
    RECT window = {};
    RECT textRect = {};
    RECT firstButton = {};
};

BOOL CALLBACK FindBoxCallback(HWND hWnd, LPARAM param)
{
    if (::IsWindowVisible(hWnd) && ::GetDlgItem(hWnd, IDC_MSGBOX_TEXT)) {
        *reinterpret_cast<HWND*>(param) = hWnd;
        return FALSE;
    }
    return TRUE;
}

HWND FindBox()
{
    HWND found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindBoxCallback, reinterpret_cast<LPARAM>(&found));
    return found;
}

RECT ChildRect(HWND box, int id)
{
    RECT r = {};
    ::GetWindowRect(::GetDlgItem(box, id), &r);
    return r;
}

BoxView Inspect(HWND box)
{
    BoxView view;
    char text[4096];
    ::GetWindowTextA(box, text, sizeof text);
    view.title = text;
    ::GetDlgItemTextA(box, IDC_MSGBOX_TEXT, text, sizeof text);
    view.text = text;
    for (int id = IDC_MSGBOX_BUTTON1; id <= IDC_MSGBOX_BUTTON5; ++id) {
        HWND button = ::GetDlgItem(box, id);
        if (::IsWindowVisible(button)) {
            ::GetWindowTextA(button, text, sizeof text);
            view.visibleButtons.push_back(text);
        }
    }
    view.defaultId = LOWORD(::SendMessageA(box, DM_GETDEFID, 0, 0));
    ::GetWindowRect(box, &view.window);
    view.textRect = ChildRect(box, IDC_MSGBOX_TEXT);
    view.firstButton = ChildRect(box, IDC_MSGBOX_BUTTON1);
    return view;
}

// Runs show() and, once the box is up, hands it to act() from a timer of this thread (the
// box's own modal loop dispatches it).
std::function<void(HWND)> g_act;
void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND box = FindBox();
    if (!box || !g_act)
        return;
    ::KillTimer(nullptr, id);
    auto act = g_act;
    g_act = nullptr;
    act(box);
}

int WithBox(const std::function<int()>& show, const std::function<void(HWND)>& act)
{
    g_act = act;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 30, OnTimer);
    const int result = show();
    ::KillTimer(nullptr, timer);
    g_act = nullptr;
    return result;
}

void Press(HWND box, int id)
{
    ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)::GetDlgItem(box, id));
}

// How tall the box's text control is, and how tall the lines it breaks the text into are, at its
// width and in its font.
void MeasureText(HWND box, const std::string& shownText, int& shown, int& needed)
{
    HWND text = ::GetDlgItem(box, IDC_MSGBOX_TEXT);
    RECT client;
    ::GetClientRect(text, &client);
    shown = client.bottom;
    HDC dc = ::GetDC(text);
    HGDIOBJ old = ::SelectObject(dc, (HGDIOBJ)::SendMessageA(text, WM_GETFONT, 0, 0));
    RECT calc = {0, 0, client.right, 0};
    ::DrawTextA(dc, shownText.c_str(), -1, &calc, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    needed = calc.bottom;
    ::SelectObject(dc, old);
    ::ReleaseDC(text, dc);
}

}  // namespace

TEST(ErrorRecord, InternalErrorTexts)
{
    struct Case {
        unsigned line;
        const char* file;
        const char* expected;
    } cases[] = {
        {203, "C:\\x\\ButtonWindow.cpp", "Internal program error 203.C.Bu.ow"},
        {162, "C:\\src\\OnIdleManager.cpp", "Internal program error 162.C.On.er"},
        {0, "<unknown>", "Internal program error 0.<unknown>"},
        {5, "C:\\a\\b.c", "Internal program error 5.C.b..\\b"},
    };
    for (const Case& c : cases) {
        ClearError();
        g_ErrorLine = c.line;
        g_ErrorFile = c.file;
        SetInternalError();
        EXPECT_STREQ(g_ErrorText, c.expected);
        EXPECT_EQ(g_ErrorLine, 0u);
        EXPECT_STREQ(g_ErrorFile, "<unknown>");
    }
    ClearError();
}

TEST(ErrorRecord, FirstErrorWinsAndLongTextsStayInTheRecord)
{
    ClearError();
    SetErrorFromId(IDS_OUT_OF_MEMORY);
    SetErrorFromId(IDS_NO_RESOURCES);
    EXPECT_STREQ(g_ErrorText, "Out of memory");
    EXPECT_EQ(g_ErrorKind, 2);
    const std::string longText(1000, 'z');
    SetErrorText(longText.c_str());
    EXPECT_EQ(std::strlen(g_ErrorText), 255u);
    EXPECT_EQ(g_ErrorKind, 1);
    ClearError();
    EXPECT_EQ(g_ErrorSlotFree, 1);
    EXPECT_EQ(g_MessageShown, 1);
}

TEST(MessageDialog, ButtonsTitleAndIndicesFollowTheRequest)
{
    struct Case {
        std::function<int()> show;
        std::vector<std::string> buttons;
        const char* title;
        int defaultId;
        int press;  // a button id, or IDCANCEL for Esc
        int result;
    } cases[] = {
        // Labels after the last non-zero one are dropped; default 3 becomes 1, cancel 5 the default.
        {[] { return InformError(IDS_NO_RESOURCES, IDS_LABEL_YES, IDS_LABEL_NO, 0, 0, 3, 5); },
         {"&Yes", "&No"}, "Error from Quor Bar Wright", IDC_MSGBOX_BUTTON1, IDCANCEL, 1},
        {[] { return InformWarning(IDS_COMPONENTS_FAILED); }, {"OK"}, "Warning from Quor Bar Wright",
         IDC_MSGBOX_BUTTON1, IDC_MSGBOX_BUTTON1, 1},
        {[] { return InformPlain(IDS_NO_RESOURCES, IDS_LABEL_OK, IDS_LABEL_CANCEL, 0, 0, 2, 2); },
         {"OK", "Cancel"}, "Quor Bar Wright", IDC_MSGBOX_BUTTON2, IDC_MSGBOX_BUTTON1, 1},
        {[] { return InformMessage(IDS_NO_RESOURCES, IDS_LABEL_OK, IDS_LABEL_CANCEL, 0, 0, 1, 2); },
         {"OK", "Cancel"}, "Quor Bar Wright", IDC_MSGBOX_BUTTON1, IDCANCEL, 2},
    };
    for (const Case& c : cases) {
        BoxView view;
        const int result = WithBox(c.show, [&](HWND box) {
            view = Inspect(box);
            ::PostMessageA(box, WM_COMMAND, c.press == IDCANCEL ? IDCANCEL : MAKEWPARAM(c.press, BN_CLICKED),
                           c.press == IDCANCEL ? 0 : (LPARAM)::GetDlgItem(box, c.press));
        });
        EXPECT_EQ(view.visibleButtons, c.buttons);
        EXPECT_EQ(view.title, c.title);
        EXPECT_EQ(view.defaultId, c.defaultId);
        EXPECT_EQ(result, c.result) << c.title;
        EXPECT_EQ(g_MessageBoxUp, 0);
        EXPECT_EQ(g_ErrorSlotFree, 1);
    }
}

TEST(MessageDialog, LongTextGrowsTheBoxDownwards)
{
    BoxView shortBox, longBox;
    WithBox([] { return ReportError(IDS_SHARING_VIOLATION, "a.dll"); },
            [&](HWND box) { shortBox = Inspect(box), Press(box, IDC_MSGBOX_BUTTON1); });
    const std::string longName(300, 'w');
    WithBox([&] { return ReportError(IDS_SHARING_VIOLATION, longName.c_str()); },
            [&](HWND box) { longBox = Inspect(box), Press(box, IDC_MSGBOX_BUTTON1); });
    EXPECT_EQ(shortBox.text, "There is a sharing violation with the a.dll!");
    // The record holds 255 characters of the formatted text; the box shows all of it.
    EXPECT_EQ(longBox.text, "There is a sharing violation with the " + longName + "!");
    const int grown = (longBox.window.bottom - longBox.window.top) - (shortBox.window.bottom - shortBox.window.top);
    EXPECT_GT(grown, 0);
    EXPECT_EQ(longBox.firstButton.top - longBox.window.top, shortBox.firstButton.top - shortBox.window.top + grown);
    EXPECT_GE(longBox.firstButton.top, longBox.textRect.bottom);
}

// Every line of a text with line feeds shows: the text control is as tall as the lines the
// control breaks the text into, at its width and in its font.
TEST(MessageDialog, TextWithLineFeedsShowsEveryLine)
{
    BoxView view;
    int needed = 0, shown = 0;
    WithBox([] { return InformWarning(IDS_CONNECT_PROBLEM); },
            [&](HWND box) {
                view = Inspect(box);
                MeasureText(box, view.text, shown, needed);
                Press(box, IDC_MSGBOX_BUTTON1);
            });
    EXPECT_NE(view.text.find("\nPress OK to continue."), std::string::npos) << view.text;
    EXPECT_GE(shown, needed) << "the text's last lines are cut";
    EXPECT_GE(view.firstButton.top, view.textRect.bottom);
}

// A list of paths longer than the pending error's record (a repair of a bar's two folders) shows
// whole, every line of it, while the record keeps the 255 characters it holds.
TEST(MessageDialog, APathListLongerThanTheRecordShowsWhole)
{
    constexpr UINT kRolledBack = 33331;  // "A save was cut short ... before it:\n%s"
    std::string list = "C:\\users\\someone\\My Documents\\Barwright\\Site:";
    for (int button = 1; button <= 12; ++button)
        list += (button == 1 ? " mybar_b" : ", mybar_b") + std::to_string(button) + "_over.gif";
    list += "\nC:\\Program Files\\Quor\\Barwright\\TWTemplates\\Default (Project): mybar_off.qtw, mybar_on.qtw";
    CString format, whole;
    ASSERT_TRUE(format.LoadString(kRolledBack));
    whole.Format(format, list.c_str());
    ASSERT_GT(whole.GetLength(), 300);
    BoxView view;
    std::size_t record = 0;
    int needed = 0, shown = 0;
    WithBox([&] { return InformWarningWithPathList(kRolledBack, list.c_str()); },
            [&](HWND box) {
                view = Inspect(box);
                record = std::strlen(g_ErrorText);
                MeasureText(box, view.text, shown, needed);
                Press(box, IDC_MSGBOX_BUTTON1);
            });
    EXPECT_EQ(view.text, std::string(whole.GetString()));
    EXPECT_EQ(record, 255u);
    EXPECT_GE(shown, needed) << "the list's last lines are cut";
    EXPECT_GE(view.firstButton.top, view.textRect.bottom);
    // The next box shows its own text again.
    WithBox([&] { return InformWarningWithPath(kRolledBack, "C:\\a.txt"); },
            [&](HWND box) { view = Inspect(box), Press(box, IDC_MSGBOX_BUTTON1); });
    EXPECT_EQ(view.text.substr(view.text.find('\n')), "\nC:\\a.txt");
}

// A report longer than the record (a failed save naming every file it kept as it was) shows
// whole, as an error and as a warning.
TEST(MessageDialog, AReportLongerThanTheRecordShowsWhole)
{
    constexpr UINT kRolledBack = 33331;  // "A save was cut short ... before it:\n%s"
    std::string list;
    for (const char* name : {"MyButton.gif", "MyButton.qtw", "MyButton.qgt", "QTWTypes.twt"})
        list += "Z:\\work\\someone\\sites\\a long site folder\\TWTemplates\\Default (Project)\\" + std::string(name) + "\n";
    CString format, whole;
    ASSERT_TRUE(format.LoadString(kRolledBack));
    whole.Format(format, list.c_str());
    ASSERT_GT(whole.GetLength(), 300);
    for (const bool error : {true, false}) {
        BoxView view;
        std::size_t record = 0;
        WithBox([&] { return error ? ReportError(kRolledBack, list.c_str()) : ReportWarning(kRolledBack, list.c_str()); },
                [&](HWND box) {
                    view = Inspect(box);
                    record = std::strlen(g_ErrorText);
                    Press(box, IDC_MSGBOX_BUTTON1);
                });
        EXPECT_EQ(view.text, std::string(whole.GetString())) << error;
        EXPECT_EQ(record, 255u) << error;
    }
    // The next box shows its own text again.
    BoxView view;
    WithBox([&] { return ReportError(kRolledBack, "C:\\a.txt"); },
            [&](HWND box) { view = Inspect(box), Press(box, IDC_MSGBOX_BUTTON1); });
    EXPECT_EQ(view.text.substr(view.text.find('\n')), "\nC:\\a.txt");
}

// The box of a repair made at a start says what was cut short: a copy of the template library
// (its journal says so) in words of its own on every line, a save (any other journal) as ever; in
// each form, put back, completed, left as found, put back in one folder but not another, and left
// as found with where each file's versions are kept (a commit stopped here and repaired as the
// next start does).
namespace {
int g_repairBoxStop = -1;
bool StopRepairBoxCommit(int step) { return step == g_repairBoxStop; }

// A folder of its own in the temporary folder, emptied and removed when it goes.
struct BoxScratch {
    std::string path;
    explicit BoxScratch(const char* name)
    {
        char temp[MAX_PATH + 1] = {};
        ::GetTempPathA(MAX_PATH, temp);
        path = std::string(temp) + name;
        Clear();
        FileSystem::CreateFolder(path.c_str());
    }
    ~BoxScratch()
    {
        Clear();
        FileSystem::RemoveFolder(path.c_str());
    }
    void Clear() const
    {
        std::vector<CString> files;
        FileSystem::Finder finder;
        CString name;
        FileSystem::Status status;
        for (bool more = finder.First((path + "\\*").c_str(), name, status); more; more = finder.Next(name, status))
            if (!status.folder)
                files.push_back(name);
        finder.Close();
        for (const CString& file : files)
            FileSystem::RemoveFile((path + "\\" + file.GetString()).c_str());
    }
};

// A commit of new files over a.kiq and b.kiq stopped with a.kiq set aside, then a.kiq written by
// another program: its repair leaves it as found, and tells where each file's versions are.
// Answers what went otherwise, if anything.
std::string StoppedCommitLeftAsFound(const std::string& folder, bool copy, FileSystem::Repair& repair)
{
    for (const char* name : {"a.kiq", "b.kiq"})
        if (!FileSystem::WriteWholeFile((folder + "\\" + name).c_str(), "old", 3))
            return std::string("not written: ") + name;
    g_repairBoxStop = 1;
    FileSystem::SetCommitStopForTesting(StopRepairBoxCommit);
    {
        FileSystem::ReplacementBatch batch;
        if (copy)
            batch.RecordAs(FileSystem::kCommitOfLibraryCopy);
        for (const char* name : {"a.kiq", "b.kiq"})
            FileSystem::WriteWholeFile((folder + "\\" + name).c_str(), "new", 3);
        batch.Commit();
    }
    FileSystem::SetCommitStopForTesting(nullptr);
    // (As another program writes it: past the file layer, which would first put the folder right.)
    std::FILE* theirs = std::fopen((folder + "\\a.kiq").c_str(), "wb");
    const bool written = theirs && std::fwrite("theirs", 1, 6, theirs) == 6;
    if (!theirs || std::fclose(theirs) != 0 || !written)
        return "a.kiq not written after the stop";
    const std::vector<FileSystem::Repair> repairs = FileSystem::RecoverFolder(folder.c_str());
    if (repairs.size() != 1)
        return std::to_string(repairs.size()) + " repairs in " + folder;
    repair = repairs[0];
    return std::string();
}
}  // namespace

TEST(MessageDialog, ARepairsBoxSaysWhetherASaveOrALibraryCopyWasCutShort)
{
    const char* const kFolderLeft = "C:\\Barwright\\TWTemplates\\Klass (Theme)";
    enum Form { kPutBack, kCompleted, kLeft, kBackInPart, kKeptVersions, kRecords };
    const char* const kSaveLeft =
        "A save was cut short, and it could not be put right safely. What Barwright did, and why, is below:";
    const char* const kCopyLeft = "A copy of the template library was cut short, and it could not be put right "
                                  "safely. What Barwright did, and why, is below:";
    const struct {
        bool copy;
        Form form;
        const char* firstLine;
        const char* said;  // what a line below it says of the commit
    } cases[] = {
        {false, kPutBack, "A save was cut short before it was complete. Its files are back as they were before it:",
         "a.kiq"},
        {false, kCompleted, "A save was cut short as it finished. It has now been completed, and its files are whole:",
         "a.kiq"},
        {false, kLeft, kSaveLeft, "written with another key: a copy, or the program's settings folder replaced"},
        {false, kBackInPart, kSaveLeft, "In C:\\Barwright\\TWTemplates: the earlier version of a.kiq\nNot found where "
                                        "it was expected: C:\\Barwright\\Shop (Project)"},
        {false, kKeptVersions, kSaveLeft, ": the earlier version of b.kiq; changed since the save: a.kiq; not in "
                                          "place: a.kiq (its earlier version is in a.kiq.~old"},
        {true, kPutBack, "A copy of the template library was cut short before it was complete. The templates folder's "
                         "files are back as they were before it:", "a.kiq"},
        {true, kCompleted, "A copy of the template library was cut short as it finished. It has now been completed, and "
                           "the templates folder's files are whole:", "a.kiq"},
        {true, kLeft, kCopyLeft, "written with another key: a duplicate of its folder, or the program's settings folder "
                                 "replaced"},
        {true, kBackInPart, kCopyLeft, "In C:\\Barwright\\TWTemplates: the library's earlier version of a.kiq\nNot "
                                       "found where it was expected: C:\\Barwright\\Shop (Project)"},
        // Files named like records that cannot be read as this installation's: never a save cut short.
        {false, kRecords, "Files named like the records of saves were found that this installation cannot read as its "
                          "own. Nothing was changed; they were left as they are:",
         "Left as they are: in C:\\Barwright\\TWTemplates\\Klass (Theme): a.kiq.~jnl0123456789abcdef"},
        {true, kKeptVersions, kCopyLeft, ": the library's earlier version of b.kiq; changed since the copy: a.kiq; not "
                                         "in place: a.kiq (its earlier version is in a.kiq.~old"},
    };
    for (const auto& c : cases) {
        const BoxScratch scratch("bwbox");
        FileSystem::Repair repair;
        repair.commit = "0123456789abcdef";
        if (c.copy)
            repair.what = FileSystem::kCommitOfLibraryCopy;
        if (c.form == kLeft || c.form == kRecords) {
            repair.left.push_back(c.form == kLeft ? CString(kFolderLeft)
                                                  : CString(kFolderLeft) + "\\a.kiq.~jnl0123456789abcdef");
            repair.why = FileSystem::kLeftNotOurs;
            repair.recordsOnly = c.form == kRecords;
        } else if (c.form == kKeptVersions) {
            ASSERT_EQ(StoppedCommitLeftAsFound(scratch.path, c.copy, repair), "") << c.said;
        } else {
            repair.acted = true;
            repair.finished = c.form == kCompleted;
            // (As the repair read the folder after it acted.)
            repair.read.resize(1);
            repair.read[0].folder = "C:\\Barwright\\TWTemplates";
            repair.read[0].what = repair.what;
            repair.read[0].version = repair.finished ? FileSystem::FolderRead::kSaves : FileSystem::FolderRead::kEarlier;
            (repair.finished ? repair.read[0].saves : repair.read[0].earlier).push_back("a.kiq");
            if (c.form == kBackInPart)
                repair.unreached.push_back("C:\\Barwright\\Shop (Project)\\page.qtw.~jnl0123456789abcdef");
        }
        RepairMessage message;
        ASSERT_TRUE(RepairMessageOf(repair, message)) << c.firstLine;
        BoxView view;
        WithBox([&] { return InformWarningWithPathList(message.messageId, message.list); },
                [&](HWND box) { view = Inspect(box), Press(box, IDC_MSGBOX_BUTTON1); });
        EXPECT_EQ(view.text.substr(0, view.text.find('\n')), c.firstLine);
        EXPECT_NE(view.text.find(c.said), std::string::npos) << view.text;
        // Not a word of a save in the copy's box.
        if (c.copy) {
            std::string lower = view.text;
            for (char& each : lower)
                each = static_cast<char>(std::tolower(static_cast<unsigned char>(each)));
            EXPECT_EQ(lower.find("save"), std::string::npos) << view.text;
        }
    }
}

namespace {
// The text without its line feeds (and a carriage return before one): what its lines hold.
std::string WithoutLineFeeds(const std::string& text)
{
    std::string kept;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != '\n' && !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            kept += text[i];
    return kept;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string joined;
    for (const std::string& line : lines)
        joined += line;
    return joined;
}

std::string TrimmedEnd(std::string line)
{
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}
}  // namespace

// A text breaks at its line feeds, and where a line is wider than the box after a path's
// separator or a space; a run wider than the box on its own breaks between characters. Every
// character stays on a line. (Widths here: one unit a character.)
TEST(TextWrap, LinesBreakAtSeparatorsAndKeepEveryCharacter)
{
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"C:\\users\\me\\Application Data\\Quor\\Default (Project)\\NavBars\\mybar_b4.gif", 20,
         {"C:\\users\\me\\", "Application Data\\", "Quor\\Default ", "(Project)\\NavBars\\", "mybar_b4.gif"}},
        // One component wider than the box.
        {"C:\\abcdefghijklmnopqrstuvwxy\\a.gif", 10, {"C:\\", "abcdefghij", "klmnopqrst", "uvwxy\\", "a.gif"}},
        {"D:\\My Web Site\\Nav Bars\\bar one.gif", 12, {"D:\\My Web ", "Site\\Nav ", "Bars\\bar ", "one.gif"}},
        {"Out of memory", 20, {"Out of memory"}},
        // Spaces a line breaks after stay on it, past the edge; the next line starts with a word.
        {"aaaa    bbbb", 6, {"aaaa    ", "bbbb"}},
        {"A save was cut short:\r\nC:\\a.txt\n\nend", 40, {"A save was cut short:", "C:\\a.txt", "", "end"}},
        // A box narrower than a character: one character a line, and the text still ends.
        {"ab\\c", 0, {"a", "b", "\\", "c"}},
        {"", 10, {""}},
    };
    const TextMeasure byCharacters = [](const char*, int length) { return length; };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = WrapText(c.text, c.width, byCharacters);
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_EQ(Joined(lines), WithoutLineFeeds(c.text)) << c.text;
        for (const std::string& line : lines)
            EXPECT_TRUE((int)TrimmedEnd(line).size() <= c.width || line.size() == 1) << c.text << ": " << line;
    }
}

// On screen: a path with a component far wider than the box, and spaces, shows whole in the
// box's lines, each as wide as the text control at most, and the control tall enough for all.
TEST(MessageDialog, ALongPathWrapsInTheBoxAndShowsWhole)
{
    constexpr UINT kRolledBack = 33331;  // "A save was cut short ... before it:\n%s"
    const std::string path = "C:\\users\\me\\Application Data\\Quor\\Barwright\\" + std::string(160, 'n') +
                             "\\Default (Project)\\NavBars\\mybar_b4.gif";
    BoxView view;
    std::vector<std::string> lines;
    int lineHeight = 0, textWidth = 0;
    std::vector<int> widths;
    WithBox([&] { return InformWarningWithPath(kRolledBack, path.c_str()); },
            [&](HWND box) {
                view = Inspect(box);
                auto* dialog = dynamic_cast<CMessageBoxDlg*>(CWnd::FromHandlePermanent(box));
                if (dialog)
                    lines = dialog->GetLines();
                HWND text = ::GetDlgItem(box, IDC_MSGBOX_TEXT);
                RECT client;
                ::GetClientRect(text, &client);
                textWidth = client.right;
                HDC dc = ::GetDC(text);
                HGDIOBJ old = ::SelectObject(dc, (HGDIOBJ)::SendMessageA(text, WM_GETFONT, 0, 0));
                TEXTMETRICA metrics = {};
                ::GetTextMetricsA(dc, &metrics);
                lineHeight = metrics.tmHeight;
                for (const std::string& line : lines) {
                    const std::string seen = TrimmedEnd(line);
                    RECT calc = {0, 0, 0, 0};
                    ::DrawTextA(dc, seen.c_str(), (int)seen.size(), &calc,
                                DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
                    widths.push_back(calc.right);
                }
                ::SelectObject(dc, old);
                ::ReleaseDC(text, dc);
                Press(box, IDC_MSGBOX_BUTTON1);
            });
    ASSERT_NE(view.text.find(path), std::string::npos) << view.text;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Joined(lines), WithoutLineFeeds(view.text));
    ASSERT_EQ(widths.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_LE(widths[i], textWidth) << lines[i];
    EXPECT_GE(view.textRect.bottom - view.textRect.top, (int)lines.size() * lineHeight);
    EXPECT_GE(view.firstButton.top, view.textRect.bottom);
    // The path breaks after its separators: the line before the long component ends with one.
    const auto longLine = std::find_if(lines.begin(), lines.end(),
                                       [](const std::string& line) { return line.rfind("nnnn", 0) == 0; });
    ASSERT_NE(longLine, lines.end());
    ASSERT_NE(longLine, lines.begin());
    EXPECT_EQ(std::prev(longLine)->back(), '\\') << *std::prev(longLine);
}

TEST(MessageDialog, WideLabelsWidenTheBox)
{
    BoxView narrow, wide;
    WithBox([] { return InformError(IDS_OUT_OF_MEMORY); },
            [&](HWND box) { narrow = Inspect(box), Press(box, IDC_MSGBOX_BUTTON1); });
    WithBox([] { return InformError(IDS_OUT_OF_MEMORY, 10029, 10036, 10032, 10035); },
            [&](HWND box) { wide = Inspect(box), Press(box, IDC_MSGBOX_BUTTON1); });
    EXPECT_EQ(wide.visibleButtons.size(), 4u);
    EXPECT_GT(wide.window.right - wide.window.left, narrow.window.right - narrow.window.left);
}

TEST(MessageDialog, OneBoxAtATimeAndRefusalsAnswerCancel)
{
    int nested = -1;
    int nestedEx = -1;
    const int result = WithBox([] { return InformError(IDS_NO_RESOURCES, IDS_LABEL_OK, IDS_LABEL_CANCEL); },
                               [&](HWND box) {
                                   nested = InformError(IDS_OUT_OF_MEMORY, IDS_LABEL_YES, IDS_LABEL_NO, 0, 0, 1, 2);
                                   CErrorBoxInfo info = {IDS_OUT_OF_MEMORY, 0, {32905, 32906, 32916, 0}, 1, 3};
                                   nestedEx = InformMessageEx(&info);
                                   Press(box, IDC_MSGBOX_BUTTON1);
                               });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(nestedEx, 32916);
}

TEST(MessageDialog, ExtendedRequestAnswersLabelIds)
{
    struct Case {
        int press;
        int expected;
    } cases[] = {{IDCANCEL, 32916}, {IDC_MSGBOX_BUTTON2, 32906}};
    for (const Case& c : cases) {
        CErrorBoxInfo info = {IDS_OUT_OF_MEMORY, 0, {32905, 32906, 32916, 0}, 1, 3};
        BoxView view;
        const int result = WithBox([&] { return InformMessageEx(&info); }, [&](HWND box) {
            view = Inspect(box);
            if (c.press == IDCANCEL)
                ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
            else
                Press(box, c.press);
        });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(view.visibleButtons, (std::vector<std::string>{"&Vertical", "&Horizontal", "&Cancel"}));
    }
    EXPECT_EQ(InformMessageEx(nullptr), IDS_LABEL_OK);
}

TEST(MessageDialog, UnloadableLabelFallsBackToTheSystemBoxes)
{
    // Labels (0, 0, 10033, 0): the first becomes OK, the second cannot be loaded.
    std::vector<std::string> titles;
    g_act = nullptr;
    struct Closer {
        static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
        {
            HWND box = ::FindWindowA("#32770", "Serious error");
            if (box && ::IsWindowVisible(box)) {
                char text[256];
                ::GetWindowTextA(box, text, sizeof text);
                Seen().push_back(text);
                ::PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
        }
        static std::vector<std::string>& Seen()
        {
            static std::vector<std::string> seen;
            return seen;
        }
    };
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, Closer::Tick);
    const int result = InformError(IDS_OUT_OF_MEMORY, 0, 0, 10033, 0, 1, 2);
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(result, 1);
    EXPECT_GE(Closer::Seen().size(), 2u);
}

namespace {
struct HostRecord {
    int up = 0;
    int repaints = 0;
    int repaintsWhileUp = 0;
} g_hostRecord;
}  // namespace

// The main window drops its paints while a warning's box is up; the repaint that follows the box
// comes when the flag is down again, or the part of the window the box covered stays unpainted.
TEST(MessageDialog, MainWindowRepaintsAfterTheBoxWithTheFlagDown)
{
    MessageBoxHost host = {[](int up) { g_hostRecord.up = up; },
                           [] {
                               ++g_hostRecord.repaints;
                               if (g_hostRecord.up)
                                   ++g_hostRecord.repaintsWhileUp;
                           }};
    SetMessageBoxHost(host);
    const std::function<int()> shows[] = {
        [] { return InformWarning(IDS_NO_RESOURCES); },
        [] { return InformWarningWithPath(IDS_NO_RESOURCES, "C:\\a.txt"); },
        [] { return InformError(IDS_NO_RESOURCES); },
    };
    for (const auto& show : shows) {
        g_hostRecord = HostRecord();
        WithBox(show, [](HWND box) { Press(box, IDC_MSGBOX_BUTTON1); });
        EXPECT_EQ(g_hostRecord.repaints, 1);
        EXPECT_EQ(g_hostRecord.repaintsWhileUp, 0);
        EXPECT_EQ(g_hostRecord.up, 0);
    }
    SetMessageBoxHost(MessageBoxHost{});
}

namespace {
// A file type whose "open" runs a command; removed again when it goes.
class OpenCommandType {
public:
    OpenCommandType(const char* extension, const char* command) : extension_(extension)
    {
        const std::string progId = std::string("BarwrightTest") + extension;
        const std::string keys[][2] = {{std::string(extension), progId},
                                       {progId + "\\shell\\open\\command", command}};
        for (const auto& key : keys) {
            HKEY handle = nullptr;
            if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, key[0].c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                                  nullptr) == ERROR_SUCCESS) {
                ::RegSetValueExA(handle, nullptr, 0, REG_SZ, (const BYTE*)key[1].c_str(), (DWORD)key[1].size() + 1);
                ::RegCloseKey(handle);
            }
        }
    }
    ~OpenCommandType()
    {
        const std::string progId = std::string("BarwrightTest") + extension_;
        for (const char* below : {"\\shell\\open\\command", "\\shell\\open", "\\shell", ""})
            ::RegDeleteKeyA(HKEY_CLASSES_ROOT, (progId + below).c_str());
        ::RegDeleteKeyA(HKEY_CLASSES_ROOT, (extension_).c_str());
    }

private:
    std::string extension_;
};

// The program waits for the page's handler to fail within a bound of its own; the tests' handler
// is cmd.exe, which may start far slower than a user's browser, and the run's patience stretches
// the bound as it does the tests' own.
class HandlerGiveUp {
public:
    HandlerGiveUp() { SetShellHandlerGiveUp(bwtest::Bound(kShellHandlerGiveUpMs)); }
    ~HandlerGiveUp() { SetShellHandlerGiveUp(0); }
};
}  // namespace

// The shell starts the program a page's type names; one that ends at once with a failure (a
// launcher that found no browser) is a missing browser, not a page shown.
TEST(ShellOpen, AHandlerThatGivesUpAtOnceIsReportedAsNoBrowser)
{
    struct Case {
        const char* extension;
        const char* command;
        bool opened;
    } cases[] = {
        {".bwtestfails", "cmd.exe /c exit 1", false},
        {".bwtestopens", "cmd.exe /c exit 0", true},
    };
    HandlerGiveUp giveUp;
    char folder[MAX_PATH] = "";
    ::GetTempPathA(sizeof folder, folder);
    for (const Case& c : cases) {
        OpenCommandType type(c.extension, c.command);
        const std::string page = std::string(folder) + "page" + c.extension;
        HANDLE file = ::CreateFileA(page.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ::CloseHandle(file);
        std::string shown;
        bool opened = false;
        WithBox(
            [&] {
                opened = OpenWithShell(page.c_str());
                return 0;
            },
            [&](HWND box) {
                shown = Inspect(box).text;
                Press(box, IDC_MSGBOX_BUTTON1);
            });
        ::DeleteFileA(page.c_str());
        EXPECT_EQ(opened, c.opened) << c.command;
        EXPECT_EQ(shown, c.opened ? "" : "No web browser installed.") << c.command;
    }
}

namespace {
// The default command of a URL scheme's "open", replaced while in scope.
class SchemeOpenCommand {
public:
    SchemeOpenCommand(const char* scheme, const char* command) : key_(std::string(scheme) + "\\shell\\open\\command")
    {
        HKEY handle = nullptr;
        if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, key_.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                              &handle, nullptr) != ERROR_SUCCESS)
            return;
        char old[1024] = {};
        DWORD size = sizeof old - 1, type = 0;
        had_ = ::RegQueryValueExA(handle, nullptr, nullptr, &type, (BYTE*)old, &size) == ERROR_SUCCESS;
        old_ = std::string(old);
        ::RegSetValueExA(handle, nullptr, 0, REG_SZ, (const BYTE*)command, (DWORD)std::strlen(command) + 1);
        ::RegCloseKey(handle);
    }
    ~SchemeOpenCommand()
    {
        HKEY handle = nullptr;
        if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, key_.c_str(), 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS)
            return;
        if (had_)
            ::RegSetValueExA(handle, nullptr, 0, REG_SZ, (const BYTE*)old_.c_str(), (DWORD)old_.size() + 1);
        else
            ::RegDeleteValueA(handle, nullptr);
        ::RegCloseKey(handle);
    }

private:
    std::string key_, old_;
    bool had_ = false;
};

// Every box of this thread that comes up, the program's and the system's, closed and counted.
std::vector<std::string> g_boxes;
BOOL CALLBACK CloseBox(HWND window, LPARAM)
{
    char cls[32] = {};
    ::GetClassNameA(window, cls, sizeof cls);
    if (!::IsWindowVisible(window) || std::strcmp(cls, "#32770") != 0 || ::GetPropA(window, "closing"))
        return TRUE;
    ::SetPropA(window, "closing", window);
    char text[512] = {};
    if (HWND ours = ::GetDlgItem(window, IDC_MSGBOX_TEXT))
        ::GetWindowTextA(ours, text, sizeof text - 1);
    else
        std::strcpy(text, "(a box of the system)");
    g_boxes.push_back(text);
    ::PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    ::PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}
void CALLBACK CloseBoxes(HWND, UINT, UINT_PTR, DWORD)
{
    ::EnumThreadWindows(::GetCurrentThreadId(), CloseBox, 0);
}

// The line a handler wrote into the file, once it has written it whole (the open may come back
// while the handler still runs); empty when it does not within the bound. The handler holds
// the file open while it writes, and no share is granted here, so a file that opens is one it
// has closed.
std::string LineWrittenTo(const std::string& path)
{
    std::string line;
    bwtest::WaitUntil(
        [&] {
            HANDLE in = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (in == INVALID_HANDLE_VALUE)
                return false;
            char text[1024] = {};
            DWORD got = 0;
            ::ReadFile(in, text, sizeof text - 1, &got, nullptr);
            ::CloseHandle(in);
            line.assign(text, got);
            return !line.empty() && line.back() == '\n';
        },
        30000);
    return line;
}
}  // namespace

// A page whose type no program opens goes to the browser of web addresses as a file address;
// without that browser the user hears it once, from the program.
TEST(ShellOpen, APageNoProgramOpensGoesToTheWebBrowser)
{
    char folder[MAX_PATH] = "";
    ::GetTempPathA(sizeof folder, folder);
    const std::string page = std::string(folder) + "help page.bwtestnoassoc";
    const std::string received = std::string(folder) + "bwtest-address.txt";
    HANDLE file = ::CreateFileA(page.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::CloseHandle(file);
    struct Case {
        std::string command;
        bool opened;
        std::vector<std::string> boxes;
    } cases[] = {
        {"cmd.exe /c echo %1> \"" + received + "\"", true, {}},
        {"cmd.exe /c exit 1", false, {"No web browser installed."}},
    };
    HandlerGiveUp giveUp;
    for (const Case& c : cases) {
        ::DeleteFileA(received.c_str());
        SchemeOpenCommand http("http", c.command.c_str());
        g_boxes.clear();
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, CloseBoxes);
        const bool opened = OpenWithShell(page.c_str());
        ::KillTimer(nullptr, timer);
        EXPECT_EQ(opened, c.opened) << c.command;
        EXPECT_EQ(g_boxes, c.boxes) << c.command;
        if (c.opened) {
            const std::string address = LineWrittenTo(received);
            EXPECT_EQ(address.rfind("file:", 0), 0u) << address;
            EXPECT_NE(address.find("help%20page.bwtestnoassoc"), std::string::npos) << address;
        }
    }
    ::DeleteFileA(received.c_str());
    ::DeleteFileA(page.c_str());
}

// The integration object as an HTML editor meets it: registered in this test's Wine prefix,
// created through COM, driven against the stand-in Barwright.exe (FakeBarwright.cpp) that
// records its command line and writes the result file it is told to.
#include "integration/DocumentLock.h"
#include "integration/Tw3Interface.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <olectl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "tests/StartProcess.h"
#include "tests/ModuleEntry.h"
#include "tests/Patience.h"

using namespace integration;

namespace {

constexpr const char* kFrontPage = "Quor Bar Wright FrontPage Add-in";
constexpr const char* kDreamweaver = "Quor Bar Wright Dreamweaver Extension";
constexpr UINT kFakePost = WM_APP + 7;
// Posted by a case to the editor's window before its request, to act inside the module's wait.
constexpr UINT kFirstInTheWait = WM_APP + 8;
// The module's "program finished" notice, a thread message.
constexpr UINT kFinishedNotice = WM_USER + 444;

std::string FullPath(const std::string& relative)
{
    char full[MAX_PATH];
    GetFullPathNameA(relative.c_str(), sizeof full, full, nullptr);
    return full;
}

std::string ServerPath()
{
    return FullPath(std::string(BW_TEST_SERVER_DIR) + "\\Tw3Interface.dll");
}

HRESULT CallServerExport(const char* name)
{
    HMODULE module = LoadLibraryA(ServerPath().c_str());
    if (!module)
        return E_FAIL;
    auto entry = ModuleEntry<HRESULT(STDAPICALLTYPE*)()>(module, name);
    const HRESULT hr = entry ? entry() : E_FAIL;
    FreeLibrary(module);
    return hr;
}

std::string ReadKey(HKEY root, const std::string& path, const char* value)
{
    char data[1024] = {};
    DWORD size = sizeof data;
    if (SHGetValueA(root, path.c_str(), value, nullptr, data, &size) != ERROR_SUCCESS)
        return "<missing>";
    return data;
}

bool KeyExists(HKEY root, const std::string& path)
{
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::string Text(BSTR text)
{
    if (!text)
        return "<null>";
    char buffer[4096] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}

// Owns a BSTR made from ANSI text.
class Bstr {
public:
    explicit Bstr(const std::string& text)
    {
        std::wstring wide(text.size() + 1, L'\0');
        const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &wide[0],
                                          static_cast<int>(wide.size()));
        m_text = SysAllocStringLen(wide.c_str(), static_cast<UINT>(n));
    }
    ~Bstr() { SysFreeString(m_text); }
    operator BSTR() const { return m_text; }

private:
    BSTR m_text;
};

std::string Get(IHotDogQuorBarwright* object, HRESULT (STDMETHODCALLTYPE IHotDogQuorBarwright::*getter)(BSTR*))
{
    BSTR value = nullptr;
    (object->*getter)(&value);
    const std::string text = Text(value);
    SysFreeString(value);
    return text;
}

// Dialogs and message boxes that come up on this thread are recorded once initialised (title,
// then every control's text) and answered with OK, so that a failing request cannot block the test.
// Catchers nest: the newest records, and the one before it takes over again when it goes.
class DialogCatcher {
public:
    DialogCatcher()
        : m_hook(SetWindowsHookExA(WH_CALLWNDPROCRET, Hook, nullptr, GetCurrentThreadId())), m_outer(s_current)
    {
        s_current = this;
    }
    ~DialogCatcher()
    {
        UnhookWindowsHookEx(m_hook);
        s_current = m_outer;
    }
    DialogCatcher(const DialogCatcher&) = delete;
    DialogCatcher& operator=(const DialogCatcher&) = delete;
    std::vector<std::vector<std::string>> shown;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (code == HC_ACTION && s_current && call->message == WM_INITDIALOG) {
            HWND window = call->hwnd;
            char className[64] = {};
            GetClassNameA(window, className, sizeof className);
            if (lstrcmpA(className, "#32770") == 0 && s_current->m_seen.insert(window).second) {
                std::vector<std::string> texts;
                char text[1024] = {};
                GetWindowTextA(window, text, sizeof text);
                texts.push_back(text);
                EnumChildWindows(window, CollectText, reinterpret_cast<LPARAM>(&texts));
                s_current->shown.push_back(texts);
                PostMessageA(window, WM_COMMAND, IDOK, 0);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static BOOL CALLBACK CollectText(HWND child, LPARAM texts)
    {
        char text[1024] = {};
        GetWindowTextA(child, text, sizeof text);
        reinterpret_cast<std::vector<std::string>*>(texts)->push_back(text);
        return TRUE;
    }

    static DialogCatcher* s_current;
    HHOOK m_hook;
    DialogCatcher* m_outer;
    std::set<HWND> m_seen;
};
DialogCatcher* DialogCatcher::s_current = nullptr;

bool Contains(const std::vector<std::string>& texts, const std::string& wanted)
{
    for (const std::string& t : texts) {
        if (t.find(wanted) != std::string::npos)
            return true;
    }
    return false;
}

// An editor's top-level window; counts the messages the stand-in posts to it.
class EditorWindow {
public:
    explicit EditorWindow(const char* className)
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = className;
        RegisterClassA(&wc);
        m_window = CreateWindowA(className, "editor", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        s_posts = 0;
    }
    ~EditorWindow() { DestroyWindow(m_window); }
    HWND handle() const { return m_window; }
    static int s_posts;
    static bool s_quitOnPost;
    static std::function<void()> s_onPost;  // run as the post is dispatched
    static std::function<void()> s_onFirst;  // run as kFirstInTheWait is dispatched

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == kFirstInTheWait && s_onFirst)
            s_onFirst();
        if (message == kFakePost) {
            ++s_posts;
            if (s_quitOnPost)
                PostQuitMessage(7);
            if (s_onPost)
                s_onPost();
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    HWND m_window;
};
int EditorWindow::s_posts = 0;
bool EditorWindow::s_quitOnPost = false;
std::function<void()> EditorWindow::s_onPost;
std::function<void()> EditorWindow::s_onFirst;

struct FakeRun {
    bool started = false;
    std::string commandLine;
    std::vector<std::string> args;  // without the program
    std::string program;
    long resultSize = -2;

    std::string Switch(const std::string& prefix) const
    {
        for (const std::string& a : args) {
            if (a.compare(0, prefix.size(), prefix) == 0)
                return a.substr(prefix.size());
        }
        return "<absent>";
    }
};

// The process of the stand-in whose log is at path, for waiting on its end (null when the log
// names none).
HANDLE FakeProcess(const std::string& log)
{
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 4, "pid=") == 0)
            return OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(std::strtoul(line.c_str() + 4, nullptr, 10)));
    }
    return nullptr;
}

BOOL CALLBACK RememberWindow(HWND window, LPARAM last)
{
    *reinterpret_cast<HWND*>(last) = window;
    return TRUE;
}

LONG WINAPI EndOnCrash(EXCEPTION_POINTERS*)
{
    std::fprintf(stderr, "crashed\n");
    return EXCEPTION_EXECUTE_HANDLER;
}

class ServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // A crash ends the run at once instead of waiting in Wine's debugger.
        SetUnhandledExceptionFilter(EndOnCrash);
        CoInitialize(nullptr);
        ASSERT_EQ(CallServerExport("DllRegisterServer"), S_OK);
    }
    void TearDown() override
    {
        CallServerExport("DllUnregisterServer");
        CoUninitialize();
    }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

class IntegrationObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A box no case expects (a failed start of the program, say) is answered at once and
        // fails the case with its text, instead of waiting for a click that never comes.
        m_unexpectedBoxes.reset(new DialogCatcher);
        m_scratch = FullPath("scratch");
        CreateDirectoryA(m_scratch.c_str(), nullptr);
        CreateDirectoryA((m_scratch + "\\tmp").c_str(), nullptr);
        SetTemp(m_scratch + "\\tmp");
        m_log = m_scratch + "\\fake.log";
        DeleteFileA(m_log.c_str());
        SetEnvironmentVariableA("BW_FAKE_LOG", m_log.c_str());
        SetEnvironmentVariableA("BW_FAKE_RESULT", nullptr);
        SetEnvironmentVariableA("BW_FAKE_POST", nullptr);
        SetEnvironmentVariableA("BW_FAKE_STARTED", nullptr);
        SetEnvironmentVariableA("BW_FAKE_HOLD", nullptr);
        SetEnvironmentVariableA("BW_FAKE_EXIT", nullptr);
        // The documents' folders the cases name exist, as an editor's document's folder does.
        for (const char* folder : kDocumentFolders)
            CreateDirectoryA(folder, nullptr);
        object = Create();
        ASSERT_NE(object, nullptr);
        SetAppName(kFrontPage);
    }
    void TearDown() override
    {
        if (object)
            object->Release();
        for (const std::vector<std::string>& box : m_unexpectedBoxes->shown) {
            std::string texts;
            for (const std::string& text : box)
                texts += (texts.empty() ? "" : " | ") + text;
            ADD_FAILURE() << "a box no case expected came up: " << texts;
        }
        m_unexpectedBoxes.reset();
        for (const char* folder : kDocumentFolders)
            RemoveDirectoryA(folder);  // (only when empty)
    }
    static constexpr const char* kDocumentFolders[] = {"C:\\Sites", "C:\\My Sites", "C:\\a b"};
    std::unique_ptr<DialogCatcher> m_unexpectedBoxes;

    static IHotDogQuorBarwright* Create()
    {
        IHotDogQuorBarwright* created = nullptr;
        CoCreateInstance(CLSID_QuorBarwrightHDInterface, nullptr, CLSCTX_INPROC_SERVER, IID_IHotDogQuorBarwright,
                         reinterpret_cast<void**>(&created));
        return created;
    }

    void SetTemp(const std::string& folder)
    {
        m_temp = folder;
        SetEnvironmentVariableA("TMP", folder.c_str());
        SetEnvironmentVariableA("TEMP", folder.c_str());
    }

    void SetAppName(const std::string& name) { object->put_appName(Bstr(name)); }

    int TempFiles() const
    {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((m_temp + "\\TW*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return 0;
        int count = 0;
        do
            ++count;
        while (FindNextFileA(search, &found));
        FindClose(search);
        return count;
    }

    // The stand-in's last run, once: its log goes (closed first: an open file is not deleted,
    // and a later look would find the same run again).
    FakeRun LastRun() const
    {
        FakeRun run;
        {
            std::ifstream log(m_log);
            std::string line;
            if (!std::getline(log, run.commandLine))
                return run;
            run.started = true;
            while (std::getline(log, line)) {
                if (line.compare(0, 4, "arg=") == 0) {
                    if (run.program.empty())
                        run.program = line.substr(4);
                    else
                        run.args.push_back(line.substr(4));
                } else if (line.compare(0, 12, "result-size=") == 0) {
                    run.resultSize = std::atol(line.c_str() + 12);
                }
            }
        }
        EXPECT_TRUE(DeleteFileA(m_log.c_str())) << m_log;
        return run;
    }

    IHotDogQuorBarwright* object = nullptr;
    std::string m_scratch;
    std::string m_temp;
    std::string m_log;
};

}  // namespace

TEST(IntegrationServer, RegistersItsClassProgIdsAndTypeLibraryAndRemovesThem)
{
    const std::string clsidKey = std::string("CLSID\\") + kClassIdText;
    struct Entry {
        std::string key;
        const char* value;
        std::string expected;
    };
    const std::vector<Entry> entries = {
        {kProgId, nullptr, "QuorBarwrightInterface Class"},
        {std::string(kProgId) + "\\CLSID", nullptr, kClassIdText},
        {kVersionIndependentProgId, nullptr, "QuorBarwrightInterface Class"},
        {std::string(kVersionIndependentProgId) + "\\CLSID", nullptr, kClassIdText},
        {std::string(kVersionIndependentProgId) + "\\CurVer", nullptr, kProgId},
        {clsidKey, nullptr, "QuorBarwrightInterface Class"},
        {clsidKey + "\\ProgID", nullptr, kProgId},
        {clsidKey + "\\VersionIndependentProgID", nullptr, kVersionIndependentProgId},
        {clsidKey + "\\InprocServer32", nullptr, ServerPath()},
        {clsidKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {clsidKey + "\\TypeLib", nullptr, "{BDD0A2AC-48B3-4832-8EE2-CF52F53ECB08}"},
    };
    const auto expectRegistered = [&] {
        for (const Entry& e : entries)
            EXPECT_EQ(ReadKey(HKEY_CLASSES_ROOT, e.key, e.value), e.expected) << e.key;
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, clsidKey + "\\Programmable"));
        ITypeLib* library = nullptr;
        EXPECT_EQ(LoadRegTypeLib(LIBID_QBWHDINTEGRATIONLib, 1, 0, 0x0409, &library), S_OK);
        if (library)
            library->Release();
    };
    expectRegistered();

    // A stale key below the class goes when the class is registered again.
    ASSERT_EQ(SHSetValueA(HKEY_CLASSES_ROOT, (clsidKey + "\\Stale").c_str(), nullptr, REG_SZ, "x", 2), ERROR_SUCCESS);
    ASSERT_EQ(CallServerExport("DllRegisterServer"), S_OK);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, clsidKey + "\\Stale"));

    ASSERT_EQ(CallServerExport("DllUnregisterServer"), S_OK);
    for (const std::string& key : {std::string(kProgId), std::string(kVersionIndependentProgId), clsidKey})
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, key)) << key;
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
    ITypeLib* library = nullptr;
    EXPECT_NE(LoadRegTypeLib(LIBID_QBWHDINTEGRATIONLib, 1, 0, 0x0409, &library), S_OK);

    ASSERT_EQ(CallServerExport("DllRegisterServer"), S_OK);
    expectRegistered();
}

TEST_F(IntegrationObject, AnswersItsInterfacesAndRefusesMissingResults)
{
    CLSID fromProgId = {};
    ASSERT_EQ(CLSIDFromProgID(L"QuorBarwrightHD.Interface", &fromProgId), S_OK);
    EXPECT_TRUE(IsEqualCLSID(fromProgId, CLSID_QuorBarwrightHDInterface));

    IUnknown* unknown = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    struct Interface {
        const char* name;
        IID iid;
        HRESULT answer;
    };
    const Interface interfaces[] = {
        {"IDispatch", IID_IDispatch, S_OK},           {"ISupportErrorInfo", IID_ISupportErrorInfo, S_OK},
        {"IHotDogQuorBarwright", IID_IHotDogQuorBarwright, S_OK}, {"IPersist", IID_IPersist, E_NOINTERFACE},
    };
    for (const Interface& i : interfaces) {
        IUnknown* asked = nullptr;
        EXPECT_EQ(object->QueryInterface(i.iid, reinterpret_cast<void**>(&asked)), i.answer) << i.name;
        if (asked) {
            IUnknown* identity = nullptr;
            asked->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
            EXPECT_EQ(identity, unknown) << i.name;
            identity->Release();
            asked->Release();
        }
    }
    unknown->Release();

    ISupportErrorInfo* errors = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&errors)), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IHotDogQuorBarwright), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    errors->Release();

    // Aggregation: only the inner object's own IUnknown may be asked for.
    IUnknown* inner = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_QuorBarwrightHDInterface, object, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&inner)),
              S_OK);
    if (inner)
        inner->Release();
    EXPECT_EQ(CoCreateInstance(CLSID_QuorBarwrightHDInterface, object, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&inner)),
              CLASS_E_NOAGGREGATION);

    // A fresh object's texts are empty BSTRs, not null ones.
    EXPECT_EQ(Get(object, &IHotDogQuorBarwright::get_SnippetID), "");
    BSTR snippet = nullptr;
    object->get_SnippetID(&snippet);
    EXPECT_NE(snippet, nullptr);
    SysFreeString(snippet);

    using Member = HRESULT (STDMETHODCALLTYPE IHotDogQuorBarwright::*)(long*);
    const Member members[] = {&IHotDogQuorBarwright::ModuleInfo,    &IHotDogQuorBarwright::InsertNew,
                              &IHotDogQuorBarwright::InsertExisting, &IHotDogQuorBarwright::Edit,
                              &IHotDogQuorBarwright::ManageModules,  &IHotDogQuorBarwright::ManageAccount,
                              &IHotDogQuorBarwright::ShowHelp,       &IHotDogQuorBarwright::Update};
    DialogCatcher catcher;
    for (Member member : members)
        EXPECT_EQ((object->*member)(nullptr), E_INVALIDARG);
    EXPECT_EQ(object->HtmlEncode(Bstr("x"), nullptr, nullptr), E_INVALIDARG);
    EXPECT_TRUE(catcher.shown.empty());
    EXPECT_FALSE(LastRun().started);
}

// Manage Modules and Manage Account name themselves in the module's box and succeed.
TEST_F(IntegrationObject, ManageMembersShowTheirNameAndSucceed)
{
    const struct {
        HRESULT (STDMETHODCALLTYPE IHotDogQuorBarwright::*member)(long*);
        const char* name;
    } cases[] = {{&IHotDogQuorBarwright::ManageModules, "ManageModules"},
                 {&IHotDogQuorBarwright::ManageAccount, "ManageAccount"}};
    for (const auto& c : cases) {
        DialogCatcher catcher;
        long result = 0;
        EXPECT_EQ((object->*c.member)(&result), S_OK) << c.name;
        EXPECT_EQ(result, 1) << c.name;
        ASSERT_EQ(catcher.shown.size(), 1u) << c.name;
        EXPECT_EQ(catcher.shown[0][0], "Tw3FpInterface") << c.name;
        EXPECT_TRUE(Contains(catcher.shown[0], c.name)) << c.name;
    }
}

// Double quotes become single ones; a character the code page cannot carry becomes a numeric
// character reference (a surrogate pair one reference), everything else stays as it was.
TEST_F(IntegrationObject, HtmlEncodeTurnsDoubleQuotesIntoSingleOnesAndKeepsEveryCharacter)
{
    struct Case {
        const wchar_t* in;  // nullptr: a null BSTR
        const wchar_t* out;  // nullptr: no text given back
        long result;
    };
    const bool latin1 = GetACP() == 1252;
    const bool everyCharacter = GetACP() == CP_UTF8;
    const Case cases[] = {
        {L"<b>plain</b>", L"<b>plain</b>", -1},
        {L"<img src=\"a.gif\">", L"<img src='a.gif'>", -1},
        {L"", nullptr, 0},
        {nullptr, nullptr, 0},
        {L"caf\u00e9 \u00c5ngstr\u00f6m \u20ac5", L"caf\u00e9 \u00c5ngstr\u00f6m \u20ac5", -1},
        {L"\u03a9mega \"\u03b1\"", everyCharacter ? L"\u03a9mega '\u03b1'" : L"&#937;mega '&#945;'", -1},
        {L"<p>\u0416\u0443\u043a</p>", everyCharacter ? L"<p>\u0416\u0443\u043a</p>" : L"<p>&#1046;&#1091;&#1082;</p>", -1},
        {L"a\U0001F600b", everyCharacter ? L"a\U0001F600b" : L"a&#128512;b", -1},
    };
    for (const Case& c : cases) {
        if (!latin1 && !everyCharacter && c.in && std::wstring(c.in).find(L"caf") == 0)
            continue;  // Latin-1 letters are carried by code page 1252 only
        BSTR encoded = reinterpret_cast<BSTR>(1);
        long result = 99;
        BSTR in = c.in ? SysAllocString(c.in) : nullptr;
        EXPECT_EQ(object->HtmlEncode(in, &encoded, &result), S_OK);
        const std::string name = c.in ? Text(in) : "null";
        if (c.out) {
            ASSERT_NE(encoded, nullptr) << name;
            EXPECT_EQ(std::wstring(encoded, SysStringLen(encoded)), std::wstring(c.out)) << name;
        } else {
            EXPECT_EQ(encoded, nullptr) << name;
        }
        EXPECT_EQ(result, c.result) << name;
        SysFreeString(in);
        SysFreeString(encoded);
    }
}

TEST_F(IntegrationObject, ScriptsReachTheMembersThroughTheTypeLibrary)
{
    struct Name {
        const wchar_t* name;
        DISPID id;
    };
    const Name names[] = {{L"ModuleInfo", 1}, {L"HtmlEncode", 7}, {L"LiveHtml", 8},  {L"SnippetID", 10},
                          {L"appName", 12},   {L"GraphicType", 15}, {L"DocPath", 16}, {L"Update", 18}};
    for (const Name& n : names) {
        LPOLESTR name = const_cast<LPOLESTR>(n.name);
        DISPID id = -99;
        EXPECT_EQ(object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
        EXPECT_EQ(id, n.id);
    }

    // put SnippetID, then get it, as a script does.
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(L"'a\\b.qtw'");
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put = {&value, &named, 1, 1};
    EXPECT_EQ(object->Invoke(10, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr), S_OK);
    VariantClear(&value);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT got;
    VariantInit(&got);
    EXPECT_EQ(object->Invoke(10, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &got, nullptr, nullptr), S_OK);
    ASSERT_EQ(got.vt, VT_BSTR);
    EXPECT_EQ(Text(got.bstrVal), "'a\\b.qtw'");
    VariantClear(&got);

    // HtmlEncode with its out parameter and its result.
    VARIANT args[2];
    BSTR encoded = nullptr;
    VariantInit(&args[0]);
    args[0].vt = VT_BSTR | VT_BYREF;
    args[0].pbstrVal = &encoded;
    VariantInit(&args[1]);
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocString(L"say \"hi\"");
    DISPPARAMS call = {args, nullptr, 2, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(object->Invoke(7, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &call, &result, nullptr, nullptr), S_OK);
    EXPECT_EQ(Text(encoded), "say 'hi'");
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, -1);
    SysFreeString(encoded);
    VariantClear(&args[1]);
}

TEST_F(IntegrationObject, StartsBarwrightWithTheRequestOnItsCommandLine)
{
    EditorWindow editor("FrontPageExplorerWindow40");
    const std::string hwnd = std::to_string(reinterpret_cast<LONG_PTR>(editor.handle()));
    struct Case {
        const char* name;
        std::function<void(IHotDogQuorBarwright*)> set;
        std::vector<std::string> args;  // after the program
    };
    const std::vector<Case> cases = {
        {"document only", [](IHotDogQuorBarwright* o) { o->put_DocPath(Bstr("C:\\Sites\\index.htm")); },
         {"/hwnd:" + hwnd, "/result:", "/docpath:C:\\Sites\\index.htm", "/editor:" + std::string(kFrontPage)}},
        {"everything",
         [](IHotDogQuorBarwright* o) {
             o->put_SnippetID(Bstr("'Menus (Project)\\Home.qtw'"));
             o->put_DocPath(Bstr("\"C:\\My Sites\\\""));
             o->put_BackgroundColour(Bstr("#ff8000"));
             o->put_GraphicType(0);
         },
         {"Menus (Project)\\Home.qtw", "/hwnd:" + hwnd, "/result:", "/docpath:C:\\My Sites\\", "/bgcolour:#ff8000",
          "/gfxtype:0", "/editor:" + std::string(kFrontPage)}},
        {"path with only its closing quote", [](IHotDogQuorBarwright* o) { o->put_DocPath(Bstr("C:\\a b\\p.htm\"")); },
         {"/hwnd:" + hwnd, "/result:", "/docpath:C:\\a b\\p.htm", "/editor:" + std::string(kFrontPage)}},
        {"graphic type -1 leaves the switch out",
         [](IHotDogQuorBarwright* o) { o->put_DocPath(Bstr("C:\\p.htm")); o->put_GraphicType(-1); },
         {"/hwnd:" + hwnd, "/result:", "/docpath:C:\\p.htm", "/editor:" + std::string(kFrontPage)}},
    };
    DialogCatcher catcher;
    for (const Case& c : cases) {
        IHotDogQuorBarwright* fresh = Create();
        c.set(fresh);
        long result = 99;
        EXPECT_EQ(fresh->InsertNew(&result), S_OK) << c.name;
        EXPECT_EQ(result, 0) << c.name;  // the stand-in wrote no HTML
        fresh->Release();

        const FakeRun run = LastRun();
        ASSERT_TRUE(run.started) << c.name;
        EXPECT_EQ(run.program, ServerPath().substr(0, ServerPath().rfind('\\')) + "\\Barwright.exe") << c.name;
        ASSERT_EQ(run.args.size(), c.args.size()) << c.name << ": " << run.commandLine;
        for (std::size_t i = 0; i < c.args.size(); ++i) {
            if (c.args[i] == "/result:")
                EXPECT_EQ(run.args[i].compare(0, 8, "/result:"), 0) << c.name;
            else
                EXPECT_EQ(run.args[i], c.args[i]) << c.name;
        }
        // The module made the result file empty before the start, and removed it afterwards.
        EXPECT_EQ(run.resultSize, 0) << c.name;
        const std::string resultPath = run.Switch("/result:");
        EXPECT_NE(resultPath.find("\\TW"), std::string::npos) << resultPath;
        EXPECT_EQ(GetFileAttributesA(resultPath.c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
    }
    EXPECT_TRUE(catcher.shown.empty());
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(IntegrationObject, TakesTheSnippetAndHtmlFromTheResultFile)
{
    EditorWindow editor("FrontPageExplorerWindow40");
    const std::string img = "\"<img src=\"file:///C:/x.gif\" editor=\"barwright\" border=\"0\">\"";
    struct Case {
        const char* name;
        std::string answer;  // BW_FAKE_RESULT; "\n" written as \\n
        long result;
        std::string snippet, preview, live;
    };
    const std::vector<Case> cases = {
        {"as Barwright writes it", "SnippetID=\"Menus (Project)\\Home.qtw\"\\nPreviewHTML=" + img + "\\nLiveHTML=" + img + "\\n",
         -1, "'Menus (Project)\\Home.qtw'", img, img},
        {"CR LF and lower-case keys", "snippetid=\"a\\b.qtw\"\\r\\nlivehtml=\"<b>\"\\r\\n", -1, "'a\\b.qtw'", "", "\"<b>\""},
        {"only a snippet identifier", "SnippetID=\"s.qtw\"\\n", 0, "'s.qtw'", "", ""},
        {"nothing written", "", 0, "", "", ""},
    };
    DialogCatcher catcher;
    for (const Case& c : cases) {
        IHotDogQuorBarwright* fresh = Create();
        fresh->put_DocPath(Bstr("C:\\Sites\\index.htm"));
        SetEnvironmentVariableA("BW_FAKE_RESULT", c.answer.c_str());
        long result = 99;
        EXPECT_EQ(fresh->Edit(&result), S_OK) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(Get(fresh, &IHotDogQuorBarwright::get_SnippetID), c.snippet) << c.name;
        EXPECT_EQ(Get(fresh, &IHotDogQuorBarwright::get_PreviewHtml), c.preview) << c.name;
        EXPECT_EQ(Get(fresh, &IHotDogQuorBarwright::get_LiveHtml), c.live) << c.name;
        fresh->Release();
        EXPECT_TRUE(LastRun().started) << c.name;
    }
    EXPECT_TRUE(catcher.shown.empty());
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(IntegrationObject, LaterRequestsKeepEarlierValuesButOnlyTheirOwnHtmlCounts)
{
    EditorWindow editor("FrontPageExplorerWindow40");
    object->put_DocPath(Bstr("C:\\Sites\\index.htm"));
    SetEnvironmentVariableA("BW_FAKE_RESULT", "SnippetID=\"a.qtw\"\\nLiveHTML=\"<b>1</b>\"\\n");
    long result = 0;
    ASSERT_EQ(object->InsertNew(&result), S_OK);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LastRun().Switch("-update"), "<absent>");

    // The user closes Barwright without saving: the request fails, the old texts stay readable.
    SetEnvironmentVariableA("BW_FAKE_RESULT", nullptr);
    ASSERT_EQ(object->Edit(&result), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Get(object, &IHotDogQuorBarwright::get_LiveHtml), "\"<b>1</b>\"");
    // The identifier came back in single quotes and goes out as a plain argument again.
    const FakeRun edit = LastRun();
    ASSERT_FALSE(edit.args.empty());
    EXPECT_EQ(edit.args[0], "a.qtw");

    // Update: a document path is not needed; the outcome is the HRESULT, S_FALSE on success.
    object->put_DocPath(Bstr(""));
    SetEnvironmentVariableA("BW_FAKE_RESULT", "LiveHTML=\"<b>2</b>\"\\n");
    EXPECT_EQ(object->Update(&result), S_FALSE);
    EXPECT_EQ(result, 1);
    FakeRun update = LastRun();
    EXPECT_EQ(update.Switch("/docpath:"), "<absent>");
    EXPECT_NE(std::find(update.args.begin(), update.args.end(), "-update"), update.args.end());
    SetEnvironmentVariableA("BW_FAKE_RESULT", nullptr);
    EXPECT_EQ(object->Update(&result), S_OK);

    // The update flag stays with the object.
    object->put_DocPath(Bstr("C:\\Sites\\index.htm"));
    object->InsertNew(&result);
    update = LastRun();
    EXPECT_NE(std::find(update.args.begin(), update.args.end(), "-update"), update.args.end());
}

TEST_F(IntegrationObject, RefusesWithoutADocumentOrForALivePageAndLeavesNoFiles)
{
    EditorWindow editor("FrontPageExplorerWindow40");
    struct Case {
        const char* name;
        const char* docPath;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"no document", "", "Warning from Quor Barwright", "Please save the document before inserting\na Barwright graphic."},
        {"live page", "HtTp://site/index.htm", "Warning from Quor Barwright", "as it is currently live"},
        {"live page in quotes", "\"http://site/\"", "Warning from Quor Barwright", "as it is currently live"},
        {"secure live page", "\"HTTPS://site/index.htm\"", "Warning from Quor Barwright", "as it is currently live"},
    };
    for (const Case& c : cases) {
        DialogCatcher catcher;
        object->put_DocPath(Bstr(c.docPath));
        long result = 99;
        EXPECT_EQ(object->InsertExisting(&result), S_OK) << c.name;
        EXPECT_EQ(result, 0) << c.name;
        ASSERT_EQ(catcher.shown.size(), 1u) << c.name;
        EXPECT_EQ(catcher.shown[0][0], c.title) << c.name;
        EXPECT_TRUE(Contains(catcher.shown[0], c.text)) << c.name << ": " << ::testing::PrintToString(catcher.shown[0]);
        EXPECT_FALSE(LastRun().started) << c.name;
        EXPECT_EQ(TempFiles(), 0) << c.name;
    }
}

TEST_F(IntegrationObject, FindsTheEditorsWindowByItsName)
{
    EditorWindow other("BwSomeOtherWindow");
    EditorWindow frontPage("FrontPageExplorerWindow40");
    EditorWindow dreamweaver("_macr_dreamweaver_frame_window_");
    HWND last = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), RememberWindow, reinterpret_cast<LPARAM>(&last));
    struct Case {
        const char* editor;
        HWND expected;
    };
    const Case cases[] = {
        {kFrontPage, frontPage.handle()},
        {"QUOR BAR WRIGHT DREAMWEAVER EXTENSION", dreamweaver.handle()},
        {"Some Editor", last},
    };
    object->put_DocPath(Bstr("C:\\p.htm"));
    for (const Case& c : cases) {
        SetAppName(c.editor);
        long result = 0;
        object->InsertNew(&result);
        const FakeRun run = LastRun();
        EXPECT_EQ(run.Switch("/hwnd:"), std::to_string(reinterpret_cast<LONG_PTR>(c.expected))) << c.editor;
        EXPECT_EQ(run.Switch("/editor:"), c.editor);
    }
}

TEST_F(IntegrationObject, RequestsRunOnAThreadWithoutWindowsFailQuietly)
{
    HRESULT hr = E_FAIL;
    long result = 99;
    std::thread([&] {
        CoInitialize(nullptr);
        IHotDogQuorBarwright* there = Create();
        if (there) {
            there->put_DocPath(Bstr("C:\\p.htm"));
            hr = there->InsertNew(&result);
            long help = 99;
            EXPECT_EQ(there->ShowHelp(&help), S_FALSE);
            EXPECT_EQ(help, 0);
            there->Release();
        }
        CoUninitialize();
    }).join();
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(LastRun().started);
}

TEST_F(IntegrationObject, KeepsTheEditorsWindowsWorkingWhileBarwrightRuns)
{
    EditorWindow editor("FrontPageExplorerWindow40");
    object->put_DocPath(Bstr("C:\\p.htm"));
    SetEnvironmentVariableA("BW_FAKE_POST", "1");
    long result = 0;
    object->InsertNew(&result);
    // Posted before the program ended, dispatched by the module before it returned.
    EXPECT_EQ(EditorWindow::s_posts, 1);
    // Nothing of the module's own is left in the queue for the editor's loop.
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_USER + 444, WM_USER + 444, PM_NOREMOVE));
}

// A "program finished" notice already in the editor's queue, ahead of what the program posts (one
// of an earlier request whose wait a quit message ended, or of a request nested in this one),
// does not end the wait: the request returns only after the program has ended and everything it
// posted before that has been dispatched, and leaves no notice behind.
TEST_F(IntegrationObject, AStrayFinishedNoticeDoesNotEndTheWait)
{
    EditorWindow editor("FrontPageExplorerWindow40");
    object->put_DocPath(Bstr("C:\\p.htm"));
    SetEnvironmentVariableA("BW_FAKE_POST", "1");
    SetEnvironmentVariableA("BW_FAKE_RESULT", "LiveHTML=\"<b>\"\\n");
    bool ended = false;
    EditorWindow::s_onFirst = [&] {
        // First in the wait: the program has ended before the module looks at the stray notice
        // queued behind this message, and what it posted is queued behind the notice.
        HANDLE program = nullptr;
        bwtest::WaitUntil([&] { return (program = FakeProcess(m_log)) != nullptr; }, 60000);
        if (!program)
            return;
        ended = bwtest::WaitFollowingProgress([&] { return WaitForSingleObject(program, 0) == WAIT_OBJECT_0; },
                                              {{program}, nullptr}, 60000);
        CloseHandle(program);
    };
    PostMessageA(editor.handle(), kFirstInTheWait, 0, 0);
    PostThreadMessageA(GetCurrentThreadId(), kFinishedNotice, 0, 0);
    long result = 0;
    EXPECT_EQ(object->InsertNew(&result), S_OK);
    EditorWindow::s_onFirst = nullptr;
    ASSERT_TRUE(ended) << "the program did not end while the request waited";
    EXPECT_EQ(result, -1);
    EXPECT_EQ(EditorWindow::s_posts, 1) << "what the program posted was not dispatched before the request returned";
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, nullptr, kFinishedNotice, kFinishedNotice, PM_REMOVE));
    EXPECT_EQ(TempFiles(), 0);
}

// The editor asks again on the same object while Barwright still runs for the first request
// (from a message dispatched during the wait): the second is refused, with a result that says
// so, and the first keeps its process, its result file and its HTML.
TEST_F(IntegrationObject, ASecondRequestWhileTheFirstWaitsIsRefused)
{
    EditorWindow editor("FrontPageExplorerWindow40");
    object->put_DocPath(Bstr("C:\\p.htm"));
    SetEnvironmentVariableA("BW_FAKE_POST", "1");
    SetEnvironmentVariableA("BW_FAKE_RESULT", "LiveHTML=\"<b>first</b>\"\\n");
    struct Nested {
        const char* name;
        std::function<HRESULT(long*)> call;
        long result;
    } const nested[] = {
        {"InsertNew", [&](long* r) { return object->InsertNew(r); }, 0},
        {"Edit", [&](long* r) { return object->Edit(r); }, 0},
        {"Update", [&](long* r) { return object->Update(r); }, 1},
    };
    for (const Nested& n : nested) {
        HRESULT nestedHr = S_OK;
        long nestedResult = 99;
        int tempFilesDuring = -1;
        bool asked = false;
        EditorWindow::s_onPost = [&] {
            // Once: a second request that did start would post again from its own run.
            if (asked)
                return;
            asked = true;
            tempFilesDuring = TempFiles();
            nestedHr = n.call(&nestedResult);
        };
        long result = 0;
        EXPECT_EQ(object->InsertNew(&result), S_OK) << n.name;
        EditorWindow::s_onPost = nullptr;
        EXPECT_EQ(nestedHr, HRESULT_FROM_WIN32(ERROR_BUSY)) << n.name;
        EXPECT_EQ(nestedResult, n.result) << n.name;
        IErrorInfo* info = nullptr;
        ASSERT_EQ(GetErrorInfo(0, &info), S_OK) << n.name;
        BSTR description = nullptr;
        info->GetDescription(&description);
        EXPECT_NE(std::wstring(description ? description : L"").find(L"earlier request"), std::wstring::npos);
        SysFreeString(description);
        info->Release();
        EXPECT_EQ(tempFilesDuring, 1) << n.name;
        EXPECT_EQ(result, -1) << n.name;
        EXPECT_EQ(Get(object, &IHotDogQuorBarwright::get_LiveHtml), "\"<b>first</b>\"") << n.name;
        EXPECT_EQ(TempFiles(), 0) << n.name;
    }
    // The update flag was not set by the refused Update.
    SetEnvironmentVariableA("BW_FAKE_POST", nullptr);
    long result = 0;
    object->InsertNew(&result);
    const FakeRun run = LastRun();
    EXPECT_EQ(run.Switch("-update"), "<absent>");
}

// The error information's words after a call on this thread; "" when there is none.
std::wstring CallerErrorWords()
{
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info)
        return L"";
    BSTR description = nullptr;
    info->GetDescription(&description);
    const std::wstring words = description ? description : L"";
    SysFreeString(description);
    info->Release();
    return words;
}

constexpr const wchar_t* kDocumentOpenWords = L"still open for an earlier request for this document";

// Two module objects of one editor asking for one document: while Barwright runs for the first
// object's request, another object's request for that document, however its path is spelt, is
// refused with words (to the caller and in a box) and starts no program; a request for another
// document is not; once the first request has ended, the document is free again.
TEST_F(IntegrationObject, ASecondObjectAskingForAnOpenDocumentIsRefused)
{
    EditorWindow editor("FrontPageExplorerWindow40");
    object->put_DocPath(Bstr("C:\\Sites\\p.htm"));
    SetEnvironmentVariableA("BW_FAKE_POST", "1");
    SetEnvironmentVariableA("BW_FAKE_RESULT", "LiveHTML=\"<b>first</b>\"\\n");
    struct Case {
        const char* document;
        HRESULT (STDMETHODCALLTYPE IHotDogQuorBarwright::*call)(long*);
        long refusedResult;
    } const cases[] = {
        {"C:\\Sites\\p.htm", &IHotDogQuorBarwright::InsertNew, 0},
        {"c:\\SITES\\P.HTM", &IHotDogQuorBarwright::Edit, 0},
        {"\"C:\\Sites\\..\\Sites\\.\\p.htm\"", &IHotDogQuorBarwright::InsertExisting, 0},
        {"C:\\sites\\p.htm", &IHotDogQuorBarwright::Update, 1},
        // The graphics of another page of its folder, and of the folder itself, go into the same
        // folder: one document.
        {"C:\\Sites\\q.htm", &IHotDogQuorBarwright::InsertNew, 0},
        {"C:\\Sites", &IHotDogQuorBarwright::Edit, 0},
        {"\"c:\\sites\\\"", &IHotDogQuorBarwright::Update, 1},
    };
    for (const Case& c : cases) {
        IHotDogQuorBarwright* second = Create();
        ASSERT_NE(second, nullptr);
        ASSERT_EQ(second->put_DocPath(Bstr(c.document)), S_OK) << c.document;
        HRESULT secondHr = S_OK;
        long secondResult = 99;
        int tempFilesAfter = -1;
        std::wstring words;
        std::vector<std::vector<std::string>> boxes;
        bool asked = false;
        EditorWindow::s_onPost = [&] {
            if (asked)
                return;
            asked = true;
            DialogCatcher catcher;
            SetErrorInfo(0, nullptr);
            secondHr = (second->*c.call)(&secondResult);
            words = CallerErrorWords();
            boxes = catcher.shown;
            tempFilesAfter = TempFiles();
        };
        long result = 0;
        EXPECT_EQ(object->InsertNew(&result), S_OK) << c.document;
        EditorWindow::s_onPost = nullptr;
        EXPECT_TRUE(asked) << c.document;
        EXPECT_EQ(secondHr, HRESULT_FROM_WIN32(ERROR_BUSY)) << c.document;
        EXPECT_EQ(secondResult, c.refusedResult) << c.document;
        EXPECT_NE(words.find(kDocumentOpenWords), std::wstring::npos) << c.document;
        ASSERT_EQ(boxes.size(), 1u) << c.document;
        EXPECT_EQ(boxes[0][0], "Warning from Quor Barwright") << c.document;
        EXPECT_TRUE(Contains(boxes[0], "earlier request for this document")) << c.document;
        // Only the first request's result file: the second made none and started nothing.
        EXPECT_EQ(tempFilesAfter, 1) << c.document;
        EXPECT_EQ(result, -1) << c.document;
        EXPECT_EQ(Get(object, &IHotDogQuorBarwright::get_LiveHtml), "\"<b>first</b>\"") << c.document;
        EXPECT_EQ(TempFiles(), 0) << c.document;
        second->Release();
    }

    // A document of another folder is no open document.
    IHotDogQuorBarwright* other = Create();
    ASSERT_NE(other, nullptr);
    other->put_DocPath(Bstr("C:\\My Sites\\p.htm"));
    long otherResult = 0;
    HRESULT otherHr = E_FAIL;
    bool asked = false;
    EditorWindow::s_onPost = [&] {
        if (asked)
            return;
        asked = true;
        otherHr = other->InsertNew(&otherResult);
    };
    long result = 0;
    EXPECT_EQ(object->InsertNew(&result), S_OK);
    EditorWindow::s_onPost = nullptr;
    EXPECT_EQ(otherHr, S_OK);
    EXPECT_EQ(otherResult, -1);
    EXPECT_EQ(result, -1);

    // The first request has ended: the document is free.
    SetEnvironmentVariableA("BW_FAKE_POST", nullptr);
    other->put_DocPath(Bstr("c:\\sites\\P.htm"));
    otherResult = 0;
    EXPECT_EQ(other->InsertNew(&otherResult), S_OK);
    EXPECT_EQ(otherResult, -1);
    EXPECT_TRUE(LastRun().started);
    other->Release();
}

// The second editor of EditorClient.cpp: started with a document, it makes one request in a
// process of its own and answers what came of it.
class EditorClient {
public:
    EditorClient(const std::string& scratch, const std::string& document, const std::string& extra = "")
        : m_output(scratch + "\\client.out")
    {
        DeleteFileA(m_output.c_str());
        std::string line = "\"" + FullPath("integration_editor_client.exe") + "\" \"" + document + "\" \"" +
                           m_output + "\"" + extra;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION created = {};
        if (bwtest::StartProcess(nullptr, &line[0], 0, nullptr, &startup, &created)) {
            CloseHandle(created.hThread);
            m_process = created.hProcess;
        }
    }
    ~EditorClient()
    {
        if (m_process) {
            if (WaitForSingleObject(m_process, 0) != WAIT_OBJECT_0)
                TerminateProcess(m_process, 1);
            CloseHandle(m_process);
        }
    }
    HANDLE Process() const { return m_process; }
    // Its answer, once it has ended; empty when it did not end within a minute.
    std::vector<std::string> Answer() const
    {
        std::vector<std::string> lines;
        if (!m_process || WaitForSingleObject(m_process, bwtest::Bound(60000)) != WAIT_OBJECT_0)
            return lines;
        std::ifstream in(m_output);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    void Kill()
    {
        TerminateProcess(m_process, 1);
        WaitForSingleObject(m_process, bwtest::Bound(60000));
    }

private:
    std::string m_output;
    HANDLE m_process = nullptr;
};

// Two editor processes asking for one document: while Barwright runs for this process's
// request, the other process's request is refused with the same words and starts no program.
// The other way round, a request of the other process holds the document until that process
// ends: killed, it leaves the document free.
TEST_F(IntegrationObject, AnotherProcessAskingForAnOpenDocumentIsRefused)
{
    EditorWindow editor("FrontPageExplorerWindow40");
    object->put_DocPath(Bstr("C:\\Sites\\p.htm"));
    SetEnvironmentVariableA("BW_FAKE_POST", "1");
    SetEnvironmentVariableA("BW_FAKE_RESULT", "LiveHTML=\"<b>first</b>\"\\n");
    const std::string clientLog = m_scratch + "\\client-fake.log";
    DeleteFileA(clientLog.c_str());
    std::vector<std::string> answer;
    bool asked = false;
    EditorWindow::s_onPost = [&] {
        if (asked)
            return;
        asked = true;
        EditorClient client(m_scratch, "c:\\sites\\P.HTM", " \"" + clientLog + "\"");
        answer = client.Answer();
    };
    long result = 0;
    EXPECT_EQ(object->InsertNew(&result), S_OK);
    EditorWindow::s_onPost = nullptr;
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(LastRun().started);
    ASSERT_TRUE(asked) << "the program's post was not dispatched while the request waited";
    ASSERT_GE(answer.size(), 3u) << "the other editor gave no answer";
    EXPECT_EQ(answer[0], "hr=800700aa");
    EXPECT_EQ(answer[1], "retval=0");
    EXPECT_NE(answer[2].find("still open for an earlier request for this document"), std::string::npos) << answer[2];
    ASSERT_EQ(answer.size(), 4u);
    EXPECT_NE(answer[3].find("earlier request for this document"), std::string::npos) << answer[3];
    EXPECT_EQ(GetFileAttributesA(clientLog.c_str()), INVALID_FILE_ATTRIBUTES) << "the other editor started a program";

    // The other editor's request holds the document while its program runs (the stand-in waits
    // for the hold event); its result file goes to a folder of its own.
    SetEnvironmentVariableA("BW_FAKE_POST", nullptr);
    const std::string ownTemp = m_temp;
    const std::string clientTemp = m_scratch + "\\client-tmp";
    CreateDirectoryA(clientTemp.c_str(), nullptr);
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, "BwIntegrationClientStarted");
    HANDLE hold = CreateEventA(nullptr, TRUE, FALSE, "BwIntegrationClientHold");
    ASSERT_TRUE(started && hold);
    SetTemp(clientTemp);
    EditorClient holder(m_scratch, "C:\\Sites\\p.htm",
                        " \"" + clientLog + "\" BwIntegrationClientStarted BwIntegrationClientHold");
    SetTemp(ownTemp);
    ASSERT_NE(holder.Process(), nullptr);
    ASSERT_EQ(WaitForSingleObject(started, bwtest::Bound(60000)), WAIT_OBJECT_0) << "the other editor's program did not start";
    {
        DialogCatcher catcher;
        SetErrorInfo(0, nullptr);
        result = 99;
        EXPECT_EQ(object->Edit(&result), HRESULT_FROM_WIN32(ERROR_BUSY));
        EXPECT_EQ(result, 0);
        EXPECT_NE(CallerErrorWords().find(kDocumentOpenWords), std::wstring::npos);
        EXPECT_EQ(catcher.shown.size(), 1u);
        EXPECT_FALSE(LastRun().started);
    }
    // Killed, the other editor holds nothing.
    holder.Kill();
    result = 0;
    EXPECT_EQ(object->Edit(&result), S_OK);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(LastRun().started);

    // Its program, left waiting, ends once it has written the dead editor's result file.
    SetEvent(hold);
    WIN32_FIND_DATAA found;
    EXPECT_TRUE(bwtest::WaitUntil(
        [&] {
            HANDLE search = FindFirstFileA((clientTemp + "\\TW*").c_str(), &found);
            if (search == INVALID_HANDLE_VALUE)
                return false;
            FindClose(search);
            return found.nFileSizeLow > 0;
        },
        60000));
    DeleteFileA((clientTemp + "\\" + found.cFileName).c_str());
    RemoveDirectoryA(clientTemp.c_str());
    DeleteFileA(clientLog.c_str());
    CloseHandle(started);
    CloseHandle(hold);
}

// A GraphicType that is no kind of graphic (the module passes the number on as it is) is
// refused when it is put and again, in words and a box, by every request made with it; no
// program starts. The kinds and -1 (none) are taken.
TEST_F(IntegrationObject, RefusesAGraphicTypeThatIsNoKindOfGraphic)
{
    EditorWindow editor("FrontPageExplorerWindow40");
    object->put_DocPath(Bstr("C:\\Sites\\index.htm"));
    struct Case {
        short type;
        HRESULT (STDMETHODCALLTYPE IHotDogQuorBarwright::*call)(long*);
        long refusedResult;
    } const cases[] = {
        {32767, &IHotDogQuorBarwright::Edit, 0},
        {-5, &IHotDogQuorBarwright::InsertNew, 0},
        {13, &IHotDogQuorBarwright::Update, 1},
        {-32768, &IHotDogQuorBarwright::InsertExisting, 0},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.type);
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(object->put_GraphicType(c.type), E_INVALIDARG) << name;
        EXPECT_NE(CallerErrorWords().find(L"GraphicType"), std::wstring::npos) << name;
        DialogCatcher catcher;
        SetErrorInfo(0, nullptr);
        long result = 99;
        EXPECT_EQ((object->*c.call)(&result), E_INVALIDARG) << name;
        EXPECT_EQ(result, c.refusedResult) << name;
        const std::wstring words = CallerErrorWords();
        EXPECT_NE(words.find(L"is " + std::to_wstring(c.type) + L", which is no kind of graphic"), std::wstring::npos)
            << name;
        ASSERT_EQ(catcher.shown.size(), 1u) << name;
        EXPECT_TRUE(Contains(catcher.shown[0], "no kind of graphic")) << name;
        const FakeRun run = LastRun();
        EXPECT_FALSE(run.started) << name << ": " << run.commandLine;
        EXPECT_EQ(TempFiles(), 0) << name;
    }
    for (const short type : {short(0), short(12), short(-1)}) {
        EXPECT_EQ(object->put_GraphicType(type), S_OK) << type;
        long result = 0;
        object->InsertNew(&result);
        const FakeRun run = LastRun();
        EXPECT_TRUE(run.started) << type;
        EXPECT_EQ(run.Switch("/gfxtype:"), type == -1 ? "<absent>" : std::to_string(type)) << type;
    }
}

TEST_F(IntegrationObject, ATemporaryFolderWithBlanksReachesBarwrightWhole)
{
    EditorWindow editor("FrontPageExplorerWindow40");
    const std::string spaced = m_scratch + "\\tmp with blanks";
    CreateDirectoryA(spaced.c_str(), nullptr);
    SetTemp(spaced);
    object->put_DocPath(Bstr("C:\\p.htm"));
    SetEnvironmentVariableA("BW_FAKE_RESULT", "LiveHTML=\"<b>\"\\n");
    long result = 0;
    object->InsertNew(&result);
    EXPECT_EQ(result, -1);
    const FakeRun run = LastRun();
    EXPECT_EQ(run.Switch("/result:").compare(0, spaced.size() + 3, spaced + "\\TW"), 0) << run.commandLine;
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(IntegrationObject, RefusesTextsLongerThanTheirBuffers)
{
    struct Case {
        const char* name;
        HRESULT (STDMETHODCALLTYPE IHotDogQuorBarwright::*put)(BSTR);
        std::size_t fits;  // longest text accepted
    };
    const Case cases[] = {
        {"SnippetID", &IHotDogQuorBarwright::put_SnippetID, 259},
        {"BackgroundColour", &IHotDogQuorBarwright::put_BackgroundColour, 15},
        {"DocPath", &IHotDogQuorBarwright::put_DocPath, 257},  // with its two quotes
        {"appName", &IHotDogQuorBarwright::put_appName, 1023},
        {"HostAppName", &IHotDogQuorBarwright::put_HostAppName, 1023},
        {"mfgName", &IHotDogQuorBarwright::put_mfgName, 1023},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((object->*c.put)(Bstr(std::string(c.fits, 'x'))), S_OK) << c.name;
        EXPECT_EQ((object->*c.put)(Bstr(std::string(c.fits + 1, 'x'))), E_INVALIDARG) << c.name;
        EXPECT_EQ((object->*c.put)(nullptr), S_OK) << c.name;
    }
    // The refused identifier left no part of itself behind.
    object->put_SnippetID(Bstr(std::string(300, 'x')));
    EXPECT_EQ(Get(object, &IHotDogQuorBarwright::get_SnippetID), "");
}

// A path or identifier with a character the system code page cannot carry is refused with its
// own HRESULT and words: a look-alike ("Omega" for the Greek letter) or a "?" in its place
// would name another folder or graphic, or none. The stored value is left empty.
TEST_F(IntegrationObject, RefusesTextsTheCodePageCannotCarry)
{
    if (GetACP() == CP_UTF8)
        GTEST_SKIP() << "this system's code page carries every character";
    struct Case {
        const char* name;
        HRESULT (STDMETHODCALLTYPE IHotDogQuorBarwright::*put)(BSTR);
        HRESULT (STDMETHODCALLTYPE IHotDogQuorBarwright::*get)(BSTR*);
        const wchar_t* text;
    };
    const Case cases[] = {
        {"Greek folder", &IHotDogQuorBarwright::put_DocPath, nullptr, L"C:\\sites\\\u03A9mega\\index.htm"},
        {"Cyrillic folder", &IHotDogQuorBarwright::put_DocPath, nullptr, L"C:\\sites\\\u0416\u0443\u043A\\index.htm"},
        {"Greek graphic", &IHotDogQuorBarwright::put_SnippetID, &IHotDogQuorBarwright::get_SnippetID, L"\u03A9mega.qtw"},
    };
    for (const Case& c : cases) {
        object->put_SnippetID(Bstr("earlier.qtw"));
        BSTR text = SysAllocString(c.text);
        SetErrorInfo(0, nullptr);
        EXPECT_EQ((object->*c.put)(text), HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION)) << c.name;
        SysFreeString(text);
        IErrorInfo* info = nullptr;
        ASSERT_EQ(GetErrorInfo(0, &info), S_OK) << c.name;
        BSTR description = nullptr;
        info->GetDescription(&description);
        EXPECT_NE(std::wstring(description ? description : L"").find(L"code page"), std::wstring::npos) << c.name;
        SysFreeString(description);
        info->Release();
        if (c.get) {
            EXPECT_EQ(Get(object, c.get), "") << c.name;
        }
    }
    // A text the code page carries goes through as it is.
    EXPECT_EQ(object->put_SnippetID(Bstr("Home page.qtw")), S_OK);
    EXPECT_EQ(Get(object, &IHotDogQuorBarwright::get_SnippetID), "Home page.qtw");
}

// Every file and folder below a folder, with each file's size: what a request may have written.
void ListTree(const std::wstring& folder, const std::wstring& below, std::set<std::wstring>& entries)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            entries.insert(below + name + L"\\");
            ListTree(folder + L"\\" + name, below + name + L"\\", entries);
        } else {
            entries.insert(below + name + L" " + std::to_wstring(found.nFileSizeLow));
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// An editor's request for a document in an existing folder whose name holds Greek or Cyrillic
// letters, or for a graphic of such a name, is refused at once: nothing is written anywhere
// (not in the folder, its look-alike "Omega", their parent or the temporary folder), and the
// program is not started for the document or with a look-alike graphic.
TEST_F(IntegrationObject, AGreekOrCyrillicRequestWritesNothingAnywhere)
{
    if (GetACP() == CP_UTF8)
        GTEST_SKIP() << "this system's code page carries every character";
    const std::wstring sites = L"C:\\Sites";
    const std::vector<std::wstring> folders = {sites + L"\\\u03A9mega", sites + L"\\Omega",
                                               sites + L"\\\u0416\u0443\u043A"};
    for (const std::wstring& folder : folders)
        CreateDirectoryW(folder.c_str(), nullptr);
    const auto snapshot = [&]() {
        std::set<std::wstring> entries;
        ListTree(sites, L"", entries);
        ListTree(std::wstring(m_temp.begin(), m_temp.end()), L"temp\\", entries);
        return entries;
    };
    const std::set<std::wstring> before = snapshot();
    EditorWindow editor("FrontPageExplorerWindow40");
    const HRESULT refused = HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);
    struct Case {
        const char* name;
        const wchar_t* docPath;
        const wchar_t* snippet;
        HRESULT docResult, snippetResult;
    };
    const Case cases[] = {
        {"Greek folder", L"C:\\Sites\\\u03A9mega", nullptr, refused, S_OK},
        {"Greek folder's page", L"C:\\Sites\\\u03A9mega\\index.htm", nullptr, refused, S_OK},
        {"Cyrillic folder", L"C:\\Sites\\\u0416\u0443\u043A", nullptr, refused, S_OK},
        {"Cyrillic folder's page", L"C:\\Sites\\\u0416\u0443\u043A\\index.htm", nullptr, refused, S_OK},
        {"Greek graphic", nullptr, L"\u03A9mega.qtw", S_OK, refused},
        {"Cyrillic graphic", nullptr, L"\u0416\u0443\u043A.qtw", S_OK, refused},
        {"Greek graphic in a Cyrillic folder", L"C:\\Sites\\\u0416\u0443\u043A\\index.htm",
         L"Menus (Project)\\\u03A9mega.qtw", refused, refused},
    };
    for (const Case& c : cases) {
        IHotDogQuorBarwright* fresh = Create();
        ASSERT_NE(fresh, nullptr);
        // (An earlier document of this editor, in a folder that exists: the Greek graphic's case.)
        EXPECT_EQ(fresh->put_DocPath(Bstr("C:\\Sites\\index.htm")), S_OK);
        if (c.docPath) {
            BSTR text = SysAllocString(c.docPath);
            EXPECT_EQ(fresh->put_DocPath(text), c.docResult) << c.name;
            SysFreeString(text);
        }
        if (c.snippet) {
            BSTR text = SysAllocString(c.snippet);
            EXPECT_EQ(fresh->put_SnippetID(text), c.snippetResult) << c.name;
            SysFreeString(text);
        }
        DialogCatcher catcher;
        long result = 99;
        // Refused as the put was, and told why: never started for another document, for a new
        // graphic in place of the one asked for, or with a look-alike of it.
        EXPECT_EQ(fresh->Edit(&result), refused) << c.name;
        EXPECT_EQ(result, 0) << c.name;
        fresh->Release();
        const FakeRun run = LastRun();
        EXPECT_FALSE(run.started) << c.name << ": " << run.commandLine;
        ASSERT_EQ(catcher.shown.size(), 1u) << c.name;
        EXPECT_TRUE(Contains(catcher.shown[0], "code page cannot carry")) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name;
    }
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
        RemoveDirectoryW(folder->c_str());
}

// A request input that was refused when it was put (an identifier or background colour too
// long for its buffer or with a character the code page cannot carry, a document in a folder
// that does not exist) stops every request until a value is taken: each answers with the put's
// HRESULT and words, shows them over the editor, starts nothing and leaves no file behind. The
// program would otherwise start on a new graphic in place of the one asked for.
TEST_F(IntegrationObject, ARefusedInputStopsEveryRequest)
{
    const bool narrowCodePage = GetACP() != CP_UTF8;
    struct Case {
        const char* name;
        HRESULT (STDMETHODCALLTYPE IHotDogQuorBarwright::*put)(BSTR);
        std::wstring refusedText, takenText;
        HRESULT refused;
        const wchar_t* words;
        const wchar_t* property;  // the refused property, named in the words
        const wchar_t* kind;      // what it holds, named too
    };
    std::vector<Case> cases = {
        {"SnippetID too long", &IHotDogQuorBarwright::put_SnippetID, std::wstring(260, L'x') + L".qtw", L"a.qtw",
         E_INVALIDARG, L"longer than", L"SnippetID", L"name"},
        {"BackgroundColour too long", &IHotDogQuorBarwright::put_BackgroundColour, L"#ff8000ff8000ff8000",
         L"#ff8000", E_INVALIDARG, L"longer than", L"BackgroundColour", L"colour"},
        {"DocPath too long", &IHotDogQuorBarwright::put_DocPath, L"C:\\" + std::wstring(300, L'x') + L".htm",
         L"C:\\Sites\\index.htm", E_INVALIDARG, L"longer than", L"DocPath", L"path"},
        {"document in no folder", &IHotDogQuorBarwright::put_DocPath, L"C:\\Nowhere at all\\index.htm",
         L"C:\\Sites\\index.htm", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), L"does not exist", L"DocPath", L"path"},
    };
    if (narrowCodePage) {
        cases.push_back({"Greek SnippetID", &IHotDogQuorBarwright::put_SnippetID, L"Menus (Project)\\\u03A9mega.qtw",
                         L"Menus (Project)\\Omega.qtw", HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION),
                         L"code page cannot carry", L"SnippetID", L"name"});
        cases.push_back({"Cyrillic document", &IHotDogQuorBarwright::put_DocPath,
                         L"C:\\Sites\\\u0416\u0443\u043A.htm", L"C:\\Sites\\index.htm",
                         HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION), L"code page cannot carry", L"DocPath", L"path"});
        cases.push_back({"Greek BackgroundColour", &IHotDogQuorBarwright::put_BackgroundColour, L"\u03A9", L"#ff8000",
                         HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION), L"code page cannot carry",
                         L"BackgroundColour", L"colour"});
    }
    struct Member {
        const char* name;
        HRESULT (STDMETHODCALLTYPE IHotDogQuorBarwright::*call)(long*);
        long refusedResult;
    };
    const Member members[] = {
        {"InsertNew", &IHotDogQuorBarwright::InsertNew, 0},
        {"InsertExisting", &IHotDogQuorBarwright::InsertExisting, 0},
        {"Edit", &IHotDogQuorBarwright::Edit, 0},
        {"Update", &IHotDogQuorBarwright::Update, 1},
    };
    EditorWindow editor("FrontPageExplorerWindow40");
    for (const Case& c : cases) {
        for (const Member& m : members) {
            const std::string name = std::string(c.name) + ", " + m.name;
            IHotDogQuorBarwright* fresh = Create();
            ASSERT_NE(fresh, nullptr);
            ASSERT_EQ(fresh->put_DocPath(Bstr("C:\\Sites\\index.htm")), S_OK);
            BSTR refusedText = SysAllocString(c.refusedText.c_str());
            EXPECT_EQ((fresh->*c.put)(refusedText), c.refused) << name;
            SysFreeString(refusedText);

            DialogCatcher catcher;
            SetErrorInfo(0, nullptr);
            long result = 99;
            EXPECT_EQ((fresh->*m.call)(&result), c.refused) << name;
            EXPECT_EQ(result, m.refusedResult) << name;
            IErrorInfo* info = nullptr;
            ASSERT_EQ(GetErrorInfo(0, &info), S_OK) << name;
            BSTR description = nullptr;
            info->GetDescription(&description);
            const std::wstring words = description ? description : L"";
            EXPECT_NE(words.find(c.words), std::wstring::npos) << name;
            // The refused property by its name and kind, and no other: a colour is no path or name.
            EXPECT_NE(words.find(c.property), std::wstring::npos) << name;
            EXPECT_NE(words.find(std::wstring(L" ") + c.kind), std::wstring::npos) << name;
            for (const wchar_t* other : {L"SnippetID", L"DocPath", L"BackgroundColour"}) {
                if (std::wstring(other) != c.property) {
                    EXPECT_EQ(words.find(other), std::wstring::npos) << name;
                }
            }
            EXPECT_EQ(words.find(L"path or name"), std::wstring::npos) << name;
            SysFreeString(description);
            info->Release();
            ASSERT_EQ(catcher.shown.size(), 1u) << name;
            EXPECT_EQ(catcher.shown[0][0], "Warning from Quor Barwright") << name;
            const FakeRun run = LastRun();
            EXPECT_FALSE(run.started) << name << ": " << run.commandLine;
            EXPECT_EQ(TempFiles(), 0) << name;

            // Once a value is taken the request runs again.
            BSTR takenText = SysAllocString(c.takenText.c_str());
            EXPECT_EQ((fresh->*c.put)(takenText), S_OK) << name;
            SysFreeString(takenText);
            (fresh->*m.call)(&result);
            EXPECT_TRUE(LastRun().started) << name;
            fresh->Release();
        }
    }
}

// A SnippetID names a graphic by its project folder and file inside the library; one that leads
// out of it (a ".." step, a rooted, network or drive path, a device) is refused in words when it
// is given, and the request that follows says so over the editor and starts nothing. Names that
// only look alike go through as they are.
TEST_F(IntegrationObject, RefusesASnippetIDOutsideTheLibrary)
{
    struct Case {
        const char* id;
        bool refused;
    } cases[] = {
        {"..\\..\\..\\windows\\win.ini", true},
        {"'..\\..\\..\\windows\\win.ini'", true},
        {"Menus (Project)\\..\\..\\secret.qtw", true},
        {"Menus (Project)/../../secret.qtw", true},
        {"Menus (Project)\\...\\secret.qtw", true},
        {"Menus (Project)\\.. \\secret.qtw", true},
        {"..", true},
        {"\\Windows\\win.ini", true},
        {"/etc/passwd", true},
        {"\\\\server\\share\\Home.qtw", true},
        {"\\\\?\\C:\\Windows\\win.ini", true},
        {"C:\\Windows\\win.ini", true},
        {"c:win.ini", true},
        {"\"C:\\Windows\\win.ini\"", true},
        {"Menus (Project)\\Home.qtw:hidden", true},
        {"Menus (Project)\\CON", true},
        {"Menus (Project)\\nul.qtw", true},
        {"Menus (Project)\\Home.qtw", false},
        {"'Menus (Project)\\Home.qtw'", false},
        {"Menus (Project)\\Home..qtw", false},
        {"Menus v1.2 (Project)\\..Home.qtw", false},
        {"Console (Project)\\Home.qtw", false},
    };
    EditorWindow editor("FrontPageExplorerWindow40");
    for (const Case& c : cases) {
        IHotDogQuorBarwright* fresh = Create();
        ASSERT_NE(fresh, nullptr);
        ASSERT_EQ(fresh->put_DocPath(Bstr("C:\\Sites\\index.htm")), S_OK);
        SetErrorInfo(0, nullptr);
        const HRESULT put = fresh->put_SnippetID(Bstr(c.id));
        DialogCatcher catcher;
        long result = 99;
        const HRESULT asked = fresh->Edit(&result);
        const FakeRun run = LastRun();
        if (!c.refused) {
            EXPECT_EQ(put, S_OK) << c.id;
            EXPECT_EQ(asked, S_OK) << c.id;
            EXPECT_TRUE(run.started) << c.id;
            EXPECT_TRUE(catcher.shown.empty()) << c.id;
            fresh->Release();
            continue;
        }
        EXPECT_EQ(put, HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME)) << c.id;
        EXPECT_EQ(asked, HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME)) << c.id;
        EXPECT_EQ(result, 0) << c.id;
        EXPECT_FALSE(run.started) << c.id << ": " << run.commandLine;
        EXPECT_EQ(Get(fresh, &IHotDogQuorBarwright::get_SnippetID), "") << c.id;
        IErrorInfo* info = nullptr;
        ASSERT_EQ(GetErrorInfo(0, &info), S_OK) << c.id;
        BSTR description = nullptr;
        info->GetDescription(&description);
        const std::wstring words = description ? description : L"";
        SysFreeString(description);
        info->Release();
        EXPECT_NE(words.find(L"SnippetID"), std::wstring::npos) << c.id;
        EXPECT_NE(words.find(L"outside Barwright's library"), std::wstring::npos) << c.id;
        ASSERT_EQ(catcher.shown.size(), 1u) << c.id;
        EXPECT_TRUE(Contains(catcher.shown[0], "outside Barwright's library")) << ::testing::PrintToString(catcher.shown[0]);
        EXPECT_EQ(TempFiles(), 0) << c.id;
        fresh->Release();
    }
}

// A document whose folder does not exist is refused with its own HRESULT and words: the program
// would save the graphics into another folder without a word. Nothing is kept, so the request
// that follows says that reason instead of starting the program; once no document is given, it
// asks for a saved one again.
TEST_F(IntegrationObject, RefusesADocumentWhoseFolderDoesNotExist)
{
    for (const char* path : {"C:\\Nowhere at all\\index.htm", "\"C:\\Sites\\gone\\index.htm\"", "C:\\Sites\\gone\\",
                             "C:\\Sites\\gone"}) {
        EXPECT_EQ(object->put_DocPath(Bstr("C:\\Sites\\index.htm")), S_OK);
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(object->put_DocPath(Bstr(path)), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) << path;
        IErrorInfo* info = nullptr;
        ASSERT_EQ(GetErrorInfo(0, &info), S_OK) << path;
        BSTR description = nullptr;
        info->GetDescription(&description);
        EXPECT_NE(std::wstring(description ? description : L"").find(L"does not exist"), std::wstring::npos) << path;
        SysFreeString(description);
        info->Release();
    }
    EditorWindow editor("FrontPageExplorerWindow40");
    DialogCatcher catcher;
    long result = 99;
    EXPECT_EQ(object->InsertNew(&result), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(result, 0);
    ASSERT_EQ(catcher.shown.size(), 1u);
    EXPECT_TRUE(Contains(catcher.shown[0], "folder that does not exist")) << ::testing::PrintToString(catcher.shown[0]);
    EXPECT_FALSE(Contains(catcher.shown[0], "Please save the document"));
    EXPECT_FALSE(LastRun().started);
    EXPECT_EQ(object->put_DocPath(Bstr("")), S_OK);
    EXPECT_EQ(object->Edit(&result), S_OK);
    ASSERT_EQ(catcher.shown.size(), 2u);
    EXPECT_TRUE(Contains(catcher.shown[1], "Please save the document")) << ::testing::PrintToString(catcher.shown[1]);
    // The folder itself, or a page in it that is yet to be written, goes through.
    EXPECT_EQ(object->put_DocPath(Bstr("C:\\Sites")), S_OK);
    EXPECT_EQ(object->put_DocPath(Bstr("C:\\Sites\\new page.htm")), S_OK);
}

TEST_F(IntegrationObject, ModuleInfoShowsBothVersions)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quor\\Bar Wright FrontPage Add-in", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Product Version", 0, REG_SZ, reinterpret_cast<const BYTE*>("2.5"), 4);
    RegCloseKey(key);

    struct Case {
        const char* editor;
        const char* integration;
    };
    const Case cases[] = {{kFrontPage, "Version: 2.5"}, {"Some Editor", "Version: Unknown"}};
    for (const Case& c : cases) {
        SetAppName(c.editor);
        DialogCatcher catcher;
        long result = 0;
        EXPECT_EQ(object->ModuleInfo(&result), S_OK);
        EXPECT_EQ(result, 1);
        ASSERT_EQ(catcher.shown.size(), 1u) << c.editor;
        const std::vector<std::string>& texts = catcher.shown[0];
        EXPECT_EQ(texts[0], "Barwright Integration");
        EXPECT_TRUE(Contains(texts, "Version: 7 (58)")) << c.editor;
        EXPECT_TRUE(std::find(texts.begin(), texts.end(), c.editor) != texts.end()) << c.editor;
        EXPECT_TRUE(std::find(texts.begin(), texts.end(), c.integration) != texts.end()) << c.editor;
    }
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Quor\\Bar Wright FrontPage Add-in");
}

TEST_F(IntegrationObject, ShowHelpOpensTheDreamweaverExtensionsHelpOrElseTheFrontPageAddIns)
{
    EditorWindow editor("FrontPageExplorerWindow40");
    // The stand-in program serves as a help file that opens; it must not write a log now.
    SetEnvironmentVariableA("BW_FAKE_LOG", nullptr);
    const std::string opens = ServerPath().substr(0, ServerPath().rfind('\\')) + "\\Barwright.exe";
    struct Key {
        const char* key;
        std::string path;
    };
    const Key keys[] = {{"Software\\Quor\\Bar Wright Dreamweaver Extension", opens},
                        {"Software\\Quor\\Bar Wright FrontPage Add-in", m_scratch + "\\no such help.htm"}};
    for (const Key& k : keys)
        ASSERT_EQ(SHSetValueA(HKEY_LOCAL_MACHINE, k.key, "Local Help Path", REG_SZ, k.path.c_str(),
                              static_cast<DWORD>(k.path.size() + 1)),
                  ERROR_SUCCESS);
    struct Case {
        const char* editor;
        long result;
        bool errorShown;
    };
    const Case cases[] = {{kDreamweaver, -1, false}, {kFrontPage, 0, true}, {"Some Editor", 0, true}};
    for (const Case& c : cases) {
        SetAppName(c.editor);
        DialogCatcher catcher;
        long result = 99;
        EXPECT_EQ(object->ShowHelp(&result), S_OK) << c.editor;
        EXPECT_EQ(result, c.result) << c.editor;
        ASSERT_EQ(catcher.shown.size(), c.errorShown ? 1u : 0u) << c.editor;
        if (c.errorShown) {
            EXPECT_EQ(catcher.shown[0][0], "Tw3FpInterface");
        }
    }
    for (const Key& k : keys)
        SHDeleteKeyA(HKEY_LOCAL_MACHINE, k.key);
}

TEST_F(IntegrationObject, AQuitMessageDuringTheWaitIsLeftForTheEditor)
{
    EditorWindow editor("FrontPageExplorerWindow40");
    EditorWindow::s_quitOnPost = true;
    object->put_DocPath(Bstr("C:\\p.htm"));
    SetEnvironmentVariableA("BW_FAKE_POST", "1");
    SetEnvironmentVariableA("BW_FAKE_RESULT", "LiveHTML=\"<b>\"\\n");
    long result = 0;
    object->InsertNew(&result);
    EditorWindow::s_quitOnPost = false;
    EXPECT_EQ(result, -1);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_EQ(TempFiles(), 0);
}

TEST(IntegrationServer, MayBeUnloadedOnlyWhenNoObjectIsLeft)
{
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_QuorBarwrightHDInterface, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    HMODULE server = GetModuleHandleA(ServerPath().c_str());
    ASSERT_NE(server, nullptr);
    auto canUnload = ModuleEntry<HRESULT(STDAPICALLTYPE*)()>(server, "DllCanUnloadNow");
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), S_FALSE);
    object->Release();
    EXPECT_EQ(canUnload(), S_OK);
}

// A document is the folder its graphics go into: a page and its folder, or two pages of one
// folder, however spelt, are one document, and its lock refuses the second taker; pages of two
// folders (a folder and the one below it among them) are two documents.
TEST(DocumentLock, OneLockPerFolderTheGraphicsGoInto)
{
    for (const char* folder : {"C:\\Sites", "C:\\Sites\\sub", "C:\\My Sites"})
        CreateDirectoryA(folder, nullptr);
    struct Case {
        const char* first;
        const char* second;
        CDocumentLock::Taken secondTakes;
    };
    const CDocumentLock::Taken held = CDocumentLock::Taken::kHeld, taken = CDocumentLock::Taken::kTaken;
    const Case cases[] = {
        {"C:\\Sites\\p.htm", "C:\\Sites\\p.htm", held},
        {"C:\\Sites\\p.htm", "C:\\Sites", held},
        {"\"C:\\Sites\\\"", "c:\\sites\\index.htm", held},
        {"C:\\Sites\\p.htm", "C:\\Sites\\q.htm", held},
        {"C:\\Sites\\new page.htm", "C:/SITES/p.htm", held},
        {"C:\\Sites\\sub\\..\\.\\p.htm", "\"C:\\Sites\"", held},
        {"C:\\Sites\\sub", "C:\\Sites\\sub\\p.htm", held},
        {"C:\\Sites\\p.htm", "C:\\My Sites\\p.htm", taken},
        {"C:\\Sites", "C:\\Sites\\sub\\p.htm", taken},
        {"C:\\Sites\\sub", "C:\\Sites\\p.htm", taken},
        {"C:\\Sites\\p.htm", "C:\\p.htm", taken},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.first) + " then " + c.second;
        CDocumentLock first, second;
        ASSERT_EQ(first.Take(c.first), taken) << name;
        EXPECT_EQ(second.Take(c.second), c.secondTakes) << name;
        // Released, the document is free for the other.
        first.Release();
        second.Release();
        EXPECT_EQ(second.Take(c.second), taken) << name;
        EXPECT_EQ(first.Take(c.first), c.secondTakes) << name;
    }
    // The program joins the module's hold on the folder, by the page's name or the folder's.
    CDocumentLock module, program, third;
    ASSERT_EQ(module.Take("C:\\Sites\\p.htm"), taken);
    ASSERT_TRUE(program.Join("C:\\Sites"));
    module.Release();
    EXPECT_EQ(third.Take("C:\\Sites\\q.htm"), held);
    for (const char* folder : {"C:\\Sites\\sub", "C:\\My Sites", "C:\\Sites"})
        RemoveDirectoryA(folder);  // (only when empty)
}

namespace {

// The note folder of the module's requests in the user's data folder.
std::string RequestNotesFolder()
{
    char data[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, data)))
        return std::string();
    return std::string(data) + "\\Barwright\\Editor requests";
}

// The names in a folder that match a pattern, with their sizes.
std::vector<std::pair<std::string, DWORD>> Listed(const std::string& folder, const char* pattern)
{
    std::vector<std::pair<std::string, DWORD>> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.emplace_back(found.cFileName, found.nFileSizeLow);
    while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeFile(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

}  // namespace

// An editor killed while its program was open leaves its request's empty result file in its
// temporary folder; the next request, of any editor, clears it, with its note in the user's data
// folder. Nothing else goes: not the result file of a request still running in another editor,
// nor a file of the user's that merely looks like a result file. Result files are named by an
// identifier of their own, never a process id.
TEST_F(IntegrationObject, TheNextRequestClearsAKilledEditorsEmptyResultFile)
{
    EditorWindow editor("FrontPageExplorerWindow40");
    const std::string ownTemp = m_temp;
    const std::string notes = RequestNotesFolder();
    ASSERT_FALSE(notes.empty());
    struct Client {
        const char* name;
        std::string document;
        std::string temp, out, log, started, hold;
        HANDLE startedEvent = nullptr, holdEvent = nullptr;
        std::unique_ptr<EditorClient> process;
        std::string resultName;
        HANDLE program = nullptr;
    };
    Client clients[2];
    clients[0].name = "killed";
    clients[0].document = "C:\\My Sites\\k.htm";
    clients[1].name = "running";
    clients[1].document = "C:\\a b\\r.htm";
    for (Client& c : clients) {
        c.temp = m_scratch + "\\" + c.name + "-tmp";
        c.out = m_scratch + "\\" + c.name + "-out";
        CreateDirectoryA(c.out.c_str(), nullptr);
        c.log = m_scratch + "\\" + c.name + "-fake.log";
        c.started = std::string("BwIntegrationResultStarted-") + c.name;
        c.hold = std::string("BwIntegrationResultHold-") + c.name;
        CreateDirectoryA(c.temp.c_str(), nullptr);
        // (Whatever an earlier run that failed left there goes first.)
        for (const auto& left : Listed(c.temp, "*"))
            DeleteFileA((c.temp + "\\" + left.first).c_str());
        DeleteFileA(c.log.c_str());
        c.startedEvent = CreateEventA(nullptr, TRUE, FALSE, c.started.c_str());
        c.holdEvent = CreateEventA(nullptr, TRUE, FALSE, c.hold.c_str());
        ASSERT_TRUE(c.startedEvent && c.holdEvent) << c.name;
        // Its program, held open, has not written its result yet.
        SetTemp(c.temp);
        c.process.reset(new EditorClient(c.out, c.document,
                                         " \"" + c.log + "\" " + c.started + " " + c.hold + " -"));
        SetTemp(ownTemp);
        ASSERT_NE(c.process->Process(), nullptr) << c.name;
        ASSERT_EQ(WaitForSingleObject(c.startedEvent, bwtest::Bound(60000)), WAIT_OBJECT_0) << c.name;
        c.program = FakeProcess(c.log);
        ASSERT_NE(c.program, nullptr) << c.name;
        const auto results = Listed(c.temp, "TW*");
        ASSERT_EQ(results.size(), 1u) << c.name;
        c.resultName = results[0].first;
        EXPECT_EQ(results[0].second, 0u) << c.name;
        // "TW-req" and an identifier of 16 characters: no process id in it.
        EXPECT_EQ(c.resultName.size(), std::string("TW-req0123456789abcdef.tmp").size()) << c.resultName;
        EXPECT_EQ(c.resultName.compare(0, 6, "TW-req"), 0) << c.resultName;
        const std::string id = c.resultName.substr(6, 16);
        EXPECT_TRUE(Exists(notes + "\\" + id + ".txt")) << c.name << ": no note of " << c.resultName;
    }
    // Files of the user's of the same forms, that no note names.
    const std::vector<std::string> lookAlikes = {clients[0].temp + "\\TW-req0123456789abcdef.tmp",
                                                 clients[0].temp + "\\TW1f-4a2b.tmp", ownTemp + "\\TW-reqvvvvvvvvvvvvvvvv.tmp"};
    for (const std::string& path : lookAlikes)
        MakeFile(path, "");
    clients[0].process->Kill();

    long result = 99;
    object->put_DocPath(Bstr("C:\\Sites\\index.htm"));
    EXPECT_EQ(object->InsertNew(&result), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(LastRun().started);

    const std::string killedResult = clients[0].temp + "\\" + clients[0].resultName;
    const std::string runningResult = clients[1].temp + "\\" + clients[1].resultName;
    EXPECT_FALSE(Exists(killedResult)) << "the killed editor's result file stayed";
    EXPECT_FALSE(Exists(notes + "\\" + clients[0].resultName.substr(6, 16) + ".txt"));
    EXPECT_TRUE(Exists(runningResult)) << "a running request's result file went";
    EXPECT_TRUE(Exists(notes + "\\" + clients[1].resultName.substr(6, 16) + ".txt"));
    for (const std::string& path : lookAlikes)
        EXPECT_TRUE(Exists(path)) << path;

    // The killed editor's program ends and makes no file; the running editor's request ends
    // and removes its own file and note.
    for (Client& c : clients) {
        SetEvent(c.holdEvent);
        EXPECT_EQ(WaitForSingleObject(c.program, bwtest::Bound(60000)), WAIT_OBJECT_0) << c.name;
        CloseHandle(c.program);
    }
    const std::vector<std::string> answer = clients[1].process->Answer();
    ASSERT_GE(answer.size(), 2u);
    EXPECT_EQ(answer[0], "hr=00000000");
    EXPECT_TRUE(Listed(clients[0].temp, "TW-req*").size() == 1u) << "only the look-alike is left";
    EXPECT_FALSE(Exists(runningResult));
    EXPECT_FALSE(Exists(notes + "\\" + clients[1].resultName.substr(6, 16) + ".txt"));

    for (const std::string& path : lookAlikes)
        DeleteFileA(path.c_str());
    for (Client& c : clients) {
        CloseHandle(c.startedEvent);
        CloseHandle(c.holdEvent);
        c.process.reset();
        DeleteFileA(c.log.c_str());
        DeleteFileA((c.out + "\\client.out").c_str());
        RemoveDirectoryA(c.out.c_str());
        RemoveDirectoryA(c.temp.c_str());
    }
}

// A request that cannot start Barwright (no temporary folder for its result file, no program
// beside the module) fails with an HRESULT and words that say why, from every member; it never
// answers as a request that ran and came back empty.
TEST_F(IntegrationObject, ARequestThatCannotStartBarwrightFailsInWords)
{
    EditorWindow editor("FrontPageExplorerWindow40");
    object->put_DocPath(Bstr("C:\\Sites\\index.htm"));
    const std::string program = ServerPath().substr(0, ServerPath().rfind('\\')) + "\\Barwright.exe";
    const std::string ownTemp = m_temp;
    struct Case {
        const char* name;
        std::function<void()> set, undo;
        const wchar_t* words;
    };
    const Case cases[] = {
        {"no temporary folder", [&] { SetTemp(m_scratch + "\\no such folder"); }, [&] { SetTemp(ownTemp); },
         L"result file could not be made"},
        {"no program", [&] { ASSERT_TRUE(MoveFileA(program.c_str(), (program + ".away").c_str())); },
         [&] { ASSERT_TRUE(MoveFileA((program + ".away").c_str(), program.c_str())); }, L"Barwright.exe is in a different location"},
    };
    struct Member {
        const char* name;
        HRESULT (STDMETHODCALLTYPE IHotDogQuorBarwright::*call)(long*);
        long result;
    };
    const Member members[] = {{"InsertNew", &IHotDogQuorBarwright::InsertNew, 0},
                              {"Update", &IHotDogQuorBarwright::Update, 1}};
    for (const Case& c : cases) {
        for (const Member& m : members) {
            const std::string name = std::string(c.name) + ", " + m.name;
            c.set();
            DialogCatcher catcher;
            SetErrorInfo(0, nullptr);
            long result = 99;
            const HRESULT hr = (object->*m.call)(&result);
            c.undo();
            EXPECT_TRUE(FAILED(hr)) << name << ": " << std::hex << hr;
            EXPECT_EQ(result, m.result) << name;
            const std::wstring words = CallerErrorWords();
            EXPECT_NE(words.find(L"Barwright could not be started"), std::wstring::npos) << name;
            EXPECT_NE(words.find(c.words), std::wstring::npos) << name;
            // The user has seen the system's message as well.
            EXPECT_EQ(catcher.shown.size(), 1u) << name;
            EXPECT_FALSE(LastRun().started) << name;
            EXPECT_EQ(TempFiles(), 0) << name;
        }
    }
    // Started again, the request runs and answers as before.
    long result = 99;
    EXPECT_EQ(object->InsertNew(&result), S_OK);
    EXPECT_TRUE(LastRun().started);
}

// A Barwright that ended without a result, with an exit code other than a user's close, fails
// the request in words that give the exit's reason; a result written before such an end still
// counts, and a close without saving (code 0) is no failure.
TEST_F(IntegrationObject, ABarwrightThatEndedEarlyFailsTheRequestInWords)
{
    EditorWindow editor("FrontPageExplorerWindow40");
    object->put_DocPath(Bstr("C:\\Sites\\index.htm"));
    struct Case {
        const char* exitCode;
        const char* result;    // BW_FAKE_RESULT, null for none
        const wchar_t* words;  // null: no failure
        long insertAnswer;
    };
    const Case cases[] = {
        {"104", nullptr, L"an outside component could not be checked or registered (exit code 104)", 0},
        {"106", nullptr, L"the main dialog's window was not made (exit code 106)", 0},
        {"0xC0000005", nullptr, L"ended unexpectedly before its graphic was made (exit code 0xC0000005)", 0},
        {"0", nullptr, nullptr, 0},
        {"104", "LiveHTML=\"<b>\"\\n", nullptr, -1},
    };
    struct Member {
        const char* name;
        HRESULT (STDMETHODCALLTYPE IHotDogQuorBarwright::*call)(long*);
    };
    const Member members[] = {{"InsertNew", &IHotDogQuorBarwright::InsertNew},
                              {"Update", &IHotDogQuorBarwright::Update}};
    DialogCatcher catcher;
    for (const Case& c : cases) {
        for (const Member& m : members) {
            const std::string name = std::string("exit ") + c.exitCode + (c.result ? " after a result, " : ", ") + m.name;
            SetEnvironmentVariableA("BW_FAKE_EXIT", c.exitCode);
            SetEnvironmentVariableA("BW_FAKE_RESULT", c.result);
            SetErrorInfo(0, nullptr);
            long result = 99;
            const HRESULT hr = (object->*m.call)(&result);
            EXPECT_TRUE(LastRun().started) << name;
            if (c.words) {
                EXPECT_EQ(hr, E_FAIL) << name << ": " << std::hex << hr;
                const std::wstring words = CallerErrorWords();
                EXPECT_NE(words.find(L"Barwright ended"), std::wstring::npos) << name;
                EXPECT_NE(words.find(c.words), std::wstring::npos) << name;
            } else {
                EXPECT_TRUE(SUCCEEDED(hr)) << name << ": " << std::hex << hr;
            }
            if (m.call == &IHotDogQuorBarwright::Update)
                EXPECT_EQ(hr, c.words ? E_FAIL : c.insertAnswer ? S_FALSE : S_OK) << name;
            else
                EXPECT_EQ(result, c.insertAnswer) << name;
            EXPECT_EQ(TempFiles(), 0) << name;
        }
    }
    EXPECT_TRUE(catcher.shown.empty());
}

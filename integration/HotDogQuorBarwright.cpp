#include "integration/HotDogQuorBarwright.h"

#include "integration/DocumentLock.h"
#include "integration/LaunchCommandLine.h"
#include "integration/ModuleFunctions.h"
#include "integration/ModuleInfoDlg.h"
#include "integration/ModuleText.h"
#include "integration/RegKeyReader.h"
#include "integration/Tw3InterfaceApp.h"
#include "integration/resource.h"

#include <shellapi.h>

#include <string>

namespace integration {

namespace {

constexpr const char* kDreamweaverKey = "Bar Wright Dreamweaver Extension";
constexpr const char* kFrontPageKey = "Bar Wright FrontPage Add-in";

// A new BSTR of a buffer: an empty text gives an empty BSTR, never a null one.
HRESULT CopyOut(const char* text, BSTR* out)
{
    *out = AnsiToBstr(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

CHotDogQuorBarwright::CHotDogQuorBarwright(IUnknown* outer) : m_inner(this), m_controlling(outer ? outer : &m_inner)
{
    CTw3InterfaceApp::Get().Lock();
}

CHotDogQuorBarwright::~CHotDogQuorBarwright()
{
    if (m_typeInfo)
        m_typeInfo->Release();
    ReleaseRequestNote(false);
    if (m_process && !CloseHandle(m_process))
        ShowLastSystemError("Barwright");
    CTw3InterfaceApp::Get().Unlock();
}

HRESULT CHotDogQuorBarwright::CreateInterface(REFIID iid, void** object)
{
    m_inner.AddRef();
    const HRESULT hr = m_inner.QueryInterface(iid, object);
    m_inner.Release();
    return hr;
}

// ---- IUnknown ----------------------------------------------------------------------------

STDMETHODIMP CHotDogQuorBarwright::CInnerUnknown::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown)) {
        *object = static_cast<IUnknown*>(this);
    } else if (IsEqualIID(iid, IID_IHotDogQuorBarwright) || IsEqualIID(iid, IID_IDispatch)) {
        *object = static_cast<IHotDogQuorBarwright*>(m_owner);
    } else if (IsEqualIID(iid, IID_ISupportErrorInfo)) {
        *object = static_cast<ISupportErrorInfo*>(m_owner);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    static_cast<IUnknown*>(*object)->AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CHotDogQuorBarwright::CInnerUnknown::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_owner->m_references));
}

STDMETHODIMP_(ULONG) CHotDogQuorBarwright::CInnerUnknown::Release()
{
    const LONG left = InterlockedDecrement(&m_owner->m_references);
    if (left == 0)
        delete m_owner;
    return static_cast<ULONG>(left);
}

STDMETHODIMP CHotDogQuorBarwright::QueryInterface(REFIID iid, void** object)
{
    return m_controlling->QueryInterface(iid, object);
}

STDMETHODIMP_(ULONG) CHotDogQuorBarwright::AddRef()
{
    return m_controlling->AddRef();
}

STDMETHODIMP_(ULONG) CHotDogQuorBarwright::Release()
{
    return m_controlling->Release();
}

// ---- IDispatch ---------------------------------------------------------------------------

HRESULT CHotDogQuorBarwright::EnsureTypeInfo()
{
    return m_typeInfo ? S_OK : CTw3InterfaceApp::Get().LoadInterfaceTypeInfo(&m_typeInfo);
}

STDMETHODIMP CHotDogQuorBarwright::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

STDMETHODIMP CHotDogQuorBarwright::GetTypeInfo(UINT index, LCID, ITypeInfo** info)
{
    if (!info)
        return E_POINTER;
    *info = nullptr;
    if (index != 0)
        return DISP_E_BADINDEX;
    const HRESULT hr = EnsureTypeInfo();
    if (FAILED(hr))
        return hr;
    m_typeInfo->AddRef();
    *info = m_typeInfo;
    return S_OK;
}

STDMETHODIMP CHotDogQuorBarwright::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    const HRESULT hr = EnsureTypeInfo();
    return FAILED(hr) ? hr : DispGetIDsOfNames(m_typeInfo, names, count, ids);
}

STDMETHODIMP CHotDogQuorBarwright::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                          EXCEPINFO* exception, UINT* argumentError)
{
    if (!IsEqualIID(iid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    const HRESULT hr = EnsureTypeInfo();
    if (FAILED(hr))
        return hr;
    return m_typeInfo->Invoke(static_cast<IHotDogQuorBarwright*>(this), id, flags, params, result, exception,
                              argumentError);
}

STDMETHODIMP CHotDogQuorBarwright::InterfaceSupportsErrorInfo(REFIID iid)
{
    return IsEqualIID(iid, IID_IHotDogQuorBarwright) ? S_OK : S_FALSE;
}

// ---- Requests ----------------------------------------------------------------------------

namespace {

// The document's lock for a request, taken unless a program is open for it already. A request
// without a document, or for a live page (refused when it starts), locks nothing; neither does
// one whose lock the system cannot make: the program is not kept from the user for that.
bool TakeDocument(CDocumentLock& lock, const char* docPath)
{
    if (docPath[0] == '\0' || IsLiveDocumentPath(docPath))
        return true;
    return lock.Take(docPath) != CDocumentLock::Taken::kHeld;
}

}  // namespace

HRESULT CHotDogQuorBarwright::RunRequest(long* pbRetVal)
{
    if (!pbRetVal)
        return E_INVALIDARG;
    *pbRetVal = 0;
    if (m_busy)
        return RefuseWhileBusy();
    const HRESULT refused = RefuseForRefusedInput();
    if (refused != S_OK)
        return refused;
    // Held until the program has ended and its result is read.
    CDocumentLock document;
    if (!TakeDocument(document, m_docPath))
        return RefuseForOpenDocument();
    *pbRetVal = LaunchBarwright() ? -1 : 0;
    return LaunchFailure();
}

// Why an input was refused, for the caller's error information and, for the request's own
// inputs, for the request that follows: the property by its name and what it holds, so that the
// editor's user knows which value to change and how.
namespace {

struct InputWords {
    const wchar_t* property;  // "The SnippetID (...)"; null for an input that is only a name
    const wchar_t* taken;     // what Barwright could not take it as
    const wchar_t* instead;   // what to give instead, after an uncarried character
    const wchar_t* shortened; // what a shortened value would do
};

InputWords WordsOf(CHotDogQuorBarwright::Input input)
{
    switch (input) {
    case CHotDogQuorBarwright::Input::kSnippetId:
        return {L"The SnippetID (the graphic's folder and file name)", L"a graphic's name",
                L"Use a graphic and folder name of other characters.", L"would name another graphic"};
    case CHotDogQuorBarwright::Input::kDocPath:
        return {L"The DocPath (the document's path)", L"a path", L"Use a folder and document name of other characters.",
                L"would name another folder or document"};
    case CHotDogQuorBarwright::Input::kBackgroundColour:
        return {L"The BackgroundColour (the page's background colour)", L"a colour",
                L"Give the colour as #RRGGBB or by its name.", L"would be another colour"};
    default:
        return {nullptr, L"a name", L"Use a name of other characters.", L"would name something else"};
    }
}

std::wstring UncarriedCharacterText(CHotDogQuorBarwright::Input input)
{
    const InputWords words = WordsOf(input);
    return std::wstring(words.property ? words.property : L"The text") +
           L" holds a character that this system's code page cannot carry, so Barwright could not use it as " +
           words.taken + L". " + words.instead;
}

std::wstring TooLongText(CHotDogQuorBarwright::Input input)
{
    const InputWords words = WordsOf(input);
    return std::wstring(words.property ? words.property : L"The text") + L" is longer than Barwright can take as " +
           words.taken + L", and a shortened one " + words.shortened + L". Use a shorter one.";
}

}  // namespace

static const std::wstring kMissingDocumentFolder =
    std::wstring(WordsOf(CHotDogQuorBarwright::Input::kDocPath).property) +
    L" names a folder that does not exist, so Barwright could not save its graphics beside the document. Save "
    L"the document into a folder that exists first.";

// The caller's error information: what went wrong, in words, beside the HRESULT.
static void SetCallerError(const wchar_t* description)
{
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create)) && create) {
        create->SetGUID(IID_IHotDogQuorBarwright);
        create->SetSource(const_cast<LPOLESTR>(L"QuorBarwrightHD.Interface"));
        create->SetDescription(const_cast<LPOLESTR>(description));
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))) && info) {
            SetErrorInfo(0, info);
            info->Release();
        }
        create->Release();
    }
}

HRESULT CHotDogQuorBarwright::RefuseWhileBusy()
{
    SetCallerError(L"Barwright is still open for an earlier request of this editor. Finish that graphic first.");
    return HRESULT_FROM_WIN32(ERROR_BUSY);
}

HRESULT CHotDogQuorBarwright::RefuseForOpenDocument()
{
    static const wchar_t kText[] =
        L"Barwright is still open for an earlier request for this document. Finish that graphic first.";
    // Another editor, or another window of this one, asked first: the user may not see the
    // error information, so the box says it over the editor.
    HWND host = FindHostWindow();
    if (host && IsWindow(host)) {
        BSTR title = AnsiToBstr(LoadModuleString(IDS_WARNING_TITLE).c_str());
        MessageBoxW(host, kText, title, MB_SYSTEMMODAL | MB_ICONWARNING);
        SysFreeString(title);
    }
    SetCallerError(kText);
    return HRESULT_FROM_WIN32(ERROR_BUSY);
}

HRESULT CHotDogQuorBarwright::LaunchFailure()
{
    // (The user has seen the system's own message already.)
    if (m_launchFailure.result == S_OK)
        return S_OK;
    SetCallerError(m_launchFailure.text.c_str());
    return m_launchFailure.result;
}

HRESULT CHotDogQuorBarwright::RefuseForRefusedInput()
{
    const Refusal* refused = nullptr;
    for (const Refusal* input : {&m_docPathRefusal, &m_snippetRefusal, &m_backgroundRefusal, &m_graphicTypeRefusal}) {
        if (input->result != S_OK) {
            refused = input;
            break;
        }
    }
    if (!refused)
        return S_OK;
    // Editors may not show the error information: the user is told as well, over the editor.
    HWND host = FindHostWindow();
    if (host && IsWindow(host)) {
        BSTR title = AnsiToBstr(LoadModuleString(IDS_WARNING_TITLE).c_str());
        MessageBoxW(host, refused->text.c_str(), title, MB_SYSTEMMODAL | MB_ICONWARNING);
        SysFreeString(title);
    }
    SetCallerError(refused->text.c_str());
    return refused->result;
}

STDMETHODIMP CHotDogQuorBarwright::InsertNew(long* pbRetVal)
{
    return RunRequest(pbRetVal);
}

STDMETHODIMP CHotDogQuorBarwright::InsertExisting(long* pbRetVal)
{
    return RunRequest(pbRetVal);
}

STDMETHODIMP CHotDogQuorBarwright::Edit(long* pbRetVal)
{
    return RunRequest(pbRetVal);
}

STDMETHODIMP CHotDogQuorBarwright::Update(long* pbRetVal)
{
    if (!pbRetVal)
        return E_INVALIDARG;
    *pbRetVal = 1;
    if (m_busy)
        return RefuseWhileBusy();
    const HRESULT refused = RefuseForRefusedInput();
    if (refused != S_OK)
        return refused;
    CDocumentLock document;
    if (!TakeDocument(document, m_docPath))
        return RefuseForOpenDocument();
    // The flag stays set for every later request on this object. Editors read the outcome
    // from the HRESULT here: S_FALSE after success, S_OK after failure.
    m_update = true;
    const BOOL succeeded = LaunchBarwright();
    const HRESULT failed = LaunchFailure();
    if (FAILED(failed))
        return failed;
    return succeeded ? S_FALSE : S_OK;
}

// ---- Other members -----------------------------------------------------------------------

STDMETHODIMP CHotDogQuorBarwright::ModuleInfo(long* pbRetVal)
{
    if (!pbRetVal)
        return E_INVALIDARG;
    *pbRetVal = 1;
    char program[kPathSize] = {};
    FindBarwrightExe(program);
    const char* editor = CTw3InterfaceApp::Get().EditorName();
    const char* keyName = "";
    if (EqualsNoCase(editor, CTw3InterfaceApp::kFrontPageEditor))
        keyName = kFrontPageKey;
    else if (EqualsNoCase(editor, CTw3InterfaceApp::kDreamweaverEditor))
        keyName = kDreamweaverKey;
    CModuleInfoDlg dialog(editor, keyName, program);
    dialog.DoModal();
    return S_OK;
}

// The module has no modules or account of its own: each member says which it is and succeeds.
STDMETHODIMP CHotDogQuorBarwright::ManageModules(long* pbRetVal)
{
    if (!pbRetVal)
        return E_INVALIDARG;
    ShowModuleMessage("ManageModules");
    *pbRetVal = 1;
    return S_OK;
}

STDMETHODIMP CHotDogQuorBarwright::ManageAccount(long* pbRetVal)
{
    if (!pbRetVal)
        return E_INVALIDARG;
    ShowModuleMessage("ManageAccount");
    *pbRetVal = 1;
    return S_OK;
}

STDMETHODIMP CHotDogQuorBarwright::HtmlEncode(BSTR strHTML, BSTR* strEncodedHtml, long* pbRetVal)
{
    if (!pbRetVal)
        return E_INVALIDARG;
    *pbRetVal = 0;
    if (strEncodedHtml)
        *strEncodedHtml = nullptr;
    // The only encoding editors need: double quotes become single quotes, so that the text can
    // stand inside a double-quoted attribute or argument. A character the system code page
    // cannot carry becomes a numeric character reference ("&#937;", one for a surrogate pair),
    // which the browser reads as that character; a look-alike or "?" would change the text.
    // The text is not limited in length; it ends at its first NUL.
    const int count = strHTML ? static_cast<int>(SysStringLen(strHTML)) : 0;
    std::wstring text;
    std::string ansi;
    for (int i = 0; i < count && strHTML[i] != L'\0';) {
        const wchar_t c = strHTML[i];
        if (c < 0x80) {
            text += c == L'"' ? L'\'' : c;
            ++i;
            continue;
        }
        const int length = IS_HIGH_SURROGATE(c) && i + 1 < count && IS_LOW_SURROGATE(strHTML[i + 1]) ? 2 : 1;
        if (WideToAnsiExact(strHTML + i, length, ansi)) {
            text.append(strHTML + i, static_cast<std::size_t>(length));
        } else {
            const unsigned long code =
                length == 2 ? 0x10000ul + ((static_cast<unsigned long>(c) - 0xD800ul) << 10) +
                                  (static_cast<unsigned long>(strHTML[i + 1]) - 0xDC00ul)
                            : static_cast<unsigned long>(c);
            text += L"&#" + std::to_wstring(code) + L";";
        }
        i += length;
    }
    if (!text.empty() && strEncodedHtml) {
        *strEncodedHtml = SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
        if (!*strEncodedHtml)
            return E_OUTOFMEMORY;
        *pbRetVal = -1;
    }
    return S_OK;
}

STDMETHODIMP CHotDogQuorBarwright::ShowHelp(long* pbRetVal)
{
    if (!pbRetVal)
        return E_INVALIDARG;
    *pbRetVal = 0;
    // The FrontPage add-in's key serves every editor but the Dreamweaver extension here.
    std::string key = "Software\\Quor\\";
    const bool dreamweaver = EqualsNoCase(CTw3InterfaceApp::Get().EditorName(), CTw3InterfaceApp::kDreamweaverEditor);
    key += dreamweaver ? kDreamweaverKey : kFrontPageKey;
    char helpPath[kPathSize] = {};
    CRegKeyReader reader;
    if (reader.Open(key.c_str()))
        reader.ReadString(helpPath, sizeof helpPath, "Local Help Path");
    reader.Close();

    HWND host = FindHostWindow();
    if (!host)
        return S_FALSE;
    // Values up to 32 are the shell's error codes; only a larger one means the help opened.
    SetLastError(ERROR_SUCCESS);
    const INT_PTR opened = reinterpret_cast<INT_PTR>(ShellExecuteA(host, nullptr, helpPath, nullptr, nullptr, SW_SHOWNORMAL));
    if (opened > 32) {
        *pbRetVal = -1;
    } else {
        // The shell's codes up to 11 are the system's error codes; show at least those when
        // the shell left no error of its own.
        if (GetLastError() == ERROR_SUCCESS)
            SetLastError(opened > 0 && opened <= 11 ? static_cast<DWORD>(opened) : ERROR_NO_ASSOCIATION);
        ShowLastSystemError(helpPath);
    }
    return S_OK;
}

// ---- Properties --------------------------------------------------------------------------

HRESULT CHotDogQuorBarwright::Refuse(Refusal& refusal, HRESULT result, const std::wstring& text)
{
    refusal.result = result;
    refusal.text = text;
    SetCallerError(text.c_str());
    return result;
}

HRESULT CHotDogQuorBarwright::StoreText(BSTR text, char* buffer, std::size_t size, Refusal& refusal, Input input)
{
    // A null BSTR is the empty text. A text too long for its buffer is refused and leaves the
    // buffer empty: a cut-off path or identifier would name something else. So is one with a
    // character the system code page cannot carry: a look-alike or a "?" in its place would
    // name another folder or graphic, or none.
    refusal = Refusal();
    std::string ansi;
    if (!BstrToAnsiExact(text, ansi)) {
        if (size > 0)
            buffer[0] = '\0';
        return Refuse(refusal, HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION), UncarriedCharacterText(input));
    }
    if (!CopyToBuffer(buffer, size, ansi))
        return Refuse(refusal, E_INVALIDARG, TooLongText(input));
    return S_OK;
}

STDMETHODIMP CHotDogQuorBarwright::get_LiveHtml(BSTR* pVal)
{
    return pVal ? CopyOut(m_liveHtml, pVal) : E_POINTER;
}

STDMETHODIMP CHotDogQuorBarwright::get_PreviewHtml(BSTR* pVal)
{
    return pVal ? CopyOut(m_previewHtml, pVal) : E_POINTER;
}

STDMETHODIMP CHotDogQuorBarwright::get_SnippetID(BSTR* pVal)
{
    return pVal ? CopyOut(m_snippetId, pVal) : E_POINTER;
}

namespace {

// Whether a snippet identifier names a graphic inside the library: Barwright looks it up below
// its library folder, so a drive ("C:"), a rooted or network path ("\\", "/"), a ".." step (or
// a step of dots and blanks alone, which the system reads as one) or a device name would have it
// read a file outside the library, or no file. The quotes an editor hands back are not part of it.
bool InsideLibrary(const std::string& snippetId)
{
    std::string id = snippetId;
    if (!id.empty() && (id.front() == '"' || id.front() == '\''))
        id.erase(0, 1);
    if (!id.empty() && (id.back() == '"' || id.back() == '\''))
        id.pop_back();
    if (id.empty())
        return true;
    if (id.find(':') != std::string::npos || id.front() == '\\' || id.front() == '/')
        return false;
    static const char* const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    std::string::size_type begin = 0;
    while (begin <= id.size()) {
        std::string::size_type end = id.find_first_of("\\/", begin);
        if (end == std::string::npos)
            end = id.size();
        const std::string step = id.substr(begin, end - begin);
        begin = end + 1;
        if (step.empty())
            continue;
        if (step.find_first_not_of(". ") == std::string::npos)
            return false;
        std::string name = step.substr(0, step.find('.'));
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        for (char& c : name)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        for (const char* device : kDevices)
            if (name == device)
                return false;
        if (name.size() == 4 && (name.compare(0, 3, "com") == 0 || name.compare(0, 3, "lpt") == 0) && name[3] >= '0' &&
            name[3] <= '9')
            return false;
    }
    return true;
}

}  // namespace

STDMETHODIMP CHotDogQuorBarwright::put_SnippetID(BSTR newVal)
{
    const HRESULT hr = StoreText(newVal, m_snippetId, sizeof m_snippetId, m_snippetRefusal, Input::kSnippetId);
    if (FAILED(hr) || InsideLibrary(m_snippetId))
        return hr;
    // Refused before any request starts Barwright: nothing outside the library is looked up.
    const std::string given = m_snippetId;
    m_snippetId[0] = '\0';
    BSTR wide = AnsiToBstr(given.c_str());
    const std::wstring shown = wide ? std::wstring(wide, SysStringLen(wide)) : std::wstring();
    SysFreeString(wide);
    return Refuse(m_snippetRefusal, HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME),
                  std::wstring(WordsOf(Input::kSnippetId).property) + L" is \"" + shown +
                      L"\", which leads outside Barwright's library of graphics, so Barwright could not take it as a "
                      L"graphic's name. Give the graphic's project folder and file name inside the library, such as "
                      L"\"Menus (Project)\\Home.qtw\".");
}

// The host application's and the maker's names are kept with no further effect, and the
// editor's name belongs to the whole module: a refusal of one of them stops no request.
STDMETHODIMP CHotDogQuorBarwright::put_HostAppName(BSTR newVal)
{
    Refusal ignored;
    return StoreText(newVal, m_hostAppName, sizeof m_hostAppName, ignored, Input::kOther);
}

STDMETHODIMP CHotDogQuorBarwright::put_appName(BSTR newVal)
{
    Refusal ignored;
    return StoreText(newVal, CTw3InterfaceApp::Get().EditorName(), CTw3InterfaceApp::kEditorNameSize, ignored, Input::kOther);
}

STDMETHODIMP CHotDogQuorBarwright::put_mfgName(BSTR newVal)
{
    Refusal ignored;
    return StoreText(newVal, m_mfgName, sizeof m_mfgName, ignored, Input::kOther);
}

STDMETHODIMP CHotDogQuorBarwright::put_BackgroundColour(BSTR newVal)
{
    return StoreText(newVal, m_backgroundColour, sizeof m_backgroundColour, m_backgroundRefusal, Input::kBackgroundColour);
}

STDMETHODIMP CHotDogQuorBarwright::put_GraphicType(short newVal)
{
    // A number that is no graphic type would start a graphic of no kind the user chose (or
    // named after the number): refused, and -1 (none asked for) kept meanwhile.
    m_graphicTypeRefusal = Refusal();
    if (newVal != -1 && (newVal < kFirstGraphicType || newVal > kLastGraphicType)) {
        m_graphicType = -1;
        return Refuse(m_graphicTypeRefusal, E_INVALIDARG,
                      L"The GraphicType (the kind of graphic to make) is " + std::to_wstring(newVal) +
                          L", which is no kind of graphic Barwright makes. Give a kind from " +
                          std::to_wstring(kFirstGraphicType) + L" to " + std::to_wstring(kLastGraphicType) +
                          L", or -1 to let the user choose.");
    }
    m_graphicType = newVal;
    return S_OK;
}

STDMETHODIMP CHotDogQuorBarwright::put_DocPath(BSTR newVal)
{
    const HRESULT hr = StoreText(newVal, m_docPath, sizeof m_docPath, m_docPathRefusal, Input::kDocPath);
    if (FAILED(hr))
        return hr;
    if (!EnsureQuoted(m_docPath, sizeof m_docPath)) {
        m_docPath[0] = '\0';
        return Refuse(m_docPathRefusal, E_INVALIDARG, TooLongText(Input::kDocPath));
    }
    // The graphics are saved beside the document: for a folder that is not there Barwright would
    // take another one (its parent) without a word. Editors name the document's folder itself or
    // a page in it; a bare name is taken as it is. A live page is refused when it is used.
    const auto isFolder = [](const std::string& path) {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    const std::string path = WithoutQuotes(m_docPath);
    const std::string folder = DocumentFolder(m_docPath);
    const bool page = path.find('.', folder.size()) != std::string::npos;
    if (!IsLiveDocumentPath(m_docPath) && !folder.empty() && !isFolder(path) && !(page && isFolder(folder))) {
        m_docPath[0] = '\0';
        return Refuse(m_docPathRefusal, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), kMissingDocumentFolder);
    }
    return S_OK;
}

}  // namespace integration

// The integration object: an HTML editor sets the texts of a request through its properties,
// calls InsertNew, InsertExisting, Edit or Update, which start Barwright and wait for it, and
// reads back the snippet identifier and the HTML from the result file Barwright wrote.
//
// Every text is kept in a fixed zero-terminated ANSI buffer (sizes below include the
// terminator). The object can be aggregated: the interfaces' IUnknown goes to the controlling
// object, and m_inner is the object's own, non-delegating IUnknown.
#pragma once

#include "integration/Tw3Interface.h"

#include <windows.h>
#include <cstdio>
#include <string>

namespace integration {

// Sizes of the object's text buffers, in bytes including the terminator.
constexpr std::size_t kLongTextSize = 1024;
constexpr std::size_t kPathSize = 260;
constexpr std::size_t kColourSize = 16;

// Thread message that the watcher posts to the requesting thread when Barwright has ended.
constexpr UINT WM_PROCESS_FINISHED = WM_USER + 444;

// What the watcher thread gets: the process to wait for and the thread to notify. The watcher
// owns it and deletes it.
struct CWatchThreadParam {
    HANDLE process;
    DWORD requestingThread;
    // A reference on this module that the watcher gives back as it ends, so the module cannot
    // be unloaded under a watcher still running (the editor may return to its loop, and release
    // us, before the watcher has finished).
    HMODULE module;
};

DWORD WINAPI WatchProcess(LPVOID param);

class CHotDogQuorBarwright : public IHotDogQuorBarwright, public ISupportErrorInfo {
public:
    // Which of the request's inputs a refusal is about: the words name the property and what it
    // holds. kOther is an input whose refusal stops no request (the names the editor gives).
    enum class Input { kSnippetId, kDocPath, kBackgroundColour, kOther };
    // The graphic types Barwright makes a graphic of; -1 asks for none.
    static constexpr short kFirstGraphicType = 0;
    static constexpr short kLastGraphicType = 12;
    explicit CHotDogQuorBarwright(IUnknown* outer);
    virtual ~CHotDogQuorBarwright();

    // Hands out the first interface of a new object (count 0): released when that fails.
    HRESULT CreateInterface(REFIID iid, void** object);

    // IUnknown (delegating)
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IDispatch, through the module's type library
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argumentError) override;

    // ISupportErrorInfo
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override;

    // IHotDogQuorBarwright
    STDMETHODIMP ModuleInfo(long* pbRetVal) override;
    STDMETHODIMP InsertNew(long* pbRetVal) override;
    STDMETHODIMP InsertExisting(long* pbRetVal) override;
    STDMETHODIMP Edit(long* pbRetVal) override;
    STDMETHODIMP ManageModules(long* pbRetVal) override;
    STDMETHODIMP ManageAccount(long* pbRetVal) override;
    STDMETHODIMP HtmlEncode(BSTR strHTML, BSTR* strEncodedHtml, long* pbRetVal) override;
    STDMETHODIMP get_LiveHtml(BSTR* pVal) override;
    STDMETHODIMP get_PreviewHtml(BSTR* pVal) override;
    STDMETHODIMP get_SnippetID(BSTR* pVal) override;
    STDMETHODIMP put_SnippetID(BSTR newVal) override;
    STDMETHODIMP put_HostAppName(BSTR newVal) override;
    STDMETHODIMP put_appName(BSTR newVal) override;
    STDMETHODIMP put_mfgName(BSTR newVal) override;
    STDMETHODIMP put_BackgroundColour(BSTR newVal) override;
    STDMETHODIMP put_GraphicType(short newVal) override;
    STDMETHODIMP put_DocPath(BSTR newVal) override;
    STDMETHODIMP ShowHelp(long* pbRetVal) override;
    STDMETHODIMP Update(long* pbRetVal) override;

    // One request (see BarwrightLaunch.cpp).
    BOOL LaunchBarwright();
    HWND FindHostWindow();
    BOOL StartProcess();
    BOOL BuildCommandLine(char* buffer, std::size_t size);
    static void FindBarwrightExe(char* buffer);
    BOOL CreateResultFileName();
    void PumpUntilDone(HANDLE watcher);
    BOOL ReadResultFile();
    BOOL DeleteResultFile();

private:
    class CInnerUnknown : public IUnknown {
    public:
        explicit CInnerUnknown(CHotDogQuorBarwright* owner) : m_owner(owner) {}
        STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
        STDMETHODIMP_(ULONG) AddRef() override;
        STDMETHODIMP_(ULONG) Release() override;

    private:
        CHotDogQuorBarwright* m_owner;
    };

    // Why a text the request needs was refused when it was put: the HRESULT and the words of the
    // error information the put gave. S_OK and null when it was taken (or never given).
    struct Refusal {
        HRESULT result = S_OK;
        std::wstring text;
    };

    HRESULT RunRequest(long* pbRetVal);
    // The answer to a request made while this object's earlier one still waits for Barwright:
    // HRESULT_FROM_WIN32(ERROR_BUSY), with error information that says so.
    HRESULT RefuseWhileBusy();
    // The answer to a request for a document that a program is open for already, for another
    // request of any object in any process: the same HRESULT and the same kind of words as
    // RefuseWhileBusy, shown to the user too.
    HRESULT RefuseForOpenDocument();
    // A request whose snippet identifier, document path or background colour was refused is
    // refused itself, before anything is started or written: the same HRESULT and words as the
    // refused put, shown to the user too. S_OK when every input was taken.
    HRESULT RefuseForRefusedInput();
    // The answer after a request that could not start Barwright, could not wait for it, or
    // whose Barwright ended early without a result: the failure's HRESULT with error
    // information in words. S_OK after any other request.
    HRESULT LaunchFailure();
    // Stores a text property; a text that cannot be stored whole is refused (the buffer left
    // empty) with an HRESULT and error information, and refusal records why.
    HRESULT StoreText(BSTR text, char* buffer, std::size_t size, Refusal& refusal, Input input);
    HRESULT Refuse(Refusal& refusal, HRESULT result, const std::wstring& text);
    HRESULT EnsureTypeInfo();
    // Records why this request could not start Barwright or wait for it: the system's error code
    // (0: none) and the words, which the calling member answers with.
    void FailLaunch(DWORD code, const std::string& words);
    // A Barwright that ended without a result and with an exit code other than a user's close
    // (0) fails the request: E_FAIL, with the exit's reason in the words.
    void FailForEarlyEnd();
    // The request's note of its result file (ResultFile.h): made, written and held before the
    // file is made; false when it could not be (the request goes on without one).
    bool WriteRequestNote(const std::string& notePath, const std::string& resultPath);
    // Lets go of the note; remove: the note goes too (its result file is gone).
    void ReleaseRequestNote(bool remove);

    volatile LONG m_references = 0;
    CInnerUnknown m_inner;
    IUnknown* m_controlling;
    ITypeInfo* m_typeInfo = nullptr;

    HANDLE m_process = nullptr;
    HWND m_hostWindow = nullptr;
    char m_hostAppName[kLongTextSize] = {};
    char m_snippetId[kPathSize] = {};
    char m_resultFile[kPathSize] = {};
    char m_previewHtml[kLongTextSize] = {};
    char m_liveHtml[kLongTextSize] = {};
    char m_mfgName[kLongTextSize] = {};
    char m_backgroundColour[kColourSize] = {};
    char m_docPath[kPathSize] = {};
    // Why the last value put into each of the request's inputs was refused. A request then
    // answers with that refusal instead of starting Barwright without the value (a new graphic
    // in place of the one asked for, or graphics saved beside another document).
    Refusal m_snippetRefusal;
    Refusal m_docPathRefusal;
    Refusal m_backgroundRefusal;
    Refusal m_graphicTypeRefusal;
    // Why the last request could not start Barwright, or could not wait for it once it ran: a
    // failure that the calling member answers with, never a success with nothing started.
    Refusal m_launchFailure;
    // The current request's note, held open from before its result file is made until that file
    // is gone; its path.
    std::FILE* m_requestNote = nullptr;
    std::string m_requestNotePath;
    short m_graphicType = -1;
    bool m_update = false;
    // Set from the start of a request until its result file is read and deleted: the editor's
    // messages are dispatched meanwhile, and a second request from one of them would take over
    // the process handle and the result file of the first.
    bool m_busy = false;
};

}  // namespace integration

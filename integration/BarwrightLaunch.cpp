// One editor request: find the editor's window, start Barwright with a command line that
// describes the request, keep the editor's messages flowing until Barwright has ended, then
// take the snippet identifier and the HTML from the result file and delete it.
#include "integration/HotDogQuorBarwright.h"

#include "integration/LaunchCommandLine.h"
#include "integration/ModuleFunctions.h"
#include "integration/ModuleText.h"
#include "integration/ResultFile.h"
#include "integration/Tw3InterfaceApp.h"
#include "integration/resource.h"
#include "util/FilePlatform.h"
#include "util/FileUtils.h"
#include "util/StartEnd.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace integration {

namespace {

constexpr const char* kDreamweaverWindowClass = "_macr_dreamweaver_frame_window_";
constexpr const char* kFrontPageWindowClass = "FrontPageExplorerWindow40";

BOOL CALLBACK EnumHostWindowsProc(HWND window, LPARAM lParam)
{
    *reinterpret_cast<HWND*>(lParam) = window;
    char className[1024];
    if (!GetClassNameA(window, className, sizeof className))
        return TRUE;
    const char* editor = CTw3InterfaceApp::Get().EditorName();
    const bool dreamweaver = EqualsNoCase(editor, CTw3InterfaceApp::kDreamweaverEditor) &&
                             EqualsNoCase(className, kDreamweaverWindowClass);
    const bool frontPage = EqualsNoCase(editor, CTw3InterfaceApp::kFrontPageEditor) &&
                           EqualsNoCase(className, kFrontPageWindowClass);
    return !(dreamweaver || frontPage);
}

bool FileExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder of the requests' notes in the user's data folder, made when missing; "" when there
// is none to be had.
std::string RequestNotesFolder()
{
    const CString data = CFileUtils::GetUserDataFolder();
    if (data.IsEmpty())
        return std::string();
    const CString folder = data + "\\Editor requests";
    if (!CFileUtils::FolderExists(folder) && !FileSystem::CreateFolder(folder))
        return std::string();
    return static_cast<const char*>(folder);
}

// The note at path, held (no running request holds it then), read whole; null when it cannot
// be held (a running request's) or read.
std::FILE* HoldNote(const std::string& path, std::string& text)
{
    std::FILE* note = FileSystem::OpenHeldFile(path.c_str(), false);
    if (!note)
        return nullptr;
    char buffer[4096];
    const std::size_t read = std::fread(buffer, 1, sizeof buffer, note);
    if (std::ferror(note) || read == sizeof buffer) {
        std::fclose(note);
        return nullptr;
    }
    text.assign(buffer, read);
    return note;
}

// The result files of requests whose editor was killed while it waited: their notes are held by
// no running request. A result file still empty goes (the program, if it still runs for that
// editor, then writes nothing: it never makes the file), and so does its note. A file the
// program has written stays, and a note that names no result file of its own, or whose file
// cannot be removed now, is left as found.
void ClearKilledRequests(const std::string& notesFolder)
{
    if (notesFolder.empty())
        return;
    std::vector<std::string> notes;
    {
        FileSystem::Finder finder;
        CString name;
        FileSystem::Status status;
        for (bool more = finder.First((notesFolder + "\\*.txt").c_str(), name, status, FileSystem::Finder::Detail::kKind);
             more; more = finder.Next(name, status)) {
            if (!status.folder && !status.link && IsRequestId(RequestIdOfNoteName(static_cast<const char*>(name))))
                notes.push_back(static_cast<const char*>(name));
        }
    }
    for (const std::string& name : notes) {
        const std::string notePath = notesFolder + "\\" + name;
        std::string text;
        std::FILE* note = HoldNote(notePath, text);
        if (!note)
            continue;
        const std::string resultPath = ResultPathOfNote(text, RequestIdOfNoteName(name));
        bool gone = false;
        if (!resultPath.empty()) {
            FileSystem::Status status;
            if (!FileSystem::GetStatus(resultPath.c_str(), status))
                gone = true;  // removed by its request, or never made
            else if (!status.folder && !status.link && status.size == 0)
                gone = FileSystem::RemoveFileItself(resultPath.c_str()) == FileSystem::Removal::kRemoved;
            else
                gone = !status.folder && !status.link;  // written by the program: the file stays, the note goes
        }
        std::fclose(note);
        if (gone)
            FileSystem::RemoveFileItself(notePath.c_str());
    }
}

}  // namespace

BOOL CHotDogQuorBarwright::LaunchBarwright()
{
    m_launchFailure = Refusal();
    HWND host = FindHostWindow();
    if (!host || !IsWindow(host))
        return FALSE;

    // (A document path that was given but refused has stopped the request before: see
    // RefuseForRefusedInput.)
    if (m_docPath[0] == '\0' && !m_update) {
        const std::string title = LoadModuleString(IDS_WARNING_TITLE);
        const std::string text = LoadModuleString(IDS_SAVE_FIRST);
        MessageBoxA(host, text.c_str(), title.c_str(), MB_SYSTEMMODAL | MB_ICONWARNING);
        return FALSE;
    }

    // Busy until the result file is read and deleted, however the request ends.
    struct BusyGuard {
        bool& busy;
        explicit BusyGuard(bool& flag) : busy(flag) { busy = true; }
        ~BusyGuard() { busy = false; }
    } busy(m_busy);

    m_hostWindow = host;
    if (!StartProcess() || !m_process) {
        // The request may have created its result file before it failed: remove it.
        DeleteResultFile();
        return FALSE;
    }

    BOOL outcome = FALSE;
    HANDLE duplicate = nullptr;
    // The watcher gets its own handle of the process, so that nothing the object does with its
    // handle can pull it away from under the wait.
    if (DuplicateHandle(GetCurrentProcess(), m_process, GetCurrentProcess(), &duplicate, SYNCHRONIZE, FALSE, 0)) {
        HMODULE module = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&WatchProcess), &module);
        DWORD error = module ? ERROR_SUCCESS : GetLastError();
        auto* param = module ? new (std::nothrow) CWatchThreadParam{duplicate, GetCurrentThreadId(), module} : nullptr;
        if (module && !param)
            error = ERROR_NOT_ENOUGH_MEMORY;
        HANDLE watcher = param ? CreateThread(nullptr, 0, WatchProcess, param, 0, nullptr) : nullptr;
        if (param && !watcher)
            error = GetLastError();
        if (watcher) {
            PumpUntilDone(watcher);
            CloseHandle(watcher);
            outcome = ReadResultFile();
            if (!outcome)
                FailForEarlyEnd();
        } else {
            CloseHandle(duplicate);
            delete param;
            if (module)
                FreeLibrary(module);
            FailLaunch(error, "Barwright was started, but the integration module could not wait for it to end: " +
                                  SystemErrorText(error, "Barwright") + ". Its graphic does not reach this page.");
        }
    } else {
        const DWORD error = GetLastError();
        FailLaunch(error, "Barwright was started, but the integration module could not wait for it to end: " +
                              SystemErrorText(error, "Barwright") + ". Its graphic does not reach this page.");
    }
    DeleteResultFile();
    return outcome;
}

void CHotDogQuorBarwright::FailForEarlyEnd()
{
    // Still running (the wait gave way to the editor's own end), or ended as a user's close
    // ends it: no graphic is no error.
    DWORD code = 0;
    if (WaitForSingleObject(m_process, 0) != WAIT_OBJECT_0 || !GetExitCodeProcess(m_process, &code) || code == 0)
        return;
    char number[32];
    std::snprintf(number, sizeof number, code > 0xFFFF ? "0x%08lX" : "%lu", static_cast<unsigned long>(code));
    const char* why = StartFailureText(code);
    const std::string text =
        why ? "Barwright ended before its graphic was made: " + std::string(why) + " (exit code " + number + ")."
            : "Barwright ended unexpectedly before its graphic was made (exit code " + std::string(number) + ").";
    FailLaunch(ERROR_SUCCESS, text + " Its graphic does not reach this page.");
}

HWND CHotDogQuorBarwright::FindHostWindow()
{
    HWND result = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), EnumHostWindowsProc, reinterpret_cast<LPARAM>(&result));
    return result;
}

BOOL CHotDogQuorBarwright::StartProcess()
{
    constexpr int kStartAttempts = 3;
    std::string line(kMaxCommandLine + 1, '\0');
    if (!BuildCommandLine(&line[0], line.size()))
        return FALSE;

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created = {};
    // A start the system itself cut short before the program ran (Wine's loader, now and then on
    // a loaded machine, answers it as an internal error) is tried again: nothing of it ran.
    BOOL running = FALSE;
    for (int attempt = 1; !running; ++attempt) {
        running = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &created);
        if (!running && (GetLastError() != ERROR_INTERNAL_ERROR || attempt == kStartAttempts))
            break;
    }
    if (!running) {
        // (The program the line starts: its first word, or its quoted first part.)
        const DWORD error = GetLastError();
        const std::string started = line.c_str();
        const std::size_t end = started.empty() || started[0] != '"' ? started.find(' ') : started.find('"', 1);
        const std::string program = started[0] == '"' ? started.substr(1, end == std::string::npos ? end : end - 1)
                                                      : started.substr(0, end);
        SetLastError(error);
        ShowLastSystemError(program);
        FailLaunch(error, "Barwright could not be started (" + program + "): " + SystemErrorText(error, program));
        return FALSE;
    }
    CloseHandle(created.hThread);

    // Barwright's start-up settles before the editor goes on. A program that ended already
    // has nothing to wait for: that is no error to show.
    if (WaitForInputIdle(created.hProcess, INFINITE) == WAIT_FAILED &&
        WaitForSingleObject(created.hProcess, 0) != WAIT_OBJECT_0)
        ShowLastSystemError("Barwright");

    // A handle from an earlier request on this object is finished with.
    if (m_process)
        CloseHandle(m_process);
    m_process = created.hProcess;
    return TRUE;
}

BOOL CHotDogQuorBarwright::BuildCommandLine(char* buffer, std::size_t size)
{
    LaunchRequest request;
    char program[kPathSize] = {};
    FindBarwrightExe(program);
    // Without the program there is nothing to start; its message has been shown.
    if (program[0] == '\0') {
        FailLaunch(ERROR_FILE_NOT_FOUND, "Barwright could not be started: Barwright.exe is in a different location to "
                                         "the registered integration dll.");
        return FALSE;
    }
    request.programPath = program;
    request.snippetId = m_snippetId;
    request.hostWindow = static_cast<long>(reinterpret_cast<LONG_PTR>(m_hostWindow));

    if (!CreateResultFileName())
        return FALSE;
    request.resultPath = m_resultFile;

    if (m_docPath[0] != '\0') {
        if (IsLiveDocumentPath(m_docPath)) {
            const std::string text = LoadModuleString(IDS_LIVE_PAGE);
            const std::string title = LoadModuleString(IDS_LIVE_PAGE_TITLE);
            MessageBoxA(m_hostWindow, text.c_str(), title.c_str(), MB_TOPMOST | MB_ICONWARNING);
            return FALSE;
        }
        request.docPath = m_docPath;
    }
    request.backgroundColour = m_backgroundColour;
    request.graphicType = m_graphicType;
    request.update = m_update;
    request.editorName = CTw3InterfaceApp::Get().EditorName();

    const std::string line = BuildLaunchCommandLine(request);
    if (line.size() + 1 > size) {
        FailLaunch(ERROR_FILENAME_EXCED_RANGE, "Barwright could not be started: the request's command line would be "
                                               "longer than the system takes.");
        return FALSE;
    }
    memcpy(buffer, line.c_str(), line.size() + 1);
    return TRUE;
}

void CHotDogQuorBarwright::FindBarwrightExe(char* buffer)
{
    char modulePath[kPathSize];
    if (!CTw3InterfaceApp::Get().GetModulePath(modulePath, sizeof modulePath))
        return;
    const std::string found = FindProgramBeside(modulePath, FileExists);
    if (found.empty() || found.size() + 1 > kPathSize) {
        MessageBoxA(nullptr, "Barwright.exe is in a different location to the registered integration dll.",
                    "Cannot find Barwright.exe", MB_ICONSTOP);
        return;
    }
    memcpy(buffer, found.c_str(), found.size() + 1);
}

BOOL CHotDogQuorBarwright::CreateResultFileName()
{
    m_resultFile[0] = '\0';
    char folder[kPathSize];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) {
        const DWORD error = length == 0 ? GetLastError() : static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE);
        SetLastError(error);
        ShowLastSystemError("the temporary folder");
        FailLaunch(error, "Barwright could not be started: the temporary folder for its result file cannot be used: " +
                              SystemErrorText(error, "the temporary folder"));
        return FALSE;
    }
    // What editors killed while they waited left behind goes first.
    const std::string notesFolder = RequestNotesFolder();
    ClearKilledRequests(notesFolder);

    // Named by an identifier of its own, never a process id (the system gives those again), and
    // noted before it is made, so that a killed editor's file is cleared by the next request.
    // Made only where no entry of its name is (a link among them), so the program's result never
    // goes through a link into a file elsewhere.
    const std::string id = FileSystem::NewWorkingId();
    const std::string path = folder + ResultFileName(id);
    DWORD error = ERROR_SUCCESS;
    if (path.size() + 1 > sizeof m_resultFile) {
        error = ERROR_FILENAME_EXCED_RANGE;
    } else {
        if (!notesFolder.empty())
            WriteRequestNote(notesFolder + "\\" + RequestNoteName(id), path);
        if (std::FILE* file = FileSystem::CreateNewStream(path.c_str())) {
            if (std::fclose(file) == 0) {
                std::memcpy(m_resultFile, path.c_str(), path.size() + 1);
                return TRUE;
            }
            error = ERROR_WRITE_FAULT;
            FileSystem::RemoveFileItself(path.c_str());
        } else {
            error = errno == EEXIST ? ERROR_FILE_EXISTS : errno == ENOENT ? ERROR_PATH_NOT_FOUND
                  : errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_CANNOT_MAKE;
        }
        ReleaseRequestNote(true);
    }
    SetLastError(error);
    ShowLastSystemError(folder);
    FailLaunch(error, std::string("Barwright could not be started: its result file could not be made in ") + folder +
                          ": " + SystemErrorText(error, folder));
    return FALSE;
}

bool CHotDogQuorBarwright::WriteRequestNote(const std::string& notePath, const std::string& resultPath)
{
    ReleaseRequestNote(false);
    // Held unshared from its making: no other request reads it as a killed editor's meanwhile.
    std::FILE* note = FileSystem::OpenHeldFile(notePath.c_str(), true);
    if (!note)
        return false;
    const std::string text = RequestNoteText(resultPath);
    if (std::fwrite(text.data(), 1, text.size(), note) != text.size() || std::fflush(note) != 0) {
        // A note cut short names nothing: this request goes on without one.
        std::fclose(note);
        FileSystem::RemoveFileItself(notePath.c_str());
        return false;
    }
    m_requestNote = note;
    m_requestNotePath = notePath;
    return true;
}

void CHotDogQuorBarwright::ReleaseRequestNote(bool remove)
{
    if (!m_requestNote)
        return;
    std::fclose(m_requestNote);
    m_requestNote = nullptr;
    if (remove)
        FileSystem::RemoveFileItself(m_requestNotePath.c_str());
    m_requestNotePath.clear();
}

void CHotDogQuorBarwright::FailLaunch(DWORD code, const std::string& words)
{
    std::wstring text;
    const int length = MultiByteToWideChar(CP_ACP, 0, words.c_str(), static_cast<int>(words.size()), nullptr, 0);
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        MultiByteToWideChar(CP_ACP, 0, words.c_str(), static_cast<int>(words.size()), &text[0], length);
    }
    m_launchFailure.result = code != ERROR_SUCCESS ? HRESULT_FROM_WIN32(code) : E_FAIL;
    m_launchFailure.text = text;
}

DWORD WINAPI WatchProcess(LPVOID param)
{
    auto* watch = static_cast<CWatchThreadParam*>(param);
    const DWORD waited = WaitForSingleObject(watch->process, INFINITE);
    PostThreadMessageA(watch->requestingThread, WM_PROCESS_FINISHED, 0, 0);
    CloseHandle(watch->process);
    const HMODULE module = watch->module;
    delete watch;
    FreeLibraryAndExitThread(module, waited == WAIT_OBJECT_0 ? 1 : 0);
}

void CHotDogQuorBarwright::PumpUntilDone(HANDLE watcher)
{
    if (!m_process) {
        ShowModuleMessage("PumpMessage called while m_hProcess is NULL!");
        return;
    }
    // Everything that comes meanwhile is dispatched, so the editor's windows keep working. The
    // wait ends only when this request's watcher has ended (it ends right after posting its
    // notice), and only after every message that came before that has been dispatched: what
    // the program posted to the editor before it ended among them. The notices themselves say
    // nothing of whose they are: one of an earlier request left in the queue (its wait ended by
    // a quit message), or of a request nested in this one, would end this wait while messages
    // for the editor were still queued behind it. So they are taken from the queue and dropped;
    // none is ever left for the editor's own loop.
    for (;;) {
        const bool watcherDone = WaitForSingleObject(watcher, 0) == WAIT_OBJECT_0;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // The editor is closing: leave the quit message for its own loop.
                PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            if (message.message == WM_PROCESS_FINISHED && message.hwnd == nullptr)
                continue;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (watcherDone)
            return;
        const DWORD woke = MsgWaitForMultipleObjects(1, &watcher, FALSE, INFINITE, QS_ALLINPUT);
        if (woke == WAIT_FAILED) {
            ShowLastSystemError("Barwright");
            return;
        }
    }
}

BOOL CHotDogQuorBarwright::ReadResultFile()
{
    if (m_resultFile[0] == '\0')
        return FALSE;
    std::FILE* file = std::fopen(m_resultFile, "rb");
    if (!file)
        return FALSE;
    const ResultFileContents contents = integration::ReadResultFile(file);
    std::fclose(file);

    if (contents.hasSnippetId) {
        CopyToBuffer(m_snippetId, sizeof m_snippetId, contents.snippetId);
        // The identifier comes back in single quotes and becomes a double-quoted argument
        // again when the editor passes it back for an edit.
        ReplaceChar(m_snippetId, '"', '\'');
    }
    if (contents.hasPreviewHtml)
        CopyToBuffer(m_previewHtml, sizeof m_previewHtml, contents.previewHtml);
    if (contents.hasLiveHtml)
        CopyToBuffer(m_liveHtml, sizeof m_liveHtml, contents.liveHtml);
    // Only HTML from this request's file counts: HTML kept from an earlier request would be
    // inserted again when the user closed Barwright without saving.
    return !contents.previewHtml.empty() || !contents.liveHtml.empty();
}

BOOL CHotDogQuorBarwright::DeleteResultFile()
{
    if (m_resultFile[0] == '\0') {
        ReleaseRequestNote(true);
        return TRUE;
    }
    // Never what a link in its place leads to: such a link is left where it is.
    switch (FileSystem::RemoveFileItself(m_resultFile)) {
    case FileSystem::Removal::kRemoved:
        m_resultFile[0] = '\0';
        ReleaseRequestNote(true);
        return TRUE;
    case FileSystem::Removal::kLeftLink:
        m_resultFile[0] = '\0';
        ReleaseRequestNote(true);
        return FALSE;
    case FileSystem::Removal::kFailed:
        break;
    }
    ShowLastSystemError(m_resultFile);
    // The note stays, no longer held: a later request clears the file if it can.
    ReleaseRequestNote(false);
    return FALSE;
}

}  // namespace integration

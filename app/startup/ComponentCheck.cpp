#include "app/startup/ComponentCheck.h"

#include "app/services/Errors.h"
#include "app/Resource.h"
#include "util/FileUtils.h"
#include "util/FilePlatform.h"
#include "app/startup/widgets.h"
#include "app/startup/NamedTurn.h"

#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

const OutsideComponent kOutsideComponents[5] = {
    {"stylekit.dll", "1, 0, 1, 9", "CLSID\\{31A6E652-EBA2-11D0-8C33-00A024729DDE}\\InprocServer32"},
    {"styleops.dll", "1, 0, 1, 7", "CLSID\\{1E2A6000-F6B0-11d0-8C45-00A024729DDE}\\InprocServer32"},
    {"quordocg.dll", "1, 8, 5, 2", "CLSID\\{336BD230-BDA6-11d1-B444-00A024ED787A}\\InprocServer32"},
    {"qfontman.dll", "1, 0, 1, 1", "CLSID\\{27260715-95FF-11D0-89BD-0020AFE14B0F}\\InprocServer32"},
    {"Imgrexsrv.dll", "1, 0, 0, 9", "CLSID\\{1E18CBAE-9735-11D5-8FA3-004005712A88}\\InprocServer32"},
};

namespace {
const char kNoVersion[] = "0, 0, 0, 0";
const int kServerPathBuffer = 126;
const int kSystemFolderBuffer = 100;
const std::size_t kFirstVersionBuffer = 8192;
}  // namespace

CString GetComponentFileVersion(const CString& path)
{
    if (path.IsEmpty() || path.GetLength() > kServerPathBuffer || !CFileUtils::FileExists(path))
        return kNoVersion;
    // Each call reads the file's resources anew, and the start waits for this check: one read
    // where the version block fits the first buffer with room for the text's conversion (twice
    // its length and four bytes), as every component's does; the size asked first otherwise.
    std::vector<char> block(kFirstVersionBuffer, 0);
    if (!::GetFileVersionInfoA(path, 0, (DWORD)block.size(), block.data()))
        return kNoVersion;
    const std::size_t blockLength = (unsigned char)block[0] | (std::size_t)(unsigned char)block[1] << 8;
    if (blockLength * 2 + 4 > block.size()) {
        DWORD handle = 0;
        const DWORD size = ::GetFileVersionInfoSizeA(path, &handle);
        if (!size)
            return kNoVersion;
        block.assign(size, 0);
        if (!::GetFileVersionInfoA(path, 0, size, block.data()))
            return kNoVersion;
    }
    char* text = nullptr;
    UINT length = 0;
    if (!::VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\FileVersion", (void**)&text, &length) || !text ||
        !length)
        return kNoVersion;
    // The entry need not be terminated inside the block.
    return CString(text, (int)strnlen(text, length));
}

int CompareComponentVersions(const char* a, const char* b)
{
    int va[4], vb[4];
    if (std::sscanf(a, "%d, %d, %d, %d", &va[0], &va[1], &va[2], &va[3]) != 4 ||
        std::sscanf(b, "%d, %d, %d, %d", &vb[0], &vb[1], &vb[2], &vb[3]) != 4)
        return 0;
    for (int i = 0; i < 4; ++i)
        if (va[i] != vb[i])
            return va[i] - vb[i];
    return 0;
}

CString GetRegisteredServerPath(const char* key)
{
    HKEY handle = nullptr;
    if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return CString();
    char buffer[kServerPathBuffer + 1] = {};
    DWORD size = kServerPathBuffer;
    DWORD type = 0;
    const LONG status = ::RegQueryValueExA(handle, nullptr, nullptr, &type, (BYTE*)buffer, &size);
    ::RegCloseKey(handle);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return CString();
    buffer[size < (DWORD)kServerPathBuffer ? size : kServerPathBuffer] = 0;
    return CString(buffer);
}

int CWidgetsApp::RegisterServerDll(const char* path)
{
    // A failure leaves the system's reason as the last error: the load's, a missing entry's, or
    // the registration's own answer (none for an answer that is no error code).
    HMODULE library = ::LoadLibraryA(path);
    if (!library)
        return 0;
    typedef HRESULT(STDAPICALLTYPE * RegisterFunction)();
    auto registerServer = (RegisterFunction)(void*)::GetProcAddress(library, "DllRegisterServer");
    const DWORD missing = registerServer ? 0 : ::GetLastError();
    const HRESULT answer = registerServer ? registerServer() : E_FAIL;
    ::FreeLibrary(library);
    if (answer == S_OK)
        return 1;
    ::SetLastError(!registerServer ? missing : FAILED(answer) ? (DWORD)answer : 0);
    return 0;
}

int CWidgetsApp::CheckOutsideComponents()
{
    CString blockedFile;
    m_componentFailed.Empty();
    return ReportComponentCheck(CheckComponentsQuietly(&blockedFile, &m_componentFailed), blockedFile);
}

namespace {
// The components the first window makes at once: the template engine's and the document
// renderer's.
bool IsFirstWindowComponent(const OutsideComponent& component)
{
    const CString file = component.file;
    return file.CompareNoCase("stylekit.dll") == 0 || file.CompareNoCase("quordocg.dll") == 0;
}
}  // namespace

void CWidgetsApp::StartComponentCheck()
{
    if (m_componentResult.valid() || m_componentCheck.joinable())
        return;
    m_componentsPassed = 0;
    m_componentBlocked.Empty();
    m_componentFailed.Empty();
    m_stopPreload = false;
    m_loadsCued = false;
    std::promise<int> result;
    m_componentResult = result.get_future();
    try {
        m_componentCheck = std::thread([this](std::promise<int> passed) {
            int checked = 0;
            try {
                checked = CheckComponentsQuietly(&m_componentBlocked, &m_componentFailed);
            } catch (...) {
                // Memory ran out: the check fails, as a failed registration would.
            }
            passed.set_value(checked);
            if (checked)
                PreloadFirstWindowComponents();
        }, std::move(result));
    } catch (const std::system_error&) {
        // No thread: FinishComponentCheck checks on this one.
        m_componentResult = std::future<int>();
    }
}

// The loads happen while the splash window shows and the main window is made, and the first
// window's requests for the components find them loaded. They stay loaded for the life of the
// process, as they would once made. Loading makes no window, so the keyboard stays where it is.
// None of them starts before the start-up's COM is up: a load holds the loader, which COM's
// start waits for too, and so does much of the start-up's own work meanwhile (its resources, its
// cursor, its first window), which is why nothing the first window does without is loaded here:
// the common controls' library waits for the first idle moment.
void CWidgetsApp::PreloadFirstWindowComponents()
{
    std::unique_lock<std::mutex> lock(m_loadsMutex);
    m_loadsCue.wait(lock, [this] { return m_loadsCued || m_stopPreload; });
    if (m_stopPreload)
        return;
    lock.unlock();
    for (const OutsideComponent& component : kOutsideComponents) {
        if (m_stopPreload)
            return;
        if (!IsFirstWindowComponent(component))
            continue;
        const CString path = GetRegisteredServerPath(component.key);
        if (!path.IsEmpty())
            ::LoadLibraryA(path);
    }
}

void CWidgetsApp::CueComponentLoads()
{
    std::lock_guard<std::mutex> lock(m_loadsMutex);
    m_loadsCued = true;
    m_loadsCue.notify_all();
}

void CWidgetsApp::EndComponentThread()
{
    {
        std::lock_guard<std::mutex> lock(m_loadsMutex);
        m_stopPreload = true;
        m_loadsCue.notify_all();
    }
    if (m_componentCheck.joinable())
        m_componentCheck.join();
    m_componentResult = std::future<int>();
}

int CWidgetsApp::FinishComponentCheck()
{
    if (!m_componentResult.valid())
        return CheckOutsideComponents();
    // The thread goes on loading the first window's components: the teardown waits for it.
    m_componentsPassed = m_componentResult.get();
    return ReportComponentCheck(m_componentsPassed, m_componentBlocked);
}

int CWidgetsApp::ReportComponentCheck(int passed, const CString& blockedFile)
{
    if (!passed && !blockedFile.IsEmpty())
        ReportWarning(IDS_SHARING_VIOLATION, (LPCTSTR)blockedFile);
    return passed;
}

namespace {
// The file a failed check names, with the system's reason where it gave one (the reason's own
// mention of a file is the file's name).
CString FileWithReason(const CString& path, DWORD error)
{
    const CString name = path.Mid(path.ReverseFind('\\') + 1);
    const CString reason = error ? CFileUtils::SystemErrorReason(error, name) : CString();
    return reason.IsEmpty() ? path : path + " (" + reason + ")";
}
}  // namespace

int CWidgetsApp::CheckComponentsQuietly(CString* blockedFile, CString* failedFile)
{
    // Programs started together check one at a time: the first copies and registers what is
    // missing, the others then find it in order. Without the turn they would copy over the same
    // files and load them while they are written, and end with a sharing violation that no user
    // made.
    const CNamedTurn turn(kComponentsTurn);
    char systemFolder[kSystemFolderBuffer + 1] = {};
    const UINT length = ::GetSystemDirectoryA(systemFolder, kSystemFolderBuffer);
    if (!length || length >= (UINT)kSystemFolderBuffer)
        return 0;  // no file to name: the system folder itself is not known

    for (const OutsideComponent& component : kOutsideComponents) {
        const CString systemCopy = CString(systemFolder) + "\\" + component.file;
        CString copiedFrom;  // the program's own file, once the system copy is made from it
        const CString registered = GetRegisteredServerPath(component.key);
        if (!registered.IsEmpty() &&
            CompareComponentVersions(GetComponentFileVersion(registered), component.minimumVersion) >= 0)
            continue;

        if (CompareComponentVersions(GetComponentFileVersion(systemCopy), component.minimumVersion) < 0) {
            HANDLE file = ::CreateFileA(systemCopy, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                ::CloseHandle(file);
                FileSystem::Status status;
                if (FileSystem::GetStatus(systemCopy, status) && status.readOnly)
                    FileSystem::ClearAttributes(systemCopy);
            } else {
                const DWORD error = ::GetLastError();
                if (error == ERROR_SHARING_VIOLATION) {
                    *blockedFile = component.file;
                    *failedFile = FileWithReason(systemCopy, error);
                    return 0;
                }
                if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
                    *failedFile = FileWithReason(systemCopy, error);
                    return 0;
                }
            }
            const CString source = m_rootPath + "dlls\\" + component.file;
            // The system folder's copy is the system's: a link there leads where the system
            // has put the component, and the copy goes there.
            if (!FileSystem::CopyFollowingLinks(source, systemCopy)) {
                const DWORD error = ::GetLastError();
                if (error == ERROR_SHARING_VIOLATION)
                    *blockedFile = component.file;
                // The repair's own copy missing is what the user can mend; else the system's.
                *failedFile = FileWithReason(CFileUtils::FileExists(source) ? systemCopy : source, error);
                return 0;
            }
            copiedFrom = source;
        }
        if (!RegisterServerDll(systemCopy)) {
            // A copy that will not load is as damaged as the file it was made from: that file,
            // in the program's "dlls", is the one the user can put right.
            const DWORD error = ::GetLastError();
            *failedFile = FileWithReason(copiedFrom.IsEmpty() ? systemCopy : copiedFrom, error);
            return 0;
        }
    }
    return 1;
}

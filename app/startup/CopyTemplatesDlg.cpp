#include "app/startup/CopyTemplatesDlg.h"

#include "app/services/AppServices.h"
#include "app/services/Errors.h"
#include "app/StartupServicesResource.h"
#include "app/services/TemplateMedium.h"
#include "util/FilePlatform.h"
#include "util/ReplacementBatch.h"
#include "util/ReplacingWriter.h"
#include "util/ReplacementJournal.h"
#include "util/FileUtils.h"
#include "util/Registry.h"
#include "app/startup/widgets.h"
#include "framework/win/DataExchange.h"

#include <shellapi.h>

#include <functional>
#include <new>
#include <set>
#include <utility>
#include <vector>

namespace {
const char kCopyValue[] = "CopyTemplatesFromCD";
const char kPreviousRootHint[] = "TW2Hint";
const char kPreviousProfile[] = "Barwright2";
const char kPreviousRootValue[] = "rootpath";
const DWORD kPreviousRootSize = 256;  // a longer value counts as unreadable
const UINT kTemplatesNameId = 32956;  // "TWTemplates"
const char kNewProjectTag[] = "V2 (Project)";

// Every entry of a folder but "." and "..", hidden ones included.
void ForEachEntry(const CString& folder, const std::function<void(const CString& name, bool isFolder)>& visit)
{
    WIN32_FIND_DATAA found = {};
    HANDLE find = ::FindFirstFileA(CFileUtils::WithBackslash(folder) + "*.*", &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const CString name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        visit(name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
}

// A copy of a file of the user's earlier library, through the file layer (a link at the
// target is replaced, never written through), keeping the file's time as the system's copy did:
// a picture's style file is found by their equal times.
bool CopyKeepingTime(const CString& source, const CString& target)
{
    if (!FileSystem::CopyWholeFile(source, target))
        return false;
    CTime time;
    if (CFileUtils::GetModifiedTime(source, time))
        CFileUtils::SetModifiedTime(target, time);
    return true;
}

// A Startup string of at most 255 characters; false when missing or longer.
bool ReadStartupString(const char* profile, const char* name, CString& text)
{
    HKEY key = OpenStartupKey(profile);
    if (!key)
        return false;
    char buffer[kPreviousRootSize + 1] = {};
    DWORD type = 0, size = kPreviousRootSize;
    const BOOL read = QueryRegValue(key, name, &type, (BYTE*)buffer, &size);
    CloseRegKey(key);
    if (!read || (type != REG_SZ && type != REG_EXPAND_SZ) || size >= kPreviousRootSize)
        return false;
    buffer[size] = 0;  // stored without its NUL
    text = buffer;
    return true;
}

CString Lowered(CString text)
{
    text.MakeLower();
    return text;
}

void RunCopyTemplatesDialog()
{
    CCopyTemplatesDlg* dialog = new (std::nothrow) CCopyTemplatesDlg(nullptr);
    if (!dialog)
        return;
    dialog->DoModal();
    delete dialog;
}
}  // namespace

int ClearCopyTemplatesFlag()
{
    HKEY startup = OpenStartupKey(nullptr);
    if (!startup)
        return 1;
    const DWORD zero = 0;
    SetRegValue(startup, kCopyValue, REG_BINARY, (const BYTE*)&zero, sizeof zero);
    CloseRegKey(startup);
    return 1;
}

void InstallTemplateCopyDialog()
{
    SetTemplateCopyDialogRunner(RunCopyTemplatesDialog);
}

CCopyTemplatesDlg::CCopyTemplatesDlg(CWnd* parent)
    : CDialog(IDD, parent), m_dontAskAgain(0), m_placesGiven(false)
{
}

void CCopyTemplatesDlg::SetPlaces(const CString& mediumPath, const CString& templatesFolder)
{
    m_placesGiven = true;
    m_givenMediumPath = mediumPath;
    m_givenTemplatesFolder = templatesFolder;
}

CString CCopyTemplatesDlg::MediumPath() const
{
    if (m_placesGiven)
        return m_givenMediumPath;
    CWidgetsApp* app = dynamic_cast<CWidgetsApp*>(AfxGetApp());
    return app ? app->GetCdPath() : CString();
}

CString CCopyTemplatesDlg::TemplatesFolder() const
{
    return m_placesGiven ? m_givenTemplatesFolder : ::GetTemplatesFolder(false, true, false);
}

CString CCopyTemplatesDlg::TemplatesFolderName()
{
    CString name = ::GetTemplatesFolder(true, false, false);
    if (name.IsEmpty()) {
        name.LoadString(kTemplatesNameId);
        name = CFileUtils::WithBackslash(name);
    }
    return name;
}

void CCopyTemplatesDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_COPY_TEMPLATES_TEXT, m_messageText);
    DDX_Check(dx, IDC_COPY_TEMPLATES_DONT_ASK, m_dontAskAgain);
}

BOOL CCopyTemplatesDlg::OnInitDialog()
{
    // The question is the template's own text: the data exchange that follows would otherwise
    // write the still empty string over it and show a blank dialog.
    if (m_messageText.IsEmpty()) {
        if (CWnd* text = GetDlgItem(IDC_COPY_TEMPLATES_TEXT))
            text->GetWindowText(m_messageText);
    }
    return CDialog::OnInitDialog();
}

std::string CCopyTemplatesDlg::MakeShellPathList(const CString& path)
{
    // The shell reads a list of paths up to an empty one: the path's own NUL and one more. No
    // fixed buffer, so a long path reaches the shell whole.
    std::string list((const char*)path, (size_t)path.GetLength());
    list.push_back('\0');
    list.push_back('\0');
    return list;
}

void CCopyTemplatesDlg::OnOK()
{
    m_templatesFolder = TemplatesFolder();
    if (!CFileUtils::FolderExists(m_templatesFolder)) {
        EndDialog(IDOK);
        return;
    }
    FileSystem::WriteFailureReport failure;
    const HCURSOR cursor = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    const bool complete = CopyTemplateLibrary(MediumPath() + "\\" + TemplatesFolderName(), m_templatesFolder,
                                              CopyTemplateTree, failure);
    ::SetCursor(cursor);
    if (!complete && !failure.path.IsEmpty())
        InformWarningWithPath(FileSystem::FailedWriteMessage(failure.path, FileSystem::kMsgNotReplaced),
                              failure.path);
    // A failed or cancelled copy keeps the offer for the next start.
    if (complete)
        ClearCopyTemplatesFlag();
    MigrateProjects();
    EndDialog(IDOK);
}

void CCopyTemplatesDlg::OnCancel()
{
    UpdateData(TRUE);
    if (m_dontAskAgain)
        ClearCopyTemplatesFlag();
    EndDialog(IDCANCEL);
}

namespace {
// ClearReadOnlyTree of a folder below base: every change goes through base, each folder from
// base down opened as itself, so that a folder of the tree swapped for a link meanwhile is never
// gone through.
void ClearReadOnlyBelow(const CString& folder, const CString& base)
{
    const CString prefix = CFileUtils::WithBackslash(folder);
    ForEachEntry(prefix, [&prefix, &base](const CString& name, bool isFolder) {
        const CString path = prefix + name;
        // A link is not the tree's: what it leads to keeps its flags and is not walked.
        FileSystem::Status status;
        if (!FileSystem::GetStatus(path, status) || status.link || FileSystem::LeadsElsewhere(path))
            return;
        if (status.readOnly)
            FileSystem::ClearAttributes(path, base);
        if (isFolder)
            ClearReadOnlyBelow(path, base);
    });
}
}  // namespace

int CCopyTemplatesDlg::ClearReadOnlyTree(const CString& folder)
{
    CString self = folder;
    CFileUtils::RemoveTrailingBackslash(self);
    ClearReadOnlyBelow(self, CFileUtils::GetParentFolder(self));
    return 1;
}

int CCopyTemplatesDlg::MigrateProjects()
{
    if (m_templatesFolder.IsEmpty())
        m_templatesFolder = TemplatesFolder();
    if (!CFileUtils::FolderExists(m_templatesFolder))
        return 0;
    if (!ReadStartupString(nullptr, kPreviousRootHint, m_previousTemplatesFolder) &&
        !ReadStartupString(kPreviousProfile, kPreviousRootValue, m_previousTemplatesFolder))
        return 0;
    if (m_previousTemplatesFolder.IsEmpty() || !CFileUtils::FolderExists(m_previousTemplatesFolder))
        return 0;
    m_previousTemplatesFolder = CFileUtils::WithBackslash(m_previousTemplatesFolder) + TemplatesFolderName();
    m_templatesFolder = CFileUtils::WithBackslash(m_templatesFolder);
    if (m_previousTemplatesFolder.CompareNoCase(m_templatesFolder) == 0 ||
        !CFileUtils::FolderExists(m_previousTemplatesFolder))
        return 0;

    ForEachEntry(m_previousTemplatesFolder, [this](const CString& name, bool isFolder) {
        if (!isFolder || !CFileUtils::IsProjectFolder(m_previousTemplatesFolder + name))
            return;
        const CString oldName = "\\" + name;
        CString newName = oldName;
        if (CFileUtils::FolderExists(m_templatesFolder + name))
            newName = oldName.Left(oldName.ReverseFind('(')) + kNewProjectTag;
        CFileUtils::CreateFolder(m_templatesFolder + newName.Mid(1) + "\\Temp.Txt", TRUE);
        CopyProjectFiles(newName, oldName);
    });
    return 1;
}

int CCopyTemplatesDlg::CopyProjectFiles(const CString& newName, const CString& oldName)
{
    // The names begin with a backslash and the folders end with one: join them without doubling.
    const CString target = CFileUtils::WithBackslash(m_templatesFolder + newName.Mid(1));
    const CString source = CFileUtils::WithBackslash(m_previousTemplatesFolder + oldName.Mid(1));
    CString failed;
    ForEachEntry(source, [&](const CString& name, bool isFolder) {
        // A file already there is the user's newer one and stays; any other file that does not
        // arrive is said below.
        if (isFolder || CFileUtils::FileExists(target + name))
            return;
        if (!CopyKeepingTime(source + name, target + name) && failed.IsEmpty())
            failed = target + name;
    });
    if (failed.IsEmpty())
        return 1;
    InformWarningWithPath(FileSystem::kMsgNotWritten, failed);
    return 0;
}

bool CopyTemplateTree(const CString& pattern, const CString& to)
{
    const CString from = pattern.Left(pattern.ReverseFind('\\'));
    bool copied = true;
    ForEachEntry(from, [&](const CString& name, bool isFolder) {
        if (!copied)
            return;
        const CString source = from + "\\" + name, target = to + "\\" + name;
        // A link among the library's folders is not walked: it may lead back into the tree.
        FileSystem::Status status;
        if (isFolder && FileSystem::GetStatus(source, status) && status.link)
            return;
        if (isFolder)
            copied = (FileSystem::CreateFolder(target) || CFileUtils::FolderExists(target)) &&
                     CopyTemplateTree(source + "\\*.*", target);
        else
            copied = FileSystem::CopyWholeFile(source, target);
    });
    return copied;
}

namespace {
// The files and folders of a library's tree, paths relative to its top ("Sub\\b.kiq"); folders
// before what they hold. Links are not walked, as the copy walks none.
void ListLibraryTree(const CString& top, const CString& relative, std::vector<CString>& folders,
                     std::vector<CString>& files)
{
    const CString folder = relative.IsEmpty() ? top : top + "\\" + relative;
    ForEachEntry(folder, [&](const CString& name, bool isFolder) {
        const CString entry = relative.IsEmpty() ? name : relative + "\\" + name;
        if (isFolder) {
            FileSystem::Status status;
            if (FileSystem::GetStatus(top + "\\" + entry, status) && status.link)
                return;
            folders.push_back(entry);
            ListLibraryTree(top, entry, folders, files);
        } else {
            files.push_back(entry);
        }
    });
}
}  // namespace

bool CopyTemplateLibrary(const CString& library, const CString& templatesFolder, const TemplateFolderCopier& copy,
                         FileSystem::WriteFailureReport& failure)
{
    failure = FileSystem::WriteFailureReport();
    FileSystem::ClearLastWriteFailure();

    // A disc taken out meanwhile is a failed copy, though a walk finds nothing to complain of in
    // a folder that is not there.
    CString source = library;
    CFileUtils::RemoveTrailingBackslash(source);
    CString templates = templatesFolder;
    CFileUtils::RemoveTrailingBackslash(templates);
    if (!CFileUtils::FolderExists(source))
        return false;
    // The library's folders that the templates folder does not have yet: the copy makes them,
    // and takes back those it made, while they are still empty, when it fails.
    std::vector<CString> folders, files;
    ListLibraryTree(source, CString(), folders, files);
    std::vector<CString> missing;
    for (const CString& folder : folders)
        if (!CFileUtils::FolderExists(templates + "\\" + folder))
            missing.push_back(templates + "\\" + folder);

    // Every file of the library is written beside the file it replaces and waits for one commit,
    // which puts all of them in place or none (a crash in between is put right at the next start
    // by the commit's journal). Only the files the library brings are replaced: a file or folder
    // of the user's in the templates folder, in a theme or anywhere else, stays as it is, and the
    // written files are the user's to change (none arrives read-only, as a disc's files do).
    bool copied = false;
    {
        FileSystem::ReplacementBatch batch;
        // (A crash in its commit is told at the next start as a copy of the library, not a save.)
        batch.RecordAs(FileSystem::kCommitOfLibraryCopy);
        if (!copy(source + "\\*.*", templates)) {
            failure = FileSystem::LastWriteFailure();
        } else if (!batch.Commit()) {
            failure = batch.Failure();
        } else {
            copied = true;
            // Each file keeps the time it has on the disc: a picture's style file is found by
            // their equal times.
            std::set<CString> placed;
            for (const CString& target : batch.Targets())
                placed.insert(Lowered(target));
            for (const CString& file : files) {
                CTime time;
                const CString target = templates + "\\" + file;
                if (placed.count(Lowered(target)) && CFileUtils::GetModifiedTime(source + "\\" + file, time))
                    CFileUtils::SetModifiedTime(batch.NewFile(target), time);
            }
        }
    }
    if (!copied)
        for (auto made = missing.rbegin(); made != missing.rend(); ++made)
            FileSystem::RemoveFolder(*made);
    return copied;
}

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
#include "gallery/ProjectFolders.h"
#include "framework/win/DataExchange.h"

#include <shellapi.h>

#include <functional>
#include <new>
#include <utility>
#include <vector>

namespace {
const char kCopyValue[] = "CopyTemplatesFromCD";
const char kPreviousRootHint[] = "TW2Hint";
const char kPreviousProfile[] = "Barwright2";
const char kPreviousRootValue[] = "rootpath";
const DWORD kPreviousRootSize = 256;  // a longer value counts as unreadable
const UINT kThemeTagId = 33111;       // "(Theme)"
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

void CCopyTemplatesDlg::RecoverInterruptedCopy(const CString& templatesFolder)
{
    CString templates = templatesFolder;
    CFileUtils::RemoveTrailingBackslash(templates);
    const int slash = templates.ReverseFind('\\');
    if (slash <= 0)
        return;
    // The folders of a given marker in a folder, with the part of each name before it; only
    // real folders: a link of such a name is not one this program made.
    const auto stale = [](const CString& folder, const CString& pattern, const char* marker) {
        std::vector<std::pair<CString, CString>> found;
        FileSystem::Finder finder;
        CString name;
        FileSystem::Status status;
        for (bool more = finder.First(folder + "\\" + pattern, name, status); more; more = finder.Next(name, status)) {
            unsigned long process = 0;
            int base = 0;
            const CString path = folder + "\\" + name;
            if (status.folder && !status.link && FileSystem::ParseSiblingName(name, marker, process, base) &&
                !FileSystem::SiblingInUse(path, process) && !FileSystem::LeadsElsewhere(path))
                found.emplace_back(path, folder + "\\" + name.Left(base));
        }
        return found;
    };
    const auto clearAway = [](const CString& folder) {
        ClearReadOnlyTree(folder);
        DeleteFolderTree(folder);
    };
    for (const auto& staging : stale(templates.Left(slash), templates.Mid(slash + 1) + ".~copy*", ".~copy"))
        if (staging.second.CompareNoCase(templates) == 0)
            clearAway(staging.first);
    // (One that cannot come back stays where it is: it is the user's.)
    for (const auto& aside : stale(templates, "*.~old*", ".~old")) {
        if (CFileUtils::FolderExists(aside.second))
            clearAway(aside.first);
        else
            FileSystem::MoveEntry(aside.first, aside.second);
    }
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
            copied = CopyKeepingTime(source, target);
    });
    return copied;
}

namespace {
// The files and folders of a staged tree, paths relative to its top ("Sub\\b.kiq"); folders
// before what they hold.
void ListStagedTree(const CString& top, const CString& relative, std::vector<CString>& folders,
                    std::vector<CString>& files)
{
    const CString folder = relative.IsEmpty() ? top : top + "\\" + relative;
    ForEachEntry(folder, [&](const CString& name, bool isFolder) {
        const CString entry = relative.IsEmpty() ? name : relative + "\\" + name;
        if (isFolder) {
            folders.push_back(entry);
            ListStagedTree(top, entry, folders, files);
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
    const auto failed = [&failure](const CString& path) {
        failure.path = path;
        failure.kind = FileSystem::WriteFailure::kCannotReplace;
        return false;
    };

    // A disc taken out meanwhile is a failed copy, though the shell finds nothing to complain
    // of in a pattern that matches nothing.
    CString source = library;
    CFileUtils::RemoveTrailingBackslash(source);
    const CString staging = FileSystem::UniqueSiblingName(templatesFolder, ".~copy");
    if (!CFileUtils::FolderExists(source) || !FileSystem::CreateFolder(staging))
        return false;
    // Whatever part of the disc arrived goes again, the read-only files it brings included.
    struct StagingGuard {
        CString folder;
        ~StagingGuard()
        {
            CCopyTemplatesDlg::ClearReadOnlyTree(folder);
            DeleteFolderTree(folder);
        }
    } stagingGuard{staging};
    if (!copy(source + "\\*.*", staging))
        return false;
    // Files from the disc arrive read-only; the user's own files keep their flags.
    CCopyTemplatesDlg::ClearReadOnlyTree(staging);

    // The themes step aside whole; they come back unless the new library gets in.
    CString themeTag;
    themeTag.LoadString(kThemeTagId);
    std::vector<std::pair<CString, CString>> asides;
    const auto putThemesBack = [&asides]() {
        for (const auto& aside : asides) {
            DeleteFolderTree(aside.first);
            FileSystem::MoveEntry(aside.second, aside.first);
        }
    };
    for (const char* theme : {"\\Klass ", "\\Highlight"}) {
        const CString folder = templatesFolder + theme + themeTag;
        if (!CFileUtils::FolderExists(folder))
            continue;
        const CString aside = FileSystem::UniqueSiblingName(folder, ".~old");
        if (!FileSystem::MoveEntry(folder, aside)) {
            putThemesBack();
            return failed(folder);
        }
        asides.emplace_back(folder, aside);
    }

    // The folders the library needs first (only the new ones go again on a failure), then every
    // staged file in one batch.
    std::vector<CString> folders, files;
    ListStagedTree(staging, CString(), folders, files);
    std::vector<CString> madeFolders;
    const auto undoFolders = [&madeFolders]() {
        for (auto made = madeFolders.rbegin(); made != madeFolders.rend(); ++made)
            FileSystem::RemoveFolder(*made);
    };
    for (const CString& folder : folders) {
        const CString target = templatesFolder + "\\" + folder;
        if (CFileUtils::FolderExists(target))
            continue;
        if (!FileSystem::CreateFolder(target)) {
            undoFolders();
            putThemesBack();
            return failed(target);
        }
        madeFolders.push_back(target);
    }
    FileSystem::ReplacementBatch batch;
    for (const CString& file : files)
        batch.AddComplete(staging + "\\" + file, templatesFolder + "\\" + file);
    if (!batch.Commit()) {
        failure = batch.Failure();
        undoFolders();
        putThemesBack();
        return false;
    }
    // The old themes are the library's own, replaced now: a read-only file among them would
    // otherwise keep the set-aside folder in the user's templates folder for good.
    for (const auto& aside : asides) {
        CCopyTemplatesDlg::ClearReadOnlyTree(aside.second);
        DeleteFolderTree(aside.second);
    }
    return true;
}

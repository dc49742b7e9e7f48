#include "app/shell/OpenFiles.h"

#include "app/shell/ApplyTemplateFile.h"

#include "app/services/AppCommandLineInfo.h"
#include "app/services/AppServices.h"
#include "app/services/Errors.h"
#include "app/services/TempFolder.h"
#include "panels/PanelMessage.h"
#include "app/shell/MainWinManager.h"
#include "app/shell/TopLevelManager.h"
#include "app/services/UIServices.h"
#include "app/shell/WidgetsDlg.h"
#include "util/ReplacementBatch.h"
#include "util/ReplacingWriter.h"
#include "util/FileUtils.h"
#include "util/TextFile.h"
#include "document/OperationsManager.h"
#include "document/Options.h"
#include "document/OptionsStrings.h"
#include "framework/core/CFile.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarServices.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

const char* const kNavBarFileSuffixes[8] = {"_off", "_over", "_on", "_clicked", "_top", "_bottom", "_left", "_right"};

namespace {

const char kStyleExtension[] = "qtw";
const int kNavBarType = 7;
const int kPhotoType = 12;

bool CopyOver(const CString& source, const CString& target)
{
    // A working copy is the program's own file; one left read-only by an older copy goes.
    if (CFileUtils::IsReadOnly(target))
        CFileUtils::ClearAttributes(target);
    return FileSystem::CopyWholeFile(source, target);
}

// The record now works on a working copy of a graphic of the type.
void StartWorkingCopy(COptions* record, int graphicType)
{
    record->SetGraphicType(graphicType);
    record->SetModified();
    // The folder gallery's last folder belongs to the graphic before: the record keeps none yet.
}

// The graphic type a style file declares; a style file with an "HTML" value is a navigation bar
// whatever its type says. -1 when the file cannot be read.
int ReadStyleGraphicType(const CString& path, bool htmlMakesNavBar)
{
    CTextFile file;
    try {
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
            return -1;
    } catch (...) {
        return -1;
    }
    int type = file.ReadGraphicType();
    if (htmlMakesNavBar && !file.ReadKeyValue("HTML").IsEmpty())
        type = kNavBarType;
    file.Close();
    return type;
}

// A style file is looked at before its working copy is made: one that is damaged (its first
// line is no style file's) is refused at once, naming the user's file, however large it is; a
// copy of it would cost the whole file's copy and would only fail to load, named as the copy.
// True when it may be copied.
bool CheckStyleFile(COpenFileHost& host, const CString& path)
{
    COptions::StyleOutline outline;
    outline.kind = COptions::ReadStyleHeaderKind(path);
    if (outline.kind == COptions::StyleOutline::Kind::kStyle)
        return true;
    host.RefuseStyleFile(path, COptions::DescribeStyleFault(outline));
    return false;
}

// The style file without its navigation-bar suffix and extension ("Home_over.qtw" gives "Home");
// empty when its name ends in none of the suffixes.
CString NavBarBase(const CString& stylePath)
{
    for (const char* suffix : kNavBarFileSuffixes) {
        const CString ending = CString(suffix) + "." + kStyleExtension;
        const int length = ending.GetLength();
        if (stylePath.GetLength() > length && stylePath.Right(length).CompareNoCase(ending) == 0)
            return stylePath.Left(stylePath.GetLength() - length);
    }
    return CString();
}

// Replaces the navigation bar's working files with the given files (source and suffix each).
// The working copy changes only once every file is copied: a copy that fails half-way keeps the
// bar that was being edited whole. Afterwards a suffix the new bar lacks leaves no stale
// working file behind. True when the files were copied.
bool ReplaceNavBarWorkingCopy(COptions* record, const std::vector<std::pair<CString, const char*>>& files,
                              const CString& workingBase)
{
    if (!record || files.empty())
        return false;
    CFileUtils::CreateFolder(workingBase, TRUE);
    FileSystem::ReplacementBatch batch;
    for (const auto& file : files)
        if (!CopyOver(file.first, workingBase + file.second + "." + kStyleExtension))
            return false;
    // The stale ones go in the same batch: with the new files, or not at all.
    for (const char* suffix : kNavBarFileSuffixes) {
        bool copied = false;
        for (const auto& file : files)
            copied = copied || std::strcmp(file.second, suffix) == 0;
        if (!copied)
            batch.AddRemoval(workingBase + suffix + "." + kStyleExtension);
    }
    if (!batch.Commit())
        return false;
    StartWorkingCopy(record, kNavBarType);
    record->SetQTWFile(files.back().first);
    return true;
}

// The bar's files under base as its working copy; true when they were copied.
bool CopyNavBarToTemp(COptions* record, const CString& base, const CString& workingBase)
{
    std::vector<std::pair<CString, const char*>> files;
    for (const char* suffix : kNavBarFileSuffixes) {
        const CString source = base + suffix + "." + kStyleExtension;
        if (CFileUtils::FileExists(source))
            files.emplace_back(source, suffix);
    }
    return ReplaceNavBarWorkingCopy(record, files, workingBase);
}

// An image or page: the style file that made it (match), else the picture itself as a photo.
// False when the picture cannot be read: nothing changed.
bool OpenMadeFile(COpenFileHost& host, const CString& path, const CString& match)
{
    if (!host.HasTopLevelManager())
        return true;
    COptions* record = host.GetOptions();
    if (match.IsEmpty()) {
        if (record && host.HasOperationsManager()) {
            if (!host.PrepareDocument(path))
                return false;
            record->SetGraphicType(kPhotoType);
            record->SetModified();
            record->ResetToDefaults();
            host.OpenDocument(path, 1, 1);
        }
    } else {
        if (!CheckStyleFile(host, match))
            return true;
        const int type = ReadStyleGraphicType(match, true);
        if (type >= 0) {
            const CString workingBase = host.GetTempFolderPath() + GetTempStyleFileName(type, false);
            if (type == kNavBarType) {
                const CString base = NavBarBase(match);
                if (!base.IsEmpty()) {
                    CopyNavBarToTemp(record, base, workingBase);
                } else {
                    // A bar's style file under a name of its own is the bar's first state.
                    ReplaceNavBarWorkingCopy(record, {{match, kNavBarFileSuffixes[0]}}, workingBase);
                }
            } else {
                CopyStyleToTemp(record, match, workingBase + "." + kStyleExtension, type);
            }
        }
    }
    host.SendCommand("type");
    return true;
}

// A style file: applied to the graphic on an editing page, else made the working copy of its type.
void OpenStyleFile(COpenFileHost& host, const CString& path)
{
    if (!host.HasTopLevelManager() || host.IsMainManagerActive()) {
        host.ApplyTemplateFile(path);
    } else {
        // A damaged file changes nothing: the pages stay as they are.
        if (!CheckStyleFile(host, path))
            return;
        const int type = ReadStyleGraphicType(path, false);
        COptions* record = host.GetOptions();
        if (type >= 0 && record) {
            const CString folder = host.GetTempFolderPath();
            bool copied;
            if (type == kNavBarType) {
                // Only a file named as one of the bar's own files says where its sisters are; any
                // other name must not cost the bar's working files.
                const CString base = NavBarBase(path);
                copied = !base.IsEmpty() &&
                         CopyNavBarToTemp(record, base, folder + GetTempStyleFileName(type, false));
            } else {
                copied = CopyStyleToTemp(record, path, folder + GetTempStyleFileName(type, true), type) != 0;
            }
            // A copy that failed leaves the working copy as it was: the pages show that one.
            if (!copied && CFileUtils::FileExists(folder + GetTempStyleFileName(type, true)))
                StartWorkingCopy(record, type);
        }
        host.SendCommand("type");
    }
    // The pages behave as if the user had asked for the current graphic's page.
    CKeyMessage key(VK_F3, 0);
    host.SendMessage(&key);
}

}  // namespace

int CopyStyleToTemp(COptions* record, const CString& source, const CString& target, int graphicType)
{
    if (!record)
        return 0;
    // The temporary folder is made by the first save into it: a file opened before that needs it.
    CFileUtils::CreateFolder(target, TRUE);
    if (!CopyOver(source, target))
        return 0;
    if (CFileUtils::IsReadOnly(target))
        CFileUtils::ClearAttributes(target);
    StartWorkingCopy(record, graphicType);
    record->SetQTWFile(source);
    return 1;
}

int OpenFileForEditing(COpenFileHost& host, const CString& path)
{
    if (!CFileUtils::FileExists(path))
        return 0;
    host.BeginWait();
    if (CFileUtils::GetExtension(path).CompareNoCase(kStyleExtension) != 0)
        OpenMadeFile(host, path, host.FindStyleFileFor(path));
    else
        OpenStyleFile(host, path);
    host.EndWait();
    return 1;
}

int ImportPicture(COpenFileHost& host, const CString& path, bool photos)
{
    if (!CFileUtils::FileExists(path))
        return 0;
    host.BeginWait();
    const bool opened = OpenMadeFile(host, path, photos ? CString() : host.FindStyleFileFor(path));
    host.EndWait();
    return opened ? 1 : 0;
}

int StartNewGraphic(COpenFileHost& host, int graphicType)
{
    COptions* record = host.GetOptions();
    if (host.HasTopLevelManager() && !host.IsMainManagerActive() && record)
        StartWorkingCopy(record, graphicType);
    host.SendCommand(graphicType == kPhotoType ? "goto-import-photos" : "type");
    return 1;
}

void PerformCommandLineAction(COpenFileHost& host, const CAppCommandLineInfo& commandLine)
{
    switch (commandLine.GetStartupAction()) {
    case CAppCommandLineInfo::kOpenStyle:
        OpenFileForEditing(host, commandLine.GetStyleFilePath());
        break;
    case CAppCommandLineInfo::kNewPhoto:
        StartNewGraphic(host, kPhotoType);
        break;
    case CAppCommandLineInfo::kOpenImage:
        if (!OpenFileForEditing(host, commandLine.m_strFileName))
            break;
        if (!commandLine.m_thumbnail) {
            // The picture is edited as it is: no page that would replace it.
            for (int page : {1, 16}) {
                CPageStateMessage disable(0, page);
                host.SendMessage(&disable);
            }
        } else if (COptions* record = host.GetOptions()) {
            if (record->GetBaseHeight() > record->GetBaseWidth())
                record->SetHeightKeepAspect(commandLine.m_width);
            else
                record->SetWidthKeepAspect(commandLine.m_width);
            record->SetCaptionText(commandLine.GetThumbnailTitle());
        }
        break;
    case CAppCommandLineInfo::kNewGraphic:
        StartNewGraphic(host, commandLine.m_graphicType);
        break;
    case CAppCommandLineInfo::kStartPage:
        break;
    }
}

CString SaveWorkingCopyOnClose(COptions* record, const CString& tempFolder, bool navBarMode,
                               bool (*saveNavBar)(const CString& path), bool noSave, bool* written)
{
    if (written)
        *written = true;
    if (!record)
        return CString();
    const CString path = tempFolder + GetTempStyleFileName(record->GetGraphicType(), true);
    record->SetTemplateFlag(0);
    record->SetModified();
    bool ok = true;
    if (navBarMode) {
        if (saveNavBar)
            ok = saveNavBar(path);
    } else if (!noSave) {
        ok = record->SaveStyleFile(path, true, false);
    }
    if (written)
        *written = ok;
    return path;
}

// ---- The main dialog's side ----

namespace {

// The main dialog as the host of the opening steps.
class CMainDialogOpenHost : public COpenFileHost {
public:
    explicit CMainDialogOpenHost(CWidgetsDlg& dialog) : m_dialog(dialog) {}

    COptions* GetOptions() override { return m_dialog.m_options; }
    bool HasTopLevelManager() override { return TopLevel() != nullptr; }
    bool IsMainManagerActive() override { return TopLevel() && TopLevel()->IsMainManagerActive(); }
    bool HasOperationsManager() override { return m_dialog.GetOperationsManager() != nullptr; }
    CString GetTempFolderPath() override
    {
        CAppServicesHost* app = GetAppServicesHost();
        return app ? app->GetTempFolderPath() : CString();
    }
    CString FindStyleFileFor(const CString& path) override
    {
        // The galleries' style file finder, once installed.
        CAppCommandLineInfo::StyleFileFinder finder = CAppCommandLineInfo::GetStyleFileFinder();
        return finder ? finder(path) : CString();
    }
    void ApplyTemplateFile(const CString& path) override { ::ApplyTemplateFile(path, false); }
    void OpenDocument(const CString& path, int flagA, int flagB) override
    {
        if (COperationsManager* manager = m_dialog.GetOperationsManager())
            manager->OpenDocument(path, flagA, flagB);
    }
    bool PrepareDocument(const CString& path) override
    {
        COperationsManager* manager = m_dialog.GetOperationsManager();
        return manager && manager->PrepareDocument(path);
    }
    void RefuseStyleFile(const CString& path, const CString& why) override
    {
        InformWarningWithPath(kMsgNotAStyleFileNamed, why.IsEmpty() ? path : path + "\n" + why);
    }
    void SendCommand(const CString& command) override { m_dialog.SendCommand(command); }
    void SendMessage(CPanelMessage* message) override { m_dialog.SendMessageToManagers(message, 0); }
    void BeginWait() override
    {
        if (CUIServices* services = m_dialog.GetUIServices())
            services->BeginWaitCursor();
    }
    void EndWait() override
    {
        if (CUIServices* services = m_dialog.GetUIServices())
            services->ReleaseCaptureCursor(0);
    }

private:
    CTopLevelManager* TopLevel() { return dynamic_cast<CTopLevelManager*>(m_dialog.GetTopLevelManager()); }

    CWidgetsDlg& m_dialog;
};

bool SaveManagerNavBar(const CString& path)
{
    CNavBar* bar = GetNavBarServices().GetNavBar();
    return bar && bar->Save(path, nullptr, false, false);
}

}  // namespace

std::unique_ptr<COpenFileHost> MakeMainDialogOpenHost()
{
    CWidgetsDlg* dialog = GetMainDialog();
    if (!dialog)
        return nullptr;
    return std::unique_ptr<COpenFileHost>(new (std::nothrow) CMainDialogOpenHost(*dialog));
}

int CWidgetsDlg::OpenFile(const CString& path)
{
    CMainDialogOpenHost host(*this);
    return OpenFileForEditing(host, path);
}

int CWidgetsDlg::NewGraphic(int graphicType)
{
    CMainDialogOpenHost host(*this);
    return StartNewGraphic(host, graphicType);
}

int CWidgetsDlg::CopyStyleToTemp(const CString& source, const CString& target, int graphicType)
{
    return ::CopyStyleToTemp(m_options, source, target, graphicType);
}

void CWidgetsDlg::PerformCommandLineAction(const CAppCommandLineInfo& commandLine)
{
    CMainDialogOpenHost host(*this);
    ::PerformCommandLineAction(host, commandLine);
}

void CWidgetsDlg::SaveWorkingCopy()
{
    COperationsManager* manager = GetOperationsManager();
    if (!m_options || !manager || !manager->GetCurrentHandler())
        return;
    CAppServicesHost* app = GetAppServicesHost();
    if (!app)
        return;
    // The working copy holds the edit the user made last, even one still waiting on a timer.
    if (CTopLevelManager* top = dynamic_cast<CTopLevelManager*>(m_topLevelManager))
        if (CMainWinManager* main = top->GetBuiltMainManager())
            main->ApplyPendingEdits();
    FileSystem::ClearLastWriteFailure();
    bool written = true;
    const CString path = SaveWorkingCopyOnClose(m_options, app->GetTempFolderPath(), manager->IsNavBarMode() != 0,
                                                SaveManagerNavBar, m_noSave != 0, &written);
    // The working copy is what the next start offers back: a copy that could not be written is
    // said, naming the file, rather than found missing or old later. Only a failed write counts:
    // a bar with nothing to save writes nothing and has nothing to say.
    const FileSystem::WriteFailureReport& failure = FileSystem::LastWriteFailure();
    if (!written && failure.kind != FileSystem::WriteFailure::kNone) {
        const CString failed = failure.path.IsEmpty() ? path : failure.path;
        InformWarningWithPath(FileSystem::FailedWriteMessage(failed, FileSystem::kMsgNotWritten), failed);
    }
}

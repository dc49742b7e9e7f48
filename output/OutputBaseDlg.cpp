/*
 * Exports the current graphic or navigation bar to a temporary file, shows the resulting size,
 * opens browser previews and passes the real save on as a message. UpdateFileSizeEstimate is the
 * centre: the size of the picture it writes decides whether Save and Preview are enabled, and the
 * path it remembers lets a side export be followed by the ordinary picture again. Single-picture
 * writes clear the record of the last write failure first and compare its path afterwards, so a
 * message belongs to the write just tried. Choosing a project and creating one both end in
 * SetCurrentProject.
 */
#include "output/OutputBaseDlg.h"

#include "panels/PanelMessage.h"
#include "util/AppUtilServices.h"
#include "util/FilePlatform.h"
#include "util/FileUtils.h"
#include "util/Registry.h"
#include "bitmap/Bitmap32.h"
#include "bitmap/BitmapExporter.h"
#include "bitmap/ImageImport.h"
#include "bitmap/SaveGif.h"
#include "document/OperationsHandler.h"
#include "document/OperationsManager.h"
#include "document/Options.h"
#include "panels/PanelServices.h"
#include "navbar/BrowserPreviewPage.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarExport.h"
#include "navbar/NavBarHTML.h"
#include "navbar/NavBarServices.h"
#include "navbar/PreviewInfoSection.h"
#include "output/NewProjectDlg.h"
#include "output/OutputPresets.h"
#include "output/OutputResource.h"
#include "output/ProjectSave.h"
#include "output/SaveServices.h"
#include "util/ReplacingWriter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

IMPLEMENT_DYNAMIC(COutputBaseDlg, COptionsDlg)

BEGIN_MESSAGE_MAP(COutputBaseDlg, COptionsDlg)
    ON_CONTROL(CBN_SELCHANGE, IDC_OUTPUT_PROJECTS, OnProjectSelected)
    ON_BN_CLICKED(IDC_OUTPUT_NEW_PROJECT, OnNewProject)
END_MESSAGE_MAP()

namespace {

const char* const kOutputBaseDlgSource = "OutputDlg";
const int kNavBarStates = 4;
const int kGraphicTypeImageEditing = 12;

// Holds the main dialog's wait cursor for one scope.
class CWaitCursorScope {
public:
    // Tying the two calls to a scope ends the wait cursor on the early returns of
    // ShowBrowserPreview and UpdateFileSizeEstimate too.
    CWaitCursorScope() { GetPanelServices().BeginWaitCursor(); }
    ~CWaitCursorScope() { GetPanelServices().EndWaitCursor(); }
};

CString ProjectTag()
{
    return LoadAppString(IDS_OUTPUT_PROJECT_TAG, "(Project)");
}

// The Options key's "ExportDir", at most MAX_PATH bytes; empty when unset.
CString ReadExportDir()
{
    CString folder;
    HKEY key = OpenOptionsKey();
    if (!key)
        return folder;
    // One byte more than the size passed on, and zeroed, so a value that fills all MAX_PATH bytes
    // still ends in a null.
    char buffer[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH;
    if (GetRegString(key, "ExportDir", buffer, &size))
        folder = buffer;
    CloseRegKey(key);
    return folder;
}

// The system temporary folder with its backslash; empty when it is unknown or too long.
CString SystemTempFolder()
{
    char folder[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathA(sizeof folder, folder);
    // GetTempPathA gives 0 on failure and the length it needs when the buffer is too small; in
    // neither case does the buffer hold a usable path.
    if (length == 0 || length >= sizeof folder)
        return CString();
    CString path(folder);
    CFileUtils::AddBackslash(path);
    return path;
}

// A folder of that name does not count, since the estimate can only be reused from a file.
bool TempFileExists(const CString& path)
{
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The shadow's allowance beside the graphic, in pixels.
int ShadowPixels(double allowance, double scale)
{
    // Rounds to the nearest pixel, halves away from zero: an allowance of 5 at scale 0.5 is 2.5
    // and gives 3.
    return static_cast<int>(std::lround(allowance * scale));
}

}  // namespace

// Writes the bar's script and pictures into the estimate's folder and returns their total size,
// which the caller takes as a failure when it is 0. The fixed name "tempbar" keeps the script
// apart from the estimate's own file.
std::uint64_t ExportEstimateBar(CNavBar& bar, const CString& estimatePath)
{
    CString script = CFileUtils::GetFolder(estimatePath) + "tempbar.js";
    const CString page = CFileUtils::GetFolder(estimatePath) + "tempbar.htm";
    return ExportNavBar(bar, script, page, nullptr, true);
}

bool GetTempExportPath(CString& out, const char* extension)
{
    // Emptied first, so that a false return never leaves an old path with the caller.
    out.Empty();
    // The folder the rest of the program reads the estimate from (the hover display of a bar,
    // the save that reuses it); the system's temporary folder when nobody says otherwise.
    CString folder = CFileUtils::GetFolder(GetNavBarServices().GetTemporaryExportPath());
    if (folder.IsEmpty())
        folder = SystemTempFolder();
    if (folder.IsEmpty())
        return false;
    COptions* record = GetPanelServices().GetOptions();
    out = MakeTempExportPath(folder, extension, record ? record->GetExportType() : 0);
    return true;
}

// Gives the largest number of distinct colours in a single GIF or PNG of the list, not the sum
// over the files; other extensions are skipped. One picture that cannot be loaded makes the whole
// answer 0, because a maximum over the rest could be too low.
int CountWrittenColours(const std::vector<CString>& files)
{
    int most = 0;
    for (const CString& file : files) {
        const CString extension = CFileUtils::GetExtension(file);
        if (extension != "gif" && extension != "png")
            continue;
        Bitmap32 picture;
        if (LoadImage32(&picture, file) < 0 || !picture.Pixels())
            return 0;
        // Every clear pixel is the one palette entry that stands for clear.
        std::unordered_set<std::uint32_t> colours;
        // Both factors are widened before the multiplication, so the pixel count is not limited to
        // the range of int.
        const std::size_t count = static_cast<std::size_t>(picture.Width()) * static_cast<std::size_t>(picture.Height());
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t pixel = picture.Pixels()[i];
            // A top byte of 0xFF marks a clear pixel, whatever its colour: 0xFF112233 and
            // 0xFF445566 both become 0xFF000000 and count once. Other pixels lose their top byte,
            // so 0x00112233 and 0x80112233 are one colour too. Their keys have a zero top byte and
            // cannot collide with the clear one.
            colours.insert((pixel >> 24) == 0xFF ? 0xFF000000u : (pixel & 0x00FFFFFFu));
        }
        most = std::max(most, static_cast<int>(colours.size()));
    }
    return most;
}

// Replaces the exporter's colour depth text with one based on the files themselves, so it has to
// run after FillPreviewExportInfo, which would overwrite it. Depths other than 4 and 8 bits, and a
// count of 0, keep the earlier text.
void TakeWrittenColourDepth(PreviewInfo* info, const std::vector<CString>& files, int bits)
{
    if (!info || (bits != 4 && bits != 8))
        return;
    if (const int colours = CountWrittenColours(files))
        info->colourDepth = FormatColourDepth(bits, colours);
}

// Copies only what describes the format; path, dimensions and file size are the caller's to set. A
// null exporter leaves the info untouched, which PreviewNavBar relies on when it passes its
// exporter without a test.
void FillPreviewExportInfo(PreviewInfo* info, CBitmapExporter* exporter, bool multiple)
{
    if (!info || !exporter)
        return;
    info->type = exporter->GetFormatText(multiple);
    info->transparency = exporter->GetTransparencyText();
    info->colourDepth = exporter->GetColourDepthText();
    info->palette = exporter->GetPaletteText();
    info->dithering = exporter->GetDitherText();
    info->quality = exporter->GetQuality();
}

// The flags mirror the controls' starting state: Save and Preview enabled, the project group
// visible. SetSaveEnabled and MoveControlsBelowProjects do nothing when the flag already agrees,
// so a wrong start value would suppress the first real change. No reuse is set, so the first
// estimate writes its file.
COutputBaseDlg::COutputBaseDlg(UINT templateId, CWnd* parent)
    : COptionsDlg(templateId, parent), m_exportEnabled(1), m_reuseTempExport(0), m_projectGroupShown(1)
{
}

COutputBaseDlg::~COutputBaseDlg() = default;

int COutputBaseDlg::OnActivatePanel()
{
    CPanelServices& services = GetPanelServices();
    if (m_projects.GetSafeHwnd()) {
        std::vector<CString> folders;
        services.ListProjects(folders);
        m_projects.ResetContent();
        for (const CString& name :
             MakeProjectList(folders, ProjectTag(), LoadAppString(IDS_OUTPUT_DEFAULT_PROJECT, "Default")))
            m_projects.AddString(name);
        const CString current = services.GetCurrentProject();
        // A current project that the list lacks is added so that it can be selected. If the name
        // is empty and not found, the index stays CB_ERR, which is -1, and SetCurSel then clears
        // the selection.
        int index = m_projects.FindStringExact(-1, current);
        if (index == CB_ERR && !current.IsEmpty())
            index = m_projects.AddString(current);
        m_projects.SetCurSel(index);
    }
    // Both conditions are needed: an editor that named no file leaves the choice of project open.
    const BOOL locked = services.IsHostedByEditor() && !services.GetCommandLineFileTitle().IsEmpty();
    EnableItem(IDC_OUTPUT_PROJECTS, !locked);
    EnableItem(IDC_OUTPUT_NEW_PROJECT, !locked);
    return COptionsDlg::OnActivatePanel();
}

// True in two separate cases: an HTML editor started the program with a command line that names a
// file, or the command line asks for image editing of a file. The second needs no hosting editor,
// but its path must not be a folder.
bool COutputBaseDlg::IsSavingForEditor()
{
    CPanelServices& services = GetPanelServices();
    const bool namedFile = !services.GetCommandLineFileTitle().IsEmpty();
    const bool editorStart = services.HasCommandLine() && services.IsHostedByEditor() && namedFile;
    const bool imageEditing =
        services.GetCommandLineGraphicType() == kGraphicTypeImageEditing && namedFile && !services.IsCommandLinePathFolder();
    return editorStart || imageEditing;
}

void COutputBaseDlg::LockFormatForEditor()
{
    for (int id : {IDC_OUTPUT_GIF, IDC_OUTPUT_JPEG, IDC_OUTPUT_PNG})
        EnableItem(id, FALSE);
    // In the fallback text the single ampersand marks S as the shortcut key and the doubled one is
    // drawn as a plain "&".
    SetItemText(IDC_OUTPUT_SAVE, LoadAppString(IDS_OUTPUT_SAVE_AND_EXIT, "&Save && Exit"));
}

void COutputBaseDlg::ShowProjectControls(BOOL show)
{
    for (int id : {IDC_OUTPUT_PROJECTS_GROUP, IDC_OUTPUT_PROJECTS, IDC_OUTPUT_NEW_PROJECT, IDC_OUTPUT_PROJECT_LABEL}) {
        if (show)
            ShowItem(id);
        else
            HideItem(id);
    }
    // MoveControlsBelowProjects compares its argument with this flag, so it has to be called
    // before this method; afterwards it would see no change and leave the controls where they are.
    m_projectGroupShown = show ? 1 : 0;
}

// Closes or opens the gap of the project group by moving the given controls and resizing the panel
// by the group's height. It does not update m_projectGroupShown itself: ShowProjectControls must
// follow with the same value, or a repeated call would shift everything again.
void COutputBaseDlg::MoveControlsBelowProjects(const int* ids, int count, BOOL show)
{
    if ((show ? 1 : 0) == m_projectGroupShown)
        return;
    CWnd* group = GetDlgItem(IDC_OUTPUT_PROJECTS_GROUP);
    if (!group)
        return;
    RECT groupRect;
    group->GetWindowRect(&groupRect);
    // A window keeps its rectangle while hidden, so the height is right in both directions.
    const int height = groupRect.bottom - groupRect.top;
    const int dy = show ? height : -height;
    for (int i = 0; i < count; ++i)
        OffsetControl(GetDlgItem(ids[i]), 0, dy);
    RECT panel;
    GetWindowRect(&panel);
    // Only the height changes. With a group 60 pixels high, hiding it makes a panel of 300 pixels
    // 240 high, and showing it again restores 300.
    SetWindowPos(static_cast<HWND>(nullptr), 0, 0, panel.right - panel.left, panel.bottom - panel.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The stored client rectangle has to follow the new height.
    GetClientRect(&m_clientRect);
}

// Ignores a null control, so an id that the dialog's template does not contain can stand in the
// list given to MoveControlsBelowProjects.
void COutputBaseDlg::OffsetControl(CWnd* control, int dx, int dy)
{
    if (!control || !control->GetSafeHwnd())
        return;
    RECT rect;
    control->GetWindowRect(&rect);
    // GetWindowRect gives screen coordinates while MoveWindow places a child in its parent's
    // client area; without the conversion the control would jump by the panel's position on the
    // screen.
    ScreenToClient(&rect);
    ::OffsetRect(&rect, dx, dy);
    control->MoveWindow(&rect, TRUE);
}

void COutputBaseDlg::OnProjectSelected()
{
    if (!m_projects.GetSafeHwnd())
        return;
    CString text;
    m_projects.GetLBText(m_projects.GetCurSel(), text);
    // The tag is the one MakeProjectList was given when the list was filled, so the displayed
    // choice can be turned back into a project name.
    GetPanelServices().SetCurrentProject(ProjectNameFromChoice(text, ProjectTag()));
}

void COutputBaseDlg::OnNewProject()
{
    CPanelServices& services = GetPanelServices();
    CString name = LoadAppString(IDS_OUTPUT_NEW_PROJECT_NAME, "(New Project Folder)");
    CNewProjectDlg dialog(this, &name);
    // Only a name that is already taken goes round again; success, cancelling and the other
    // failures leave the loop.
    for (;;) {
        if (dialog.DoModal() != IDOK)
            break;
        CString projects = services.GetProjectsFolder();
        if (projects.IsEmpty())
            projects = services.GetRootPath();
        // Without a known folder the name would land beside whatever the current folder is.
        if (projects.IsEmpty()) {
            services.ShowMessageBox(this, IDS_OUTPUT_PROJECT_FAILED, 0, MB_OK | MB_ICONSTOP);
            break;
        }
        const CString folder = MakeProjectFolderPath(projects, name, ProjectTag());
        // Attributes come back for files as well as folders, so a plain file of that name also
        // counts as taken.
        if (::GetFileAttributesA(folder) != INVALID_FILE_ATTRIBUTES) {
            services.ShowMessageBox(this, IDS_OUTPUT_PROJECT_EXISTS, 0, MB_OK | MB_ICONSTOP);
            // The name accepted last is still in the string, so the dialog opens again with it
            // instead of the placeholder.
            continue;
        }
        if (!FileSystem::CreateFolder(folder)) {
            services.ShowMessageBox(this, IDS_OUTPUT_PROJECT_FAILED, 0, MB_OK | MB_ICONSTOP);
            break;
        }
        // The current project changes only once its folder exists, so a failed creation leaves the
        // earlier choice in force.
        services.SetCurrentProject(name);
        if (m_projects.GetSafeHwnd()) {
            int index = m_projects.FindStringExact(-1, name);
            if (index == CB_ERR)
                index = m_projects.AddString(name);
            m_projects.SetCurSel(index);
        }
        break;
    }
}

// Works out the proposed path and sends it in a CSaveFileMessage; the final file is not written
// here. Two special cases come first: applying changes to selected project graphics ends the
// method, while preparing the editor's picture goes on to the save.
void COutputBaseDlg::SaveGraphic()
{
    CPanelServices& services = GetPanelServices();
    COptions* record = services.GetOptions();
    if (!record) {
        services.InternalError(__LINE__, kOutputBaseDlgSource);
        return;
    }
    // The proposed file: the export folder, the graphic's own name, the export extension.
    CString name = services.GetExportFolderPath();
    name = CFileUtils::RemoveExtension(CFileUtils::GetFileName(name));
    const int exportType = record->GetExportType();
    const CString path =
        MakeSaveGraphicPath(ReadExportDir(), services.GetRootPath(), LoadAppString(IDS_OUTPUT_EXPORT_FOLDER, "Export"),
                            name, LoadAppString(IDS_OUTPUT_DEFAULT_NAME, "Graphic"), exportType);

    // Graphics selected in the project dialog take the changes instead of a save.
    std::vector<CString> selected;
    services.GetSelectedProjectGraphics(selected);
    // Only the first selected graphic is compared with the file being edited, ignoring case. Any
    // answer other than applying falls through to the ordinary save.
    if (!selected.empty() && selected.front().CompareNoCase(record->GetQTWFile()) == 0) {
        if (services.AskQuestion(IDS_OUTPUT_APPLY_QUESTION, IDS_OUTPUT_APPLY_CHANGES, IDS_OUTPUT_CANCEL) ==
            IDS_OUTPUT_APPLY_CHANGES) {
            services.ApplyChangesToProjectGraphics();
            return;
        }
    }

    // Started by an HTML editor, a navigation bar's preview image is prepared for the editor.
    if (services.IsHostedByEditor() && services.IsNavBarMode()) {
        const CString extension = ExportTypeExtension(exportType);
        const CString tempName = "TempNavBar." + extension;
        CNavBar* bar = GetNavBarServices().GetNavBar();
        // The editor's picture is taken in state 0. A bar in another state is switched to 0,
        // exported and switched back, with preview painting off in between so that the change does
        // not show. Otherwise the existing estimate is simply copied to the editor's file name.
        if (bar && bar->GetCurrentState() != 0) {
            const int state = bar->GetCurrentState();
            GetNavBarServices().EnablePreviewPaint(false);
            bar->SetCurrentState(0, 0, 0);
            // This call displays the state 0 picture, which is why ShowLastExportPreview follows
            // once the bar is back in its own state.
            UpdateFileSizeEstimate(1, tempName);
            bar->SetCurrentState(state, 0, 0);
            GetNavBarServices().EnablePreviewPaint(true);
            ShowLastExportPreview();
        } else {
            CString existing;
            if (GetTempExportPath(existing, nullptr)) {
                // The editor shows this picture: a copy that fails is said, not left old.
                const CString copy = CFileUtils::GetFolder(existing) + tempName;
                // Cleared so that ReportWriteFailure cannot pick up a failure left by an earlier
                // write.
                FileSystem::ClearLastWriteFailure();
                if (!FileSystem::CopyWholeFile(existing, copy))
                    ReportWriteFailure(copy);
            }
        }
    }

    CSaveFileMessage message(path);
    services.HandleManagerMessage(&message);
}

bool COutputBaseDlg::ShowBrowserPreview()
{
    CWaitCursorScope wait;
    CPanelServices& services = GetPanelServices();
    if (!services.GetOperationsManager() || !services.GetOptions())
        return false;
    return services.IsNavBarMode() ? PreviewNavBar() : PreviewGraphic();
}

bool COutputBaseDlg::PreviewGraphic()
{
    COptions* record = GetPanelServices().GetOptions();
    if (!record)
        return false;
    std::unique_ptr<CBitmapExporter> exporter(CreateExporter(nullptr, 0));
    if (!exporter)
        return false;
    PreviewInfo info;
    if (!GetTempExportPath(info.path, ""))
        return false;
    // A failed write shows no page (the browser would show an old file or none) and says why.
    if (record->GetStateCount() == 1) {
        FileSystem::ClearLastWriteFailure();
        if (exporter->ExportToFile(info.path, 0) != 0) {
            ReportWriteFailure(info.path);
            return false;
        }
    } else {
        // More than one state goes out as an animated GIF. That writer fills in its own failure
        // text, so the record of the last write failure is not consulted here.
        SaveFileFailure failure;
        if (!WriteAnimatedGifFile(info.path, failure)) {
            GetSaveServices().ReportMessage(1, failure.message, failure.path);
            return false;
        }
    }
    const double scale = record->GetScale();
    // The shadow's extra width is measured at scale 1 and then scaled: 206 with the shadow less a
    // base of 200 leaves 6, which at scale 1.5 adds 9 pixels to the output width. The height works
    // the same way.
    info.width = record->GetOutputWidth() +
                 ShadowPixels(record->GetWidthWithShadow(1.0) - record->GetBaseWidth(), scale);
    info.height = record->GetOutputHeight() +
                  ShadowPixels(record->GetHeightWithShadow(1.0) - record->GetBaseHeight(), scale);
    FillPreviewExportInfo(&info, exporter.get(), false);
    TakeWrittenColourDepth(&info, {info.path}, static_cast<int>(record->GetExportBpp()));
    info.fileSize = static_cast<std::int32_t>(GetPathFileSize(info.path));
    const CString texture = record->GetTextureFileName(0);
    // The texts and the quality are already copied into info, so the exporter is not needed while
    // the page is written and opened.
    exporter.reset();

    CString pageName = "Preview.htm", pagePath;
    MakeNavBarPreviewPaths(pageName, pagePath);
    // The preview folder exists only once something was written into it (the folder of the page).
    CFileUtils::CreateFolder(pagePath, TRUE);
    // A page that cannot be written has said so.
    if (record->GetGraphicType() == 5)
        return CBackgroundPreviewPage(info, pagePath).WriteAndOpen();
    return CGraphicPreviewPage(info, record->GetBackgroundColour(), texture, pagePath).WriteAndOpen();
}

bool COutputBaseDlg::PreviewNavBar()
{
    CPanelServices& services = GetPanelServices();
    COptions* record = services.GetOptions();
    CNavBar* bar = GetNavBarServices().GetNavBar();
    if (!services.GetOperationsManager() || !bar || !record)
        return false;
    // The page's file name goes in, and after the call the same variable serves as the script's
    // path while page holds the page's.
    CString script = "Preview.htm", page;
    MakeNavBarPreviewPaths(script, page);
    std::vector<CString> written;
    const std::uint64_t total = ExportNavBar(*bar, script, page, nullptr, true, &written);
    if (total == 0)
        return false;
    const CString pageFolder = CFileUtils::GetFolder(page);
    // A bar with menus needs a different tag from a plain one. The tag is made relative to the
    // page's folder, and an empty one stops the preview, since the page would have nothing to load
    // the bar with.
    const CString snippet = bar->HasMenus() ? MakeMenuScriptTag(script, pageFolder, CString())
                                            : MakeNavBarScriptTag(script, pageFolder, CString());
    if (snippet.IsEmpty()) {
        services.ShowWarning(IDS_OUTPUT_NO_SNIPPET);
        return false;
    }
    PreviewInfo info;
    info.width = bar->GetBarWidth();
    info.height = bar->GetBarHeight();
    // Nothing is exported with this one; it only supplies the format texts, and the pictures are
    // already written.
    std::unique_ptr<CBitmapExporter> exporter(CreateExporter(nullptr, 0));
    FillPreviewExportInfo(&info, exporter.get(), true);
    TakeWrittenColourDepth(&info, written, static_cast<int>(record->GetExportBpp()));
    info.fileSize = static_cast<std::int32_t>(total);
    CNavBarPreviewPage preview(info, page, snippet, record->GetBackgroundColour(), record->GetTextureFileName(0));
    if (!preview.WriteAndOpen())
        return false;  // reported by the page

    CString size;
    // The total comes from a finished export, so it is formatted as exact and replaces any
    // approximate figure in the label.
    FormatFileSize(total, &size, false);
    CString pixels;
    pixels.Format(LoadAppString(IDS_OUTPUT_PIXELS, "%dx%d pixels\n"), bar->GetBarWidth(), bar->GetBarHeight());
    SetItemText(IDC_OUTPUT_SIZE, size + LoadAppString(IDS_OUTPUT_COMMA, ", ") + pixels);
    return true;
}

// Writes or reuses the temporary picture, then updates the buttons, the size label and the
// displayed image. A file name redirects the export to that name in the same folder. The result is
// false without options, with several states or without a temporary folder; a failed export still
// returns true, with Save disabled.
bool COutputBaseDlg::UpdateFileSizeEstimate(int showImage, const CString& fileName)
{
    CPanelServices& services = GetPanelServices();
    COptions* record = services.GetOptions();
    if (!record)
        return false;
    // This return comes before SetSaveEnabled, so Save and Preview keep the state they had.
    if (record->GetStateCount() > 1) {
        SetItemText(IDC_OUTPUT_SIZE, LoadAppString(IDS_OUTPUT_USE_BROWSER, "Use browser preview."));
        return false;
    }
    CWaitCursorScope wait;
    CString path;
    if (!GetTempExportPath(path, ""))
        return false;
    if (!fileName.IsEmpty())
        path = CFileUtils::GetFolder(path) + CFileUtils::GetFileName(fileName);

    std::uint64_t size = 0;
    std::unique_ptr<CBitmapExporter> exporter(CreateExporter(nullptr, 0));
    bool written = false;
    if (exporter) {
        const bool reuse = m_reuseTempExport && TempFileExists(path);
        FileSystem::ClearLastWriteFailure();
        // With reuse the export is skipped and written stays false: the size is read from the file
        // on disk, and the recorded pixel dimensions below are kept if they belong to the same
        // path.
        written = !reuse && exporter->ExportToFile(path, 0) == 0;
        if (reuse || written) {
            size = GetPathFileSize(path);
            // A success arms the message again, so a later failure is told once more.
            m_estimateFailureShown = 0;
        } else if (!m_estimateFailureShown) {
            // Save stays disabled without a written estimate: the user is told why, once.
            m_estimateFailureShown = 1;
            ReportWriteFailure(path);
        }
    }
    // The size said is the picture's in the file: what the record computes may differ (a photo
    // shown scaled). A file this panel wrote before keeps the size it was written with.
    if (written) {
        m_sizedExport = path;
        m_sizedExportWidth = exporter->WrittenWidth();
        m_sizedExportHeight = exporter->WrittenHeight();
    } else if (size == 0 || m_sizedExport.CompareNoCase(path) != 0) {
        m_sizedExport.Empty();
    }
    // Reuse holds for one estimate only; the next one writes the file anew unless the flag is set
    // again.
    m_reuseTempExport = 0;
    // Has to come before size is replaced by a bar's figure: Save depends on the single picture
    // having been written, not on the total or the guess below.
    SetSaveEnabled(size);

    CString pixelText;
    const bool navBar = services.IsNavBarMode();
    CNavBar* bar = navBar ? GetNavBarServices().GetNavBar() : nullptr;
    // A bar's figure is the one its browser preview and its save give: its pictures written as
    // they write them, beside the estimate's own file. A guess from one image would say another
    // size before a preview than after it.
    const std::uint64_t barTotal = bar && size > 0 ? ExportEstimateBar(*bar, path) : 0;
    // A bar is marked approximate when its real export gave no total, whether the bar is absent,
    // the single picture failed or the bar's export did.
    const bool approximate = navBar && barTotal == 0;
    if (navBar) {
        int enabled = 0;
        for (int state = 0; bar && state < kNavBarStates; ++state)
            if (bar->IsStateEnabled(state))
                ++enabled;
        // The guess starts from one picture's size and the number of enabled states, counted from
        // 0 to 4.
        size = barTotal > 0 ? barTotal : ApproximateNavBarSize(size, enabled);
        pixelText.Format(LoadAppString(IDS_OUTPUT_PIXELS, "%dx%d pixels\n"), bar ? bar->GetBarWidth() : 0,
                         bar ? bar->GetBarHeight() : 0);
    } else if (!m_sizedExport.IsEmpty() && m_sizedExportWidth > 0 && m_sizedExportHeight > 0) {
        pixelText.Format(LoadAppString(IDS_OUTPUT_PIXELS, "%dx%d pixels\n"), m_sizedExportWidth, m_sizedExportHeight);
    } else if (exporter && exporter->Record()) {
        FormatPixelSize(exporter->Record(), &pixelText);
    }
    CString fileSize;
    FormatFileSize(size, &fileSize, approximate);
    // Hidden while the text changes, so that the label repaints cleanly.
    HideItem(IDC_OUTPUT_SIZE);
    SetItemText(IDC_OUTPUT_SIZE, MakeSizeEstimateText(fileSize, approximate, pixelText));
    ShowItem(IDC_OUTPUT_SIZE);

    ShowExportedImage(path, showImage);
    // An export under a name of its own, such as the editor's picture, is not remembered, so
    // ShowLastExportPreview returns to the ordinary estimate.
    if (fileName.IsEmpty())
        m_lastTempExport = path;
    return true;
}

// Expects the caller to have called ClearLastWriteFailure before its write. The path must match,
// ignoring case, or nothing is said.
void COutputBaseDlg::ReportWriteFailure(const CString& path)
{
    // Only a failed write of that file: a render that failed has said so itself.
    const FileSystem::WriteFailureReport& failure = FileSystem::LastWriteFailure();
    if (failure.kind == FileSystem::WriteFailure::kNone || failure.path.CompareNoCase(path) != 0)
        return;
    const FailedWriteText text = DescribeFailedWrite(path);
    GetSaveServices().ReportMessage(1, text.message, text.argument);
}

// Acts only on a change between zero and nonzero, so repeated estimates do not touch the buttons
// again. Preview follows Save, since both need a picture that can be written.
void COutputBaseDlg::SetSaveEnabled(std::uint64_t size)
{
    const BYTE enabled = size > 0 ? 1 : 0;
    if (enabled == m_exportEnabled)
        return;
    m_exportEnabled = enabled;
    EnableItem(IDC_OUTPUT_SAVE, enabled);
    EnableItem(IDC_OUTPUT_PREVIEW, enabled);
}

// Without a manager or a current handler there is nothing to display on, and the call does
// nothing.
void COutputBaseDlg::ShowExportedImage(const CString& path, int show)
{
    COperationsManager* manager = GetPanelServices().GetOperationsManager();
    COperationsHandler* handler = manager ? manager->GetCurrentHandler() : nullptr;
    if (handler)
        handler->ShowImage(path, show);
}

// The path is empty until an estimate under the default name has run; until then the displayed
// picture stays.
void COutputBaseDlg::ShowLastExportPreview()
{
    if (!m_lastTempExport.IsEmpty())
        GetPanelServices().ShowPreviewImage(m_lastTempExport, 1);
}

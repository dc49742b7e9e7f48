/*
 * Runs the preview graphic's context menu and carries the graphic out of the program, by clipboard
 * or by drag. The two copies start from ReadyRecord, so they need a loaded template, and they hand
 * their memory blocks to PlaceOnClipboard, which settles who owns them. StartDrag fixes the export
 * path in the shared GetDraggedFilePath string before the drag begins, and a drop that ends as a
 * copy leads on to SaveStyleToProject. That step reads the export path from the record, where
 * RecordExportPath puts it.
 */
#include "editors/GraphicMenu.h"

#include "util/ReplacementBatch.h"
#include "util/ReplacingWriter.h"
#include "util/FileUtils.h"
#include "bitmap/BitmapExporter.h"
#include "bitmap/BitmapServices.h"
#include "bitmap/ExportRecord.h"
#include "bitmap/GraphicDragOut.h"
#include "document/Options.h"
#include "editors/EditorsResource.h"
#include "editors/MenuServices.h"
#include "panels/PanelServices.h"
#include "framework/core/CTime.h"

#include <cstring>
#include <memory>

namespace {

const int kMenuOffsetX = 4;
const int kMenuOffsetY = 24;

// The current graphic when its template is ready to render; null otherwise.
COptions* ReadyRecord()
{
    COptions* record = GetPanelServices().GetOptions();
    return record && record->GetCapabilityFlag(kCapabilityTemplateLoaded) ? record : nullptr;
}

// The wait cursor while a large graphic is copied.
class WaitWhileCopying {
public:
    // The width is widened before multiplying, so a huge graphic cannot overflow an int. The
    // answer is kept for the destructor, which releases the cursor just when it was set: 100 by 80
    // pixels is 8000 and shows no wait cursor, 100 by 81 does.
    explicit WaitWhileCopying(const COptions& record)
        : m_shown((long long)record.GetOutputWidth() * record.GetOutputHeight() > CGraphicMenu::kWaitCursorPixels)
    {
        if (m_shown)
            GetPanelServices().SetCaptureCursor(1, nullptr);
    }
    ~WaitWhileCopying()
    {
        if (m_shown)
            GetPanelServices().ReleaseCaptureCursor(0);
    }

private:
    bool m_shown;
};

struct ClipboardItem {
    UINT format;
    HGLOBAL block;
};

// Puts the blocks on the clipboard in place of what it held; the clipboard owns the ones it
// took, the others are freed. True when every block was taken.
bool PlaceOnClipboard(ClipboardItem* items, int count)
{
    CWnd* main = GetPanelServices().GetMainWindow();
    // If the clipboard cannot be opened, no block is handed over and the loop at the end frees
    // them all.
    bool placed = ::OpenClipboard(main ? main->GetSafeHwnd() : nullptr) != 0;
    if (placed) {
        ::EmptyClipboard();
        for (int i = 0; i < count; ++i) {
            // A taken block belongs to the system, so its entry is nulled to keep the loop below
            // from freeing it. One refusal makes the result false, but the remaining formats are
            // still offered.
            if (::SetClipboardData(items[i].format, items[i].block))
                items[i].block = nullptr;
            else
                placed = false;
        }
        ::CloseClipboard();
    }
    for (int i = 0; i < count; ++i)
        if (items[i].block)
            ::GlobalFree(items[i].block);
    return placed;
}

// Serves the file copy directly and the drag as a callback, so it looks the record up at the
// moment of the call and does nothing when there is none.
void RecordExportPath(const char* path)
{
    if (COptions* record = GetPanelServices().GetOptions())
        record->SetExportPathNameExt(path);
}

}  // namespace

CString& GetDraggedFilePath()
{
    // Made on the first call and kept for the rest of the run, so the reference handed out stays
    // valid while a drag uses it.
    static CString path;
    return path;
}

HGLOBAL MakeTextGlobal(const char* text)
{
    if (!text)
        return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return nullptr;
    void* bytes = ::GlobalLock(block);
    if (!bytes) {
        ::GlobalFree(block);
        return nullptr;
    }
    std::memcpy(bytes, text, size);
    ::GlobalUnlock(block);
    return block;
}

CGraphicMenu::CGraphicMenu()
{
    m_menu.LoadMenu(IDR_GRAPHIC_MENU);
}

CGraphicMenu::~CGraphicMenu() = default;

void CGraphicMenu::UpdateItems()
{
    CMenu* popup = IsLoaded() ? m_menu.GetSubMenu(0) : nullptr;
    if (!popup)
        return;
    const UINT editable = GetMenuServices().IsEditablePageActive() ? MF_ENABLED : MF_GRAYED;
    popup->EnableMenuItem(kGraphicMenuUndoAllEdits, MF_BYCOMMAND | editable);
    popup->EnableMenuItem(kGraphicMenuCreateStyle, MF_BYCOMMAND | editable);
    // Without any record the copies stay offered (and do nothing); a record still loading its
    // template has nothing to copy yet.
    COptions* record = GetPanelServices().GetOptions();
    const UINT copies = record && !record->GetCapabilityFlag(kCapabilityTemplateLoaded) ? MF_GRAYED : MF_ENABLED;
    popup->EnableMenuItem(kGraphicMenuCopyBitmap, MF_BYCOMMAND | copies);
    popup->EnableMenuItem(kGraphicMenuCopyFileName, MF_BYCOMMAND | copies);
    popup->EnableMenuItem(kGraphicMenuInformation, MF_BYCOMMAND | MF_ENABLED);
}

void CGraphicMenu::Show(int x, int y, int)
{
    CWnd* dialog = GetPanelServices().GetMainWindow();
    if (!dialog || !dialog->GetSafeHwnd() || !IsLoaded())
        return;
    CMenu* popup = m_menu.GetSubMenu(0);
    if (!popup)
        return;
    UpdateItems();
    RECT main;
    dialog->GetWindowRect(&main);
    // TrackPopupMenu wants screen coordinates, hence the window's corner: x 50 in a window whose
    // left edge is at 100 opens the menu at 154.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, x + kMenuOffsetX + main.left, y + kMenuOffsetY + main.top,
                          dialog);
}

bool CGraphicMenu::CopyBitmapToClipboard()
{
    COptions* record = ReadyRecord();
    if (!record)
        return false;
    WaitWhileCopying cursor(*record);
    std::unique_ptr<CBitmapExporter> exporter(CreateExporter(nullptr, 0));
    HGLOBAL dib = exporter ? exporter->CopyToClipboard() : nullptr;
    if (!dib)
        return false;
    ClipboardItem items[] = {{CF_DIB, dib}};
    return PlaceOnClipboard(items, 1);
}

bool CGraphicMenu::CopyFileNameToClipboard()
{
    COptions* record = ReadyRecord();
    if (!record)
        return false;
    WaitWhileCopying cursor(*record);
    const CString path = GetMenuServices().GetNextExportPath();
    // Only a file that was really written is offered.
    if (path.IsEmpty() || !WriteGraphicFile(GetBitmapServices().GetOptions(), path))
        return false;
    RecordExportPath(path);
    ClipboardItem items[] = {{CF_HDROP, MakeDropFilesBlock(path)}, {CF_TEXT, MakeTextGlobal(path)}};
    // Both blocks must exist before the clipboard is touched, so a shortage of memory leaves its
    // old content in place. A block that was made still belongs to this method and is freed here.
    if (!items[0].block || !items[1].block) {
        for (ClipboardItem& item : items)
            if (item.block)
                ::GlobalFree(item.block);
        return false;
    }
    return PlaceOnClipboard(items, 2);
}

bool CGraphicMenu::StartDrag(int, int)
{
    CWnd* dialog = GetPanelServices().GetMainWindow();
    COptions* record = GetPanelServices().GetOptions();
    if (!dialog || !dialog->GetSafeHwnd() || !record)
        return false;
    GetDraggedFilePath() = GetMenuServices().GetNextExportPath();
    if (GetDraggedFilePath().IsEmpty())
        return false;
    RECT start;
    dialog->GetWindowRect(&start);
    GraphicDropFile file;
    file.path = GetDraggedFilePath();
    file.setExportPath = RecordExportPath;
    const DWORD effect = DragGraphicOut(dialog->GetSafeHwnd(), start, record->GetCapabilityFlag(kCapabilityTemplateLoaded),
                                        GetBitmapServices().GetOptions(), file);
    // A drag that ends with another effect saves nothing, but the answer below is true either way.
    if (effect == DROPEFFECT_COPY)
        SaveStyleToProject();
    return true;
}

void CGraphicMenu::SaveStyleToProject()
{
    COptions* record = GetPanelServices().GetOptions();
    if (!record || record->GetExportPathNameExt().IsEmpty())
        return;
    const CString exported = record->GetExportPathNameExt();
    CTime time;
    const bool dated = CFileUtils::GetModifiedTime(exported, time) != FALSE;
    record->SetExportCheckSum(CFileUtils::QuickFileSignature(exported));
    // The record counts as changed until everything below has succeeded: an early return, for want
    // of a project folder or after a failed write, leaves it modified.
    record->SetModified();

    CMenuServices& services = GetMenuServices();
    CString folder = services.MakeProjectFolderPath();
    if (folder.IsEmpty())
        return;
    folder = CFileUtils::WithBackslash(folder);
    const int slash = exported.ReverseFind('\\');
    const bool photo = record->GetGraphicType() == kGraphicPicture;
    const char* thumbnailExtension = photo ? ".jpg" : ".qgt";
    // A drag-out asks nothing: a project graphic of the same name (its style file or its
    // thumbnail) is never replaced, the new one takes a free name beside it.
    const CString stem = folder + CFileUtils::RemoveExtension(slash >= 0 ? exported.Mid(slash + 1) : exported);
    CString base = stem;
    // With Logo.qtw or its thumbnail already in the folder, "Logo" becomes "Logo1", then "Logo2".
    // The number is added to stem and not to the last base, which would give "Logo12".
    for (int number = 1; CFileUtils::FileExists(base + ".qtw") || CFileUtils::FileExists(base + thumbnailExtension);
         ++number)
        base.Format("%s%d", static_cast<const char*>(stem), number);
    const CString style = base + ".qtw";
    const CString thumbnail = base + thumbnailExtension;

    // The style file and its thumbnail go in together or not at all.
    FileSystem::ClearLastWriteFailure();
    FileSystem::ReplacementBatch batch;
    record->SetTemplateFlag(0);
    const bool styleSaved = record->SaveStyleFile(style);
    record->SetTemplateFlag(1);

    // The type is changed after the style file is saved, so the style is written with the
    // graphic's own type still set, while a photo's thumbnail is exported as JPEG. The old type is
    // put back before the results are looked at, so a failure restores it too.
    const int exportType = record->GetExportType();
    if (photo)
        record->SetExportType(kExportJpeg);
    if (record->GetStateCount() > 1)
        record->SelectState(record->GetStateCount() / 2);
    bool thumbnailWritten = false;
    if (styleSaved) {
        std::unique_ptr<CBitmapExporter> exporter(CreateExporter(nullptr, photo ? 0 : 1));
        thumbnailWritten = exporter && exporter->ExportToFile(thumbnail, 0) == 0;
    }
    record->SetExportType(exportType);
    // Commit is reached when both files were written. ClearLastWriteFailure above keeps an older
    // failure from being named here; without a recorded path the report names the thumbnail if the
    // style was saved, otherwise the style file.
    if (!styleSaved || !thumbnailWritten || !batch.Commit()) {
        const CString& failed = FileSystem::LastWriteFailure().path;
        services.ReportFailedWrite(!failed.IsEmpty() ? failed : styleSaved ? thumbnail : style);
        return;
    }
    if (dated) {
        services.SetFileTimeUnlessThumbnail(style, time);
        services.SetFileTimeUnlessThumbnail(thumbnail, time);
    }
    // Without its entry the graphic would not show in its project's gallery.
    if (!services.AddToProjectTypeFile(*record, base)) {
        services.ReportFailedWrite(folder + "QTWTypes.twt");
        return;
    }
    record->SetModified(false);
}

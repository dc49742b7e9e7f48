/*
 * Fills two gallery panes and answers right-clicks in the second. The projects pane rebuilds its
 * list from disk on each fill: shortcuts first, then project folders, then, away from the
 * templates folder, the graphics of the current folder. The selection pane lets its base class
 * fill the list, then shrinks pictures too wide for the pane, so the result depends on the
 * window's width at that moment.
 */
#include "gallery/ThemeGalleries.h"

#include "bitmap/bitmapmanip.h"

#include <new>

#include "bitmap/Bitmap32.h"
#include "gallery/GalleryScrollShared.h"
#include "gallery/GalleryServices.h"
#include "util/FileUtils.h"
#include "util/TextFile.h"

IMPLEMENT_DYNAMIC(CThemeProjectsGallery, CProjectsGallery)

using namespace gallery_shared;

namespace {

constexpr int kPhotoGraphicType = 5;

}  // namespace

void CThemeProjectsGallery::AddProjectFolderItem(const CString& folder)
{
    CGalleryItem* item = NewItem();
    if (!item)
        return;
    item->m_kind = GALLERY_KIND_FOLDER | GALLERY_KIND_PROJECT_ENTRY;
    item->m_subKind = GALLERY_SUBKIND_SYSTEM_FOLDER;
    item->m_folder = folder;
    item->m_label = CFileUtils::GetFileName(folder);
    item->SetThumbnail(GetStockIcon("folderproject"), false);
    MeasureItem(item, -1, false);
    AddItem(item);
}

void CThemeProjectsGallery::AddProjectGraphicItems()
{
    for (const CString& file : ListFolder(m_folder + "\\*.qtw", false)) {
        if (CFileUtils::GetExtension(file) != "qtw")
            continue;
        const CString base = m_folder + "\\" + CFileUtils::RemoveExtension(file);
        CString thumbnail;
        // The order is a preference: the first extension found wins, so with both "Home.qgt" and
        // "Home.jpg" present the .qgt is taken.
        for (const char* extension : {".qgt", ".jpg", ".gif"})
            if (thumbnail.IsEmpty() && CFileUtils::FileExists(base + extension))
                thumbnail = base + extension;
        if (thumbnail.IsEmpty())
            continue;
        CTextFile style;
        // The type is read only if the file opens. A style file that cannot be opened is still
        // listed, as a non-photo.
        const bool photo = style.Open(m_folder + "\\" + file, 0) && style.ReadGraphicType() == kPhotoGraphicType;
        style.Close();
        int width = 0, height = 0;
        if (!GetGalleryPreviewSize(thumbnail, photo, true, width, height))
            continue;
        CGalleryItem* item = NewFileItem(file, GALLERY_KIND_TEMPLATE, GALLERY_SUBKIND_FILE);
        // Ends the whole listing, unlike the skips above; items already added stay, and FillItems
        // still selects and sorts them.
        if (!item)
            return;
        // Only the graphic type bits are replaced; the item's other flags survive.
        if (photo)
            item->m_typeFlags = (item->m_typeFlags & ~kGalleryGraphicTypeMask) | kGalleryPhotoType;
        item->SetPendingThumbnail(thumbnail, width, height);
        MeasureItem(item, -1, false);
        AddItem(item);
    }
}

void CThemeProjectsGallery::FillItems()
{
    ResetItems();
    // With no folder the pattern below would become "\*", the root of the current drive, so the
    // gallery stays empty instead.
    if (m_folder.IsEmpty())
        return;
    AddShortcutItems(false);
    std::vector<CString> projects;
    for (const CString& name : ListFolder(m_folder + "\\*", true))
        if (EndsWithNoCase(name, "(Project)"))
            projects.push_back(m_folder + "\\" + name);
    const bool atRoot = m_folder.CompareNoCase(TemplatesFolder()) == 0;
    CString fallback;
    if (atRoot && GetGalleryServices().GetFallbackProjectsFolder(fallback)) {
        // Projects made while the templates folder could not be written live in the user's own
        // folder: every folder there is one.
        CFileUtils::RemoveTrailingBackslash(fallback);
        for (const CString& name : ListFolder(fallback + "\\*", true))
            projects.push_back(fallback + "\\" + name);
    }
    for (const CString& project : projects)
        AddProjectFolderItem(project);
    if (!atRoot)
        AddProjectGraphicItems();
    FindSelectedIndex();
    SortItems();
}

void CSelectedGraphicsGallery::FillItems()
{
    // The items must exist first, as the fitting walks m_items.
    CGalleryScroll::FillItems();
    FitThumbnailsToWidth();
}

void CSelectedGraphicsGallery::FitThumbnailsToWidth()
{
    // A selected graphic shows its exported picture, which for a bar or a banner is wider than
    // the pane: shrunk to the pane's width it shows whole instead of cut at both sides.
    RECT client = {0, 0, 0, 0};
    if (GetSafeHwnd())
        GetClientRect(&client);
    // A pane 200 wide gives a limit of 170, so a picture 340 wide is scaled by 0.5. Without a
    // window the limit is -30 and nothing is fitted.
    const int limit = client.right - 2 * kFitMargin;
    if (limit < kFitMinWidth)
        return;  // not laid out yet: the host fills again once the pane has its size
    for (CGalleryItem* item : m_items) {
        Bitmap32* picture = item->m_thumbnail;
        if (!picture || !picture->Pixels() || picture->Width() <= limit)
            continue;
        Bitmap32* smaller = ShrinkBitmapAreaAverage(picture, static_cast<double>(limit) / picture->Width());
        if (!smaller)
            continue;
        item->SetThumbnail(smaller);
        // The row was measured for the wider picture, so it is measured again.
        MeasureItem(item, -1, false);
    }
}

void CSelectedGraphicsGallery::OnContextMenu(CWnd* window, CPoint point)
{
    CGalleryItem* hit = ItemAtScreen(point);
    // An item that fails either flag test gets the host's menu too, just like empty background.
    if ((m_viewFlags & GALLERY_VIEW_FOLDER_MENU) && hit && (hit->m_kind & kGalleryKindOpensLocation)) {
        CGalleryScroll::OnContextMenu(window, point);
        return;
    }
    if (m_showBackgroundMenu)
        m_showBackgroundMenu(point);
}

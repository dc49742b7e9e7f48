#include "gallery/ThemeGalleries.h"

#include "bitmap/bitmapmanip.h"

#include <new>

#include "bitmap/Bitmap32.h"
#include "gallery/GalleryServices.h"
#include "util/AppUtilServices.h"
#include "util/FileUtils.h"
#include "util/TextFile.h"

IMPLEMENT_DYNAMIC(CThemeProjectsGallery, CProjectsGallery)

namespace {

constexpr int kPhotoGraphicType = 5;

bool EndsWithNoCase(const CString& text, const CString& end)
{
    return text.GetLength() >= end.GetLength() && text.Right(end.GetLength()).CompareNoCase(end) == 0;
}

CString TemplatesFolderPath()
{
    CString folder = AppUtilServices().GetTemplatesFolder();
    CFileUtils::RemoveTrailingBackslash(folder);
    return folder;
}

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
    CFileFinder finder;
    finder.Start(m_folder + "\\*.qtw");
    CString name;
    BOOL isFolder = FALSE;
    std::vector<CString> names;
    while (finder.Next(name, isFolder))
        if (!isFolder && CFileUtils::GetExtension(name) == "qtw")
            names.push_back(name);
    finder.Close();
    for (const CString& file : names) {
        const CString base = m_folder + "\\" + CFileUtils::RemoveExtension(file);
        CString thumbnail;
        for (const char* extension : {".qgt", ".jpg", ".gif"})
            if (thumbnail.IsEmpty() && CFileUtils::FileExists(base + extension))
                thumbnail = base + extension;
        if (thumbnail.IsEmpty())
            continue;
        CTextFile style;
        const bool photo = style.Open(m_folder + "\\" + file, 0) && style.ReadGraphicType() == kPhotoGraphicType;
        style.Close();
        int width = 0, height = 0;
        if (!GetGalleryPreviewSize(thumbnail, photo, true, width, height))
            continue;
        CGalleryItem* item = NewItem();
        if (!item)
            return;
        item->m_kind = GALLERY_KIND_TEMPLATE;
        item->m_subKind = GALLERY_SUBKIND_FILE;
        item->m_folder = m_folder;
        item->m_fileName = file;
        if (photo)
            item->m_typeFlags = (item->m_typeFlags & ~kGalleryGraphicTypeMask) | kGalleryPhotoType;
        if (m_viewFlags & GALLERY_VIEW_FILE_NAMES)
            item->m_label = file;
        item->SetPendingThumbnail(thumbnail, width, height);
        MeasureItem(item, -1, false);
        AddItem(item);
    }
}

void CThemeProjectsGallery::FillItems()
{
    EndRename(false);
    ClearItems();
    m_selected = m_previousSelected = m_focus = m_previousFocus = nullptr;
    m_menuTarget = nullptr;
    if (m_folder.IsEmpty())
        return;
    AddShortcutItems(false);
    CFileFinder finder;
    finder.Start(m_folder + "\\*");
    CString name;
    BOOL isFolder = FALSE;
    std::vector<CString> projects;
    while (finder.Next(name, isFolder))
        if (isFolder && EndsWithNoCase(name, "(Project)"))
            projects.push_back(m_folder + "\\" + name);
    finder.Close();
    const bool atRoot = m_folder.CompareNoCase(TemplatesFolderPath()) == 0;
    CString fallback;
    if (atRoot && GetGalleryServices().GetFallbackProjectsFolder(fallback)) {
        // Projects made while the templates folder could not be written live in the user's own
        // folder: every folder there is one.
        CFileUtils::RemoveTrailingBackslash(fallback);
        finder.Start(fallback + "\\*");
        while (finder.Next(name, isFolder))
            if (isFolder)
                projects.push_back(fallback + "\\" + name);
        finder.Close();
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
        MeasureItem(item, -1, false);
    }
}

void CSelectedGraphicsGallery::OnContextMenu(CWnd* window, CPoint point)
{
    CGalleryItem* hit = nullptr;
    if (GetSafeHwnd()) {
        POINT client = point;
        ScreenToClient(&client);
        client.y += m_scroll;
        for (CGalleryItem* item : m_items)
            if (item->m_rect.PtInRect(client))
                hit = item;
    }
    if ((m_viewFlags & GALLERY_VIEW_FOLDER_MENU) && hit && (hit->m_kind & kGalleryKindOpensLocation)) {
        CGalleryScroll::OnContextMenu(window, point);
        return;
    }
    if (m_showBackgroundMenu)
        m_showBackgroundMenu(point);
}

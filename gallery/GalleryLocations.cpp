// The folder gallery's places that are not folders of files: the drives, the network's
// machines and shares, the desktop's entries and the template CD's folders.
#include "gallery/GalleryScroll.h"

#include <shlobj.h>

#include "bitmap/Bitmap32.h"
#include "gallery/GalleryScrollShared.h"
#include "gallery/GalleryServices.h"
#include "gallery/PathCombo.h"
#include "util/AppUtilServices.h"
#include "util/FileUtils.h"

using namespace gallery_shared;

namespace {

// Set once the CD's folder was found, and shared by all galleries of the process. Only while it is
// set does AddTemplateCdFolders ask for a missing CD.
bool g_cdSeen = false;


}  // namespace

// ---------------------------------------------------------------------------------------------
// Drives, network and desktop

bool CGalleryScroll::AddPlaceItems()
{
    // The folder text itself names the place: empty means the drives, two backslashes the network,
    // a machine path its shares. False tells the caller that the folder is none of these and that
    // nothing was added.
    if (m_folder.IsEmpty())
        AddDriveItems();
    else if (m_folder == "\\\\")
        AddNetworkMachineItems();
    else if (CFileUtils::IsNetworkMachinePath(m_folder))
        AddNetworkShareItems();
    else
        return false;
    return true;
}

// With ownIcon the icon is handed over whatever happens: the item takes it, or it is deleted here
// when no item can be made. The callers must not touch it afterwards, and they stop adding on
// false.
bool CGalleryScroll::AddPlaceItem(int kind, int subKind, const CString& folder, const CString& label, Bitmap32* icon,
                                  bool ownIcon)
{
    CGalleryItem* item = NewItem();
    if (!item) {
        if (ownIcon)
            delete icon;
        return false;
    }
    item->m_kind = kind;
    item->m_subKind = subKind;
    item->m_folder = folder;
    item->m_label = label;
    item->SetThumbnail(icon, ownIcon);
    // Measured only after icon and label are set, since the item's size comes from both.
    MeasureItem(item, kFolderPreferredWidth, false);
    AddItem(item);
    return true;
}

void CGalleryScroll::AddDriveItems()
{
    CPathComboEntryList entries;
    CPathCombo::AddDriveEntries(entries, 0);
    CPathCombo::AddMappedDriveEntries(entries, 0);
    for (const CPathComboEntry& entry : entries) {
        // Drive types without a case of their own show the hard disk icon.
        const char* icon = "hard";
        switch (entry.m_kind) {
        case DRIVE_REMOVABLE: icon = "removable"; break;
        case kPathComboMappedKind: icon = "net"; break;
        case DRIVE_CDROM: icon = "cd"; break;
        default: break;
        }
        if (!AddPlaceItem(GALLERY_KIND_FOLDER, GALLERY_SUBKIND_SYSTEM_FOLDER, entry.m_path, entry.m_text, GetStockIcon(icon),
                          false))
            return;
    }
    // The entry's folder is the two backslashes that AddPlaceItems turns into the list of
    // machines. Without its picture the entry is left out.
    if (Bitmap32* icon = LoadPicture(Graphic("NetNeighbours.qgt")))
        AddPlaceItem(GALLERY_KIND_SHORTCUT, GALLERY_SUBKIND_NETWORK, "\\\\", LoadAppString(33115, "Network"), icon, true);
}

void CGalleryScroll::AddNetworkMachineItems()
{
    CPathComboEntryList entries;
    CPathCombo::AddNetworkMachineEntries(entries, 1);
    for (const CPathComboEntry& entry : entries) {
        // The picture is loaded anew for each machine because every item owns, and later deletes,
        // its own copy.
        Bitmap32* icon = LoadPicture(Graphic("NetMachine.qgt"));
        if (icon && !AddPlaceItem(GALLERY_KIND_NETWORK_MACHINE, GALLERY_SUBKIND_NETWORK, entry.m_path, entry.m_text, icon, true))
            return;
    }
}

void CGalleryScroll::AddNetworkShareItems()
{
    CPathComboEntryList entries;
    CPathCombo::AddShareEntries(entries, m_folder, 0);
    for (const CPathComboEntry& entry : entries) {
        // The share's path is put together from the machine's folder and the entry's text: "\\SRV"
        // and "Docs" give "\\SRV\Docs".
        if (!AddPlaceItem(GALLERY_KIND_FOLDER, GALLERY_SUBKIND_NETWORK, m_folder + "\\" + entry.m_text, entry.m_text,
                          GetStockIcon("defshort"), false))
            return;
    }
}

void CGalleryScroll::AddDesktopItems()
{
    CGalleryServices& services = GetGalleryServices();
    struct Entry {
        CString folder, label;
        int subKind;
        const char* icon;
    };
    // The empty folder of the second entry is the one AddPlaceItems reads as the list of drives.
    const Entry entries[] = {
        {services.GetSpecialFolder(2), LoadAppString(33115, "Network"), GALLERY_SUBKIND_NETWORK, "NetNeighbours.qgt"},
        {CString(), services.GetSpecialFolderDisplayName(CSIDL_DRIVES), GALLERY_SUBKIND_NETWORK, "NetMachine.qgt"},
        {services.GetSpecialFolder(3), services.GetSpecialFolderDisplayName(CSIDL_PERSONAL), GALLERY_SUBKIND_SYSTEM_FOLDER,
         "WindowsShortCut.qgt"},
    };
    for (const Entry& entry : entries) {
        Bitmap32* icon = LoadPicture(Graphic(entry.icon));
        if (!icon || !AddPlaceItem(GALLERY_KIND_SHORTCUT, entry.subKind, entry.folder, entry.label, icon, true))
            return;
    }
}

void CGalleryScroll::AddTemplateCdFolders()
{
    if (m_cdFolderNames.empty())
        return;
    CString name = TemplatesFolderName();
    name.MakeLower();
    CString lowerFolder = m_folder;
    lowerFolder.MakeLower();
    const int at = lowerFolder.Find(name);
    if (at < 0)
        return;
    CGalleryServices& services = GetGalleryServices();
    if (CFileUtils::FolderExists(services.GetCdPath())) {
        // What follows the templates name: "c:\app\templates\cards" leaves "cards", and the
        // templates folder itself leaves nothing. Without a backslash ReverseFind gives -1, so
        // Mid(0) keeps the whole text.
        CString rel = lowerFolder.Mid(at + name.GetLength());
        while (rel.Left(1) == "\\")
            rel = rel.Mid(1);
        rel = rel.Mid(rel.ReverseFind('\\') + 1);
        for (const CString& cdFolder : m_cdFolderNames) {
            CString lower = cdFolder;
            lower.MakeLower();
            const int from = lower.Find(name);
            if (from < 0)
                continue;
            const CString w = lower.Mid(from + name.GetLength() + 1);
            // In the templates folder itself only first-level CD folders show: "cards" does,
            // "cards\birthday" does not. Inside "cards" it is the other way round, as a folder is
            // not listed within itself.
            const bool shown = rel.IsEmpty() ? w.Find('\\') < 0
                                             : (w.Left(rel.GetLength()).CompareNoCase(rel) == 0 && w.CompareNoCase(rel) != 0);
            if (shown)
                AddFolderItem(cdFolder, CString());
        }
        g_cdSeen = true;
        return;
    }
    // Asks again until a medium with a templates folder turns up or the user refuses. A refusal
    // clears the flag, so no question comes until the CD has been seen again. A medium that is
    // found is only recorded; this call adds no folders from it.
    while (g_cdSeen) {
        if (!services.AskMessage(32984, 10020, 10021)) {
            g_cdSeen = false;
            return;
        }
        const CString medium = services.FindTemplateMedium();
        if (!medium.IsEmpty() && CFileUtils::FolderExists(medium + "\\" + TemplatesFolderName())) {
            services.SetCdPath(medium);
            return;
        }
    }
}

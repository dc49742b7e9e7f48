/*
 * Builds and shows the rows of a folder drop-down. The rows are a flat list of entries in display
 * order; the tree the user sees exists only in each entry's indent. Facts about drives, shares and
 * shell folders come through a replaceable places object, the static builders turn them into
 * entries, and BuildEntriesForPath adds the folders of one path below its root. SetPath keeps the
 * finished list and copies it into the combo, and GetSelectedPath uses the combo's index to look
 * up that same list, so the two must stay in the same order. Create must come before SetPath for
 * rows to appear.
 */
#include "gallery/PathCombo.h"

#include <shlobj.h>
#include <winnetwk.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "gallery/GalleryServices.h"
#include "util/AppUtilServices.h"
#include "util/FileUtils.h"

namespace {

constexpr int kNetworkBufferResources = 500;

// The first letter in capitals, the rest in small letters.
CString Capitalised(const CString& text)
{
    // The cast to unsigned char matters for letters above 127, since toupper is undefined for a
    // negative char. "DATA Disk" becomes "Data disk".
    CString result = text;
    result.MakeLower();
    if (!result.IsEmpty())
        result.SetAt(0, static_cast<char>(::toupper(static_cast<unsigned char>(result[0]))));
    return result;
}

// Ties the wait cursor to a scope, so that an early return or an exception still ends what the
// constructor began.
class WaitCursorGuard {
public:
    WaitCursorGuard() { GetGalleryServices().BeginWaitCursor(); }
    ~WaitCursorGuard() { GetGalleryServices().EndWaitCursor(); }
};

// The disk resources of one network container (null: the top); an error yields none.
std::vector<NETRESOURCEA> EnumerateResources(DWORD scope, NETRESOURCEA* container, std::vector<std::unique_ptr<char[]>>& keep)
{
    // The structures returned hold pointers to strings inside the buffers put in keep, so keep
    // must live as long as the result is used. Moving a buffer's owner into keep leaves its memory
    // where it was, and the pointers stay good.
    std::vector<NETRESOURCEA> result;
    HANDLE handle = nullptr;
    if (::WNetOpenEnumA(scope, RESOURCETYPE_DISK, 0, container, &handle) != NO_ERROR)
        return result;
    // The names are written into the same buffer as the structures, hence the 64 KB on top of the
    // 500 structures.
    const DWORD bufferSize = kNetworkBufferResources * sizeof(NETRESOURCEA) + 64 * 1024;
    // Each round takes a new buffer, because the entries already collected still point into the
    // earlier ones. The end of the list and an error both leave the loop, and what was gathered
    // until then is returned.
    for (;;) {
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[bufferSize]);
        if (!buffer)
            break;
        // Both values are read and overwritten by the call, so they are set again each round; a
        // count of -1 asks for as many resources as fit.
        DWORD count = static_cast<DWORD>(-1), size = bufferSize;
        const DWORD status = ::WNetEnumResourceA(handle, &count, buffer.get(), &size);
        if (status != NO_ERROR || count == 0)
            break;
        const NETRESOURCEA* resources = reinterpret_cast<const NETRESOURCEA*>(buffer.get());
        for (DWORD i = 0; i < count; ++i)
            result.push_back(resources[i]);
        keep.push_back(std::move(buffer));
    }
    ::WNetCloseEnum(handle);
    return result;
}

// The TRUE lets the system create the folder when it does not exist yet. When the shell has no
// display name for it, the last part of its path is shown instead. On false, path and name are
// left untouched.
bool ShellFolder(int csidl, CString& path, CString& name)
{
    char buffer[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathA(nullptr, buffer, csidl, TRUE) || !buffer[0])
        return false;
    path = buffer;
    SHFILEINFOA info = {};
    name = ::SHGetFileInfoA(buffer, 0, &info, sizeof info, SHGFI_DISPLAYNAME) ? CString(info.szDisplayName)
                                                                              : CFileUtils::GetFileName(path);
    return true;
}

// g_places is never null: SetFolderPlaces(nullptr) goes back to the system's own places. An object
// set there is not owned and must outlive its use.
CFolderPlaces g_systemPlaces;
CFolderPlaces* g_places = &g_systemPlaces;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The system's places

std::vector<CFolderPlaces::Drive> CFolderPlaces::GetDrives()
{
    std::vector<Drive> drives;
    char buffer[512] = {};
    const DWORD length = ::GetLogicalDriveStringsA(sizeof buffer - 1, buffer);
    // When the buffer is too small the call returns the size it needs, here at least 512, and the
    // list is given up instead of being read half filled.
    if (length == 0 || length >= sizeof buffer)
        return drives;
    // The roots stand one behind the other, each with its own zero, and an empty string ends them:
    // from "A:\" the step is 3 + 1 characters to the next root.
    for (const char* root = buffer; *root; root += std::strlen(root) + 1) {
        Drive drive;
        drive.root = root;
        drive.type = ::GetDriveTypeA(root);
        // Only fixed drives are asked for a label, so that no empty floppy or disc drive is
        // touched while the list is built. AddDriveEntries shows a label for fixed drives only.
        if (drive.type == DRIVE_FIXED) {
            char label[200] = {};
            if (::GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0))
                drive.label = label;
        }
        drives.push_back(drive);
    }
    return drives;
}

std::vector<CFolderPlaces::Connection> CFolderPlaces::GetMappedDrives()
{
    std::vector<Connection> connections;
    std::vector<std::unique_ptr<char[]>> keep;
    // A share can be connected without a drive letter; it is left out, because a row needs the
    // local name for its path and for matching.
    for (const NETRESOURCEA& resource : EnumerateResources(RESOURCE_CONNECTED, nullptr, keep))
        if (resource.lpLocalName && resource.lpLocalName[0] && resource.lpRemoteName)
            connections.push_back({resource.lpLocalName, resource.lpRemoteName});
    return connections;
}

std::vector<CString> CFolderPlaces::GetNetworkMachines()
{
    // One keep serves all three levels: the provider and domain passed back to the system as
    // containers still point into buffers of the outer calls. A container that cannot be opened
    // yields an empty list, and the walk goes on with the next.
    std::vector<CString> machines;
    std::vector<std::unique_ptr<char[]>> keep;
    // Providers, then their domains and workgroups; their resources are the machines.
    for (NETRESOURCEA provider : EnumerateResources(RESOURCE_GLOBALNET, nullptr, keep)) {
        if (!(provider.dwUsage & RESOURCEUSAGE_CONTAINER))
            continue;
        for (NETRESOURCEA domain : EnumerateResources(RESOURCE_GLOBALNET, &provider, keep)) {
            if (!(domain.dwUsage & RESOURCEUSAGE_CONTAINER))
                continue;
            for (const NETRESOURCEA& machine : EnumerateResources(RESOURCE_GLOBALNET, &domain, keep))
                if (machine.lpRemoteName)
                    machines.push_back(machine.lpRemoteName);
        }
    }
    return machines;
}

std::vector<CString> CFolderPlaces::GetShares(const CString& machine)
{
    std::vector<CString> shares;
    std::vector<std::unique_ptr<char[]>> keep;
    // A container filled in by hand stands for the machine, so its shares can be listed from the
    // name alone ("\\server") without walking the network to find it first.
    NETRESOURCEA container = {};
    container.dwScope = RESOURCE_GLOBALNET;
    container.dwType = RESOURCETYPE_DISK;
    container.dwUsage = RESOURCEUSAGE_CONTAINER;
    container.lpRemoteName = const_cast<char*>(machine.GetString());
    for (const NETRESOURCEA& share : EnumerateResources(RESOURCE_GLOBALNET, &container, keep))
        if (share.lpRemoteName)
            shares.push_back(share.lpRemoteName);
    return shares;
}

bool CFolderPlaces::GetDesktop(CString& path, CString& name) { return ShellFolder(CSIDL_DESKTOPDIRECTORY, path, name); }

bool CFolderPlaces::GetDocuments(CString& path, CString& name) { return ShellFolder(CSIDL_PERSONAL, path, name); }

bool CFolderPlaces::GetComputerName(CString& name) { return CFileUtils::GetComputerFolderName(&name) && !name.IsEmpty(); }

bool CFolderPlaces::GetNetworkName(CString& name) { return CFileUtils::GetNetworkFolderName(&name) && !name.IsEmpty(); }

CFolderPlaces& GetFolderPlaces() { return *g_places; }

void SetFolderPlaces(CFolderPlaces* places) { g_places = places ? places : &g_systemPlaces; }

// ---------------------------------------------------------------------------------------------
// Entries

CPathComboEntry::CPathComboEntry()
{
    // The mask tells the control which fields of the item count. Without the indent bit all rows
    // would stand at the left edge.
    std::memset(&m_item, 0, sizeof m_item);
    m_item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_INDENT;
}

CPathComboEntry& CPathComboEntry::operator=(const CPathComboEntry& other)
{
    // Without this test an entry assigned to itself would lose its text pointer below. After any
    // other assignment the pointer is null too, as the source's text may be gone before the copy
    // is used.
    if (this == &other)
        return *this;
    m_item = other.m_item;
    m_text = other.m_text;
    m_path = other.m_path;
    m_matchName = other.m_matchName;
    m_sortKey = other.m_sortKey;
    m_kind = other.m_kind;
    m_root = other.m_root;
    m_selected = other.m_selected;
    m_item.pszText = nullptr;  // points at this entry's own text when the combo is filled
    return *this;
}

namespace {

// The position given is the end of the list, right only when the caller appends the entry at once.
// Sorting and inserting make it stale, which does no harm because FillCombo numbers every row
// again.
CPathComboEntry MakeEntry(const CPathComboEntryList& list, const CString& text, int image, int indent)
{
    CPathComboEntry entry;
    entry.m_item.iItem = static_cast<int>(list.size());
    entry.m_text = text;
    entry.m_item.iImage = entry.m_item.iSelectedImage = image;
    entry.m_item.iIndent = indent;
    return entry;
}

// A folder the system names (the desktop, the documents), matched by the name it shows; none
// where the system has no such folder.
void AddPlaceEntry(CPathComboEntryList& list, bool found, const CString& path, const CString& name, int image,
                   int indent)
{
    if (!found)
        return;
    CPathComboEntry entry = MakeEntry(list, name, image, indent);
    entry.m_path = path;
    entry.m_matchName = name;
    list.push_back(entry);
}

}  // namespace

void CPathCombo::AddDesktopEntry(CPathComboEntryList& list)
{
    CString path, name;
    const bool found = GetFolderPlaces().GetDesktop(path, name);
    AddPlaceEntry(list, found, path, name, PATHCOMBO_IMAGE_DESKTOP, 0);
}

void CPathCombo::AddMyDocumentsEntry(CPathComboEntryList& list)
{
    CString path, name;
    const bool found = GetFolderPlaces().GetDocuments(path, name);
    AddPlaceEntry(list, found, path, name, PATHCOMBO_IMAGE_DOCUMENTS, 1);
}

// The row shows the system's own name for the computer but is matched by the fixed "My Computer",
// so BuildEntriesForPath finds it in any language. Its path stays empty: choosing it yields an
// empty path, and an empty path selects it again.
void CPathCombo::AddMyComputerEntry(CPathComboEntryList& list)
{
    CString name;
    GetFolderPlaces().GetComputerName(name);
    CPathComboEntry entry = MakeEntry(list, name, PATHCOMBO_IMAGE_COMPUTER, 1);
    entry.m_matchName = "My Computer";
    list.push_back(entry);
}

void CPathCombo::AddDriveEntries(CPathComboEntryList& list, int indent)
{
    WaitCursorGuard wait;
    for (const CFolderPlaces::Drive& drive : GetFolderPlaces().GetDrives()) {
        int image;
        // An image of -1 makes DrawRow leave the picture out. Network drives are skipped here
        // because AddMappedDriveEntries lists them; taking them in both places would show them
        // twice.
        switch (drive.type) {
        case DRIVE_NO_ROOT_DIR: image = -1; break;
        case DRIVE_REMOVABLE: image = PATHCOMBO_IMAGE_REMOVABLE; break;
        case DRIVE_FIXED: image = PATHCOMBO_IMAGE_FIXED; break;
        case DRIVE_CDROM: image = PATHCOMBO_IMAGE_CDROM; break;
        default: continue;  // network drives, RAM disks and the rest
        }
        // A fixed drive "C:\" labelled "SYSTEM" is shown as "System (C:)" with the path "C:\". It
        // is matched as "C:", without the backslash, because BuildEntriesForPath cuts a path's
        // root off before its first backslash.
        const CString letter = drive.root.Left(2);
        const CString label = drive.type == DRIVE_FIXED ? Capitalised(drive.label.Left(199)) : CString();
        CPathComboEntry entry = MakeEntry(list, label + " (" + letter + ")", image, indent);
        entry.m_path = letter + "\\";
        entry.m_matchName = letter;
        entry.m_sortKey = letter;
        entry.m_kind = static_cast<int>(drive.type);
        entry.m_root = true;
        list.push_back(entry);
    }
}

void CPathCombo::AddMappedDriveEntry(CPathComboEntryList& list, const CFolderPlaces::Connection& connection, int indent)
{
    // "\\SERVER\PUBLIC" connected as "P:" splits at its last backslash into the server "SERVER",
    // once the leading backslashes are gone, and the share "PUBLIC". With the format given here
    // the row reads "Public on 'Server' (P:)". A remote name without a backslash serves as both
    // server and share.
    CString remote = connection.remoteName;
    const int last = remote.ReverseFind('\\');
    CString server = last > 0 ? remote.Left(last) : remote;
    while (server.Left(1) == "\\")
        server = server.Mid(1);
    const CString share = last >= 0 ? remote.Mid(last + 1) : remote;
    CString text;
    text.Format(LoadAppString(33116, "%s on '%s' (%s)"), Capitalised(share).GetString(), Capitalised(server).GetString(),
                connection.localName.GetString());
    CPathComboEntry entry = MakeEntry(list, text, PATHCOMBO_IMAGE_MAPPED, indent);
    entry.m_path = connection.localName + "\\";
    entry.m_matchName = connection.localName;
    entry.m_sortKey = connection.localName;
    entry.m_kind = kPathComboMappedKind;
    entry.m_root = true;
    list.push_back(entry);
}

void CPathCombo::AddMappedDriveEntries(CPathComboEntryList& list, int indent)
{
    WaitCursorGuard wait;
    for (const CFolderPlaces::Connection& connection : GetFolderPlaces().GetMappedDrives())
        AddMappedDriveEntry(list, connection, indent);
}

void CPathCombo::AddNetworkNeighbourhoodEntry(CPathComboEntryList& list)
{
    CString name;
    if (!GetFolderPlaces().GetNetworkName(name))
        return;
    CPathComboEntry entry = MakeEntry(list, name, PATHCOMBO_IMAGE_NETWORK, 1);
    // Two backslashes are also what BuildEntriesForPath takes as the root of the path "\\", so
    // that path selects this row.
    entry.m_path = "\\\\";
    entry.m_matchName = "\\\\";
    entry.m_root = true;
    list.push_back(entry);
}

// Expects a name with its two leading backslashes; anything shorter than three characters names no
// machine. False means the list is unchanged, true that the new row is the last one, and
// BuildEntriesForPath relies on both.
bool CPathCombo::AddMachineEntry(CPathComboEntryList& list, const CString& machine, int indent)
{
    if (machine.GetLength() < 3)
        return false;
    // The same machine may be reported by more than one network provider, or in other letters; it
    // gets one row.
    for (const CPathComboEntry& entry : list)
        if (entry.m_matchName.CompareNoCase(machine) == 0)
            return false;
    // "\\SERVER" gives the text "Server" and the path "\\Server", while the match name keeps the
    // spelling it came with, as matching ignores case.
    const CString name = Capitalised(machine.Mid(2));
    CPathComboEntry entry = MakeEntry(list, name, PATHCOMBO_IMAGE_MACHINE, indent);
    entry.m_path = "\\\\" + name;
    entry.m_matchName = machine;
    entry.m_root = true;
    list.push_back(entry);
    return true;
}

void CPathCombo::AddNetworkMachineEntries(CPathComboEntryList& list, int indent)
{
    WaitCursorGuard wait;
    for (const CString& machine : GetFolderPlaces().GetNetworkMachines())
        AddMachineEntry(list, machine, indent);
}

void CPathCombo::AddShareEntries(CPathComboEntryList& list, const CString& machine, int indent)
{
    WaitCursorGuard wait;
    for (const CString& remote : GetFolderPlaces().GetShares(machine)) {
        // "\\server\docs" gives "docs". Without a backslash ReverseFind returns -1, and Mid(0)
        // takes the whole name.
        const CString share = remote.Mid(remote.ReverseFind('\\') + 1);
        CPathComboEntry entry = MakeEntry(list, share, PATHCOMBO_IMAGE_FOLDER, indent);
        entry.m_item.iSelectedImage = PATHCOMBO_IMAGE_FOLDER_OPEN;
        entry.m_matchName = share;
        entry.m_path = remote;
        list.push_back(entry);
    }
}

void CPathCombo::BuildDefaultEntries(CPathComboEntryList& list)
{
    list.clear();
    AddDesktopEntry(list);
    AddMyDocumentsEntry(list);
    AddMyComputerEntry(list);
    AddDriveEntries(list, 2);
    AddMappedDriveEntries(list, 2);
    // Drives and mapped drives in letter order; every other entry keeps its place.
    for (bool swapped = true; swapped;) {
        // Passes repeat until one swaps nothing. Only neighbours that both have a sort key change
        // places, so a row without a key is never crossed: "C:", "F:" and then a mapped "E:"
        // become "C:", "E:", "F:" below the computer. The strict comparison leaves equal keys
        // alone, without which the passes would never end.
        swapped = false;
        for (std::size_t i = 0; i + 1 < list.size(); ++i) {
            const CString& a = list[i].m_sortKey;
            const CString& b = list[i + 1].m_sortKey;
            if (!a.IsEmpty() && !b.IsEmpty() && a.Compare(b) > 0) {
                std::swap(list[i], list[i + 1]);
                swapped = true;
            }
        }
    }
    AddNetworkNeighbourhoodEntry(list);
}

// For "C:\Work\Bars" the root is "C:", found at indent 2. Behind it go "Work" at indent 3 with the
// path "C:\Work" and "Bars" at indent 4 with "C:\Work\Bars", which ends up selected. The first row
// stays selected when the root is unknown and no folder follows it.
void CPathCombo::BuildEntriesForPath(CPathComboEntryList& list, const CString& path)
{
    BuildDefaultEntries(list);
    if (!list.empty())
        list.front().m_selected = true;
    // Clears every mark before setting one, so at most one entry is ever selected.
    auto select = [&list](std::size_t index) {
        for (CPathComboEntry& entry : list)
            entry.m_selected = false;
        if (index < list.size())
            list[index].m_selected = true;
    };
    if (path.IsEmpty() || path == "\\") {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].m_matchName.CompareNoCase("My Computer") == 0) {
                select(i);
                break;
            }
        return;
    }
    CString root;
    int rest;
    // In a network path the search starts behind the two leading backslashes: "\\server\docs\a"
    // gives the root "\\server" and rest 9, so the share "docs" becomes the first folder row.
    // Without a further backslash rest is the path's length and no folder rows follow.
    if (path.Left(2) == "\\\\") {
        const int at = path.Find('\\', 2);
        root = at < 0 ? path : path.Left(at);
        rest = at < 0 ? path.GetLength() : at + 1;
    } else {
        const int at = path.Find('\\');
        root = at < 0 ? path : path.Left(at);
        rest = at < 0 ? path.GetLength() : at + 1;
    }
    // The list's size stands for "not found". Only entries marked as roots are compared, so a
    // desktop or documents row that happens to show the same name is not taken.
    std::size_t previous = list.size();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].m_root && list[i].m_matchName.CompareNoCase(root) == 0) {
            previous = i;
            break;
        }
    if (previous < list.size()) {
        select(previous);
    } else if (root.Left(2) == "\\\\") {
        // A machine not listed yet is added at the end, one step deeper than the last row, which
        // is the network row when the system names one. If it is refused, the list has not grown
        // and previous still means "not found".
        const int indent = list.empty() ? 0 : list.back().m_item.iIndent + 1;
        if (AddMachineEntry(list, root, indent)) {
            previous = list.size() - 1;
            select(previous);
        }
    }
    CString accumulated = root;
    int indent = previous < list.size() ? list[previous].m_item.iIndent : (list.empty() ? 0 : list.back().m_item.iIndent);
    // Folder rows go directly behind their root, pushing the later drives down; at the end of the
    // list they would seem to belong to the last row.
    std::size_t insertAt = previous < list.size() ? previous + 1 : list.size();
    for (int start = rest; start < path.GetLength();) {
        int end = path.Find('\\', start);
        if (end < 0)
            end = path.GetLength();
        const CString part = path.Mid(start, end - start);
        start = end + 1;
        // Doubled backslashes and one at the end leave empty parts, which make no row and no
        // indent.
        if (part.IsEmpty())
            continue;
        accumulated += "\\" + part;
        CPathComboEntry entry;
        entry.m_text = part;
        entry.m_matchName = part;
        entry.m_item.iImage = PATHCOMBO_IMAGE_FOLDER;
        entry.m_item.iSelectedImage = PATHCOMBO_IMAGE_FOLDER_OPEN;
        entry.m_item.iIndent = ++indent;
        entry.m_path = accumulated;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
        // Each folder takes the mark from its parent, so the deepest one keeps it.
        select(insertAt);
        ++insertAt;
    }
}

// ---------------------------------------------------------------------------------------------
// The rows

LRESULT CPathComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The list inside sends its rows here to be drawn.
    if (message == WM_DRAWITEM && lParam) {
        // The extended combo wraps a plain one and is its parent, so the row messages arrive here
        // and not at the dialog. Those of any other control go on to the base class.
        const DRAWITEMSTRUCT& row = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (row.CtlType == ODT_COMBOBOX && row.hwndItem == GetComboBoxCtrl()) {
            DrawRow(row);
            return TRUE;
        }
    }
    return CComboBoxEx::WindowProc(message, wParam, lParam);
}

void CPathComboBox::DrawRow(const DRAWITEMSTRUCT& row)
{
    HDC dc = row.hDC;
    RECT area = row.rcItem;
    ::FillRect(dc, &area, ::GetSysColorBrush(COLOR_WINDOW));
    // An empty combo asks for item -1 to be drawn: the background is cleared and there is nothing
    // to fetch.
    if (static_cast<int>(row.itemID) < 0)
        return;
    char text[MAX_PATH + 64] = "";
    COMBOBOXEXITEMA item = {};
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_INDENT;
    item.iItem = static_cast<INT_PTR>(row.itemID);
    item.pszText = text;
    item.cchTextMax = sizeof text;
    if (!GetItem(&item))
        return;
    const bool selected = (row.itemState & ODS_SELECTED) != 0;
    // The closed field shows the row without its indent, as the list's owner does.
    int x = area.left + 2 + ((row.itemState & ODS_COMBOBOXEDIT) ? 0 : item.iIndent * kIndentWidth);
    // The image's width is added even when the row has no image, so the texts of all rows at one
    // indent line up.
    const HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessage(CBEM_GETIMAGELIST));
    int imageWidth = 0, imageHeight = 0;
    if (images && ::ImageList_GetIconSize(images, &imageWidth, &imageHeight)) {
        const int image = selected ? item.iSelectedImage : item.iImage;
        if (image >= 0)
            ::ImageList_Draw(images, image, dc, x, area.top + (area.bottom - area.top - imageHeight) / 2,
                             selected ? ILD_SELECTED : ILD_NORMAL);
        x += imageWidth + 4;
    }
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    HGDIOBJ oldFont = font ? ::SelectObject(dc, font) : nullptr;
    // This first call draws nothing; it only measures the text in the font just selected, so the
    // font must be chosen before it. For x = 20 and a measured width of 40 the box runs from 20 to
    // 66 and the text starts at 22.
    RECT measured = {0, 0, 0, 0};
    ::DrawTextA(dc, text, -1, &measured, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
    // Two pixels each side, and the highlight reaches past the measure by as many: the letters
    // it was short by stay inside it.
    RECT box = {x, area.top + 1, std::min<LONG>(x + measured.right + 6, area.right), area.bottom - 1};
    const int background = selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
    ::FillRect(dc, &box, ::GetSysColorBrush(background));
    const COLORREF oldText = ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    RECT place = {x + 2, area.top, area.right, area.bottom};
    ::DrawTextA(dc, text, -1, &place, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | DT_NOCLIP);
    ::SetBkMode(dc, oldMode);
    ::SetTextColor(dc, oldText);
    // The device context belongs to the combo, so the font, like the mode and colour above, is put
    // back before returning.
    if (oldFont)
        ::SelectObject(dc, oldFont);
    if ((row.itemState & ODS_FOCUS) && (row.itemState & ODS_COMBOBOXEDIT))
        ::DrawFocusRect(dc, &box);
}

// ---------------------------------------------------------------------------------------------
// The window

CPathCombo::CPathCombo() {}

CPathCombo::~CPathCombo()
{
    // The parent may have destroyed the child window already; then the handle is null and nothing
    // is left to do.
    if (m_combo.GetSafeHwnd())
        m_combo.DestroyWindow();
}

BOOL CPathCombo::Create(CWnd* parent, UINT id, int width, int height)
{
    if (!parent)
        return FALSE;
    // Width and height are kept as the full size for PositionOverControl and SetRightEdge. The
    // height is that of the field with its list dropped down, as for any drop-down combo.
    m_parent = parent;
    m_id = id;
    m_width = width;
    m_height = height;
    // The extended combo's window class has to be registered before a window of it can be created.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_USEREX_CLASSES};
    ::InitCommonControlsEx(&controls);
    const RECT rect = {0, 0, width, height};
    if (!m_combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, rect, parent, id))
        return FALSE;
    m_combo.SendMessage(WM_SETFONT, parent->SendMessage(WM_GETFONT), FALSE);
    BuildImageList();
    return TRUE;
}

namespace {

// The system's small icon for a shell place (desktop, documents, computer, network); null when
// it has none.
HICON PlaceIcon(int csidl)
{
    // The shell allocates the item list, and it is freed here once the icon is fetched. The icon
    // itself belongs to the caller, as with the two functions below.
    LPITEMIDLIST place = nullptr;
    if (FAILED(::SHGetSpecialFolderLocation(nullptr, csidl, &place)) || !place)
        return nullptr;
    SHFILEINFOA info = {};
    ::SHGetFileInfoA(reinterpret_cast<LPCSTR>(place), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_ICON | SHGFI_SMALLICON);
    ::CoTaskMemFree(place);
    return info.hIcon;
}

// The system's small icon for any folder, closed or open, asked by kind: no folder is looked at.
HICON FolderIcon(bool open)
{
    SHFILEINFOA info = {};
    ::SHGetFileInfoA("folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                     SHGFI_USEFILEATTRIBUTES | SHGFI_ICON | SHGFI_SMALLICON | (open ? SHGFI_OPENICON : 0));
    return info.hIcon;
}

// The system's small icon for a drive of a kind (DRIVE_FIXED, DRIVE_CDROM...): that of the first
// drive of the kind; null when there is none (then no row shows one).
HICON DriveIcon(UINT kind)
{
    const DWORD drives = ::GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        // Bit 0 stands for A:, so C: is bit 2, the value 4.
        if (!(drives & (1u << letter)))
            continue;
        const char root[] = {static_cast<char>('A' + letter), ':', '\\', 0};
        if (::GetDriveTypeA(root) != kind)
            continue;
        // A drive without its disc answers with its kind's icon, and no box asks for the disc.
        const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS);
        SHFILEINFOA info = {};
        ::SHGetFileInfoA(root, 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON);
        ::SetErrorMode(oldMode);
        return info.hIcon;
    }
    return nullptr;
}

}  // namespace

void CPathCombo::BuildImageList()
{
    // The PATHCOMBO_IMAGE numbers index the array below and, as the icons are added in array
    // order, the image list too. A new kind of place needs both elevens raised.
    if (!m_images.Create(16, 16, ILC_COLORDDB | ILC_MASK, 11, 9))
        return;
    ImageList_SetBkColor(m_images.GetSafeHandle(), RGB(255, 255, 255));
    // Each image is the system's own icon for its kind of place, asked by kind: the icons'
    // order inside the system's libraries differs from one system to the next.
    HICON icons[11] = {};
    icons[PATHCOMBO_IMAGE_MAPPED] = DriveIcon(DRIVE_REMOTE);
    icons[PATHCOMBO_IMAGE_CDROM] = DriveIcon(DRIVE_CDROM);
    icons[PATHCOMBO_IMAGE_FOLDER] = FolderIcon(false);
    icons[PATHCOMBO_IMAGE_FOLDER_OPEN] = FolderIcon(true);
    icons[PATHCOMBO_IMAGE_MACHINE] = PlaceIcon(CSIDL_DRIVES);
    icons[PATHCOMBO_IMAGE_NETWORK] = PlaceIcon(CSIDL_NETWORK);
    icons[PATHCOMBO_IMAGE_FIXED] = DriveIcon(DRIVE_FIXED);
    icons[PATHCOMBO_IMAGE_COMPUTER] = PlaceIcon(CSIDL_DRIVES);
    icons[PATHCOMBO_IMAGE_REMOVABLE] = DriveIcon(DRIVE_REMOVABLE);
    icons[PATHCOMBO_IMAGE_DESKTOP] = PlaceIcon(CSIDL_DESKTOP);
    icons[PATHCOMBO_IMAGE_DOCUMENTS] = PlaceIcon(CSIDL_PERSONAL);
    // The icons are added in a loop of their own, before any is destroyed, because the folder's
    // icon may be needed again for a later kind.
    for (HICON& icon : icons) {
        // A kind the system has no icon for shows a folder's, and still takes its place, so
        // that the image numbers stay true.
        m_images.Add(icon ? icon : icons[PATHCOMBO_IMAGE_FOLDER] ? icons[PATHCOMBO_IMAGE_FOLDER]
                                                                 : ::LoadIconA(nullptr, IDI_APPLICATION));
    }
    // The image list has made its own copies, so the icons can go. The shared application icon is
    // never put in the array, as it must not be destroyed.
    for (HICON icon : icons)
        if (icon)
            ::DestroyIcon(icon);
}

void CPathCombo::SetPath(const CString& path)
{
    // The entries are built even when there is no window yet; FillCombo then leaves the combo
    // alone.
    BuildEntriesForPath(m_entries, path);
    FillCombo();
}

void CPathCombo::FillCombo()
{
    if (!m_combo.GetSafeHwnd())
        return;
    m_combo.ResetContent();
    // The image list is attached on the first filling and stays with the control through later
    // ones.
    if (!::SendMessageA(m_combo.GetSafeHwnd(), CBEM_GETIMAGELIST, 0, 0) && m_images.GetSafeHandle())
        m_combo.SetImageList(&m_images);
    int selected = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        CPathComboEntry& entry = m_entries[i];
        // Position and text pointer are set only now, when the list has its final order and its
        // strings no longer move. The control copies the text as the item is inserted.
        entry.m_item.iItem = static_cast<int>(i);
        entry.m_item.pszText = const_cast<char*>(entry.m_text.GetString());
        entry.m_item.cchTextMax = entry.m_text.GetLength();
        m_combo.InsertItem(&entry.m_item);
        if (entry.m_selected)
            selected = static_cast<int>(i);
    }
    // When no entry is marked the first row is chosen. Setting the selection from code sends the
    // parent no selection-change notice.
    m_combo.SetCurSel(selected);
}

// An empty path means either that nothing is chosen or that the computer's row is, as that row has
// no path. The mark in the entries moves to the chosen row as well.
void CPathCombo::GetSelectedPath(CString& path)
{
    path.Empty();
    const int index = m_combo.GetSafeHwnd() ? m_combo.GetCurSel() : -1;
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return;
    for (CPathComboEntry& entry : m_entries)
        entry.m_selected = false;
    m_entries[static_cast<std::size_t>(index)].m_selected = true;
    path = m_entries[static_cast<std::size_t>(index)].m_path;
}

BOOL CPathCombo::PositionOverControl(UINT controlId, RECT* rect, BOOL onceOnly)
{
    // On this early return rect is not filled in, so a caller that needs it must take it from the
    // first call.
    if (onceOnly && m_positioned)
        return TRUE;
    if (!m_parent || !m_combo.GetSafeHwnd())
        return FALSE;
    CWnd* control = m_parent->GetDlgItem(static_cast<int>(controlId));
    if (!control)
        return FALSE;
    // Only the control's upper left corner is used; the size is the one given to Create. The
    // window rectangle is in screen coordinates, whereas a child is moved in its parent's client
    // coordinates.
    RECT place;
    control->GetWindowRect(&place);
    m_parent->ScreenToClient(&place);
    const RECT result = {place.left, place.top, place.left + m_width, place.top + m_height};
    m_combo.MoveWindow(&result);
    m_positioned = true;
    if (rect)
        *rect = result;
    return TRUE;
}

BOOL CPathCombo::SetRightEdge(int x)
{
    if (!m_parent || !m_combo.GetSafeHwnd())
        return FALSE;
    RECT rect;
    m_combo.GetWindowRect(&rect);
    m_parent->ScreenToClient(&rect);
    // The combo never grows past its created width. With left 10 and width 200 the maximum is 210:
    // x = 150 narrows it to 140 pixels, x = 300 widens it back to 210, and a second x = 300
    // returns FALSE because nothing would change.
    const int maximum = rect.left + m_width;
    if (rect.right == maximum && x > maximum)
        return FALSE;
    const int right = x < maximum ? x : maximum;
    // The created height is passed, not the measured one: a closed combo measures only its field,
    // and that height would leave no room for the list.
    m_combo.MoveWindow(rect.left, rect.top, right - rect.left, m_height);
    return TRUE;
}

void CPathCombo::PlaceAfter(CWnd* window)
{
    // In a dialog the order of the windows is the tab order, so this puts the combo behind the
    // given window for the Tab key. The flags keep its place, size and activation as they are.
    if (window && m_combo.GetSafeHwnd())
        m_combo.SetWindowPos(window, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

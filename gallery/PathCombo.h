// CPathCombo: the drop-down above a folder gallery that shows where the user is: the desktop,
// My Documents, My Computer with its drives and mapped network drives, the network
// neighbourhood, and the chain of folders down to the current one, each row with a small shell
// icon and indented by its depth. The entry builders also serve the gallery's drives and network
// views.
//
// Drives, network connections, machines and shares come from the places of CFolderPlaces: the
// system's by default, a fake in tests. Under Wine the network places enumerate to nothing.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "framework/win/ComboBoxEx.h"
#include "framework/win/ImageList.h"
#include "framework/win/Wnd.h"

// What the machine offers to browse.
class CFolderPlaces {
public:
    struct Drive {
        CString root;   // "C:\"
        UINT type = 0;  // DRIVE_NO_ROOT_DIR 1, DRIVE_REMOVABLE 2, DRIVE_FIXED 3, DRIVE_CDROM 5, ...
        CString label;  // the volume label (fixed drives only; empty when unreadable)
    };
    struct Connection {
        CString localName;   // "Z:"
        CString remoteName;  // "\\server\share"
    };
    virtual ~CFolderPlaces() = default;
    virtual std::vector<Drive> GetDrives();
    virtual std::vector<Connection> GetMappedDrives();
    // Machine names with their two leading backslashes.
    virtual std::vector<CString> GetNetworkMachines();
    // Remote names (\\machine\share) of a machine's disk shares.
    virtual std::vector<CString> GetShares(const CString& machine);
    // The desktop and documents folders (created when missing) and their display names.
    virtual bool GetDesktop(CString& path, CString& name);
    virtual bool GetDocuments(CString& path, CString& name);
    virtual bool GetComputerName(CString& name);
    virtual bool GetNetworkName(CString& name);
};
CFolderPlaces& GetFolderPlaces();
// Installs places (not owned); null puts the system's back.
void SetFolderPlaces(CFolderPlaces* places);

// Images of the combo's image list.
enum : int {
    PATHCOMBO_IMAGE_MAPPED = 0,
    PATHCOMBO_IMAGE_CDROM = 1,
    PATHCOMBO_IMAGE_FOLDER = 2,
    PATHCOMBO_IMAGE_FOLDER_OPEN = 3,
    PATHCOMBO_IMAGE_MACHINE = 4,
    PATHCOMBO_IMAGE_NETWORK = 5,
    PATHCOMBO_IMAGE_FIXED = 6,
    PATHCOMBO_IMAGE_COMPUTER = 7,
    PATHCOMBO_IMAGE_REMOVABLE = 8,
    PATHCOMBO_IMAGE_DESKTOP = 9,
    PATHCOMBO_IMAGE_DOCUMENTS = 10,
};
// Entry kind of a mapped network drive (drives carry their drive type).
constexpr int kPathComboMappedKind = 4;

class CPathComboEntry {
public:
    CPathComboEntry();
    CPathComboEntry(const CPathComboEntry& other) { *this = other; }
    CPathComboEntry& operator=(const CPathComboEntry& other);
    virtual ~CPathComboEntry() = default;

    COMBOBOXEXITEMA m_item;
    CString m_text;
    CString m_path;
    CString m_matchName;
    CString m_sortKey;
    int m_kind = 0;
    bool m_root = false;
    bool m_selected = false;
};
typedef std::vector<CPathComboEntry> CPathComboEntryList;

// The drop-down window: an extended combo box that draws its rows itself. Under Wine a row's text
// is clipped to its measured width, and the measure of some small letters ('f', 'w': their ink
// reaches past their advance) comes out a pixel short of what is drawn, so "full" showed as
// "ful". Rows drawn here keep the text unclipped, with room around it for the highlight.
class CPathComboBox : public CComboBoxEx {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Draws one row (or the closed field) of the combo's own list.
    void DrawRow(const DRAWITEMSTRUCT& row);
    // Pixels per indent level, as the extended combo box indents.
    static constexpr int kIndentWidth = 10;
};

class CPathCombo {
public:
    CPathCombo();
    virtual ~CPathCombo();
    CPathCombo(const CPathCombo&) = delete;
    CPathCombo& operator=(const CPathCombo&) = delete;

    BOOL Create(CWnd* parent, UINT id, int width, int height);
    void SetPath(const CString& path);
    void GetSelectedPath(CString& path);
    BOOL PositionOverControl(UINT controlId, RECT* rect, BOOL onceOnly);
    BOOL SetRightEdge(int x);
    void PlaceAfter(CWnd* window);

    CComboBoxEx& GetCombo() { return m_combo; }
    const CPathComboEntryList& GetEntries() const { return m_entries; }

    // Entry builders: each appends to list.
    static void AddDesktopEntry(CPathComboEntryList& list);
    static void AddMyDocumentsEntry(CPathComboEntryList& list);
    static void AddMyComputerEntry(CPathComboEntryList& list);
    static void AddDriveEntries(CPathComboEntryList& list, int indent);
    static void AddMappedDriveEntries(CPathComboEntryList& list, int indent);
    static void AddMappedDriveEntry(CPathComboEntryList& list, const CFolderPlaces::Connection& connection, int indent);
    static void AddNetworkNeighbourhoodEntry(CPathComboEntryList& list);
    static void AddNetworkMachineEntries(CPathComboEntryList& list, int indent);
    static bool AddMachineEntry(CPathComboEntryList& list, const CString& machine, int indent);
    static void AddShareEntries(CPathComboEntryList& list, const CString& machine, int indent);
    // The entries SetPath starts from, sorted.
    static void BuildDefaultEntries(CPathComboEntryList& list);
    // Rebuilds list for the path without a window (SetPath's rows).
    static void BuildEntriesForPath(CPathComboEntryList& list, const CString& path);

private:
    void BuildImageList();
    void FillCombo();

    CPathComboEntryList m_entries;
    CImageList m_images;
    CPathComboBox m_combo;
    CWnd* m_parent = nullptr;
    UINT m_id = 0;
    int m_width = 180;
    int m_height = 234;
    bool m_positioned = false;
};

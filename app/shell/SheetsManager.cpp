/*
 * Runs the design page's two galleries and keeps m_panel on the one the mode selects. Create makes
 * both galleries or goes on with neither, SetMode swaps them, and ActivateGallery brings the
 * current one up. The galleries are owned through m_folderGallery and m_searchGallery; m_panel
 * only borrows one of them. HandleCommand and HandleMessage bring the galleries up to date first
 * and then pass what they got to the base class. Either gallery can be absent, so the calls into
 * them sit behind null tests.
 */
#include "app/shell/SheetsManager.h"

#include "framework/win/Afxwin.h"

#include "app/services/AppServices.h"
#include "app/shell/SheetsPanels.h"
#include "app/shell/MainWinManager.h"
#include "app/shell/TopLevelManager.h"
#include "document/Options.h"
#include "gallery/GalleryItem.h"
#include "panels/PanelMessage.h"

CSheetsManager::CSheetsManager()
    : CPromptPageManager(*TraitsFor(4)), m_mode(0), m_searchType(0), m_folderGallery(nullptr),
      m_searchGallery(nullptr)
{
}

CSheetsManager::~CSheetsManager()
{
    // Clears m_panel before the base class destructor runs, so the base is left no pointer to a
    // deleted gallery.
    DestroyPanels();
}

void CSheetsManager::DestroyPanels()
{
    // The galleries are owned here, not through the panel field.
    m_panel = nullptr;
    for (COptionsDlg* gallery : {static_cast<COptionsDlg*>(m_folderGallery), static_cast<COptionsDlg*>(m_searchGallery)}) {
        // The window goes while the object is still whole, so messages sent during its destruction
        // reach the derived dialog's own handlers.
        if (gallery && gallery->GetSafeHwnd())
            gallery->DestroyWindow();
        delete gallery;
    }
    // Cleared so that a second call, such as the destructor's after AdoptPanels(nullptr, nullptr),
    // has nothing to delete.
    m_folderGallery = nullptr;
    m_searchGallery = nullptr;
}

int CSheetsManager::Create(CWnd* parent, CWinManagerBase* owner, double left, double prompt, double panel, int mode)
{
    m_mode = mode;
    m_searchType = 0;
    if (!CPromptPageManager::Create(parent, owner, left, prompt, panel))
        return 0;
    // Without a parent window no galleries are made, and Create still answers 1.
    if (parent && parent->GetSafeHwnd()) {
        // The search gallery knows the template folders that exist only on the template medium;
        // the folder gallery shows them beside the installed ones.
        m_searchGallery = CreateSheetsSearchPanel(this, parent);
        m_folderGallery = CreateSheetsFolderPanel(this, parent);
        if (m_searchGallery && m_folderGallery) {
            std::vector<CString> cdFolders;
            m_searchGallery->GetCdFolderPaths(&cdFolders);
            m_folderGallery->AddCdFolderNames(&cdFolders);
        } else {
            // Half a page is no page: without both galleries the page shows its prompt alone.
            DestroyPanels();
        }
    }
    // Chosen only now, since DestroyPanels may just have cleared both pointers. Every mode but 1
    // means the folder gallery.
    m_panel = m_mode == 1 ? static_cast<CWnd*>(m_searchGallery) : static_cast<CWnd*>(m_folderGallery);
    RecordPanelSize();
    return 1;
}

void CSheetsManager::AdoptPanels(CSheetsFolderPanel* folder, CSheetsSearchPanel* search)
{
    // The old panels are deleted before the new ones are taken, so neither argument may be a panel
    // already held here.
    DestroyPanels();
    m_folderGallery = folder;
    m_searchGallery = search;
    m_panel = m_mode == 1 ? static_cast<CWnd*>(m_searchGallery) : static_cast<CWnd*>(m_folderGallery);
}

bool CSheetsManager::SetMode(int mode, int value)
{
    CWnd* next = mode == 1 ? static_cast<CWnd*>(m_searchGallery) : static_cast<CWnd*>(m_folderGallery);
    if (m_panel && m_panel->GetSafeHwnd()) {
        m_panel->ShowWindow(SW_HIDE);
        // A switch while the page is shown: the next activation shows the other panel in full.
        if (m_active && next != m_panel) {
            if (COptionsDlg* old = dynamic_cast<COptionsDlg*>(m_panel))
                old->OnDeactivatePanel();
            m_active = 0;
        }
    }
    // value is used at different times: for mode 1 it is only stored, and ActivateGallery(true)
    // hands it to the search gallery later; for the folder gallery it takes effect at once.
    if (mode == 1) {
        m_searchType = value;
    } else if (m_folderGallery) {
        m_folderGallery->SetViewMode(value);
    }
    m_panel = next;
    m_mode = mode;
    RecordPanelSize();
    return m_panel != nullptr;
}

void CSheetsManager::ActivateGallery(bool first)
{
    // The null test on m_panel matters: with no galleries, m_panel and m_searchGallery are both
    // null and would compare equal.
    if (m_panel && m_panel == m_searchGallery) {
        COptions* options = GetOptions();
        if (first && options) {
            if (EditsNavBar())
                m_searchGallery->ShowStateVariants();
            m_searchGallery->SetFileTypeFilter(m_searchType);
        }
    } else if (m_panel && m_panel == m_folderGallery && first) {
        // Only a first showing goes to the templates folder; later ones leave the gallery where
        // the user had it.
        SelectGalleryItem(GetTemplatesFolder(false, true, false));
    }
    if (m_panel && m_panel->GetSafeHwnd())
        m_panel->SetFocus();
    // Reached without a panel too, so a page that has only its prompt still becomes active.
    Activate(1);
}

void CSheetsManager::SelectGalleryItem(const CString& path)
{
    // Tests for mode 0 exactly: SetMode keeps any number it is given, and one other than 0 or 1
    // shows the folder gallery but is ignored here.
    if (m_mode == 0 && m_panel && m_folderGallery)
        m_folderGallery->NavigateTo(path);
}

void CSheetsManager::SetGalleryLocation(const CSheetsLocation* location)
{
    m_location = location ? *location : CSheetsLocation();
}

CSheetsLocation CSheetsManager::GetGalleryLocation()
{
    COptions* options = GetOptions();
    // A folder once found is kept in m_location and answered from then on, until
    // SetGalleryLocation replaces or clears it.
    if (!m_location.folder.IsEmpty() || !options)
        return m_location;
    const CString path = options->GetQTWFile();
    // "C:\web\nav.qtw" splits into "C:\web" and "nav.qtw"; a path without a backslash becomes the
    // file name, with an empty folder.
    const int slash = path.ReverseFind('\\');
    m_location.folder = slash >= 0 ? path.Left(slash) : CString();
    m_location.fileName = slash >= 0 ? path.Mid(slash + 1) : path;
    if (path.Find("~ast") >= 0) {
        // A working copy: the page stands at the template it was made from.
        const CString kiq = options->GetKiqFileName();
        // Only the last extension is replaced: "bar.old.kiq" gives "bar.old.qtw", and a name
        // without a dot just gains ".qtw".
        const int dot = kiq.ReverseFind('.');
        m_location.folder = options->GetStyleFolder();
        m_location.fileName = (dot >= 0 ? kiq.Left(dot) : kiq) + ".qtw";
    }
    return m_location;
}

void CSheetsManager::ReloadLibrary()
{
    // The folder gallery scans its folder whenever it is shown.
    if (m_searchGallery)
        m_searchGallery->ReloadTypeFiles();
}

CString CSheetsManager::GetFirstTemplate(unsigned mask)
{
    return m_searchGallery ? m_searchGallery->GetFirstTemplate(mask) : CString();
}

CString CSheetsManager::RecacheFolder(const CString& command)
{
    const int first = command.Find('#');
    // The last test turns away a command whose only "#" is its final character, for which the
    // count below would be -1.
    if (first < 0 || !CommandEndsWith(command, "#") || command.GetLength() - 1 <= first)
        return CString();
    // In "recachesearchgallerylists#C:\Art#" the first "#" is at 25 and the length is 33, so 6
    // characters are taken from 26: "C:\Art".
    return command.Mid(first + 1, command.GetLength() - first - 2);
}

int CSheetsManager::HandleCommand(const CString& command)
{
    if (CommandStartsWith(command, "recachesearchgallerylists")) {
        // Stored before the gallery is told, so that GetSearchRootFolder already answers the new
        // folder during SetRootFolder.
        m_searchRootFolder = RecacheFolder(command);
        if (m_searchGallery)
            m_searchGallery->SetRootFolder();
        if (m_mode == 1) {
            // 7 lists all files. It is stored as well, so the next first showing does not bring
            // back the earlier filter.
            m_searchType = 7;
            if (m_searchGallery) {
                m_searchGallery->SetFileTypeFilter(7);
                m_searchGallery->RefreshPages(true);
            }
        }
    } else if (CommandStartsWith(command, "insertnewitem")) {
        // Without a "#" there is no entry to insert, but the folder gallery is still read again.
        const int hash = command.Find('#');
        if (m_searchGallery && hash >= 0)
            m_searchGallery->InsertItem(command.Mid(hash + 1));
        if (m_folderGallery)
            m_folderGallery->Renavigate();
    } else if (CommandStartsWith(command, "refreshgalleries")) {
        if (m_folderGallery)
            m_folderGallery->Renavigate();
    }
    return CPromptPageManager::HandleCommand(command);
}

int CSheetsManager::HandleMessage(CPanelMessage* message)
{
    // A gallery deleted a template: the search list lets go of its entry.
    if (message && message->GetKind() == 19 && m_searchGallery) {
        // The cast is unchecked and rests on kind 19 belonging to CGalleryItemDeletedMessage
        // alone.
        const CGalleryItem* item = static_cast<CGalleryItemDeletedMessage*>(message)->m_item;
        if (item)
            m_searchGallery->RemoveDeletedItem(item->m_folder, item->m_fileName);
    }
    return CPromptPageManager::HandleMessage(message);
}

void ReloadDesignLibrary(CWinManagerBase* topLevel)
{
    // The cast gives null for a null or different manager, and each later step may be missing too;
    // the call then does nothing.
    auto* top = dynamic_cast<CTopLevelManager*>(topLevel);
    CMainWinManager* main = top ? top->GetMainManager() : nullptr;
    if (CSheetsManager* design = main ? main->GetDesignPage() : nullptr)
        design->ReloadLibrary();
}

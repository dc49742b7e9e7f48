/*
 * Keeps a popup menu and two vectors, one of texts and one of kinds, that grow in step, so a
 * command id minus kFirstPropertyCommand finds an entry in both. Show builds them for the panel's
 * run-time class, tracks the popup and sends the chosen command to the panel. The vectors stay
 * filled until the next Build, so GetEntryKind can still answer while the panel handles that
 * command.
 */
#include "editors/PropertiesMenu.h"

#include "util/AppUtilServices.h"
#include "document/Options.h"
#include "editors/EditorsResource.h"
#include "panels/PanelServices.h"

#include <cstdio>

CPropertiesMenu::CPropertiesMenu() = default;

CPropertiesMenu::~CPropertiesMenu() = default;

int CPropertiesMenu::AddEntry(const CString& text, int kind)
{
    // Separators use up an index too: after "Create Style", the separator and "Current Style" the
    // first value of the file has index 3 and command 2803.
    const int index = (int)m_texts.size();
    m_texts.push_back(text);
    m_kinds.push_back(kind);
    if (m_menu.GetSafeHmenu()) {
        if (text.IsEmpty())
            m_menu.AppendMenu(MF_SEPARATOR, kFirstPropertyCommand + index);
        else
            m_menu.AppendMenu(MF_STRING, kFirstPropertyCommand + index, text);
    }
    return index;
}

int CPropertiesMenu::GetEntryKind(UINT id) const
{
    if (id < kFirstPropertyCommand || id - kFirstPropertyCommand >= m_kinds.size())
        return 0;
    return m_kinds[id - kFirstPropertyCommand];
}

void CPropertiesMenu::DisableFromEntry2()
{
    for (int i = 2; i < (int)m_texts.size(); ++i)
        m_menu.EnableMenuItem(i, MF_BYPOSITION | MF_GRAYED);
}

void CPropertiesMenu::Build(const CString& panelClass)
{
    m_panelClass = panelClass;
    m_menu.DestroyMenu();
    m_texts.clear();
    m_kinds.clear();
    // Needed before the first AddEntry, which appends to the menu only once it has a handle.
    m_menu.CreatePopupMenu();

    AddEntry(LoadAppString(IDS_PROP_CREATE_STYLE, "C&reate Style"), kPropertyCreateStyle);
    AddEntry(CString(), kPropertyCreateStyle);
    if (m_styleFile.IsEmpty()) {
        AddEntry(LoadAppString(IDS_PROP_NO_STYLE, "No Style Selected!"), kPropertyNoStyle);
        DisableFromEntry2();
        return;
    }
    AddEntry(LoadAppString(IDS_PROP_CURRENT_STYLE, "Current Style :- "), kPropertyCurrentStyle);
    FILE* file = std::fopen(m_styleFile, "r");
    if (!file)
        return;
    CPanelServices& services = GetPanelServices();
    const COptions* record = services.GetOptions();
    PropertyContext context;
    context.photo = record && record->GetGraphicType() == kGraphicPicture;
    context.navBarMode = services.IsNavBarMode();
    // Without a current graphic the text entries stay enabled.
    context.textCapable = !record || record->GetCapabilityFlag(kCapabilityText);
    const PropertyEntryList list = ReadPropertyEntries(file, panelClass, context);
    std::fclose(file);
    for (const PropertyEntry& entry : list.entries)
        AddEntry(entry.text, entry.kind);
    if (list.greyed)
        DisableFromEntry2();
}

bool CPropertiesMenu::Show(int x, int y, CWnd* panel)
{
    if (!panel || !panel->GetSafeHwnd())
        return false;
    Build(panel->GetRuntimeClass()->m_lpszClassName);
    const int entries = (int)m_texts.size();
    // The popup grows downwards from top, so its height is estimated: 4 entries and a check mark
    // 15 high give y - 87.
    const int top = y - entries * (::GetSystemMetrics(SM_CYMENUCHECK) + 5) - 7;
    const UINT chosen = (UINT)::TrackPopupMenu(m_menu.GetSafeHmenu(), TPM_RIGHTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD |
                                                   TPM_NONOTIFY, x, top, 0, panel->GetSafeHwnd(), nullptr);
    if (!chosen)
        return false;
    panel->SendMessage(WM_COMMAND, chosen, 0);
    return true;
}

#include "app/shell/SheetsPanels.h"

#include <new>

#include "app/DesignPagesResource.h"
#include "app/shell/GalleryDlg.h"
#include "app/shell/SearchGalleryDlg.h"

namespace {

// A panel made from its dialog resource, hidden; null when it cannot be made.
template <class Panel>
Panel* MakePanel(CSheetsManager* owner, CWnd* parent, UINT templateId)
{
    Panel* panel = new (std::nothrow) Panel(owner);
    if (panel && !panel->Create(templateId, parent)) {
        delete panel;
        return nullptr;
    }
    if (panel)
        panel->ShowWindow(SW_HIDE);
    return panel;
}

}  // namespace

CSheetsFolderPanel* CreateSheetsFolderPanel(CSheetsManager* owner, CWnd* parent)
{
    return MakePanel<CGalleryDlg>(owner, parent, IDD_GALLERY_DIALOG);
}

CSheetsSearchPanel* CreateSheetsSearchPanel(CSheetsManager* owner, CWnd* parent)
{
    return MakePanel<CSearchGalleryDlg>(owner, parent, IDD_SEARCH_GALLERY);
}

void ForgetHoverOnLeave(CGalleryScroll& gallery, const MSG& msg)
{
    if (!gallery.GetSafeHwnd() || msg.hwnd != gallery.GetSafeHwnd())
        return;
    if (msg.message == WM_MOUSEMOVE) {
        // Asked again on every move: the system forgets the request once it has answered.
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, msg.hwnd, 0};
        ::TrackMouseEvent(&track);
    } else if (msg.message == WM_MOUSELEAVE) {
        gallery.UpdateHoverFromCursor();
    }
}

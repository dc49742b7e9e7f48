/*
 * Makes the design page's two gallery dialogs through MakeHiddenPanel, each with its dialog
 * resource and the manager that owns it. A separate helper watches a gallery's mouse messages to
 * notice the pointer leaving.
 */
#include "app/shell/SheetsPanels.h"

#include "app/DesignPagesResource.h"
#include "app/shell/GalleryDlg.h"
#include "app/shell/HiddenPanel.h"
#include "app/shell/SearchGalleryDlg.h"

CSheetsFolderPanel* CreateSheetsFolderPanel(CSheetsManager* owner, CWnd* parent)
{
    return MakeHiddenPanel<CGalleryDlg>(parent, IDD_GALLERY_DIALOG, owner);
}

CSheetsSearchPanel* CreateSheetsSearchPanel(CSheetsManager* owner, CWnd* parent)
{
    return MakeHiddenPanel<CSearchGalleryDlg>(parent, IDD_SEARCH_GALLERY, owner);
}

void ForgetHoverOnLeave(CGalleryScroll& gallery, const MSG& msg)
{
    // A gallery without a window has a null handle, which a message posted to no window would
    // otherwise match.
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

/*
 * Lets the user fill one texture slot of the current graphic with a flat colour, a picture, a
 * two-colour picture or a numbered fractal, and set its scale and angle. Gallery clicks, fill
 * buttons and dropped files lead to the COptions record, which holds fill type, file name and
 * matrix; the operations manager is then notified so that the graphic follows. The slot being
 * edited is m_currentTexture, normally taken from the list row, so rows and slot numbers must
 * agree. Slider and dial moves wait in a short delay before they are applied. OnCreate makes the
 * gallery, OnInitDialog the dial, and OnActivatePanel then loads the page from the record.
 */
#include "editors/TextureDlg.h"

#include "document/OperationsManager.h"
#include "document/Options.h"
#include "document/RenderRequest.h"
#include "document/RenderTimings.h"
#include "editors/MenuServices.h"
#include "editors/PropertiesMenu.h"
#include "editors/TextureFill.h"
#include "editors/TextureGalleryScroll.h"
#include "editors/TextureResource.h"
#include "gallery/PathCombo.h"
#include "framework/win/DataExchange.h"
#include "framework/win/ListBox.h"
#include "panels/AngleDial.h"
#include "panels/PanelServices.h"
#include "util/FilePlatform.h"
#include "util/FileUtils.h"
#include "util/ReplacingWriter.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <new>

IMPLEMENT_DYNAMIC(CTextureDlg, COptionsDlg)

BEGIN_MESSAGE_MAP(CTextureDlg, COptionsDlg)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_HSCROLL()
    ON_WM_TIMER()
    ON_WM_DROPFILES()
    ON_MESSAGE(WM_GALLERY_NOTIFY, OnGalleryNotify)
    ON_CONTROL(LBN_SELCHANGE, IDC_TEXTURE_LIST, OnTextureListChange)
    ON_BN_CLICKED(IDC_TEXTURE_PLAIN, OnPlain)
    ON_BN_CLICKED(IDC_TEXTURE_BITMAP, OnBitmap)
    ON_BN_CLICKED(IDC_TEXTURE_DUOTONE, OnDuotone)
    ON_BN_CLICKED(IDC_TEXTURE_UP, OnUp)
    ON_BN_CLICKED(IDC_TEXTURE_HOME, OnHome)
    ON_CONTROL(CBN_SELCHANGE, IDC_TEXTURE_PATH_COMBO, OnPathSelected)
    ON_CONTROL(CAngleDial::kChanged, IDC_TEXTURE_ANGLE_DIAL, OnDialChanged)
    ON_CONTROL(CAngleDial::kReleased, IDC_TEXTURE_ANGLE_DIAL, OnDialReleased)
    ON_CONTROL(CAngleDial::kLostFocus, IDC_TEXTURE_ANGLE_DIAL, OnDialLostFocus)
    ON_CONTROL(CAngleDial::kKeyStep, IDC_TEXTURE_ANGLE_DIAL, OnDialKeyStep)
    ON_COMMAND_RANGE(2800, 3000, OnTexturePropertyCommand)
END_MESSAGE_MAP()

namespace {

// Passed to InternalError when the texture list meets an invalid slot.
const char kTextureDlgSource[] = "TextureDlg.cpp";
// The slot name that marks a background texture. IsBackgroundTexture compares it exactly,
// including case.
const char kBackgroundName[] = "Background";
// Appended to the root path with no separator in between, so that path has to end with a
// backslash.
const char kFractalValuesFile[] = "SysResources\\FractalValues.fws";
const int kHandCursorId = 136;
const int kPathComboWidth = 180;
// For a drop-down combo Windows counts the opened list in this height, which is why it is far
// larger than the 24 pixels of the row it stands in.
const int kPathComboHeight = 200;
const int kLabelHeight = 24;
const int kListWidth = 90;
const int kListHeight = 56;
// Render words of a background change: the background is drawn without a shadow, and a graphic
// that is not a background (type 5) keeps its buffer.
const DWORD kBackgroundRenderWord = 0x100;
// The word above with bit 0x2 added.
const DWORD kBackgroundRenderWordKeep = 0x102;
const int kGraphicTypeBackground = 5;
// For this graphic type OnTextureSelChange turns off scale, angle and duotone even when a contone
// picture is loaded.
const int kGraphicTypeNoScale = 3;

// These values index the button ids in CheckFillButton and are compared with the radio member of a
// FillChoice, so their order must match the id array there.
enum { kRadioPlain = 0, kRadioBitmap = 1, kRadioDuotone = 2 };

// CString::Find is case-sensitive, so both strings are lowered as copies first; "Clouds" is then
// found in "CLOUDS" and the caller's text stays as it was.
bool ContainsNoCase(const CString& text, const char* part)
{
    CString lower = text, wanted(part);
    lower.MakeLower();
    wanted.MakeLower();
    return lower.Find(wanted) >= 0;
}

}  // namespace

// Scale 1 and angle 0 leave a picture unchanged. The child window pointers stay null until
// OnCreate and OnInitDialog have run, which is why the methods test them before use.
CTextureDlg::CTextureDlg(CWnd* parent)
    : COptionsDlg(IDD_TEXTURE_PANEL, parent),
      m_fractalNumber(1),
      m_fractalFill(0),
      m_scaleAngleEnabled(0),
      m_gallery(nullptr),
      m_scale(1.0),
      m_angle(0.0),
      m_currentTexture(0),
      m_delayKind(0),
      m_delayTimer(0),
      m_delayDone(0),
      m_dial(nullptr),
      m_upIcon(nullptr),
      m_homeIcon(nullptr)
{
}

// The buttons do not take over the icons set with BM_SETIMAGE, and icons loaded without LR_SHARED
// belong to the caller, so they are destroyed here. The path combo is freed by its smart pointer.
CTextureDlg::~CTextureDlg()
{
    delete m_gallery;
    delete m_dial;
    if (m_upIcon)
        ::DestroyIcon(m_upIcon);
    if (m_homeIcon)
        ::DestroyIcon(m_homeIcon);
}

// The dial is not bound here, because it does not exist until OnInitDialog puts it in place of its
// template placeholder.
void CTextureDlg::DoDataExchange(CDataExchange* dx)
{
    COptionsDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_TEXTURE_UP, m_upButton);
    DDX_Control(dx, IDC_TEXTURE_HOME, m_homeButton);
    DDX_Control(dx, IDC_TEXTURE_SCALE_SLIDER, m_scaleSlider);
}

// Offers the dial its own messages before the base class can treat them as dialog keys.
BOOL CTextureDlg::PreTranslateMessage(MSG* msg)
{
    if (m_dial && msg && msg->hwnd == m_dial->GetSafeHwnd() && m_dial->PreTranslateMessage(msg))
        return TRUE;
    return COptionsDlg::PreTranslateMessage(msg);
}

// Runs before the template's controls exist, so it creates just the gallery and the path combo;
// work on template controls waits for OnInitDialog. Returning -1 makes the window creation fail.
int CTextureDlg::OnCreate(LPCREATESTRUCT cs)
{
    if (Default() == -1)
        return -1;
    RECT client;
    GetClientRect(&client);
    CTextureGalleryScroll* gallery = new (std::nothrow) CTextureGalleryScroll;
    // No gallery fails the panel: the page has nothing to choose from.
    if (!gallery || !gallery->Create(client, this, IDC_TEXTURE_GALLERY, GALLERY_VIEW_TRACK_SELECTION | GALLERY_VIEW_ITEM_MENU)) {
        delete gallery;
        return -1;
    }
    // Stored once Create has succeeded; a gallery that failed was deleted above and m_gallery is
    // still null. The hand cursor set next belongs to the window class, so other windows of that
    // class in this process get it too.
    m_gallery = gallery;
    ::SetClassLongPtrA(m_gallery->GetSafeHwnd(), GCLP_HCURSOR,
                       (LONG_PTR)::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kHandCursorId)));
    ::DragAcceptFiles(GetSafeHwnd(), TRUE);
    m_fractalLines.clear();
    // The path combo is optional: if it cannot be made the pointer is null, the panel still opens,
    // and Layout, RefreshGallery and OnPathSelected skip it.
    m_pathCombo.reset(new (std::nothrow) CPathCombo);
    if (m_pathCombo && !m_pathCombo->Create(this, IDC_TEXTURE_PATH_COMBO, kPathComboWidth, kPathComboHeight))
        m_pathCombo.reset();
    return 0;
}

// Stops the timer while the window still has its handle, since without one StopDelayTimer merely
// clears the id. A change still waiting is dropped here; ApplyPendingEdit is the call that applies
// it.
void CTextureDlg::OnDestroy()
{
    StopDelayTimer();
    ::DragAcceptFiles(GetSafeHwnd(), FALSE);
    Default();
}

BOOL CTextureDlg::OnInitDialog()
{
    COptionsDlg::OnInitDialog();
    // The dial takes the place of its placeholder in the template.
    if (CWnd* placeholder = GetDlgItem(IDC_TEXTURE_ANGLE_DIAL)) {
        RECT rect;
        placeholder->GetWindowRect(&rect);
        // GetWindowRect gives screen coordinates, while a child window is created in those of its
        // parent.
        ScreenToClient(&rect);
        // The placeholder goes first because the dial takes over its id: later GetDlgItem calls
        // with IDC_TEXTURE_ANGLE_DIAL must find the dial.
        placeholder->DestroyWindow();
        m_dial = new (std::nothrow) CAngleDial;
        // A dial that cannot be created leaves m_dial null; the panel then works without an angle
        // control.
        if (m_dial && !m_dial->Create(rect, this, IDC_TEXTURE_ANGLE_DIAL)) {
            delete m_dial;
            m_dial = nullptr;
        }
    }
    // The range is in slider positions, not in scale factors; SliderPositionOfScale and
    // ScaleOfSliderPosition convert between the two.
    if (m_scaleSlider.GetSafeHwnd())
        m_scaleSlider.SetRange(TextureFill::kMinSliderPosition, TextureFill::kMaxSliderPosition, TRUE);
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    m_upIcon = (HICON)::LoadImageA(instance, MAKEINTRESOURCEA(IDI_TEXTURE_UP), IMAGE_ICON, 16, 16, 0);
    m_homeIcon = (HICON)::LoadImageA(instance, MAKEINTRESOURCEA(IDI_TEXTURE_HOME), IMAGE_ICON, 16, 16, 0);
    if (m_upButton.GetSafeHwnd() && m_upIcon)
        m_upButton.SendMessage(BM_SETIMAGE, IMAGE_ICON, (LPARAM)m_upIcon);
    if (m_homeButton.GetSafeHwnd() && m_homeIcon)
        m_homeButton.SendMessage(BM_SETIMAGE, IMAGE_ICON, (LPARAM)m_homeIcon);
    // m_scaleAngleEnabled is still 0, so slider and dial start disabled until OnTextureSelChange
    // finds a texture that can use them.
    UpdateScaleAngleControls();
    Layout();
    // The folder name comes from the string table and so can differ by language. Home and current
    // folder start out the same; OnActivatePanel fills the gallery from it later.
    CString backgrounds;
    backgrounds.LoadString(IDS_TEXTURE_BACKGROUNDS);
    const CString folder = CFileUtils::WithBackslash(GetPanelServices().GetTemplatesFolderPath()) + backgrounds;
    AssignCurrentFolder(folder);
    m_homeFolder = folder;
    return TRUE;
}

// Places the top row from left to right, then the list below it, and gives the gallery the rest.
// With the combo present the buttons start at 3 + 180 + 4 = 187; a button 24 wide puts the next
// one at 187 + 24 + 3 = 214. It may run before some children exist, so each is tested first.
void CTextureDlg::Layout()
{
    if (!GetSafeHwnd())
        return;
    RECT client;
    GetClientRect(&client);
    CWnd* label = GetDlgItem(IDC_TEXTURE_FOLDER_LABEL);
    // Stands in for the label's rectangle if the template has no label; its left edge gives the
    // row a starting point.
    RECT labelRect = {3, 2, client.right, 2 + kLabelHeight};
    if (label) {
        label->GetWindowRect(&labelRect);
        ScreenToClient(&labelRect);
    }
    int x = labelRect.left;
    const int top = 2;
    if (m_pathCombo && m_pathCombo->GetCombo().GetSafeHwnd()) {
        CWnd& combo = m_pathCombo->GetCombo();
        combo.SetWindowPos((HWND)nullptr, 3, top, kPathComboWidth, kPathComboHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        x = 3 + kPathComboWidth + 4;
    }
    // Home follows the combo, then Up, then the folder label to the right edge.
    for (CButton* button : {&m_homeButton, &m_upButton}) {
        if (!button->GetSafeHwnd())
            continue;
        RECT rect;
        button->GetWindowRect(&rect);
        const int width = rect.right - rect.left, height = rect.bottom - rect.top;
        button->SetWindowPos((HWND)nullptr, x, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        x += width + 3;
    }
    // The row ends at 2 + 24 = 26 and the list starts at 29, the same top that GalleryArea
    // computes for the gallery.
    const int labelBottom = top + kLabelHeight;
    if (label)
        label->SetWindowPos((HWND)nullptr, x, top, std::max(0, (int)client.right - x), kLabelHeight,
                            SWP_NOZORDER | SWP_NOACTIVATE);
    if (CWnd* list = GetDlgItem(IDC_TEXTURE_LIST))
        list->SetWindowPos((HWND)nullptr, 3, labelBottom + 3, kListWidth, kListHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWholeRows(this, IDC_TEXTURE_LIST);
    if (m_gallery && m_gallery->GetSafeHwnd()) {
        // In a small window the area can come out with its right edge left of its left edge, so
        // width and height are held at zero or more below.
        const RECT area = GalleryArea();
        m_gallery->SetWindowPos((HWND)nullptr, area.left, area.top, std::max(0, (int)(area.right - area.left)),
                                std::max(0, (int)(area.bottom - area.top)), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// WM_SIZE also arrives while the window is being created, before the gallery and the controls are
// there; Layout copes by testing each of them.
void CTextureDlg::OnSize(UINT type, int cx, int cy)
{
    Default();
    Layout();
}

// Settles which folder to show, fills the gallery from it, and then brings label, path combo and
// the Home and Up buttons into line. Callers assign the current folder first. The steps may
// replace that folder, so it is read again after each of them.
void CTextureDlg::RefreshGallery()
{
    CString folder = GetCurrentFolder();
    // A folder that is empty now and was empty at the last refresh gives way to the desktop.
    if (folder.IsEmpty() && m_previousFolder == folder)
        AssignCurrentFolder(GetDesktopFolder());
    CString backgrounds;
    backgrounds.LoadString(IDS_TEXTURE_BACKGROUNDS);
    folder = GetCurrentFolder();
    // Trimmed on a copy, because a trailing backslash would leave nothing after the last separator
    // to compare.
    CString last = folder;
    CFileUtils::RemoveTrailingBackslash(last);
    const int slash = last.ReverseFind('\\');
    // The folder is judged by its last part alone. If the string resource is "Backgrounds",
    // "D:\Art\Backgrounds\" is trimmed, yields "Backgrounds", and is replaced by the home folder.
    // A path without a backslash gives slash -1, so Mid(0) compares the whole text.
    if (!backgrounds.IsEmpty() && last.Mid(slash + 1).CompareNoCase(backgrounds) == 0)
        AssignCurrentFolder(GetHomeFolder());
    // A folder the gallery refuses is replaced by the home folder, which is tried once; the result
    // of that second try is not checked.
    if (m_gallery && m_gallery->GetSafeHwnd() && !m_gallery->SetFolder(GetCurrentFolder())) {
        AssignCurrentFolder(GetHomeFolder());
        m_gallery->SetFolder(GetCurrentFolder());
    }
    if (CWnd* label = GetDlgItem(IDC_TEXTURE_FOLDER_LABEL))
        ::SetWindowTextA(label->GetSafeHwnd(),
                         ElidePath(label->GetSafeHwnd(), CString(" ") + CFileUtils::MakeDisplayPath(GetCurrentFolder())));
    if (m_pathCombo)
        m_pathCombo->SetPath(GetCurrentFolder());
    // Home is disabled when already there, ignoring case. Up is disabled on the desktop, which
    // counts as the top.
    EnableItem(IDC_TEXTURE_HOME, GetCurrentFolder().CompareNoCase(GetHomeFolder()) != 0);
    EnableItem(IDC_TEXTURE_UP, GetCurrentFolder() != GetDesktopFolder());
    // Kept for the empty-folder test at the start of the next call.
    m_previousFolder = GetCurrentFolder();
}

// The focus moves to the gallery because RefreshGallery may just have disabled the Up button, and
// a disabled window that holds the focus gets no keys.
void CTextureDlg::GoUpFolder()
{
    AssignCurrentFolder(TextureFill::ParentFolder(GetCurrentFolder()));
    RefreshGallery();
    if (m_gallery && m_gallery->GetSafeHwnd())
        m_gallery->SetFocus();
}

void CTextureDlg::GoHomeFolder()
{
    AssignCurrentFolder(GetHomeFolder());
    RefreshGallery();
    if (m_gallery && m_gallery->GetSafeHwnd())
        m_gallery->SetFocus();
}

// Leaves the focus where it is, unlike GoUpFolder and GoHomeFolder, so the user can keep stepping
// through the combo.
void CTextureDlg::OnPathSelected()
{
    if (!m_pathCombo)
        return;
    CString path;
    m_pathCombo->GetSelectedPath(path);
    AssignCurrentFolder(path);
    RefreshGallery();
}

// Reloads the whole page, since the current graphic may have changed while another panel was
// shown. The list is filled before a row is selected, and the row is selected before
// OnTextureSelChange reads it.
int CTextureDlg::OnActivatePanel()
{
    RefreshGallery();
    FillTextureList();
    COptions* record = GetPanelServices().GetOptions();
    // A graphic with fewer textures pulls the slot back to its last one: slot 4 with three
    // textures becomes slot 2. With no textures the index is left alone.
    if (record && record->GetNumberOfTextures() && m_currentTexture >= record->GetNumberOfTextures())
        m_currentTexture = record->GetNumberOfTextures() - 1;
    CListBox* list = static_cast<CListBox*>(GetDlgItem(IDC_TEXTURE_LIST));
    // FillTextureList has selected the record's own current texture. The panel's slot replaces it
    // here, and OnTextureSelChange then writes that slot into the record.
    if (list && record && record->HasTextures())
        list->SetCurSel((int)m_currentTexture);
    // InitTextureColours appends one line per slot, so without this clearing the entries would
    // pile up and no longer match the slot numbers.
    m_fractalLines.clear();
    InitTextureColours();
    OnTextureSelChange();
    COLORREF colour = 0;
    if (record && m_gallery && IsBackgroundTexture(0) && record->GetTextureColour(0, colour))
        m_gallery->SetPlainColour(colour, true);
    Layout();
    if (m_gallery && m_gallery->GetSafeHwnd()) {
        m_gallery->ShowWindow(SW_SHOW);
        m_gallery->SetFocus();
    } else if (list) {
        list->SetFocus();
    }
    // Has to follow OnTextureSelChange, which shows or hides the reset mark by itself; called
    // earlier, hiding these controls for the photo handler would be partly undone.
    ShowScaleAngleControls(!GetPanelServices().IsPhotoHandlerActive());
    EnableItem(IDC_TEXTURE_HOME, GetCurrentFolder().CompareNoCase(GetHomeFolder()) != 0);
    RepaintPreview();
    return 1;
}

void CTextureDlg::ShowScaleAngleControls(bool show)
{
    const int command = show ? SW_SHOW : SW_HIDE;
    for (int id : {IDC_TEXTURE_ANGLE_DIAL, IDC_TEXTURE_ANGLE_GROUP, IDC_TEXTURE_SCALE_SLIDER, IDC_TEXTURE_SCALE_GROUP})
        if (CWnd* item = GetDlgItem(id))
            item->ShowWindow(command);
    // The reset mark needs a dial that is both shown and enabled, so the enabled state must have
    // been set before this call.
    const bool dialShown = show && m_dial && m_dial->GetSafeHwnd() && ::IsWindowEnabled(m_dial->GetSafeHwnd());
    if (CWnd* spot = GetDlgItem(IDC_TEXTURE_ANGLE_RESET))
        spot->ShowWindow(dialShown ? SW_SHOW : SW_HIDE);
}

// Fills the list with the texture names and returns the file name of the record's current texture,
// or an empty string when there is no list or no texture.
CString CTextureDlg::FillTextureList()
{
    CListBox* list = static_cast<CListBox*>(GetDlgItem(IDC_TEXTURE_LIST));
    COptions* record = GetPanelServices().GetOptions();
    if (!list)
        return CString();
    list->ResetContent();
    if (record && record->HasTextures()) {
        list->EnableWindow(TRUE);
        for (unsigned i = 0; i < record->GetNumberOfTextures(); ++i) {
            // An invalid slot ends the list instead of being skipped: TakeListSelection uses the
            // row as the slot number, and a skipped entry would shift the rows after it.
            if (!record->IsValidTextureIndex((int)i)) {
                GetPanelServices().InternalError(660, kTextureDlgSource);
                break;
            }
            list->AddString(record->GetTextureName((int)i));
        }
        list->SetCurSel((int)record->GetCurrentTextureIndex());
        return record->GetTextureFileName((int)record->GetCurrentTextureIndex());
    }
    // Without textures a disabled list shows one explanatory entry. That row is not a slot, so
    // code that takes the selection must still check the index.
    CString none;
    none.LoadString(IDS_TEXTURE_NONE);
    list->AddString(none);
    list->EnableWindow(FALSE);
    return CString();
}

// Writes the linked colour pair of each slot back as its colours A and B and appends an empty
// fractal line for it. The caller clears m_fractalLines beforehand.
void CTextureDlg::InitTextureColours()
{
    COptions* record = GetPanelServices().GetOptions();
    if (!record)
        return;
    for (unsigned i = 0; i < record->GetNumberOfTextures(); ++i) {
        COLORREF a = 0, b = 0;
        if (record->LinkTextureColours((int)i, &a, &b)) {
            record->SetTextureColourA((int)i, a);
            record->SetTextureColourB((int)i, b);
        }
        // Added even when the slot has no linked colours, so that entry i keeps belonging to slot
        // i.
        m_fractalLines.push_back(CString());
    }
}

// False without a record or for an index out of range, so callers may pass an unchecked index.
bool CTextureDlg::IsBackgroundTexture(int index)
{
    COptions* record = GetPanelServices().GetOptions();
    return record && record->IsValidTextureIndex(index) && record->GetTextureName(index) == kBackgroundName;
}

bool CTextureDlg::IsDuotoneMode() const
{
    return m_gallery && m_gallery->IsDuotoneMode();
}

// Hands m_currentTexture on unchecked; the button handlers that call this have already tested the
// slot.
CString CTextureDlg::CurrentFillType()
{
    COptions* record = GetPanelServices().GetOptions();
    return record ? record->GetTextureFillType((int)m_currentTexture) : CString();
}

CString CTextureDlg::CurrentFileName()
{
    COptions* record = GetPanelServices().GetOptions();
    return record ? record->GetTextureFileName((int)m_currentTexture) : CString();
}

// BM_SETCHECK sends no BN_CLICKED, so showing the state does not run OnPlain, OnBitmap or
// OnDuotone. A value outside 0 to 2 clears the three buttons.
void CTextureDlg::CheckFillButton(int radio)
{
    const int ids[] = {IDC_TEXTURE_PLAIN, IDC_TEXTURE_BITMAP, IDC_TEXTURE_DUOTONE};
    for (int i = 0; i < 3; ++i)
        if (CWnd* button = GetDlgItem(ids[i]))
            button->SendMessage(BM_SETCHECK, i == radio ? BST_CHECKED : BST_UNCHECKED);
}

void CTextureDlg::EnableScaleAngle(bool enable)
{
    for (int id : {IDC_TEXTURE_SCALE_SLIDER, IDC_TEXTURE_SCALE_GROUP, IDC_TEXTURE_ANGLE_DIAL, IDC_TEXTURE_ANGLE_GROUP})
        EnableItem(id, enable ? TRUE : FALSE);
    // Remembered so that UpdateScaleAngleControls can restore the same state whenever it sets new
    // values.
    m_scaleAngleEnabled = enable ? 1 : 0;
    if (CWnd* spot = GetDlgItem(IDC_TEXTURE_ANGLE_RESET)) {
        spot->EnableWindow(enable ? TRUE : FALSE);
        spot->ShowWindow(enable ? SW_SHOW : SW_HIDE);
    }
}

// Loads the page from the slot chosen in the list: which gallery entries and buttons are offered,
// the fill mode, then scale and angle. It does not render, but it does touch the record: the
// current texture index is stored, the record is marked modified, and a fractal fill has its
// matrix written again.
void CTextureDlg::OnTextureSelChange()
{
    COptions* record = TakeListSelection();
    if (!record)
        return;
    const int texture = (int)m_currentTexture;
    if (!record->IsValidTextureIndex(texture))
        return;
    const bool background = IsBackgroundTexture(texture);
    const bool contone = record->GetHaveLoadedContoneBitmap() != 0;
    if (m_gallery) {
        // A background slot gets no Original entry, which is also why OnBitmap picks the first
        // file for it.
        m_gallery->ShowOriginalEntry(!background);
        m_gallery->ShowPlainEntry(true, false);
    }
    EnableItem(IDC_TEXTURE_PLAIN, TRUE);

    if (m_gallery) {
        COLORREF colour = 0;
        // With no contone picture an ordinary texture shows colour 0, black, as its plain entry;
        // otherwise the slot's own colour is shown if it has one.
        if (!contone && !background)
            m_gallery->SetPlainColour(0, false);
        else if (record->GetTextureColour(texture, colour))
            m_gallery->SetPlainColour(colour, false);
    }

    // Scale, angle and duotone need a loaded contone picture, a slot that is not the background,
    // and a graphic type other than 3. If one of these fails, the gallery also leaves duotone
    // mode.
    if (contone && !background && record->GetGraphicType() != kGraphicTypeNoScale) {
        EnableScaleAngle(true);
        COLORREF a = 0, b = 0;
        // The link comes first, and the colours are then read from the record's slot, not from a
        // and b.
        record->LinkTextureColours(texture, &a, &b);
        if (m_gallery)
            m_gallery->SetDuotoneColours(record->GetTextureColourA(texture), record->GetTextureColourB(texture));
        EnableItem(IDC_TEXTURE_DUOTONE, TRUE);
    } else {
        EnableScaleAngle(false);
        if (m_gallery)
            m_gallery->LeaveDuotoneMode();
        EnableItem(IDC_TEXTURE_DUOTONE, FALSE);
    }

    const CString fillType = record->GetTextureFillType(texture);
    const CString file = record->GetTextureFileName(texture);
    // Cleared before the fill type is examined; the Clouds branch sets it again. WriteFillMatrix
    // reads it to decide whether fractal values belong in the matrix.
    m_fractalFill = 0;
    // The order of these tests matters: a bitmap fill with a file is caught before the later test
    // that takes a bitmap fill without one as the original picture. Clouds types are recognised
    // last, by substring. A fill type that matches nothing leaves buttons and gallery as they are.
    if (fillType == TextureFill::kContoneBitmap) {
        CheckFillButton(kRadioDuotone);
        if (m_gallery)
            m_gallery->EnterDuotoneMode();
        if (!file.IsEmpty())
            SelectGalleryFile(file);
        else if (m_gallery)
            m_gallery->SelectFixedEntry(TEXTURE_KIND_ORIGINAL);
    } else if (fillType == TextureFill::kBitmap && !file.IsEmpty()) {
        CheckFillButton(kRadioBitmap);
        if (m_gallery)
            m_gallery->LeaveDuotoneMode();
        SelectGalleryFile(file);
    } else if (fillType == TextureFill::kFlat) {
        CheckFillButton(kRadioPlain);
        if (m_gallery) {
            m_gallery->LeaveDuotoneMode();
            m_gallery->SelectFixedEntry(TEXTURE_KIND_PLAIN);
        }
    } else if (fillType == TextureFill::kBitmap) {
        CheckFillButton(kRadioBitmap);
        if (m_gallery) {
            m_gallery->LeaveDuotoneMode();
            m_gallery->SelectFixedEntry(TEXTURE_KIND_ORIGINAL);
        }
    } else if (ContainsNoCase(fillType, "Clouds")) {
        SelectGalleryFile(file);
        const bool duotone = ContainsNoCase(fillType, "CONBMP");
        CheckFillButton(duotone ? kRadioDuotone : kRadioBitmap);
        if (m_gallery) {
            if (duotone)
                m_gallery->EnterDuotoneMode();
            else
                m_gallery->LeaveDuotoneMode();
        }
        // The number is taken from the file name and held at 1 or more, so a result of 0 becomes
        // fractal 1.
        m_fractalNumber = std::max(1, TextureFill::FractalNumberOf(file));
        m_fractalFill = 1;
    }

    // Scale and angle are read into the members first, because both the controls and
    // WriteFillMatrix take them from there.
    TextureFill::ReadFillMatrix(record->GetTextureMatrix(texture), &m_scale, &m_angle);
    UpdateScaleAngleControls();
    // Rebuilds the matrix with the values line of this fractal. Through LoadFractalValues this can
    // also set the slot's two colours.
    if (m_fractalFill)
        WriteFillMatrix();
    if (m_gallery && m_gallery->GetSafeHwnd())
        m_gallery->Invalidate(FALSE);
}

// Splits the path at the last backslash for the gallery: "C:\Art\Wood.bmp" gives folder "C:\Art"
// and name "Wood.bmp". Without a backslash the folder is empty and the whole text is the name.
void CTextureDlg::SelectGalleryFile(const CString& path)
{
    if (!m_gallery)
        return;
    CString absolute = CFileUtils::MakeAbsolutePath(path);
    const int slash = absolute.ReverseFind('\\');
    const CString folder = slash >= 0 ? absolute.Left(slash) : CString();
    const CString name = slash >= 0 ? absolute.Mid(slash + 1) : absolute;
    m_gallery->SelectFile(folder, name);
}

// Makes the selected row the current slot, in the panel and in the record, and marks the record
// modified. Returns null, changing nothing, when there is no record or no list. The row is not
// checked against the record's slots; callers do that.
COptions* CTextureDlg::TakeListSelection()
{
    COptions* record = GetPanelServices().GetOptions();
    CListBox* list = static_cast<CListBox*>(GetDlgItem(IDC_TEXTURE_LIST));
    if (!record || !list)
        return nullptr;
    const int selection = list->GetCurSel();
    // GetCurSel returns -1 when no row is selected, which counts as slot 0 here.
    m_currentTexture = selection < 0 ? 0u : (unsigned)selection;
    record->SetCurrentTextureIndex(m_currentTexture);
    record->SetModified();
    return record;
}

// Both pointers are written even when the result is false, and one may then be null, so they are
// for use after a true result.
bool CTextureDlg::CurrentTextureValid(COptions** record, COperationsManager** manager)
{
    CPanelServices& services = GetPanelServices();
    *record = services.GetOptions();
    *manager = services.GetOperationsManager();
    return *record && *manager && (*record)->IsValidTextureIndex((int)m_currentTexture);
}

// Notifies the manager of a new fill and renders the preview. The validity test looks at
// m_currentTexture, so texture must be that same slot, as it is for the callers here. Ordinary
// slots render with word 0; slot 0 and background slots get one of the background words.
void CTextureDlg::RenderTextureChange(int texture, bool emptyFile)
{
    COptions* record = nullptr;
    COperationsManager* manager = nullptr;
    if (!CurrentTextureValid(&record, &manager))
        return;
    DWORD word = 0;
    if (texture == 0 || IsBackgroundTexture(texture)) {
        word = record->GetGraphicType() == kGraphicTypeBackground ? kBackgroundRenderWord : kBackgroundRenderWordKeep;
        // A background without a file must not keep the bitmap of its former fill.
        if (emptyFile)
            record->SetUserBitmap(0, 0, nullptr);
    }
    CPanelServices& services = GetPanelServices();
    services.BeginWaitCursor();
    record->SetRenderQuality(0);
    record->SetModified();
    // The notification comes before the render. Its second argument is 0 because RenderWithFlags
    // follows; ApplyTexture passes 1 and makes no such call.
    manager->NotifyTextureChanged(record, 0, 0);
    RenderWithFlags(1, word);
    services.EndWaitCursor();
}

// Takes a file path in spite of its name and derives the fill type from it. The type is stored
// first, then the file name, and the render comes last so that it sees both.
void CTextureDlg::SelectFillType(const CString& given)
{
    COptions* record = TakeListSelection();
    if (!record)
        return;
    const int texture = (int)m_currentTexture;
    // A lone backslash is the callers' way of saying "no file", as for the plain entry.
    const CString file = given == "\\" ? CString() : given;

    const TextureFill::FillChoice choice = TextureFill::ChooseFill(
        file, IsBackgroundTexture(texture), record->GetHaveLoadedContoneBitmap() != 0, IsDuotoneMode());
    // Reset before the choice is carried out, so a picture chosen after a fractal does not get
    // fractal values in its matrix.
    m_fractalFill = 0;
    CheckFillButton(choice.radio);
    if (choice.fractal) {
        // ApplyFractalFill reads both members, so they are set before the call. It stores the
        // Clouds type itself, which is why choice.fillType is used in the other branch alone.
        m_fractalNumber = choice.fractalNumber;
        m_fractalFill = 1;
        ApplyFractalFill();
    } else if (record->IsValidTextureIndex(texture)) {
        record->SetTextureFillType(texture, choice.fillType);
    }

    if (GetPanelServices().GetOperationsManager() && record->IsValidTextureIndex(texture)) {
        record->SetTextureFileName(texture, file);
        RenderTextureChange(texture, file.IsEmpty());
    }
    UpdateScaleAngleControls();
}

// Relies on m_fractalNumber and m_fractalFill being set. The matrix is written first because the
// next call notifies the manager, which should find type and matrix together.
void CTextureDlg::ApplyFractalFill()
{
    COptions* record = nullptr;
    COperationsManager* manager = nullptr;
    if (!m_gallery || !CurrentTextureValid(&record, &manager))
        return;
    WriteFillMatrix();
    SetFillTypeAndApply(IsDuotoneMode() ? TextureFill::kCloudsContone : TextureFill::kCloudsBitmap);
}

void CTextureDlg::SetFillTypeAndApply(const char* fillType)
{
    COptions* record = GetPanelServices().GetOptions();
    if (!record || !record->IsValidTextureIndex((int)m_currentTexture))
        return;
    record->SetTextureFillType((int)m_currentTexture, fillType);
    record->SetCurrentTextureIndex(m_currentTexture);
    record->SetModified();
    ApplyTexture(true);
}

// Notifies the manager that the current slot changed, without choosing a type or writing the
// matrix; callers do that first. Delayed slider and dial changes pass false, so no wait cursor
// appears while the user is still moving the control.
void CTextureDlg::ApplyTexture(bool withWait)
{
    COptions* record = nullptr;
    COperationsManager* manager = nullptr;
    if (!CurrentTextureValid(&record, &manager))
        return;
    CPanelServices& services = GetPanelServices();
    if (withWait)
        services.BeginWaitCursor();
    record->SetRenderQuality(0);
    record->SetModified();
    manager->NotifyTextureChanged(record, 1, 0);
    if (withWait)
        services.EndWaitCursor();
}

// Packs m_scale, m_angle and, for a fractal, its values line into the slot's matrix text. It reads
// the members, not the controls, so a handler must store the new scale or angle before calling it.
void CTextureDlg::WriteFillMatrix()
{
    COptions* record = GetPanelServices().GetOptions();
    if (!record || !record->IsValidTextureIndex((int)m_currentTexture))
        return;
    CString line;
    // Slot 0 gets no fractal values, even for a fractal fill; its line stays empty.
    if (m_fractalFill && m_currentTexture != 0) {
        line = LoadFractalValues(m_fractalNumber);
        // The lines exist once OnActivatePanel has run; until then, or for a slot beyond them, the
        // line goes into the matrix without being remembered.
        if (m_currentTexture < m_fractalLines.size())
            m_fractalLines[m_currentTexture] = line;
    }
    record->SetTextureMatrix((int)m_currentTexture, TextureFill::FormatFillMatrix(m_scale, m_angle, line));
}

// Reads line n of the fractal file and also sets the slot's two colours: in duotone mode from the
// colours the user has, otherwise from the line. The line is returned whether or not colours were
// set.
CString CTextureDlg::LoadFractalValues(int n)
{
    CPanelServices& services = GetPanelServices();
    const CString line = TextureFill::ReadFractalLine(services.GetRootPath() + kFractalValuesFile, n);
    COptions* record = services.GetOptions();
    COperationsManager* manager = services.GetOperationsManager();
    const int texture = (int)m_currentTexture;
    int indexA = -1, indexB = -1;
    if (!record || !record->GetTextureColourIndices(texture, &indexA, &indexB))
        return line;
    // The notification does not carry a colour index, so announce makes the changed colour the
    // record's current one. Each path that announces puts the saved index back.
    const unsigned savedIndex = record->GetCurrentColourIndex();
    auto announce = [&](int index) {
        record->SetCurrentColourIndex((unsigned)index);
        record->SetModified();
        if (manager)
            manager->NotifyColourChanged(record, 0, 0);
    };
    // Duotone keeps the user's own pair: colours A and B of the texture are copied into the colour
    // entries and the colours in the line are ignored.
    if (IsDuotoneMode() && indexA >= 0 && indexB >= 0) {
        record->SetColourNameShown(indexA, true);
        record->SetColourNameShown(indexB, true);
        record->SetColourPropertyValue(indexA, record->GetTextureColourA(texture));
        record->SetColourPropertyValue(indexB, record->GetTextureColourB(texture));
        announce(indexA);
        announce(indexB);
        record->SetCurrentColourIndex(savedIndex);
        return line;
    }
    COLORREF a = 0, b = 0;
    // A line without two colours (or no line at all) leaves the slot's colours as they are.
    if (!TextureFill::FractalColours(line, &a, &b))
        return line;
    // Called for its effect alone, hence the null arguments. The indices are read again afterwards
    // because linking may have changed them, and both must be valid before they are written to.
    record->LinkTextureColours(texture, nullptr, nullptr);
    if (!record->GetTextureColourIndices(texture, &indexA, &indexB) || indexA < 0 || indexB < 0)
        return line;
    record->SetColourPropertyValue(indexA, a);
    record->SetColourPropertyValue(indexB, b);
    // Colours taken from the file have their names hidden, whereas the user's pair above has them
    // shown.
    record->SetColourNameShown(indexA, false);
    record->SetColourNameShown(indexB, false);
    announce(indexA);
    announce(indexB);
    record->SetCurrentColourIndex(savedIndex);
    return line;
}

// Drops the background's bitmap and texture string, then announces colour 0. That colour is made
// current for the notification alone, and the former index is restored after it.
void CTextureDlg::ClearBackgroundImage()
{
    COptions* record = nullptr;
    COperationsManager* manager = nullptr;
    if (!CurrentTextureValid(&record, &manager))
        return;
    record->SetUserBitmap(0, 0, nullptr);
    record->SetCurrentTextureString(CString());
    const unsigned saved = record->GetCurrentColourIndex();
    record->SetCurrentColourIndex(0);
    record->SetModified();
    manager->NotifyColourChanged(record, 0, 0);
    record->SetCurrentColourIndex(saved);
}

void CTextureDlg::OnPlain()
{
    COptions* record = GetPanelServices().GetOptions();
    if (!record || !record->IsValidTextureIndex((int)m_currentTexture))
        return;
    // Already flat: returning here avoids a needless render.
    if (CurrentFillType() == TextureFill::kFlat)
        return;
    CGalleryItem* plain = m_gallery ? m_gallery->SelectFixedEntry(TEXTURE_KIND_PLAIN) : nullptr;
    record->SetTextureFillType((int)m_currentTexture, TextureFill::kFlat);
    if (IsBackgroundTexture((int)m_currentTexture))
        ClearBackgroundImage();
    // Passes on the path of the gallery's plain entry, or the "no file" mark when there is no such
    // entry. SelectFillType stores the result and renders.
    SelectFillType(plain ? plain->m_folder + "\\" + plain->m_fileName : CString("\\"));
}

// Switches the slot to a picture fill. Coming from a flat fill it picks a starting entry and
// stops; otherwise it leaves duotone mode and applies the present file again.
void CTextureDlg::OnBitmap()
{
    COptions* record = GetPanelServices().GetOptions();
    const int texture = (int)m_currentTexture;
    if (!record || !record->IsValidTextureIndex(texture))
        return;
    CString fillType = CurrentFillType();
    if (fillType == TextureFill::kFlat) {
        if (m_gallery) {
            if (IsBackgroundTexture(texture))
                m_gallery->SelectFirstFile();
            else
                m_gallery->SelectFixedEntry(TEXTURE_KIND_ORIGINAL);
        }
        WriteFillMatrix();
        // A fractal keeps its Clouds type at this point, as kBitmap would turn it into an ordinary
        // picture.
        if (!m_fractalFill)
            SetFillTypeAndApply(TextureFill::kBitmap);
        if (m_gallery)
            m_gallery->LeaveDuotoneMode();
        CheckFillButton(kRadioBitmap);
        return;
    }
    WriteFillMatrix();
    if (!m_fractalFill)
        SetFillTypeAndApply(TextureFill::kBitmap);
    // Must come before SelectFillType, which asks IsDuotoneMode. A duotone fractal chosen again as
    // a fractal then ends up with kCloudsBitmap.
    if (m_gallery)
        m_gallery->LeaveDuotoneMode();
    fillType = CurrentFillType();
    const CString file = CurrentFileName();
    // The file is applied again if there is one and the fill is Clouds or bitmap. A bitmap fill
    // with an empty name, for example, just gets its button checked.
    if (!(ContainsNoCase(fillType, "Clouds") && !file.IsEmpty()) && !(fillType == TextureFill::kBitmap && !file.IsEmpty())) {
        CheckFillButton(kRadioBitmap);
        return;
    }
    SelectFillType(file);
}

// The counterpart of OnBitmap, except that a slot coming from a flat fill does not stop early but
// goes on to the file test below.
void CTextureDlg::OnDuotone()
{
    COptions* record = GetPanelServices().GetOptions();
    const int texture = (int)m_currentTexture;
    if (!record || !record->IsValidTextureIndex(texture))
        return;
    CString fillType = CurrentFillType();
    if (fillType == TextureFill::kFlat && m_gallery)
        m_gallery->SelectFixedEntry(TEXTURE_KIND_ORIGINAL);
    WriteFillMatrix();
    if (!m_fractalFill)
        SetFillTypeAndApply(TextureFill::kContoneBitmap);
    // Entered before SelectFillType, so that the choice made there sees duotone mode and a fractal
    // gets kCloudsContone.
    if (m_gallery)
        m_gallery->EnterDuotoneMode();
    fillType = CurrentFillType();
    const CString file = CurrentFileName();
    if (!(ContainsNoCase(fillType, "Clouds") && !file.IsEmpty()) &&
        !(fillType == TextureFill::kContoneBitmap && !file.IsEmpty())) {
        CheckFillButton(kRadioDuotone);
        return;
    }
    SelectFillType(file);
}

// Shortens a path inside the root folder, ignoring case: with root "C:\App\",
// "c:\app\Textures\Wood.bmp" becomes "Textures\Wood.bmp". Paths elsewhere, or an empty root, come
// back unchanged.
CString CTextureDlg::RelativeToRoot(const CString& path)
{
    const CString root = GetPanelServices().GetRootPath();
    if (!root.IsEmpty() && path.Left(root.GetLength()).CompareNoCase(root) == 0)
        return path.Mid(root.GetLength());
    return path;
}

LRESULT CTextureDlg::OnGalleryNotify(WPARAM wParam, LPARAM action)
{
    // The message hands over a heap-allocated item, and the smart pointer frees it on each way
    // out, including for actions that are ignored. The sender must not use it after sending.
    std::unique_ptr<CGalleryItem> item(reinterpret_cast<CGalleryItem*>(wParam));
    if (!item || action != GALLERY_ACTION_CLICK)
        return 0;
    CPanelServices& services = GetPanelServices();
    COptions* record = services.GetOptions();
    CListBox* list = static_cast<CListBox*>(GetDlgItem(IDC_TEXTURE_LIST));
    // A missing selection is refused here, while TakeListSelection would take it as slot 0.
    const bool validSelection = record && list && list->GetCurSel() >= 0 &&
                                record->IsValidTextureIndex(list->GetCurSel());
    const int kind = item->m_kind;
    // The original picture is stored as an empty file name, with the fill type following the
    // gallery's present mode.
    if (kind == TEXTURE_KIND_ORIGINAL) {
        if (validSelection) {
            const int texture = list->GetCurSel();
            m_currentTexture = (unsigned)texture;
            m_fractalFill = 0;
            record->SetTextureFileName(texture, CString());
            const bool duotone = IsDuotoneMode();
            record->SetTextureFillType(texture, duotone ? TextureFill::kContoneBitmap : TextureFill::kBitmap);
            CheckFillButton(duotone ? kRadioDuotone : kRadioBitmap);
            RenderTextureChange(texture, true);
        }
    } else if (kind & kGalleryKindOpensLocation) {
        // Opening a folder only browses: the record and the slot stay as they are.
        services.BeginWaitCursor();
        SetCurrentFolder(item->m_folder);
        RefreshGallery();
        services.EndWaitCursor();
    } else if (kind == GALLERY_KIND_FILE || kind == (GALLERY_KIND_FILE | TEXTURE_KIND_DUOTONE) || kind == TEXTURE_KIND_PLAIN) {
        const CString path = RelativeToRoot(item->m_folder + "\\" + item->m_fileName);
        if (validSelection) {
            const int texture = list->GetCurSel();
            m_currentTexture = (unsigned)texture;
            // Besides the plain entry itself, an item whose folder is a lone backslash counts as
            // plain while no contone picture is loaded.
            const bool plain = kind == TEXTURE_KIND_PLAIN ||
                               (!record->GetHaveLoadedContoneBitmap() && item->m_folder == "\\");
            if (plain) {
                CheckFillButton(kRadioPlain);
                if (record->GetTextureFillType(texture) != TextureFill::kFlat) {
                    record->SetTextureFillType(texture, TextureFill::kFlat);
                    if (IsBackgroundTexture(texture))
                        ClearBackgroundImage();
                } else {
                    // Already plain: nothing changes.
                    if (m_gallery && m_gallery->GetSafeHwnd())
                        m_gallery->SetFocus();
                    return 0;
                }
            } else if (record->GetHaveLoadedContoneBitmap() && (kind & TEXTURE_KIND_DUOTONE)) {
                // Provisional: SelectFillType below chooses again from the path and stores its own
                // type. m_fractalFill still describes the former fill here.
                record->SetTextureFillType(texture, m_fractalFill ? TextureFill::kCloudsContone : TextureFill::kContoneBitmap);
                CheckFillButton(kRadioDuotone);
            } else {
                record->SetTextureFillType(texture, TextureFill::kBitmap);
                CheckFillButton(kRadioBitmap);
            }
            SelectFillType(plain ? CString("\\") : path);
        }
    }
    if (m_gallery && m_gallery->GetSafeHwnd())
        m_gallery->SetFocus();
    return 0;
}

// Copies the members to the controls, not the other way round. The dial shows whole degrees, so
// 45.7 appears as 45 while m_angle keeps its fraction.
void CTextureDlg::UpdateScaleAngleControls()
{
    if (m_dial && m_dial->GetSafeHwnd()) {
        m_dial->SetDegrees((int)m_angle, 0);
        m_dial->EnableWindow(m_scaleAngleEnabled ? TRUE : FALSE);
    }
    EnableItem(IDC_TEXTURE_ANGLE_RESET, m_scaleAngleEnabled ? TRUE : FALSE);
    if (m_scaleSlider.GetSafeHwnd()) {
        m_scaleSlider.SetPos(TextureFill::SliderPositionOfScale(m_scale));
        m_scaleSlider.EnableWindow(m_scaleAngleEnabled ? TRUE : FALSE);
    }
}

// Restarts the wait at each move, so a change is applied after a pause. Kind 1 is the scale slider
// and kind 2 the dial; it is stored before the fallback below, which reads it.
void CTextureDlg::StartDelayTimer(int kind)
{
    StopDelayTimer();
    m_delayKind = kind;
    m_delayDone = 0;
    CPanelServices& services = GetPanelServices();
    // The wait follows the last full render, so slow graphics are redrawn less often: 250 gives a
    // period of 250, and 0 is raised to 1.
    const UINT period = std::max<std::uint32_t>(1, LastFullRenderTime);
    m_delayTimer = services.HasTimerService() ? services.AllocTimer(this, period) : 0;
    // Without a timer the pause cannot be waited for: the change is applied now rather than
    // left waiting for a tick that never comes.
    if (!m_delayTimer)
        ApplyDelayedChange();
}

// Frees the timer the way it was obtained if the service is there, else through KillTimer. The id
// is cleared even without a window, since a nonzero id means that a change is waiting.
void CTextureDlg::StopDelayTimer()
{
    if (m_delayTimer && GetSafeHwnd()) {
        CPanelServices& services = GetPanelServices();
        if (services.HasTimerService())
            services.FreeTimer(this, static_cast<UINT>(m_delayTimer));
        else
            KillTimer(m_delayTimer);
    }
    m_delayTimer = 0;
}

void CTextureDlg::ApplyDelayedChange()
{
    // The slider is read now, at the end of the pause. The angle needs no reading, because
    // OnDialChanged has already stored it.
    if (m_delayKind == 1 && m_scaleSlider.GetSafeHwnd())
        m_scale = TextureFill::ScaleOfSliderPosition(m_scaleSlider.GetPos());
    m_delayDone = 1;
    WriteFillMatrix();
    // Makes the delay one-shot; a timer left running would apply the same change again.
    StopDelayTimer();
    ApplyTexture(false);
    m_delayKind = 0;
}

// A nonzero timer means a slider or dial move has not been applied yet; otherwise there is nothing
// to do.
void CTextureDlg::ApplyPendingEdit()
{
    if (m_delayTimer)
        ApplyDelayedChange();
}

void CTextureDlg::OnHScroll(UINT code, UINT position, CWnd* bar)
{
    if (!bar || bar->GetSafeHwnd() != m_scaleSlider.GetSafeHwnd()) {
        Default();
        return;
    }
    // The end of a drag applies the final position at once. The timer is stopped first so that the
    // same change does not follow a second time.
    if (code == SB_ENDSCROLL) {
        m_delayDone = 1;
        StopDelayTimer();
        m_scale = TextureFill::ScaleOfSliderPosition(m_scaleSlider.GetPos());
        WriteFillMatrix();
        ApplyTexture(true);
        m_delayKind = 0;
        return;
    }
    StartDelayTimer(1);
}

// Timers other than the delay go to the default handling; with no delay running m_delayTimer is 0,
// so that holds for each id.
void CTextureDlg::OnTimer(UINT_PTR id)
{
    if (!m_delayTimer || id != m_delayTimer) {
        Default();
        return;
    }
    ApplyDelayedChange();
}

void CTextureDlg::OnDialChanged()
{
    // Only changes made by the user count. When UpdateScaleAngleControls sets the dial while the
    // focus is elsewhere, a notice from it is ignored and m_angle keeps its fraction.
    if (!m_dial || ::GetFocus() != m_dial->GetSafeHwnd())
        return;
    m_angle = m_dial->GetDegrees();
    StartDelayTimer(2);
}

// Takes over the angle without writing it to the record; a delay still running will write it.
void CTextureDlg::OnDialLostFocus()
{
    if (m_dial)
        m_angle = m_dial->GetDegrees();
}

// Applies the angle last stored in m_angle right away, with the wait cursor, instead of going
// through the delay.
void CTextureDlg::OnDialReleased()
{
    WriteFillMatrix();
    ApplyTexture(true);
}

void CTextureDlg::OnDialKeyStep()
{
    WriteFillMatrix();
    ApplyTexture(true);
}

// Uses the same item test as OnLButtonDown, so the area that reacts to the mouse matches the one
// that resets the angle.
BOOL CTextureDlg::HitTestHotSpot(int x, int y)
{
    return IsNearItem(x, y, IDC_TEXTURE_ANGLE_RESET) ? TRUE : FALSE;
}

void CTextureDlg::OnMouseMove(UINT flags, CPoint point)
{
    CWnd* spot = GetDlgItem(IDC_TEXTURE_ANGLE_RESET);
    if (spot && ::IsWindowEnabled(spot->GetSafeHwnd()) && spot->IsWindowVisible())
        TrackHotSpot(point.x, point.y);
    Default();
}

void CTextureDlg::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_dial && IsNearItem(point.x, point.y, IDC_TEXTURE_ANGLE_RESET)) {
        m_dial->SetDegrees(0, 0);
        // Set by hand because OnDialChanged ignores the dial while it lacks the focus, and
        // WriteFillMatrix reads this member.
        m_angle = 0;
        WriteFillMatrix();
        ApplyTexture(true);
    }
    Default();
}

// The base class paints first and the mark is drawn over it through a separate device context.
// Nothing is added when the mark is enabled or the dial is hidden.
void CTextureDlg::OnPaint()
{
    COptionsDlg::OnPaint();
    CWnd* spot = GetDlgItem(IDC_TEXTURE_ANGLE_RESET);
    if (!spot || !m_dial || !m_dial->IsWindowVisible() || ::IsWindowEnabled(spot->GetSafeHwnd()))
        return;
    // The reset mark is drawn embossed while it cannot be used.
    RECT rect;
    spot->GetWindowRect(&rect);
    ScreenToClient(&rect);
    HDC dc = ::GetDC(GetSafeHwnd());
    if (!dc)
        return;
    // Grey is filled first, then white one pixel further right and down. With left and top at 10
    // the white starts at 11, which leaves a grey line along the left and top edges. The white
    // brush is a stock object and is not deleted.
    HBRUSH grey = ::CreateSolidBrush(::GetSysColor(COLOR_BTNSHADOW));
    ::FillRect(dc, &rect, grey);
    ::DeleteObject(grey);
    ::OffsetRect(&rect, 1, 1);
    ::FillRect(dc, &rect, (HBRUSH)::GetStockObject(WHITE_BRUSH));
    ::ReleaseDC(GetSafeHwnd(), dc);
}

// The gallery starts right of the list or of the scale group, whichever reaches further: the list
// ends at 3 + 90 = 93, so a group ending at 150 puts the gallery at 154. The area may have no
// width in a small window; Layout allows for that.
RECT CTextureDlg::GalleryArea()
{
    RECT client = {0, 0, 0, 0};
    GetClientRect(&client);
    int left = 3 + kListWidth;
    if (CWnd* group = GetDlgItem(IDC_TEXTURE_SCALE_GROUP)) {
        RECT rect;
        group->GetWindowRect(&rect);
        ScreenToClient(&rect);
        left = std::max(left, (int)rect.right);
    }
    const RECT area = {left + 4, 2 + kLabelHeight + 3, client.right, client.bottom};
    return area;
}

void CTextureDlg::OnDropFiles(HDROP drop)
{
    char first[MAX_PATH] = {};
    // The index 0xFFFFFFFF asks for the number of files. Just the first one is used, and its name
    // is copied before DragFinish frees the drop data.
    const UINT count = ::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    const bool named = count > 0 && ::DragQueryFileA(drop, 0, first, sizeof first) > 0;
    ::DragFinish(drop);
    if (named)
        AddDroppedFile(first);
}

namespace {

// Whether two files hold the same bytes; false when either cannot be read.
bool SameFileBytes(const CString& first, const CString& second)
{
    std::FILE* a = FileSystem::OpenStream(first, "rb");
    std::FILE* b = a ? FileSystem::OpenStream(second, "rb") : nullptr;
    bool same = a && b;
    while (same) {
        char left[4096], right[4096];
        // Compared in blocks of 4096 bytes, where a short block marks the end: 10000 bytes are
        // read as 4096, 4096 and 1808. At exactly 8192 bytes a third read returns 0 from both
        // files and ends the loop. Different lengths show up as different read counts.
        const std::size_t n = std::fread(left, 1, sizeof left, a);
        same = std::fread(right, 1, sizeof right, b) == n && std::memcmp(left, right, n) == 0;
        if (n < sizeof left)
            break;
    }
    // A read error also gives a short block and would pass for the end of the file, so both
    // streams are checked before the files are called equal.
    if (same)
        same = !std::ferror(a) && !std::ferror(b);
    if (a)
        std::fclose(a);
    if (b)
        std::fclose(b);
    return same;
}

// A copy of source as the new file target, through the file layer; false, with nothing written,
// when a file or folder of that name is there already.
bool CopyAsNewFile(const CString& source, const CString& target)
{
    FileSystem::Status status;
    return !FileSystem::GetStatus(target, status) && FileSystem::CopyWholeFile(source, target);
}

}  // namespace

// After the user agrees, copies the dropped picture into the folder the gallery shows and makes
// the copy the current slot's fill. If no copy can be made, the slot uses the dropped file itself.
void CTextureDlg::AddDroppedFile(const CString& path)
{
    CPanelServices& services = GetPanelServices();
    if (services.AskQuestionWithPath(IDS_TEXTURE_ADD_DROPPED, services.GetProductName(), IDS_TEXTURE_ADD,
                                     IDS_TEXTURE_DONT_ADD) != IDS_TEXTURE_ADD)
        return;
    if (!TextureFill::IsTexturePicture(path)) {
        services.ShowWarning(IDS_TEXTURE_UNABLE_TO_APPLY);
        RedrawNow();
        return;
    }
    const int slash = path.ReverseFind('\\');
    CString name = slash >= 0 ? path.Mid(slash + 1) : path;
    CString copy = CFileUtils::WithBackslash(GetCurrentFolder()) + name;
    // A picture of that name in the folder already is kept, never overwritten. When it is the
    // same picture it is used; another picture of the same name is not the user's: the dropped
    // one is stored beside it under a free numbered name. The texture names the copy in the
    // library, so it stays when the dropped file goes away.
    bool usable = CopyAsNewFile(path, copy) ||
                  (CFileUtils::FileExists(copy) && SameFileBytes(path, copy));
    // A numbered name is tried just when the name is taken by other contents. If the copy failed
    // for another reason, such as a read-only folder, no file is there and this step is skipped.
    if (!usable && CFileUtils::FileExists(copy)) {
        const CString numbered = CFileUtils::MakeUniqueFileName(copy);
        if (!numbered.IsEmpty() && CopyAsNewFile(path, numbered)) {
            copy = numbered;
            // The gallery selects by name at the end, so the name has to follow the numbered copy.
            name = copy.Mid(copy.ReverseFind('\\') + 1);
            usable = true;
        }
    }
    if (!usable) {
        // The folder does not take it (read-only, full, gone): the texture uses the dropped file
        // where it is, and the user hears that the library did not get a copy.
        services.ShowWarning(IDS_TEXTURE_NOT_WRITTEN);
        copy = path;
    }
    // The gallery is refilled first, so that the new file is listed by the time it is selected.
    RefreshGallery();
    SelectFillType(RelativeToRoot(copy));
    if (m_gallery) {
        CString folder = GetCurrentFolder();
        // The gallery gets the folder without a trailing backslash, the same form
        // SelectGalleryFile passes.
        CFileUtils::RemoveTrailingBackslash(folder);
        m_gallery->SelectFile(folder, name);
    }
}

// Lets the base class handle the menu command first, then copies a texture if the menu names a
// style file. Commands without such a file end at the test below.
void CTextureDlg::OnTexturePropertyCommand(UINT id)
{
    COptionsDlg::OnPropertyCommand(id);
    COptions* record = GetPanelServices().GetOptions();
    CPropertiesMenu* menu = GetMenuServices().GetPropertiesMenu();
    if (!record || record->GetNumberOfTextures() == 0 || !menu || menu->GetStyleFile().IsEmpty())
        return;
    // The other style's texture lands in a copy first: only its texture group reaches the
    // graphic, whatever else the file carries.
    COptions style;
    // Starting from a full copy of the record means that, if the command is not one of the three
    // texture entries, the copy back returns the graphic's own textures unchanged.
    record->CopyTo(style, 0, kChangeAll);
    // The reader puts the file's slot into the record's current texture: the one shown here.
    style.SetCurrentTextureIndex(m_currentTexture);
    const int kind = menu->GetEntryKind(id);
    // The entry kind gives the slot in the style file, counted from 0: kPropertyTexture1 stands
    // for slot 0.
    if (kind >= kPropertyTexture1 && kind <= kPropertyTexture3)
        style.LoadStyleFile(menu->GetStyleFile(), kChangeTextures, kind - kPropertyTexture1, kLoadTemplateStyle);
    style.CopyTo(*record, 0, kChangeTextures);
    // The page shows the copied texture first (fill buttons, gallery, colours, which may touch
    // the record); the preview is drawn after that, from the record as it then stands. Drawn
    // before, the preview kept the texture it had.
    OnTextureSelChange();
    // False keeps a background's user bitmap, which an empty file would clear.
    RenderTextureChange(static_cast<int>(m_currentTexture), false);
}

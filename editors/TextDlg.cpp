/*
 * Edits the text, font and size of one story at a time, in a simple panel and an advanced one
 * derived from it. Edits that wait for a pause start a timer; when it fires, Apply reads the
 * controls into the record, notifies the operations manager of what m_changeFlags and
 * m_textChanged hold, and renders. Direct choices such as a font or a menu property change the
 * record first and call Apply without reading the controls. ShowStoryControls and
 * ReadStoryControls are the two directions between record and controls, and the advanced panel
 * extends both. m_ready is 0 while the panel fills its own edits, so that this does not count as
 * typing.
 */
#include "editors/TextDlg.h"

#include "document/OperationsManager.h"
#include "document/Options.h"
#include "document/OptionsServices.h"
#include "document/RenderRequest.h"
#include "document/TemplateCOM.h"
#include "editors/FontList.h"
#include "editors/MenuServices.h"
#include "editors/PropertiesMenu.h"
#include "editors/SizeRules.h"
#include "editors/SizeTextResource.h"
#include "panels/PanelServices.h"

#include <commctrl.h>

#include <climits>
#include <cmath>
#include <cstring>

IMPLEMENT_DYNAMIC(CTextDlg, COptionsDlg)

BEGIN_MESSAGE_MAP(CTextDlg, COptionsDlg)
    ON_CONTROL(LBN_SELCHANGE, IDC_TEXT_SELECTOR, OnSelectStory)
    ON_EN_UPDATE(IDC_TEXT_EDIT, OnUpdateText)
    ON_EN_UPDATE(IDC_TEXT_POINT_SIZE, OnUpdatePointSize)
    ON_CONTROL(EN_MAXTEXT, IDC_TEXT_BUTTON_EDIT, OnButtonTextTooLong)
    ON_BN_CLICKED(IDC_TEXT_ADVANCED, OnAdvanced)
    ON_WM_TIMER()
    ON_NOTIFY(UDN_DELTAPOS, IDC_TEXT_POINT_SPIN, OnSizeSpinDelta)
    ON_COMMAND_RANGE(2800, 3000, OnPropertyCommand)
END_MESSAGE_MAP()

namespace {

// A letter spacing the template does not offer.
const int kLetterSpaceNotAvailable = INT_MIN;
// Each further edit starts this delay again, so a run of keystrokes is applied once.
const UINT kTypingDelay = 1000;
// Menu blocks are counted from this id. The message map starts at 2800, but OnPropertyCommand
// passes the lower ids to the base class only.
const int kFirstStoryCommand = 2803;

// The item must exist, as there is no null test; MeasureLayout checks all its ids before calling.
void ClientRectOf(CWnd* parent, int id, RECT* rect)
{
    CWnd* item = parent->GetDlgItem(id);
    // The screen rectangle is then mapped as two points, its top left and bottom right corners,
    // into the parent's client coordinates.
    item->GetWindowRect(rect);
    ::MapWindowPoints(nullptr, parent->GetSafeHwnd(), reinterpret_cast<POINT*>(rect), 2);
}

void MoveItem(CWnd* parent, int id, const RECT& rect)
{
    if (CWnd* item = parent->GetDlgItem(id))
        item->SetWindowPos((HWND)nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
}

// The first line of a story's text, for the story selector.
CString FirstLine(const CString& text)
{
    // The nearer of the two break characters ends the line: in "One\r\nTwo" the carriage return at
    // 3 comes before the line feed at 4, leaving "One". Text without a break is returned whole.
    int end = text.GetLength();
    const int cr = text.Find('\r'), lf = text.Find('\n');
    if (cr >= 0 && cr < end)
        end = cr;
    if (lf >= 0 && lf < end)
        end = lf;
    return text.Left(end);
}

}  // namespace

// m_textChanged starts at 1, so the first Apply that finds a record and an operations manager
// reports the text even if nothing was typed. m_ready starts at 0, so edit notifications are
// ignored until the panel has been filled.
CTextDlg::CTextDlg(CTextPanelHost* host)
    : COptionsDlg(0, nullptr),
      m_textTimer(0),
      m_host(host),
      m_changeFlags(0),
      m_textChanged(1),
      m_ready(0),
      m_pointSize(2, 4.0, 200.0),
      m_selectorRect{0, 0, 0, 0},
      m_selectorLabelRect{0, 0, 0, 0},
      m_textRect{0, 0, 0, 0},
      m_textLabelRect{0, 0, 0, 0}
{
}

CTextDlg::~CTextDlg() = default;

COptions* CTextDlg::CurrentRecord() { return GetPanelServices().GetOptions(); }

void CTextDlg::DoDataExchange(CDataExchange* dx)
{
    COptionsDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_TEXT_BUTTON_EDIT, m_buttonEdit);
    DDX_Control(dx, IDC_TEXT_BUTTON_LIST, m_buttonList);
    DDX_Control(dx, IDC_TEXT_POINT_SIZE, m_pointSize);
}

BOOL CTextDlg::OnInitDialog()
{
    COptionsDlg::OnInitDialog();
    CreateFontControls();
    OnInitExtra();
    SetupSpin(IDC_TEXT_POINT_SPIN, IDC_TEXT_POINT_SIZE, 4, 200, false);
    for (int id : {IDC_TEXT_SELECTOR, IDC_TEXT_BUTTON_LIST, IDC_TEXT_FONT_LIST})
        ShowWholeRows(this, id);
    // The positions are taken once, before LayoutTextEdit moves any of these controls; later
    // readings would mistake a moved edit for the original layout.
    MeasureLayout();
    m_buttonList.MakeDragList();
    m_buttonList.Attach(this, &m_buttonEdit);
    // A button's text past what the engine draws would show the template's own text instead:
    // the edit takes no more, and a paste it cuts is reported.
    if (m_buttonEdit.GetSafeHwnd())
        m_buttonEdit.SendMessage(EM_LIMITTEXT, CTemplateCOM::kMaxTextLength);
    return TRUE;
}

void CTextDlg::OnButtonTextTooLong() { GetPanelServices().ShowWarning(IDS_TEXT_TOO_LONG); }

void CTextDlg::CreateFontControls()
{
    // An already attached list is not subclassed again, so this may be called more than once.
    if (!m_fontList.GetSafeHwnd() && !m_fontList.SubclassDlgItem(IDC_TEXT_FONT_LIST, this))
        return;
    m_fontList.SetOwner(this);
    CPanelServices& services = GetPanelServices();
    // Remembered so that the wait cursor is released exactly when it was begun.
    const bool wait = services.HasCursorService();
    if (wait)
        services.BeginWaitCursor();
    m_fontList.Fill(GetApplicationFontList());
    if (wait)
        services.ReleaseCaptureCursor(0);
}

void CTextDlg::RefreshFontList()
{
    if (!m_fontList.GetSafeHwnd())
        return;
    m_fontList.ResetContent();
    m_fontList.Fill(GetApplicationFontList());
    // Emptying the list loses its selection, so the face is selected again from the record.
    if (COptions* record = CurrentRecord())
        m_fontList.SelectFace(record->GetFont(GetSelectedStory()));
}

void CTextDlg::SetupSpin(int spinId, int buddyId, int lowest, int highest, bool accelerate)
{
    CWnd* spin = GetDlgItem(spinId);
    CWnd* buddy = GetDlgItem(buddyId);
    if (!spin || !buddy)
        return;
    spin->SendMessage(UDM_SETBASE, 10);
    spin->SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lowest), static_cast<LPARAM>(highest));
    spin->SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy->GetSafeHwnd()));
    if (accelerate) {
        // Each pair is seconds held and step: the value moves by 10 at first and by 30 once the
        // arrow has been held for 3 seconds.
        UDACCEL steps[3] = {{0, 10}, {1, 10}, {3, 30}};
        spin->SendMessage(UDM_SETACCEL, 3, reinterpret_cast<LPARAM>(steps));
    }
}

void CTextDlg::MeasureLayout()
{
    const int ids[4] = {IDC_TEXT_SELECTOR, IDC_TEXT_SELECTOR_LABEL, IDC_TEXT_EDIT, IDC_TEXT_LABEL};
    for (int id : ids)
        if (!GetDlgItem(id)) {
            // One missing control clears all four rectangles, and LayoutTextEdit takes empty ones
            // as a sign to move nothing.
            m_selectorRect = m_selectorLabelRect = m_textRect = m_textLabelRect = RECT{0, 0, 0, 0};
            return;
        }
    ClientRectOf(this, IDC_TEXT_SELECTOR, &m_selectorRect);
    ClientRectOf(this, IDC_TEXT_SELECTOR_LABEL, &m_selectorLabelRect);
    ClientRectOf(this, IDC_TEXT_EDIT, &m_textRect);
    ClientRectOf(this, IDC_TEXT_LABEL, &m_textLabelRect);
    // One story takes the selector's place down to the edit's bottom.
    m_selectorRect.bottom = m_textRect.bottom;
}

void CTextDlg::FillTextSelector(COptions* record)
{
    CWnd* selector = GetDlgItem(IDC_TEXT_SELECTOR);
    if (!selector || !record)
        return;
    // Read before the list is emptied, which would lose it. The row is restored if it still
    // exists; with 2 stories left, a remembered row 2 falls back to row 0.
    const int remembered = static_cast<int>(selector->SendMessage(LB_GETCURSEL));
    selector->SendMessage(LB_RESETCONTENT);
    const int stories = static_cast<int>(record->GetStoryCount());
    for (int story = 0; story < stories; ++story)
        selector->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(FirstLine(record->GetStoryText(story)))));
    selector->SendMessage(LB_SETCURSEL, remembered >= 0 && remembered < stories ? remembered : 0);
}

void CTextDlg::SelectStory(int index)
{
    if (CWnd* selector = GetDlgItem(IDC_TEXT_SELECTOR))
        selector->SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index));
}

int CTextDlg::GetSelectedStory()
{
    CWnd* selector = GetDlgItem(IDC_TEXT_SELECTOR);
    if (!selector)
        return 0;
    // A graphic without stories has no selection: story 0 stands for it, never -1 (which the
    // record's setters take as every story).
    const int selected = static_cast<int>(selector->SendMessage(LB_GETCURSEL));
    return selected >= 0 ? selected : 0;
}

void CTextDlg::UpdateEnables(COptions* record)
{
    if (!record)
        return;
    const BOOL text = record->GetCapabilityFlag(kCapabilityText) ? TRUE : FALSE;
    // The point size is usable only when story 0 has a font size of its own or the graphic is a 3D
    // heading; the text controls need just the text capability.
    const BOOL sized = text && (record->GetFontSizeOriginal(0) != 0 || record->GetGraphicType() == kGraphic3DHeading);
    for (int id : {IDC_TEXT_SELECTOR, IDC_TEXT_EDIT, IDC_TEXT_ADVANCED})
        EnableItem(id, text);
    for (int id : {IDC_TEXT_POINT_SPIN, IDC_TEXT_POINT_SIZE})
        EnableItem(id, sized);
    if (m_fontList.GetSafeHwnd())
        m_fontList.SetEnabled(text != FALSE);
}

void CTextDlg::LayoutTextEdit(bool several)
{
    // Empty rectangles mean that the layout was not measured, and moving the edits there would
    // make them vanish.
    if (::IsRectEmpty(&m_selectorRect) || ::IsRectEmpty(&m_textRect))
        return;
    // With several stories each control goes back to its measured place. With one, the text edit
    // and its label take over the places of the hidden selector and its label.
    if (several) {
        ShowItem(IDC_TEXT_SELECTOR);
        ShowItem(IDC_TEXT_SELECTOR_LABEL);
        RECT text = m_textRect;
        MoveItem(this, IDC_TEXT_EDIT, text);
        MoveItem(this, IDC_TEXT_LABEL, m_textLabelRect);
    } else {
        HideItem(IDC_TEXT_SELECTOR);
        HideItem(IDC_TEXT_SELECTOR_LABEL);
        MoveItem(this, IDC_TEXT_EDIT, m_selectorRect);
        MoveItem(this, IDC_TEXT_LABEL, m_selectorLabelRect);
    }
}

void CTextDlg::SetSizeControls(double points)
{
    // The spin holds whole numbers only: 12.5 sets it to 12. The edit is written afterwards, so
    // its fraction survives if the up-down control writes its position into the edit.
    if (CWnd* spin = GetDlgItem(IDC_TEXT_POINT_SPIN))
        spin->SendMessage(UDM_SETPOS, 0, MAKELPARAM(static_cast<short>(points), 0));
    if (m_pointSize.GetSafeHwnd())
        m_pointSize.SetValue(points);
}

void CTextDlg::ShowStory(COptions* record, int story)
{
    // Filling the edits raises the same notifications as typing. With m_ready at 0 their handlers
    // return, and no timer starts for text the user did not enter.
    m_ready = 0;
    ShowStoryControls(record, story);
    m_ready = 1;
}

void CTextDlg::ReadControls(COptions* record, int story)
{
    // Reading can also write, when a text is cut or a size is corrected, so the notifications are
    // held off here too.
    m_ready = 0;
    ReadStoryControls(record, story);
    m_ready = 1;
}

void CTextDlg::ShowStoryControls(COptions* record, int story)
{
    if (!record)
        return;
    FillTextSelector(record);
    SetItemText(IDC_TEXT_EDIT, record->GetStoryText(story));
    if (m_fontList.GetSafeHwnd())
        m_fontList.SelectFace(record->GetFont(story));
    SetSizeControls(record->GetFontSize(story));
}

void CTextDlg::ReadStoryControls(COptions* record, int story)
{
    if (!record)
        return;
    CString text = GetItemText(IDC_TEXT_EDIT);
    if (text.GetLength() > CTemplateCOM::kMaxTextLength) {
        // The engine would refuse the whole text and keep showing the old one: the stored text
        // is cut to what it draws, and the user is told.
        int length = CTemplateCOM::kMaxTextLength;
        // The cut must not split a line break: if the last kept character is a carriage return and
        // the first dropped one its line feed, both go.
        if (text[length - 1] == '\r' && text[length] == '\n')
            --length;
        text = text.Left(length);
        SetItemText(IDC_TEXT_EDIT, text);
        GetPanelServices().ShowWarning(IDS_TEXT_TOO_LONG);
    }
    if (text != record->GetStoryText(story)) {
        m_textChanged = 1;
        // The line count has to be taken before the new text is stored, as the record counts the
        // text it holds. A 24 point text going from 2 lines to 3 gets 24 * 2 / 3 = 16 points.
        if (record->UsesPositionOnly(story)) {
            // A positioned text block keeps its height when its line count changes.
            const int before = record->GetStoryLineCount(story);
            record->SetStoryText(text, story);
            FillTextSelector(record);
            const int after = record->GetStoryLineCount(story);
            // Counts below 1 are compared as 1, matching KeepBlockHeight, so going from no line to
            // one changes no size.
            if ((before < 1 ? 1 : before) != (after < 1 ? 1 : after)) {
                const double points = StoryRules::KeepBlockHeight(record->GetFontSize(story), before, after);
                record->SetFontSize(points, story);
                SetSizeControls(points);
                // This also makes the size step below run, which then reads back the points just
                // written to the edit.
                m_changeFlags |= kChangeSize;
            }
        } else {
            record->SetStoryText(text, story);
            FillTextSelector(record);
        }
    }
    if ((m_changeFlags & kChangeSize) && !GetItemText(IDC_TEXT_POINT_SIZE).IsEmpty()) {
        // The value is written back to the edit, so the user sees the size that is really used.
        const double points = m_pointSize.GetClampedValue();
        const double current = record->GetFontSize(story);
        SetSizeControls(points);
        if (m_pointSize.IsDifferent(current)) {
            // A story keeps its own size when it is positioned, is one of several or belongs to a
            // 3D heading. In the remaining case 24 points raised to 36 turn scale 1 into 1.5.
            if (record->HasTextPosition(0) || record->GetGraphicType() == kGraphic3DHeading ||
                record->GetStoryCount() > 1) {
                record->SetFontSize(points, story);
            } else {
                // A single unpositioned text: the whole graphic scales with it (its blur too).
                record->SetScale(StoryRules::ScaleForPointSize(record->GetScale(), points, current));
                record->SetModified(true);
            }
        }
    }
}

int CTextDlg::OnActivatePanel()
{
    COptionsDlg::OnActivatePanel();
    if (COptions* record = CurrentRecord()) {
        FillTextSelector(record);
        // Filling restores the row that was selected before, so the record's current story is
        // selected afterwards. ShowStory fills the list once more and keeps that row.
        SelectStory(record->GetCurrentStory());
        UpdateEnables(record);
        LayoutTextEdit(record->GetStoryCount() > 1);
        ShowStory(record, record->GetCurrentStory());
    }
    CPanelServices& services = GetPanelServices();
    ShowButtonList(services.GetOperationsManager() && services.IsNavBarMode());
    // Changes left over from an earlier use of the panel must not be reported with the next edit.
    m_changeFlags = 0;
    m_ready = 1;
    return 1;
}

void CTextDlg::ShowButtonList(bool show)
{
    const int mode = show ? SW_SHOWNORMAL : SW_HIDE;
    for (int id : {IDC_TEXT_BUTTON_LIST, IDC_TEXT_BUTTON_EDIT})
        if (CWnd* item = GetDlgItem(id))
            item->ShowWindow(mode);
    // Only the text edit is brought back here; whether the selector shows depends on the number of
    // stories and was settled by LayoutTextEdit.
    if (!show) {
        ShowItem(IDC_TEXT_EDIT);
        return;
    }
    // A list that is already attached only needs its rows refreshed.
    if (m_buttonList.IsValid())
        m_buttonList.FillList();
    else
        m_buttonList.Attach(this, &m_buttonEdit);
    for (int id : {IDC_TEXT_EDIT, IDC_TEXT_SELECTOR_LABEL, IDC_TEXT_SELECTOR})
        HideItem(id);
}

void CTextDlg::ApplyPendingEdit()
{
    // Runs the timer's work now. The id is above 0, so the controls are read, and Apply frees the
    // timer, so the same edit is not applied a second time.
    if (m_textTimer > 0)
        OnTimer(static_cast<UINT_PTR>(m_textTimer));
}

int CTextDlg::GetInitialFocusId()
{
    CPanelServices& services = GetPanelServices();
    return services.GetOperationsManager() && services.IsNavBarMode() ? IDC_TEXT_BUTTON_EDIT : IDC_TEXT_EDIT;
}

void CTextDlg::StartTextTimer()
{
    // The running timer is freed first; otherwise its id would be overwritten and it could no
    // longer be released.
    StopTextTimer();
    CPanelServices& services = GetPanelServices();
    if (services.HasTimerService())
        m_textTimer = static_cast<int>(services.AllocTimer(this, kTypingDelay));
    // Without a timer the edit is applied at once instead of being lost. The id is set to 0 so
    // that nothing tries to free it.
    if (m_textTimer <= 0) {
        m_textTimer = 0;
        Apply(true);
    }
}

void CTextDlg::StopTextTimer()
{
    if (m_textTimer > 0) {
        CPanelServices& services = GetPanelServices();
        if (services.HasTimerService())
            services.FreeTimer(this, static_cast<UINT>(m_textTimer));
    }
    m_textTimer = 0;
}

// An id of 0 applies what the record already holds without reading the controls.
void CTextDlg::OnTimer(UINT_PTR id) { Apply(id != 0); }

void CTextDlg::Apply(bool readControls)
{
    // The order matters: the timer is stopped so that it cannot fire for the same edit, then the
    // controls are read, which raises the change flags that the notifications below depend on.
    StopTextTimer();
    const int story = GetSelectedStory();
    COptions* record = CurrentRecord();
    if (readControls && record)
        ReadControls(record, story);
    CPanelServices& services = GetPanelServices();
    if (services.HasCursorService())
        services.SetCaptureCursor(1, nullptr);
    COperationsManager* operations = services.GetOperationsManager();
    if (record && operations) {
        if (m_changeFlags) {
            // A 3D heading reports a changed point size as a change of size as well, before the
            // font change.
            if ((m_changeFlags & kChangeSize) && record->GetGraphicType() == kGraphic3DHeading)
                operations->NotifySizeChanged(record, 0);
            operations->NotifyFontChanged(record, 0, m_changeFlags, story);
        }
        if (m_textChanged)
            operations->NotifyTextChanged(record, 0, story);
        record->SetRenderQuality(0);
        record->SetModified(true);
        // Cleared only after they have been reported; without a record or an operations manager
        // they stay for the next Apply.
        m_changeFlags = 0;
        m_textChanged = 0;
    }
    RenderWithFlags(1, 1);
    if (services.HasCursorService())
        services.ReleaseCaptureCursor(0);
}

void CTextDlg::OnUpdateText()
{
    if (m_ready)
        StartTextTimer();
}

void CTextDlg::OnUpdatePointSize()
{
    // An empty edit is passed over, so clearing it to type a new number does not start an apply.
    if (!m_ready || GetItemText(IDC_TEXT_POINT_SIZE).IsEmpty())
        return;
    m_changeFlags |= kChangeSize;
    StartTextTimer();
}

void CTextDlg::OnSizeSpinDelta(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const NMUPDOWN* change = reinterpret_cast<const NMUPDOWN*>(header);
    // Only a single step down needs help, because the spin has already lost the fraction downward.
    if (change->iDelta != -1)
        return;
    // At 12.5 the spin stands at 12, so it is moved to 13 and the step down then lands on 12. A
    // whole number needs no correction.
    const double value = m_pointSize.GetValue();
    // One step down from 12.5 gives 12, not 11.
    if (value != std::floor(value))
        if (CWnd* spin = GetDlgItem(IDC_TEXT_POINT_SPIN))
            spin->SendMessage(UDM_SETPOS, 0, MAKELPARAM(static_cast<short>(change->iPos + 1), 0));
}

void CTextDlg::OnSelectStory()
{
    COptions* record = CurrentRecord();
    if (!record)
        return;
    const int story = GetSelectedStory();
    // The list is refilled in here, but it keeps the row the user has just selected.
    ShowStory(record, story);
    record->SetCurrentStory(story);
    record->SetModified(true);
}

void CTextDlg::OnFontChosen(const CString& fullName, const ENUMLOGFONTA* font)
{
    COptions* record = CurrentRecord();
    if (!record)
        return;
    const int story = GetSelectedStory();
    // Choosing the font already in use changes nothing and causes no render.
    if (fullName == record->GetFont(story))
        return;
    record->SetFont(fullName, story);
    record->SetModified(true);
    m_changeFlags |= kChangeFontName;
    // Weight, slant and style name are known only when the choice brings a font description;
    // SetFontName passes none, and then only the name is stored.
    if (font) {
        CInstalledFont installed;
        installed.weight = font->elfLogFont.lfWeight;
        installed.italic = font->elfLogFont.lfItalic != 0;
        installed.fullName = fullName;
        installed.styleName = CString(reinterpret_cast<const char*>(font->elfStyle));
        record->SetStyleFromFont(&installed, story);
    }
    Apply(false);
}

void CTextDlg::SetFontName(const CString& name) { OnFontChosen(name, nullptr); }

void CTextDlg::OnAdvanced()
{
    // Notifications are ignored while the panels are switched; OnActivatePanel sets it to 1 again.
    m_ready = 0;
    if (m_host)
        m_host->ShowAdvanced();
}

int CTextDlg::OnButtonMoved(int, int)
{
    Apply(false);
    return 1;
}

void CTextDlg::OnButtonTextChanged(int)
{
    // Set by hand, because ReadStoryControls compares only the story text edit and would not
    // notice a changed button.
    m_textChanged = 1;
    StartTextTimer();
}

void CTextDlg::OnButtonAdded(int) { Apply(false); }

void CTextDlg::OnButtonDeleted(int) { Apply(false); }

void CTextDlg::OnPropertyCommand(UINT id)
{
    COptionsDlg::OnPropertyCommand(id);
    COptions* record = CurrentRecord();
    CPropertiesMenu* menu = GetMenuServices().GetPropertiesMenu();
    if (!record || !menu || menu->GetStyleFile().IsEmpty() || id < 2803 || id > 3000)
        return;
    // The style file is loaded into a copy of the record, so the record itself takes over just the
    // one property chosen below.
    COptions style;
    record->CopyTo(style, 0, kChangeAll);
    style.LoadStyleFile(menu->GetStyleFile(), static_cast<StyleChangeMask>(0x2603), -1, kLoadTemplateStyle);
    const int story = GetSelectedStory();
    // The source story comes from the menu entry, the target is the selected story, and the two
    // may differ. With 19 entries and 2 stories a block holds 9, so id 2812 at offset 9 reads from
    // story 1.
    const int from = StoryRules::MenuEntryStory(static_cast<int>(id), kFirstStoryCommand, menu->GetEntryCount(),
                                                static_cast<int>(style.GetStoryCount()));
    if (from < 0)
        return;
    switch (menu->GetEntryKind(id)) {
    case kPropertyText:
        record->SetStoryText(style.GetStoryText(from), story);
        // The user text bit is dropped, since the text now comes from the style file.
        record->SetFlags(record->GetFlags() & ~kOptionsUserText);
        m_textChanged = 1;
        break;
    case kPropertyFont:
        record->SetFont(style.GetFont(from), story);
        if (m_fontList.GetSafeHwnd())
            m_fontList.SelectFace(style.GetFont(from));
        m_changeFlags = kChangeFontName;
        break;
    case kPropertyPointSize: {
        // The size is first brought to the style's own scale and then converted to the record's:
        // 24000 at style scale 0.5 is 12000, which a record at scale 2 stores as 6000. A measured
        // style has only its scale to go by, so 0.5 gives 24000, and a measured record stores the
        // value undivided.
        const bool measured = style.GetGraphicType() == kGraphic3DHeading;
        const double value = measured ? style.GetScale() * 48000 : style.GetFontSizeOriginal(from) * style.GetScale();
        record->SetFontSizeOriginal(StoryRules::FontSizeOriginalFrom(value, record->GetScale(),
                                                                     record->GetGraphicType() == kGraphic3DHeading),
                                    story);
        m_changeFlags = kChangeSize;
        break;
    }
    case kPropertyAspect:
        record->SetTextAspectRatio(style.GetTextAspectRatio(from), story);
        m_changeFlags = kChangeAspect;
        break;
    case 19:
        record->SetTextPosition(style.GetTextPosition(from), story);
        m_changeFlags = kChangePosition;
        break;
    case kPropertyLetterSpace:
        record->SetLetterSpace(style.GetLetterSpace(from), story);
        m_changeFlags = kChangeLetterSpace;
        break;
    case 21:
        record->SetLineSpace(style.GetLineSpace(from), story);
        m_changeFlags = kChangeLineSpace;
        break;
    case kPropertyNudgeX:
        record->SetTextNudgeX(style.GetTextNudgeX(from), story);
        // Nudges are reported as a change of position, like the position itself.
        m_changeFlags = kChangePosition;
        break;
    case kPropertyNudgeY:
        record->SetTextNudgeY(style.GetTextNudgeY(from), story);
        m_changeFlags = kChangePosition;
        break;
    default:
        // An entry of another kind leaves the record as it was and renders nothing.
        return;
    }
    record->SetModified(true);
    // If m_ready is set, writing the edits here can start the text timer; Apply stops it as its
    // first step.
    ShowStoryControls(record, story);
    Apply(false);
}

// ---------------------------------------------------------------------------------------------
// The advanced panel

IMPLEMENT_DYNAMIC(CTextDlgAdvanced, CTextDlg)

BEGIN_MESSAGE_MAP(CTextDlgAdvanced, CTextDlg)
    ON_EN_UPDATE(IDC_TEXT_NUDGE_X, OnUpdateNudgeX)
    ON_EN_UPDATE(IDC_TEXT_NUDGE_Y, OnUpdateNudgeY)
    ON_EN_UPDATE(IDC_TEXT_ASPECT, OnUpdateAspect)
    ON_EN_UPDATE(IDC_TEXT_LETTER_SPACE, OnUpdateLetterSpace)
    ON_BN_CLICKED(IDC_TEXT_SIMPLE, OnSimple)
END_MESSAGE_MAP()

CTextDlgAdvanced::CTextDlgAdvanced(CTextPanelHost* host)
    : CTextDlg(host), m_nudgeX(2, -999.99, 999.99), m_nudgeY(2, -999.99, 999.99)
{
}

void CTextDlgAdvanced::DoDataExchange(CDataExchange* dx)
{
    CTextDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_TEXT_NUDGE_X, m_nudgeX);
    DDX_Control(dx, IDC_TEXT_NUDGE_Y, m_nudgeY);
}

BOOL CTextDlgAdvanced::OnInitDialog()
{
    CTextDlg::OnInitDialog();
    // All four ranges fit the signed 16-bit position that this class sends and reads. Only letter
    // spacing, with its wide range, speeds up while the arrow is held.
    SetupSpin(IDC_TEXT_ASPECT_SPIN, IDC_TEXT_ASPECT, 1, 199, false);
    SetupSpin(IDC_TEXT_LETTER_SPIN, IDC_TEXT_LETTER_SPACE, -250, 1000, true);
    SetupSpin(IDC_TEXT_NUDGE_X_SPIN, IDC_TEXT_NUDGE_X, -16383, 16383, false);
    SetupSpin(IDC_TEXT_NUDGE_Y_SPIN, IDC_TEXT_NUDGE_Y, -16383, 16383, false);
    return TRUE;
}

void CTextDlgAdvanced::UpdateEnables(COptions* record)
{
    CTextDlg::UpdateEnables(record);
    if (!record)
        return;
    const bool text = record->GetCapabilityFlag(kCapabilityText) != 0;
    // A position of -1 marks text that is not positioned and so cannot be nudged. Story 0 is asked
    // on behalf of all stories.
    const BOOL positioned = text && record->GetTextPosition(0) != -1;
    // Without this the user could edit a spacing that StoreSpinValue then refuses to store.
    const BOOL spaced = text && record->GetLetterSpace(0) != kLetterSpaceNotAvailable;
    for (int id : {IDC_TEXT_NUDGE_X, IDC_TEXT_NUDGE_X_SPIN, IDC_TEXT_NUDGE_Y, IDC_TEXT_NUDGE_Y_SPIN})
        EnableItem(id, positioned);
    for (int id : {IDC_TEXT_LETTER_SPIN, IDC_TEXT_LETTER_SPACE})
        EnableItem(id, spaced);
    for (int id : {IDC_TEXT_ASPECT_SPIN, IDC_TEXT_ASPECT, IDC_TEXT_SIMPLE})
        EnableItem(id, text ? TRUE : FALSE);
}

void CTextDlgAdvanced::ShowStoryControls(COptions* record, int story)
{
    CTextDlg::ShowStoryControls(record, story);
    if (!record)
        return;
    // The record keeps nudges in its own units while the edits show pixels; ReadNudgeEdit converts
    // them back.
    const double x = record->UnitsToPixels(record->GetTextNudgeX(story));
    const double y = record->UnitsToPixels(record->GetTextNudgeY(story));
    const struct {
        int spin;
        CNumberEdit* edit;
        double value;
    } nudges[2] = {{IDC_TEXT_NUDGE_X_SPIN, &m_nudgeX, x}, {IDC_TEXT_NUDGE_Y_SPIN, &m_nudgeY, y}};
    const BOOL positioned = record->HasTextPosition(0) ? TRUE : FALSE;
    // The spin takes the whole part and the edit, written second, the full value: 3.75 gives 3 and
    // 3.75.
    for (const auto& nudge : nudges) {
        if (CWnd* spin = GetDlgItem(nudge.spin))
            spin->SendMessage(UDM_SETPOS, 0, MAKELPARAM(static_cast<short>(nudge.value), 0));
        if (nudge.edit->GetSafeHwnd()) {
            nudge.edit->SetValue(nudge.value);
            nudge.edit->EnableWindow(positioned);
        }
    }
    // Only the spins are set for aspect and letter spacing; the numbers in their edits are left to
    // the up-down controls.
    if (CWnd* spin = GetDlgItem(IDC_TEXT_ASPECT_SPIN))
        spin->SendMessage(UDM_SETPOS, 0, MAKELPARAM(static_cast<short>(record->GetTextAspectRatio(story)), 0));
    // A spacing that is not available is INT_MIN, whose low 16 bits are 0, so the spin stands at
    // 0. That 0 is not stored later, because StoreSpinValue checks the record first.
    if (CWnd* spin = GetDlgItem(IDC_TEXT_LETTER_SPIN))
        spin->SendMessage(UDM_SETPOS, 0, MAKELPARAM(static_cast<short>(record->GetLetterSpace(story)), 0));
}

void CTextDlgAdvanced::ReadStoryControls(COptions* record, int story)
{
    // The base class reads text and size first; the changes found below are added to the same
    // m_changeFlags, so a single Apply reports them together.
    CTextDlg::ReadStoryControls(record, story);
    if (!record)
        return;
    ReadNudgeEdit(IDC_TEXT_NUDGE_X, IDC_TEXT_NUDGE_X_SPIN, m_nudgeX, record->UnitsToPixels(record->GetTextNudgeX(story)),
                  record);
    ReadNudgeEdit(IDC_TEXT_NUDGE_Y, IDC_TEXT_NUDGE_Y_SPIN, m_nudgeY, record->UnitsToPixels(record->GetTextNudgeY(story)),
                  record);
    ReadSpinEdit(IDC_TEXT_ASPECT, IDC_TEXT_ASPECT_SPIN, record);
    ReadSpinEdit(IDC_TEXT_LETTER_SPACE, IDC_TEXT_LETTER_SPIN, record);
}

void CTextDlgAdvanced::ReadNudgeEdit(int editId, int spinId, CNumberEdit& edit, double current, COptions* record)
{
    // An empty edit keeps the stored nudge instead of counting as 0.
    if (!record || GetItemText(editId).IsEmpty())
        return;
    const double value = edit.GetClampedValue();
    if (CWnd* spin = GetDlgItem(spinId))
        spin->SendMessage(UDM_SETPOS, 0, MAKELPARAM(static_cast<short>(value), 0));
    edit.SetValue(value);
    // Whole units rarely convert to exactly the pixels shown: 1.254 stored and 1.25 in the edit
    // are the same nudge. Without the tolerance each read would store it again and report a move.
    if (std::fabs(value - current) < 0.005)
        return;
    const int story = GetSelectedStory();
    // One function serves both edits, and the id decides which direction is stored. The units are
    // cut to a whole number.
    if (editId == IDC_TEXT_NUDGE_X)
        record->SetTextNudgeX(static_cast<int>(record->PixelsToUnits(value)), story);
    else
        record->SetTextNudgeY(static_cast<int>(record->PixelsToUnits(value)), story);
    record->SetModified(true);
    m_changeFlags |= kChangePosition;
}

void CTextDlgAdvanced::ReadSpinEdit(int editId, int spinId, COptions* record)
{
    CWnd* spin = GetDlgItem(spinId);
    if (!record || !spin || GetItemText(editId).IsEmpty())
        return;
    // The low word is the position and a high word other than 0 reports an error. The cast to
    // short restores the sign: -250 arrives as 65286.
    const LRESULT position = spin->SendMessage(UDM_GETPOS);
    const int value = static_cast<short>(LOWORD(position));
    // The text is no number the up-down control can read: it shows its own position again.
    if (HIWORD(position) != 0)
        spin->SendMessage(UDM_SETPOS, 0, MAKELPARAM(static_cast<short>(value), 0));
    // After an error this is the control's own position, which normally equals the stored value
    // and then changes nothing.
    StoreSpinValue(editId, value, record);
}

void CTextDlgAdvanced::StoreSpinValue(int editId, int value, COptions* record)
{
    if (!record)
        return;
    const int story = GetSelectedStory();
    if (editId == IDC_TEXT_ASPECT) {
        // Both branches store and flag only a real difference, so reading an untouched control
        // marks nothing as modified.
        if (value != static_cast<int>(record->GetTextAspectRatio(story))) {
            record->SetTextAspectRatio(static_cast<unsigned>(value), story);
            record->SetModified(true);
            m_changeFlags |= kChangeAspect;
        }
    } else if (editId == IDC_TEXT_LETTER_SPACE) {
        // A spacing the template does not offer is never overwritten.
        const int current = record->GetLetterSpace(story);
        if (current != kLetterSpaceNotAvailable && value != current) {
            record->SetLetterSpace(value, story);
            record->SetModified(true);
            m_changeFlags |= kChangeLetterSpace;
        }
    }
}

void CTextDlgAdvanced::SetTextPosition(int value)
{
    COptions* record = CurrentRecord();
    if (!record)
        return;
    record->SetTextPosition(value, GetSelectedStory());
    // The position is not read from any control, so the flag is raised here and Apply is told not
    // to read them.
    m_changeFlags |= kChangePosition;
    Apply(false);
}

void CTextDlgAdvanced::OnNumberChange(UINT id)
{
    // No change flag is raised yet; the read that follows the delay raises one only if the number
    // differs from the record's.
    if (m_ready && !GetItemText(static_cast<int>(id)).IsEmpty())
        StartTextTimer();
}

void CTextDlgAdvanced::OnSimple()
{
    // Edit notifications stay ignored until the panel is activated again, as in OnAdvanced.
    m_ready = 0;
    if (m_host)
        m_host->ShowSimple();
}

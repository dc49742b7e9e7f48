/*
 * Lets the user choose the colour of a scheme entry in a saturation and value field, a hue strip
 * or typed edits, and applies it. Input changes m_colour, UpdatePanes turns that into pane
 * positions and the patch's colour, and RefreshEdits writes it back as text. What gets applied is
 * the patch's colour, so UpdatePanes has to run before ApplySchemeColour. Typed changes wait under
 * the flag m_spareValue1 until Enter, loss of focus or leaving the panel; dragged ones wait on a
 * short timer, except for background and shadow entries.
 */
#include "editors/HSVColourDlg.h"

#include "bitmap/Dib.h"
#include "document/Options.h"
#include "document/RenderTimings.h"
#include "editors/ColourEditorsResource.h"
#include "framework/win/DataExchange.h"
#include "framework/win/TextInputGuard.h"
#include "panels/DigitsEdit.h"
#include "panels/NumberText.h"
#include "panels/PanelServices.h"

namespace {

const int kCaptureCursor = 195;
const UINT_PTR kApplyTimerId = 0x4853;  // 'HS'
// The colour-panel preferences: 1 the editor shown, 2 the model, 3 the unit.
const int kColourModelPref = 1;
const int kColourDisplayPref = 2;
const int kColourInputTypePref = 3;
const int kSimpleColourModel = 1;

// Adding 0.5 and cutting off the fraction rounds halves up: 127.5 gives 128. This holds for zero
// and above, because the cut goes towards zero.
int Round(double x)
{
    return static_cast<int>(x + 0.5);
}

}  // namespace

// ---- The panes ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CHSVPane, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CHSVPane::OnPaint()
{
    PAINTSTRUCT paint;
    HDC target = ::BeginPaint(m_hWnd, &paint);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const int width = client.right, height = client.bottom;
    if (width > 0 && height > 0) {
        std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
        PaintPicture(pixels, width, height);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height makes the buffer's first row the top one, where a bitmap is otherwise
        // stored bottom up. At 32 bits a pixel the rows need no padding, so the vector is passed
        // as it is.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        CDC* dc = CDC::FromHandle(target);
        RealizeAppPalette(dc);
        ::SetDIBitsToDevice(target, 0, 0, width, height, 0, 0, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
        RestoreAppPalette(dc);
    }
    ::EndPaint(m_hWnd, &paint);
}

// The field is painted for one hue and the marker is drawn over it, so the order matters. Hue is
// in tenths of a degree, saturation and value in thousandths, as UpdatePanes stores them.
void CHSVColourField::PaintPicture(std::vector<std::uint32_t>& pixels, int width, int height)
{
    HSVPane::PaintField(pixels.data(), width, height, m_hue);
    const POINT corner = HSVPane::FieldMarkerCorner(width, height, m_saturation, m_value);
    HSVPane::DrawMarker(pixels.data(), width, height, corner.x, corner.y);
}

void CHSVHueStrip::PaintPicture(std::vector<std::uint32_t>& pixels, int width, int height)
{
    HSVPane::PaintHueStrip(pixels.data(), width, height);
    const POINT corner = HSVPane::StripMarkerCorner(width, height, m_hue);
    HSVPane::DrawMarker(pixels.data(), width, height, corner.x, corner.y);
}

// ---- CHSVColourDlg --------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CHSVColourDlg, CBaseColourDialog)

BEGIN_MESSAGE_MAP(CHSVColourDlg, CBaseColourDialog)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
    ON_WM_QUERYNEWPALETTE()
    ON_EN_CHANGE(IDC_HSV_HUE, OnHueChange)
    ON_EN_CHANGE(IDC_HSV_SATURATION, OnSaturationOrValueChange)
    ON_EN_CHANGE(IDC_HSV_VALUE, OnSaturationOrValueChange)
    ON_EN_CHANGE(IDC_HSV_RED, OnRedChange)
    ON_EN_CHANGE(IDC_HSV_GREEN, OnGreenChange)
    ON_EN_CHANGE(IDC_HSV_BLUE, OnBlueChange)
    ON_EN_CHANGE(IDC_HSV_HEX, OnHexChange)
    ON_EN_KILLFOCUS(IDC_HSV_HEX, OnHexKillFocus)
    ON_COMMAND(IDC_HSV_MODEL_RGB, OnModelRGB)
    ON_COMMAND(IDC_HSV_MODEL_HSV, OnModelHSV)
    ON_COMMAND(IDC_HSV_UNIT_0_255, OnUnit0to255)
    ON_COMMAND(IDC_HSV_UNIT_PERCENT, OnUnitPercent)
    ON_COMMAND(IDC_HSV_UNIT_HEX, OnUnitHex)
    ON_COMMAND(IDC_HSV_SIMPLE, OnSimple)
    ON_CONTROL(LBN_SELCHANGE, IDC_HSV_SCHEME_LIST, OnSchemeSelChange)
END_MESSAGE_MAP()

CHSVColourDlg::CHSVColourDlg(CColourEditorOwner* owner)
    : CBaseColourDialog(IDD_HSVCOLOUR, owner), m_editsReady(0), m_model(kModelHSV), m_unit(kUnit0to255), m_tracking(0),
      m_applyTimer(0)
{
}

CHSVColourDlg::~CHSVColourDlg() = default;

void CHSVColourDlg::DoDataExchange(CDataExchange* dx)
{
    CBaseColourDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_HSV_VALUE, m_valueEdit);
    DDX_Control(dx, IDC_HSV_SATURATION, m_saturationEdit);
    DDX_Control(dx, IDC_HSV_HUE, m_hueEdit);
    DDX_Control(dx, IDC_HSV_BLUE, m_blueEdit);
    DDX_Control(dx, IDC_HSV_GREEN, m_greenEdit);
    DDX_Control(dx, IDC_HSV_RED, m_redEdit);
}

BOOL CHSVColourDlg::OnInitDialog()
{
    COptionsDlg::OnInitDialog();
    // The panes are laid over placeholder controls. The placeholders keep their own ids, which the
    // mouse handling uses to tell the panes apart and to find their rectangles.
    m_field.CreateOver(GetDlgItem(IDC_HSV_FIELD_PLACE), IDC_HSV_FIELD);
    m_strip.CreateOver(GetDlgItem(IDC_HSV_STRIP_PLACE), IDC_HSV_STRIP);
    m_patch.CreateOver(GetDlgItem(IDC_HSV_PATCH_PLACE), IDC_COLOUR_PATCH);
    ShowWholeRows(this, IDC_HSV_SCHEME_LIST);
    COptions* record = GetPanelServices().GetOptions();
    const int display = record ? record->GetColourPanelPref(kColourDisplayPref) : 0;
    const int input = record ? record->GetColourPanelPref(kColourInputTypePref) : 0;
    // A preference that is missing or unknown falls back to HSV and to the 0 to 255 unit, so both
    // members hold a known mode before the controls are shown.
    m_model = display == kModelRGB ? kModelRGB : kModelHSV;
    m_unit = input == kUnitPercent || input == kUnitHex ? input : kUnit0to255;
    ShowModeControls();
    m_editsReady = 1;
    RefreshEdits();
    return TRUE;
}

int CHSVColourDlg::OnActivatePanel()
{
    CBaseColourDialog::OnActivatePanel();
    SetFromColour(m_patch.GetColour());
    UpdatePanes();
    RefreshEdits();
    m_spareValue1 = 0;
    FocusItem(IDC_HSV_SCHEME_LIST);
    return 1;
}

int CHSVColourDlg::OnDeactivatePanel()
{
    // The colour picked last is applied while its entry is still the one selected.
    ApplyPendingEdit();
    CBaseColourDialog::OnDeactivatePanel();
    return 1;
}

void CHSVColourDlg::ApplyPendingEdit()
{
    // A running timer means a dragged colour has not been applied yet. It is applied now, and the
    // timer is stopped first so that it does not apply the colour again later.
    if (m_applyTimer) {
        StopApplyTimer();
        ApplySchemeColour(m_patch.GetColour(), 1);
    }
    // A value typed and not yet confirmed: the colour it makes is applied as leaving its edit
    // applies it. The hex text is settled as its own focus loss settles it (text that is no
    // colour gives way to the colour in use); the number edits keep what the user typed, which
    // they hold to its range as it is typed.
    if (!m_spareValue1)
        return;
    // The unit keeps its value while the HSV model is on, so the unit alone does not tell that the
    // hex text is in use.
    if (m_model != kModelHSV && m_unit == kUnitHex) {
        ConfirmEdits();
        return;
    }
    m_spareValue1 = 0;
    ApplyEditedColour();
}

void CHSVColourDlg::SetInitialFocus()
{
    FocusItem(IDC_HSV_SCHEME_LIST);
}

void CHSVColourDlg::SetFromColour(COLORREF colour)
{
    m_colour.RGBToHSV(GetRValue(colour), GetGValue(colour), GetBValue(colour), true);
}

void CHSVColourDlg::ShowColour(COLORREF colour)
{
    SetFromColour(colour);
    UpdatePanes();
    RefreshEdits();
}

void CHSVColourDlg::OnSchemeSelChange()
{
    LoadSelectedColour();
    ShowColour(m_patch.GetColour());
}

// Converts the colour to the panes' whole numbers: a hue of 210.5 degrees becomes 2105, a
// saturation of 0.25 becomes 250. The patch's colour is the one later handed to ApplySchemeColour,
// so a change to m_colour that skips this method would not be applied.
void CHSVColourDlg::UpdatePanes()
{
    m_field.m_hue = Round(m_colour.hue * 10.0);
    m_field.m_saturation = Round(m_colour.saturation * 1000.0);
    m_field.m_value = Round(m_colour.value * 1000.0);
    m_strip.m_hue = m_field.m_hue;
    m_patch.SetColour(m_colour.HSVToColour());
    m_patch.RedrawNow();
    m_field.RedrawNow();
    m_strip.RedrawNow();
}

void CHSVColourDlg::RefreshEdits()
{
    if (!m_hWnd)
        return;
    // Setting an edit's text raises EN_CHANGE just as typing does. With the flag down the change
    // handlers return at once; otherwise the text written here would be read back into m_colour
    // and could count as the user's edit.
    m_editsReady = 0;
    if (m_model == kModelHSV) {
        if (m_hueEdit.GetSafeHwnd()) {
            CDigitsEdit::SetDouble(&m_hueEdit, m_colour.hue, false);
            CDigitsEdit::SetDouble(&m_saturationEdit, m_colour.saturation * 100.0, false);
            CDigitsEdit::SetDouble(&m_valueEdit, m_colour.value * 100.0, false);
        }
    } else if (m_unit == kUnitHex) {
        CString text;
        text.Format("#%02X%02X%02X", Round(m_colour.HSVToRed()), Round(m_colour.HSVToGreen()), Round(m_colour.HSVToBlue()));
        SetItemText(IDC_HSV_HEX, text);
        if (CWnd* hex = GetDlgItem(IDC_HSV_HEX))
            hex->UpdateWindow();
    } else if (m_redEdit.GetSafeHwnd()) {
        const double channels[3] = {m_colour.HSVToRed(), m_colour.HSVToGreen(), m_colour.HSVToBlue()};
        CNotifyEdit* edits[3] = {&m_redEdit, &m_greenEdit, &m_blueEdit};
        for (int i = 0; i < 3; ++i) {
            // The channel is rounded to a whole step before it becomes a percentage: 127.5 counts
            // as 128 and is passed on as about 50.2.
            if (m_unit == kUnitPercent)
                CDigitsEdit::SetDouble(edits[i], Round(channels[i]) * 100.0 / 255.0, true);
            else
                CDigitsEdit::SetDouble(edits[i], Round(channels[i]), false);
        }
    }
    m_editsReady = 1;
}

// The labels and percent signs are shared between the layouts. HSV shows two signs, since hue has
// the degree mark; RGB in percent shows three; 0 to 255 and hex show none. No edit is filled here,
// so callers run RefreshEdits afterwards.
void CHSVColourDlg::ShowModeControls()
{
    const bool hsv = m_model == kModelHSV;
    const bool hex = !hsv && m_unit == kUnitHex;
    const bool channels = !hsv && !hex;
    const int showHSV = hsv ? SW_SHOW : SW_HIDE;
    for (int id : {IDC_HSV_HUE, IDC_HSV_SATURATION, IDC_HSV_VALUE, IDC_HSV_DEGREE})
        if (CWnd* item = GetDlgItem(id))
            item->ShowWindow(showHSV);
    for (int id : {IDC_HSV_RED, IDC_HSV_GREEN, IDC_HSV_BLUE})
        if (CWnd* item = GetDlgItem(id))
            item->ShowWindow(channels ? SW_SHOW : SW_HIDE);
    for (int id : {IDC_HSV_LABEL_1, IDC_HSV_LABEL_2, IDC_HSV_LABEL_3})
        if (CWnd* item = GetDlgItem(id))
            item->ShowWindow(hex ? SW_HIDE : SW_SHOW);
    SetItemText(IDC_HSV_LABEL_1, hsv ? "H" : "R");
    SetItemText(IDC_HSV_LABEL_2, hsv ? "S" : "G");
    SetItemText(IDC_HSV_LABEL_3, hsv ? "V" : "B");
    const bool percents = hsv || (channels && m_unit == kUnitPercent);
    for (int id : {IDC_HSV_PERCENT_2, IDC_HSV_PERCENT_3})
        if (CWnd* item = GetDlgItem(id))
            item->ShowWindow(percents ? SW_SHOW : SW_HIDE);
    if (CWnd* item = GetDlgItem(IDC_HSV_PERCENT_1))
        item->ShowWindow(channels && m_unit == kUnitPercent ? SW_SHOW : SW_HIDE);
    for (int id : {IDC_HSV_HEX, IDC_HSV_HEX_LABEL})
        if (CWnd* item = GetDlgItem(id))
            item->ShowWindow(hex ? SW_SHOW : SW_HIDE);
    for (int id : {IDC_HSV_UNIT_0_255, IDC_HSV_UNIT_PERCENT, IDC_HSV_UNIT_HEX})
        if (CWnd* item = GetDlgItem(id)) {
            item->ShowWindow(hsv ? SW_HIDE : SW_SHOW);
            const int unit = id == IDC_HSV_UNIT_0_255 ? kUnit0to255 : (id == IDC_HSV_UNIT_PERCENT ? kUnitPercent : kUnitHex);
            item->SendMessage(BM_SETCHECK, unit == m_unit ? BST_CHECKED : BST_UNCHECKED);
        }
    if (CWnd* item = GetDlgItem(IDC_HSV_MODEL_HSV))
        item->SendMessage(BM_SETCHECK, hsv ? BST_CHECKED : BST_UNCHECKED);
    if (CWnd* item = GetDlgItem(IDC_HSV_MODEL_RGB))
        item->SendMessage(BM_SETCHECK, hsv ? BST_UNCHECKED : BST_CHECKED);
}

// The controls are rearranged just when the model changes, but the choice is stored in either
// case, so picking the model already shown still writes the preference and marks the record as
// modified.
void CHSVColourDlg::SetModel(int model)
{
    if (model != m_model) {
        m_model = model;
        ShowModeControls();
        RefreshEdits();
    }
    if (COptions* record = GetPanelServices().GetOptions()) {
        record->SetColourPanelPref(kColourDisplayPref, model);
        record->SetModified();
    }
}

void CHSVColourDlg::SetUnit(int unit)
{
    // As with the model, the colour stays as it is and just its text changes form.
    if (unit != m_unit) {
        m_unit = unit;
        ShowModeControls();
        RefreshEdits();
    }
    if (COptions* record = GetPanelServices().GetOptions()) {
        record->SetColourPanelPref(kColourInputTypePref, unit);
        record->SetModified();
    }
}

void CHSVColourDlg::OnModelHSV() { SetModel(kModelHSV); }
void CHSVColourDlg::OnModelRGB() { SetModel(kModelRGB); }
void CHSVColourDlg::OnUnit0to255() { SetUnit(kUnit0to255); }
void CHSVColourDlg::OnUnitPercent() { SetUnit(kUnitPercent); }
void CHSVColourDlg::OnUnitHex() { SetUnit(kUnitHex); }

void CHSVColourDlg::OnSimple()
{
    CPanelServices& services = GetPanelServices();
    services.HandleManagerCommand("SColour");
    if (COptions* record = services.GetOptions()) {
        record->SetColourPanelPref(kColourModelPref, kSimpleColourModel);
        record->SetModified();
    }
}

BOOL CHSVColourDlg::OnQueryNewPalette()
{
    CClientDC dc(this);
    SelectAppPalette(&dc);
    return TRUE;
}

// ---- Typed values ---------------------------------------------------------------------------

void CHSVColourDlg::AfterEdit(const CHSVColour& before)
{
    UpdatePanes();
    // Text that leads to the same colour is no edit, so it does not raise the flag. The flag is
    // not lowered here either, so a change typed and then undone still counts.
    if (before.hue != m_colour.hue || before.saturation != m_colour.saturation || before.value != m_colour.value)
        m_spareValue1 = 1;
}

void CHSVColourDlg::OnHueChange()
{
    if (!m_editsReady || !m_hueEdit.GetSafeHwnd())
        return;
    const CHSVColour before = m_colour;
    m_colour.HSVSet(ReadTyped(&m_hueEdit, "Hue", 360.0, false), m_colour.saturation, m_colour.value, true);
    AfterEdit(before);
}

void CHSVColourDlg::OnSaturationOrValueChange()
{
    if (!m_editsReady || !m_saturationEdit.GetSafeHwnd())
        return;
    // One handler serves both edits and cannot tell which one changed, so it reads them all. The
    // edits hold percentages and the colour holds fractions: 75 becomes 0.75.
    const CHSVColour before = m_colour;
    const double hue = CDigitsEdit::GetDouble(&m_hueEdit);
    const double saturation = ReadTyped(&m_saturationEdit, "Saturation", 100.0, false);
    const double value = ReadTyped(&m_valueEdit, "Value", 100.0, false);
    m_colour.HSVSet(hue, saturation / 100.0, value / 100.0, true);
    AfterEdit(before);
}

void CHSVColourDlg::OnChannelChange(int channel, UINT id)
{
    if (!m_editsReady || m_unit == kUnitHex)
        return;
    CWnd* edit = GetDlgItem((int)id);
    if (!edit)
        return;
    static const char* const names[3] = {"Red", "Green", "Blue"};
    double typed;
    // Percentages are scaled to 0 to 255 and keep their fraction: 50 becomes about 127.5. The
    // other two channels come from m_colour and not from their edits, so typing in one does not
    // round the others.
    if (m_unit == kUnitPercent)
        typed = ReadTyped(edit, names[channel], 100.0, false) * 2.55;
    else
        typed = ReadTyped(edit, names[channel], 255.0, true);
    double channels[3] = {m_colour.HSVToRed(), m_colour.HSVToGreen(), m_colour.HSVToBlue()};
    channels[channel] = typed;
    const CHSVColour before = m_colour;
    m_colour.RGBToHSV(channels[0], channels[1], channels[2], true);
    AfterEdit(before);
}

double CHSVColourDlg::ReadTyped(CWnd* edit, const char* name, double maximum, bool integerFormat)
{
    // A number past the range gives way to the limit as it is typed, and the edit says so there
    // and then: the limit is what every later path (Enter, leaving the edit, the program
    // applying it) takes.
    bool held = false;
    const double value = CDigitsEdit::GetClampedDouble(edit, 0.0, maximum, integerFormat, &held);
    if (held)
        ShowFieldNote(edit->GetSafeHwnd(), RangeNote(name, 0.0, maximum, value));
    return value;
}

void CHSVColourDlg::OnRedChange() { OnChannelChange(0, IDC_HSV_RED); }
void CHSVColourDlg::OnGreenChange() { OnChannelChange(1, IDC_HSV_GREEN); }
void CHSVColourDlg::OnBlueChange() { OnChannelChange(2, IDC_HSV_BLUE); }

void CHSVColourDlg::OnHexChange()
{
    if (!m_editsReady)
        return;
    int red = 0, green = 0, blue = 0;
    // Half-typed text leaves m_colour at the last good colour, and the panes are redrawn from
    // that.
    if (ParseHexColour(GetItemText(IDC_HSV_HEX), &red, &green, &blue))
        m_colour.RGBToHSV(red, green, blue, true);
    UpdatePanes();
    // Typing in the text counts as an edit even before it parses: confirming it then puts the
    // last good colour back into the text.
    m_spareValue1 = 1;
}

void CHSVColourDlg::OnHexKillFocus()
{
    if (m_spareValue1)
        ConfirmEdits();
}

// Settles typed input and rewrites the edits, unlike ApplyEditedColour, which leaves their text
// alone. The hex text is tested before RefreshEdits replaces it, and the note is worded after
// that, so it reads back the replacement. The flag is cleared first, so a loss of focus on the way
// finds nothing left to confirm.
void CHSVColourDlg::ConfirmEdits()
{
    m_spareValue1 = 0;
    // A hexadecimal text that is no colour gives way to the colour in use, and says so.
    CWnd* hex = GetDlgItem(IDC_HSV_HEX);
    int red = 0, green = 0, blue = 0;
    const bool noColour = m_model != kModelHSV && m_unit == kUnitHex && hex &&
                          !ParseHexColour(GetItemText(IDC_HSV_HEX), &red, &green, &blue);
    RefreshEdits();
    if (noColour) {
        CString words;
        words.Format("A colour is six hexadecimal digits, as #FF8000; %s is used.",
                     static_cast<const char*>(GetItemText(IDC_HSV_HEX)));
        ShowFieldNote(hex->GetSafeHwnd(), words);
    }
    ApplySchemeColour(m_patch.GetColour(), 1);
}

void CHSVColourDlg::ApplyEditedColour()
{
    ApplySchemeColour(m_patch.GetColour(), 1);
}

void CHSVColourDlg::OnNotifyEditLostFocus(CWnd*)
{
    if (m_spareValue1)
        ApplyEditedColour();
}

BOOL CHSVColourDlg::PreTranslateMessage(MSG* msg)
{
    // Enter is swallowed whether or not something was confirmed, so the dialog's default handling
    // does not see it. With no edit pending it acts as a press of the IDC_HSV_SIMPLE button if
    // that has the focus.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        if (m_spareValue1)
            ConfirmEdits();
        else if (::GetFocus() && ::GetFocus() == ::GetDlgItem(m_hWnd, IDC_HSV_SIMPLE))
            SendMessage(WM_COMMAND, IDC_HSV_SIMPLE);
        return TRUE;
    }
    return COptionsDlg::PreTranslateMessage(msg);
}

// ---- Dragging -------------------------------------------------------------------------------

void CHSVColourDlg::OnLButtonDown(UINT flags, CPoint point)
{
    HWND child = ::ChildWindowFromPointEx(m_hWnd, point, CWP_SKIPINVISIBLE);
    const int id = child && child != m_hWnd ? ::GetDlgCtrlID(child) : 0;
    if (id != IDC_HSV_FIELD_PLACE && id != IDC_HSV_STRIP_PLACE) {
        Default();
        return;
    }
    // The placeholder's id serves as the drag state: zero means no drag, otherwise it tells
    // TrackPoint which rectangle to measure against, even once the pointer has moved off that
    // pane.
    m_tracking = id;
    GetPanelServices().SetCaptureCursor(kCaptureCursor, this);
    // Capture keeps the moves and the button's release coming to this window when the pointer
    // leaves it. It is taken here just when the window does not hold it already.
    if (::GetCapture() != m_hWnd)
        ::SetCapture(m_hWnd);
    TrackPoint(point);
    (void)flags;
}

void CHSVColourDlg::OnMouseMove(UINT flags, CPoint point)
{
    if (!m_tracking) {
        COptionsDlg::OnMouseMove(flags, point);
        return;
    }
    TrackPoint(point);
}

void CHSVColourDlg::OnLButtonUp(UINT, CPoint)
{
    if (!m_tracking) {
        Default();
        return;
    }
    // The drag ends before capture is given up, so a move that arrives meanwhile picks nothing. A
    // timer still running is left alone and applies the last colour.
    m_tracking = 0;
    GetPanelServices().ReleaseCaptureCursor(1);
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

// The pane's rectangle is in screen coordinates, so the client point is converted before
// subtracting. The results are scaled back the opposite way to UpdatePanes: 2105 gives a hue of
// 210.5 and 250 a saturation of 0.25. UpdatePanes must come before ScheduleApply, which may apply
// the patch's colour at once.
void CHSVColourDlg::TrackPoint(CPoint point)
{
    CWnd* pane = GetDlgItem(m_tracking);
    if (!pane)
        return;
    RECT placed;
    pane->GetWindowRect(&placed);
    POINT screen = {point.x, point.y};
    ::ClientToScreen(m_hWnd, &screen);
    const int width = placed.right - placed.left, height = placed.bottom - placed.top;
    if (m_tracking == IDC_HSV_STRIP_PLACE) {
        m_colour.hue = HSVPane::HueFromOffset(screen.x - placed.left, width) * 0.1;
    } else {
        m_colour.saturation = HSVPane::LevelFromOffset(screen.x - placed.left, width) * 0.001;
        m_colour.value = HSVPane::LevelFromOffset(screen.y - placed.top, height) * 0.001;
    }
    RefreshEdits();
    UpdatePanes();
    ScheduleApply();
}

void CHSVColourDlg::ScheduleApply()
{
    const CColourSchemeEntry* entry = GetSelectedEntry();
    if (entry && (entry->kind == CColourSchemeEntry::kBackground || entry->kind == CColourSchemeEntry::kShadow)) {
        ApplySchemeColour(m_patch.GetColour(), 1);
        return;
    }
    // A further move starts the wait afresh, so the colour is applied once the moves pause for
    // that long. SetTimer takes milliseconds: a last render time of 40 asks for 40, and zero asks
    // for 1.
    StopApplyTimer();
    // The preview follows the drag about as fast as it can render.
    const UINT elapse = LastFullRenderTime > 0 ? (UINT)LastFullRenderTime : 1;
    m_applyTimer = SetTimer(kApplyTimerId, elapse);
}

void CHSVColourDlg::StopApplyTimer()
{
    if (m_applyTimer && m_hWnd)
        KillTimer(m_applyTimer);
    m_applyTimer = 0;
}

void CHSVColourDlg::OnTimer(UINT_PTR id)
{
    // KillTimer does not take back a WM_TIMER already in the queue, so one that arrives after the
    // timer was stopped must not apply the colour again.
    if (id != kApplyTimerId || !m_applyTimer) {
        Default();
        return;
    }
    // A Windows timer repeats until it is killed; stopping it here gives one apply per wait.
    StopApplyTimer();
    ApplySchemeColour(m_patch.GetColour(), 1);
}

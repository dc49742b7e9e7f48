/*
 * Adds one separately controlled width to the size panel and keeps it at scale 1, so that it can
 * be turned into pixels at whatever scale is current. The control handlers change
 * m_constrainedWidth or m_manualWidth and raise m_constraintChanged; UpdateConstraint stores the
 * width in the record and AfterApply lowers the flag. Two scales are in play: m_pendingScale is
 * the one asked for, m_appliedScale the one last read back from the record. In navigation-bar mode
 * the sizing mode, the gap and the overall size belong to the bar instead of the record.
 */
#include "editors/TemplateSizeDlg.h"

#include "document/OperationsManager.h"
#include "document/Options.h"
#include "editors/SizeRules.h"
#include "editors/SizeTextResource.h"
#include "navbar/NavBar.h"
#include "panels/PanelServices.h"
#include "panels/SquareRootSlider.h"
#include "util/AppUtilServices.h"

#include <algorithm>
#include <cstdio>
#include <new>

IMPLEMENT_DYNAMIC(CTemplateSizeDlg, CSizeDlg)

BEGIN_MESSAGE_MAP(CTemplateSizeDlg, CSizeDlg)
    ON_WM_HSCROLL()
    ON_BN_CLICKED(IDC_SIZE_TEXT_WIDTH_CHECK, OnTextWidthCheck)
    ON_EN_UPDATE(IDC_SIZE_MANUAL_WIDTH, OnUpdateManualWidth)
    ON_EN_KILLFOCUS(IDC_SIZE_MANUAL_WIDTH, OnKillFocusManualWidth)
    ON_CONTROL(CBN_SELCHANGE, IDC_SIZE_WIDTH_MODE, OnWidthModeChange)
    ON_BN_CLICKED(IDC_SIZE_FULL, OnFullSize)
END_MESSAGE_MAP()

namespace {

const char kTemplateSizeDlgSource[] = "TemplateSizeDlg";

struct WidthMode {
    int value;
    UINT stringId;
    const char* text;
};

// The width modes: rows 0 to 2 are a navigation bar's button sizing modes, rows 3 and 4 the
// choice of templates that size by their own page.
const WidthMode kWidthModes[5] = {
    {0, IDS_WIDTH_MODE_LONGEST, "Longest text controls all button widths"},
    {1, IDS_WIDTH_MODE_EACH, "Each button's text controls its width"},
    {2, IDS_WIDTH_MODE_MANUAL_ALL, "Manually set all button widths"},
    {3, IDS_WIDTH_MODE_DEFAULT, "Default size"},
    {4, IDS_WIDTH_MODE_MANUAL, "Manual size"},
};

// Halves go away from zero, 2.5 to 3 and -2.5 to -3, unlike SizeRules::RoundHalfEven. The value
// must fit an int.
int RoundAway(double value)
{
    return static_cast<int>(value < 0 ? value - 0.5 : value + 0.5);
}

CNavBar* NavBar() { return GetPanelServices().GetNavBar(); }

}  // namespace

CTemplateSizeDlg::CTemplateSizeDlg(CObject* pageManager)
    : CSizeDlg(IDD_TEMPLATE_SIZE, pageManager),
      m_constrainedWidth(1.0),
      m_lastSetConstrainedWidth(1.0),
      m_widthSlider(nullptr),
      m_manualWidth(1),
      m_constraintChanged(0),
      m_buttonSpacing(0.0)
{
}

CTemplateSizeDlg::~CTemplateSizeDlg()
{
    // The panel owns the slider; the pointer is null when it could not be created or attached.
    delete m_widthSlider;
}

void CTemplateSizeDlg::DoDataExchange(CDataExchange* dx)
{
    CSizeDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_SIZE_WIDTH_MODE, m_widthModeCombo);
    DDX_Control(dx, IDC_SIZE_MANUAL_UNIT, m_unitLabel);
    DDX_Control(dx, IDC_SIZE_MANUAL_LABEL, m_widthLabel);
    DDX_Control(dx, IDC_SIZE_WIDTH_GROUP, m_widthGroup);
    DDX_Control(dx, IDC_SIZE_TEXT_WIDTH_CHECK, m_textWidthCheck);
    DDX_Control(dx, IDC_SIZE_MANUAL_WIDTH, m_manualWidthEdit);
    DDX_Control(dx, IDC_SIZE_FULL, m_fullSizeButton);
}

BOOL CTemplateSizeDlg::OnInitDialog()
{
    CSizeDlg::OnInitDialog();
    // The slider is created once. If the allocation or the subclassing fails the pointer stays
    // null, and the methods that use the slider test for that.
    if (!m_widthSlider) {
        m_widthSlider = new (std::nothrow) CSquareRootSlider;
        if (m_widthSlider && !m_widthSlider->SubclassDlgItem(IDC_SIZE_WIDTH_SLIDER, this)) {
            delete m_widthSlider;
            m_widthSlider = nullptr;
        }
    }
    return TRUE;
}

bool CTemplateSizeDlg::ReadSizeFromStyle()
{
    const bool read = CSizeDlg::ReadSizeFromStyle();
    COptions* record = CurrentRecord();
    if (!record)
        return false;
    const double width = record->GetConstrainedWidth(-1);
    m_constrainedWidth = m_lastSetConstrainedWidth = width;
    // A stored width of 0 means that no manual width is set; UpdateConstraint writes 0 for the
    // same case.
    m_manualWidth = width > 0.0 ? 1 : 0;
    // Without a manual width the present width at scale 1 stands for it.
    if (width == 0.0)
        m_constrainedWidth = SizeRules::UnscaledLength(m_width, m_appliedScale);
    return read;
}

void CTemplateSizeDlg::SetWidthLabel()
{
    CNavBar* bar = IsNavBarMode() ? NavBar() : nullptr;
    if (bar) {
        SetItemText(IDC_SIZE_MANUAL_LABEL, LoadAppString(IDS_BUTTON_WIDTH_LABEL, "&Button width"));
        // Reloads the gap that BeforeApply goes on scaling, so the unrounded value starts again
        // from the bar's own.
        m_buttonSpacing = bar->GetButtonSpacing();
    } else {
        SetItemText(IDC_SIZE_MANUAL_LABEL, LoadAppString(IDS_MANUAL_WIDTH_LABEL, "&Manual width"));
    }
}

int CTemplateSizeDlg::UpdateControlStates()
{
    // The base class goes first, so the states set below have the last word on the controls they
    // share.
    const int result = CSizeDlg::UpdateControlStates();
    SetWidthLabel();
    COptions* record = CurrentRecord();
    if (!record) {
        GetPanelServices().InternalError(180, kTemplateSizeDlgSource);
        return 0;
    }
    // Full size is refused only for a measured graphic whose first story is empty.
    EnableItem(IDC_SIZE_FULL, !(m_measured && record->GetStoryText(0).IsEmpty()));
    const BOOL controlled = record->GetHaveGotConstrainedObject() ? TRUE : FALSE;
    for (int id : {IDC_SIZE_TEXT_WIDTH_CHECK, IDC_SIZE_MANUAL_WIDTH, IDC_SIZE_MANUAL_LABEL, IDC_SIZE_WIDTH_GROUP,
                   IDC_SIZE_MANUAL_UNIT})
        EnableItem(id, controlled);
    if (m_widthSlider && m_widthSlider->GetSafeHwnd())
        m_widthSlider->EnableWindow(controlled);
    FillWidthModeCombo(controlled);
    return result;
}

void CTemplateSizeDlg::FillWidthModeCombo(BOOL enable)
{
    if (!m_widthModeCombo.GetSafeHwnd())
        return;
    // The list is emptied before the checks, so without a record, or with the control disabled, no
    // old rows remain.
    m_widthModeCombo.ResetContent();
    COptions* record = CurrentRecord();
    if (!Operations() || !record)
        return;
    if (enable) {
        const int type = record->GetGraphicType();
        const bool ownPage = type == 2 || type == 4 || type == 6 || type == 10;
        for (const WidthMode& mode : kWidthModes) {
            DWORD_PTR data = static_cast<DWORD_PTR>(mode.value);
            if (ownPage) {
                if (mode.value < 3)
                    continue;
                // Rows 3 and 4 are stored as 1 and 2, the numbers the other templates use for
                // automatic and manual. SyncWidthModeCombo and OnWidthModeChange can therefore
                // take 2 as manual for every kind of graphic.
                data = mode.value == 3 ? 1 : 2;
            } else if (mode.value >= 3 || (mode.value == 0 && !IsNavBarMode())) {
                continue;
            }
            const int index = m_widthModeCombo.AddString(LoadAppString(mode.stringId, mode.text));
            if (index >= 0)
                m_widthModeCombo.SetItemData(index, data);
        }
    }
    m_widthModeCombo.EnableWindow(enable);
}

void CTemplateSizeDlg::SyncWidthModeCombo()
{
    if (!m_widthModeCombo.GetSafeHwnd())
        return;
    if (!Operations()) {
        m_widthModeCombo.SetCurSel(-1);
        m_widthModeCombo.EnableWindow(FALSE);
        return;
    }
    int mode;
    if (IsNavBarMode()) {
        CNavBar* bar = NavBar();
        mode = bar ? bar->GetSizingMode() : 1;
        // For a bar the sizing mode decides whether the width is manual, so the member is derived
        // from it here and only mode 2 opens the edit.
        m_manualWidth = mode == 2 ? 1 : 0;
        EnableItem(IDC_SIZE_MANUAL_WIDTH, m_manualWidth && !m_measured);
    } else {
        mode = m_manualWidth ? 2 : 1;
    }
    SelectComboItemByData(&m_widthModeCombo, static_cast<DWORD_PTR>(mode));
}

void CTemplateSizeDlg::SetupSlider()
{
    // m_aspectRatio is width over height. With ratio 2 and a minimum of 10 the lowest width
    // becomes 20, whose height is 10; with ratio 0.5 and a maximum of 800 the highest width
    // becomes 400, whose height is 800.
    double low = GetCurrentMinWidth(), high = GetCurrentMaxWidth();
    // The slider offers no width whose height would leave the limits.
    if (m_aspectRatio > 1)
        low *= m_aspectRatio;
    else if (m_aspectRatio < 1)
        high *= m_aspectRatio;
    SetSliderRange(low, high);
}

void CTemplateSizeDlg::SetupWidthSlider()
{
    if (!m_widthSlider || !m_widthSlider->GetSafeHwnd())
        return;
    // The range starts at 1 because a width of 0 stands for no manual width.
    m_widthSlider->SetValueRange(1, static_cast<int>(GetCurrentMaxWidth()), FALSE);
    m_widthSlider->SetTicsEvery(10);
    m_widthSlider->SetLineSize(100);
    m_widthSlider->SetPageSize(1500);
}

void CTemplateSizeDlg::InitControls()
{
    SetupSlider();
    SetupWidthSlider();
}

double CTemplateSizeDlg::GetConstrainedPixels() const
{
    return SizeRules::ConstrainedPixels(m_constrainedWidth, m_pendingScale);
}

void CTemplateSizeDlg::SetWidth(double width)
{
    COptions* record = CurrentRecord();
    // The scale must be worked out before m_width is overwritten, since it comes from the ratio of
    // new to old width: from 200 to 300 at scale 1 gives 1.5.
    m_pendingScale = SizeRules::SliderScale(width, m_width, m_pendingScale, record ? record->GetBaseWidth() : 0.0);
    m_width = width;
    m_height = width / m_aspectRatio;
    if (IsNavBarMode() || m_measured)
        m_pendingScale = std::max(m_pendingScale, m_minimumScale);
    // A manual width may not outgrow the widest graphic allowed. With a maximum of 600, a width of
    // 400 at scale 2 would take 800 pixels, so it is lowered to 600 / 2 = 300 and marked as
    // changed.
    if (!IsNavBarMode() && GetCurrentMaxWidth() < m_constrainedWidth * m_pendingScale) {
        m_constraintChanged = 1;
        m_constrainedWidth = SizeRules::UnscaledLength(GetCurrentMaxWidth(), m_pendingScale);
    }
}

int CTemplateSizeDlg::ApplySize(int flags)
{
    if (!CSizeDlg::ApplySize(flags))
        return 0;
    if (!m_measured) {
        if ((flags & kWidthSlider) && m_widthSlider && m_widthSlider->GetSafeHwnd())
            m_widthSlider->SetValue(static_cast<int>(GetConstrainedPixels() + 0.5));
        if (flags & kManualWidth) {
            UpdateAspectRatio();
            EnableItem(IDC_SIZE_MANUAL_WIDTH, m_manualWidth ? TRUE : FALSE);
            char text[32];
            // The edit shows whole pixels at the applied scale, cut rather than rounded, and never
            // less than 1: 150.7 shows as 150.
            std::snprintf(text, sizeof text, "%d", std::max(1, static_cast<int>(m_constrainedWidth * m_appliedScale)));
            // Writing the same text again would move the caret while the user types.
            if (GetItemText(IDC_SIZE_MANUAL_WIDTH) != text)
                SetItemText(IDC_SIZE_MANUAL_WIDTH, text);
        }
    }
    if (flags & kWidthMode)
        SyncWidthModeCombo();
    return 1;
}

int CTemplateSizeDlg::GetGraphicWidth()
{
    if (IsNavBarMode()) {
        CNavBar* bar = NavBar();
        return bar ? bar->GetBarWidth() : 0;
    }
    return GetScaledWidthWithShadow();
}

int CTemplateSizeDlg::GetGraphicHeight()
{
    if (IsNavBarMode()) {
        CNavBar* bar = NavBar();
        return bar ? bar->GetBarHeight() : 0;
    }
    return GetScaledHeightWithShadow();
}

void CTemplateSizeDlg::OnHScroll(UINT code, UINT position, CWnd* scrollBar)
{
    // Only the width slider's own messages are handled here, and not while the panel itself is
    // updating its controls.
    if (m_widthSlider && scrollBar && scrollBar->GetSafeHwnd() == m_widthSlider->GetSafeHwnd() && !m_measured &&
        !m_updating) {
        const int value = m_widthSlider->GetValue();
        // A message that leaves the slider at the rounded present width is no change; without this
        // test it would replace an unrounded width and start an apply.
        if (value != RoundAway(m_constrainedWidth * m_pendingScale)) {
            m_manualWidth = 1;
            m_constrainedWidth = SizeRules::UnscaledLength(value, m_pendingScale);
            // Dragging the slider is a manual choice, so the bar is switched to the manual mode
            // before the combo is synchronised from it.
            if (IsNavBarMode())
                if (CNavBar* bar = NavBar())
                    bar->SetSizingMode(2);
            EnableItem(IDC_SIZE_MANUAL_WIDTH, TRUE);
            UpdateControls(kWidthEdit | kHeightEdit | kManualWidth | kWidthMode);
            m_constraintChanged = 1;
            ApplyChanges(0, true);
            // The edit's text depends on m_appliedScale, which AfterApply reloads, so the controls
            // are set again after the apply.
            UpdateControls(kWidthEdit | kHeightEdit | kManualWidth | kWidthMode);
        }
    }
    CSizeDlg::OnHScroll(code, position, scrollBar);
}

void CTemplateSizeDlg::OnUpdateManualWidth()
{
    if (m_updating || m_measured)
        return;
    const int typed = LeadingInteger(GetItemText(IDC_SIZE_MANUAL_WIDTH));
    const int maximum = static_cast<int>(GetCurrentMaxWidth());
    const int value = SizeRules::ClampTyped(typed, 1, maximum);
    // Cleared on each keystroke, so a number within the limits removes what an earlier one left.
    m_held = HeldValue();
    if (value != typed) {
        m_held.edit = IDC_SIZE_MANUAL_WIDTH;
        m_held.name = IsNavBarMode() ? "Button width" : "Manual width";
        m_held.minimum = 1;
        m_held.maximum = maximum;
        m_held.used = value;
    }
    // The edit counts pixels at the applied scale: 300 typed at scale 1.5 is kept as 200.
    m_constrainedWidth = SizeRules::UnscaledLength(value, m_appliedScale);
    m_pendingEdit = 1;
    m_constraintChanged = 1;
    // Only the slider follows while the user types; the edit is not rewritten and the change waits
    // in m_pendingEdit.
    UpdateControls(kWidthSlider);
}

// A typed width is the bar's or the graphic's once the user leaves the edit, as a typed size is.
void CTemplateSizeDlg::OnKillFocusManualWidth() { OnKillFocusSizeEdit(); }

void CTemplateSizeDlg::OnWidthModeChange()
{
    const int selected = m_widthModeCombo.GetCurSel();
    if (selected == CB_ERR)
        return;
    // The mode comes from the item's data, because the row number depends on which modes were
    // listed.
    const int mode = static_cast<int>(m_widthModeCombo.GetItemData(selected));
    if (IsNavBarMode())
        if (CNavBar* bar = NavBar())
            bar->SetSizingMode(mode);
    m_manualWidth = mode == 2 ? 1 : 0;
    m_constraintChanged = 1;
    ApplyChanges(0, true);
    UpdateControls(kWidthEdit | kManualWidth);
}

void CTemplateSizeDlg::OnTextWidthCheck()
{
    // A checked box lets the text decide the width, so it means not manual.
    m_manualWidth = IsItemChecked(IDC_SIZE_TEXT_WIDTH_CHECK) ? 0 : 1;
    m_constraintChanged = 1;
    UpdateControls(kManualWidth);
    ApplyChanges(0, true);
}

void CTemplateSizeDlg::OnFullSize()
{
    ResetToFullSize();
    if (m_constrainedWidth > 0) {
        m_constraintChanged = 1;
        // The constrained width is held at scale 1, so at full size it serves as pixels without
        // conversion.
        m_width = m_constrainedWidth;
    }
    ApplyChanges(0, true);
    UpdateControls(kWidthEdit | kHeightEdit | kManualWidth | kSizeSlider | kWidthSlider);
}

bool CTemplateSizeDlg::BeforeApply()
{
    if (!Operations())
        return false;
    if (IsNavBarMode())
        if (CNavBar* bar = NavBar()) {
            // The panel keeps the gap unrounded, so that steps of the scale do not add up
            // rounding errors.
            m_buttonSpacing = SizeRules::ScaledSpacing(m_buttonSpacing, m_pendingScale, m_appliedScale);
            // A gap of 5 going from scale 1 to 1.5 is kept as 7.5 and sent to the bar as 8. This
            // has to happen before AfterApply replaces m_appliedScale, which is the old scale of
            // the ratio.
            bar->SetButtonSpacing(SizeRules::RoundHalfEven(m_buttonSpacing));
        }
    return CSizeDlg::BeforeApply();
}

bool CTemplateSizeDlg::UpdateConstraint(int force)
{
    COptions* record = CurrentRecord();
    COperationsManager* operations = Operations();
    if (!record || !operations)
        return false;
    if (m_constraintChanged && !m_measured) {
        // Stays 0 unless the width is manual, which the record keeps as no manual width.
        double value = 0.0;
        if (m_manualWidth) {
            if (!(m_constrainedWidth > 0))
                m_constrainedWidth = 1.0;
            value = m_constrainedWidth;
        }
        record->SetConstrainedWidth(value, -1);
        // Sent after the record holds the new width, so whoever is notified can read it there.
        operations->NotifyConstraintChanged(record, 0);
        m_lastSetConstrainedWidth = m_constrainedWidth;
    }
    return CSizeDlg::UpdateConstraint(force);
}

bool CTemplateSizeDlg::IsTimerIdle()
{
    return CSizeDlg::IsTimerIdle() || m_constraintChanged;
}

int CTemplateSizeDlg::FitsGraphic()
{
    // A changed width sets the flag to 1 even when the graphic fits its limits.
    return CSizeDlg::FitsGraphic() | (m_constraintChanged && !m_measured ? 1 : 0);
}

bool CTemplateSizeDlg::AfterApply()
{
    COptions* record = CurrentRecord();
    if (!record)
        return false;
    if (!m_manualWidth)
        UpdateControls(kSizeSlider);
    // Read before the controls are refreshed below, since the edit converts with this scale.
    m_appliedScale = record->GetScale();
    m_roundedHeight = RoundAway(m_height);
    m_roundedWidth = RoundAway(m_width);
    // When only the scale changed, the same manual width covers a different number of pixels, so
    // its edit and slider are refreshed. The flag must be tested before it is cleared below.
    if (m_manualWidth && !m_constraintChanged)
        UpdateControls(kManualWidth | kWidthSlider);
    m_constraintChanged = 0;
    return true;
}

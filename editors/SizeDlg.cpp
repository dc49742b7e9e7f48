/*
 * Turns sizes typed or slid by the user into a single scale for the current graphic. Both edits
 * and the slider lead to m_pendingScale, with m_width and m_height following it through the aspect
 * ratio, and BeforeApply writes that scale into the record. Typing only computes the size and
 * refreshes the other edit; OnKillFocusSizeEdit commits it and then reports a number the limits
 * changed. Writes to the controls go through UpdateControls, whose m_updating flag keeps the edit
 * and slider handlers from treating them as user input. ReadSizeFromStyle has to run before the
 * sizes are used, because it sets the scale, ratio and m_measured that the rest relies on.
 */
#include "editors/SizeDlg.h"

#include "document/Options.h"
#include "editors/MenuServices.h"
#include "editors/PropertiesMenu.h"
#include "editors/SizeRules.h"
#include "editors/SizeTextResource.h"
#include "framework/win/TextInputGuard.h"
#include "navbar/NavBar.h"
#include "panels/NumberText.h"
#include "panels/PanelServices.h"
#include "panels/SquareRootSlider.h"
#include "util/AppUtilServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

// Both edits share one focus-loss handler, because m_pendingEdit does not record which edit was
// typed in and a commit refreshes both.
IMPLEMENT_DYNAMIC(CSizeDlg, COptionsDlg)

BEGIN_MESSAGE_MAP(CSizeDlg, CTimerBasedDlg)
    ON_EN_UPDATE(IDC_SIZE_WIDTH, OnUpdateWidthEdit)
    ON_EN_UPDATE(IDC_SIZE_HEIGHT, OnUpdateHeightEdit)
    ON_EN_KILLFOCUS(IDC_SIZE_WIDTH, OnKillFocusSizeEdit)
    ON_EN_KILLFOCUS(IDC_SIZE_HEIGHT, OnKillFocusSizeEdit)
    ON_WM_HSCROLL()
    ON_WM_TIMER()
    ON_COMMAND_RANGE(2800, 3000, OnPropertyCommand)
END_MESSAGE_MAP()

namespace {

const char kSizeDlgSource[] = "SizeDlg";

// The cast truncates towards zero, so half is added with the value's own sign: 2.5 gives 3 and
// -2.5 gives -3.
int RoundAway(double value)
{
    return static_cast<int>(value < 0 ? value - 0.5 : value + 0.5);
}

}  // namespace

// The 50 by 50 size and the ratio of 1.0 agree with each other and stand until ReadSizeFromStyle
// finds a record. The slider stays null until OnInitDialog, so code that may run earlier has to
// test it.
CSizeDlg::CSizeDlg(UINT templateId, CObject* pageManager)
    : CTimerBasedDlg(templateId, nullptr),
      m_pageManager(pageManager),
      m_aspectRatio(1.0),
      m_appliedScale(1.0),
      m_pendingScale(1.0),
      m_width(50.0),
      m_height(50.0),
      m_roundedHeight(0),
      m_roundedWidth(0),
      m_updating(0),
      m_sizeSlider(nullptr),
      m_measured(0),
      m_minimumScale(SizeRules::kDefaultMinimumScale),
      m_pendingEdit(0)
{
}

CSizeDlg::~CSizeDlg()
{
    delete m_sizeSlider;
}

bool CSizeDlg::IsNavBarMode()
{
    // The operations manager is tested first, so the mode is not asked for while there is none.
    CPanelServices& services = GetPanelServices();
    return services.GetOperationsManager() && services.IsNavBarMode();
}

// The slider is missing here because its object is allocated and attached in OnInitDialog.
void CSizeDlg::DoDataExchange(CDataExchange* dx)
{
    CTimerBasedDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_SIZE_GROUP, m_sizeGroup);
    DDX_Control(dx, IDC_SIZE_WIDTH, m_widthEdit);
    DDX_Control(dx, IDC_SIZE_HEIGHT, m_heightEdit);
}

BOOL CSizeDlg::OnInitDialog()
{
    CTimerBasedDlg::OnInitDialog();
    // A slider that cannot be allocated or attached ends up as null, and the dialog still opens.
    // Every use of m_sizeSlider therefore tests the pointer, and most test its window as well.
    if (!m_sizeSlider) {
        m_sizeSlider = new (std::nothrow) CSquareRootSlider;
        if (m_sizeSlider && !m_sizeSlider->SubclassDlgItem(IDC_SIZE_SLIDER, this)) {
            delete m_sizeSlider;
            m_sizeSlider = nullptr;
        }
    }
    return TRUE;
}

BOOL CSizeDlg::PreTranslateMessage(MSG* msg)
{
    // Enter commits the typed size before the base class sees the key, so whatever the key sets
    // off there finds the size already taken. The key itself is still passed on.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && m_pendingEdit)
        OnKillFocusSizeEdit();
    return CTimerBasedDlg::PreTranslateMessage(msg);
}

int CSizeDlg::GetInitialFocusId() { return IDC_SIZE_WIDTH; }

// Loads the panel's size state from the current record. Without a record it reports an error,
// returns false and leaves the members as they were, so callers must stop there.
bool CSizeDlg::ReadSizeFromStyle()
{
    COptions* record = CurrentRecord();
    if (!record) {
        GetPanelServices().InternalError(209, kSizeDlgSource);
        return false;
    }
    // Decided before the sizes are read, since it selects the rendered output size for a 3D
    // heading and the scaled size for other graphics.
    m_measured = record->GetGraphicType() == kGraphic3DHeading ? 1 : 0;
    record->SetRenderQuality(0);
    record->SetModified(true);
    m_appliedScale = m_pendingScale = record->GetScale();
    if (m_measured) {
        m_width = record->GetOutputWidth();
        m_height = record->GetOutputHeight();
    } else {
        m_width = record->GetScaledWidth();
        m_height = record->GetScaledHeight();
    }
    UpdateAspectRatio();
    m_roundedHeight = RoundAway(m_height);
    m_roundedWidth = RoundAway(m_width);
    return true;
}

void CSizeDlg::UpdateAspectRatio()
{
    m_aspectRatio = SizeRules::AspectRatio(m_width, m_height);
    // The default is set first so that a minimum from an earlier graphic does not survive when
    // there is no record.
    m_minimumScale = SizeRules::kDefaultMinimumScale;
    if (COptions* record = CurrentRecord())
        m_minimumScale = SizeRules::MinimumScale(m_aspectRatio, record->GetWidthWithShadow(1.0),
                                                 record->GetHeightWithShadow(1.0));
}

// Works by side effect as well as by result: it sets m_pendingScale and returns the side without
// shadow at that scale. Callers must derive the other side from the result to keep the ratio.
// Without a record the pixels come back unchanged and the pending scale stays as it was.
double CSizeDlg::ScaleForExtent(double pixels, bool widths)
{
    COptions* record = CurrentRecord();
    if (!record)
        return pixels;
    const double scale = record->GetScale();
    // The side's length at scale 1. A measured graphic has its base worked back from the output
    // size and the record's current scale.
    double base;
    if (m_measured)
        base = SizeRules::UnscaledLength(widths ? record->GetOutputWidth() : record->GetOutputHeight(), scale);
    else
        base = widths ? record->GetBaseWidth() : record->GetBaseHeight();
    CNavBar* bar = IsNavBarMode() ? GetPanelServices().GetNavBar() : nullptr;
    if (IsNavBarMode()) {
        const double barSize = bar ? (widths ? bar->GetBarWidth() : bar->GetBarHeight()) : 0.0;
        m_pendingScale = SizeRules::BarScale(pixels, barSize, scale, m_minimumScale);
    } else {
        const double limit = widths ? GetCurrentMaxWidth() : GetCurrentMaxHeight();
        // Lets FindScale measure the whole side, shadow included, at a scale it is trying out,
        // without changing the record's scale.
        const auto extent = [record, widths](double at) {
            return widths ? record->GetWidthWithShadow(at) : record->GetHeightWithShadow(at);
        };
        m_pendingScale = SizeRules::FindScale(pixels, base, limit, scale, extent).scale;
    }
    return base * m_pendingScale;
}

double CSizeDlg::ScaleForWidth(double pixels) { return ScaleForExtent(pixels, true); }

double CSizeDlg::ScaleForHeight(double pixels) { return ScaleForExtent(pixels, false); }

// Uses the pending scale, not the record's, so the number already reflects a size that has not
// been applied.
int CSizeDlg::GetScaledWidthWithShadow()
{
    COptions* record = CurrentRecord();
    return record ? RoundAway(record->GetWidthWithShadow(m_pendingScale)) : 0;
}

int CSizeDlg::GetScaledHeightWithShadow()
{
    COptions* record = CurrentRecord();
    return record ? RoundAway(record->GetHeightWithShadow(m_pendingScale)) : 0;
}

int CSizeDlg::ApplySize(int flags)
{
    COptions* record = CurrentRecord();
    if (!record)
        return 0;
    // No side of the whole graphic below 2 pixels.
    const double scale = record->GetScale();
    // With a shadow allowance of 1 at scale 0.5 and a width of 1, the whole is 1.5 and the width
    // is recomputed. The height test follows and sees the height this correction produced. Either
    // correction also moves m_pendingScale.
    if (record->GetShadowAllowanceWidth() * scale + m_width < SizeRules::kMinimumExtent) {
        m_width = ScaleForWidth(SizeRules::kMinimumExtent);
        m_height = m_width / m_aspectRatio;
    }
    if (record->GetShadowAllowanceHeight() * scale + m_height < SizeRules::kMinimumExtent) {
        m_height = ScaleForHeight(SizeRules::kMinimumExtent);
        m_width = m_height * m_aspectRatio;
    }
    // An edit that shows its number already is left as it is, with the user's selection in it.
    char text[32];
    if (flags & kWidthEdit) {
        std::snprintf(text, sizeof text, "%d", GetGraphicWidth());
        if (GetItemText(IDC_SIZE_WIDTH) != text)
            SetItemText(IDC_SIZE_WIDTH, text);
    }
    if (flags & kHeightEdit) {
        std::snprintf(text, sizeof text, "%d", GetGraphicHeight());
        if (GetItemText(IDC_SIZE_HEIGHT) != text)
            SetItemText(IDC_SIZE_HEIGHT, text);
    }
    // InitControls, which by default sets up the slider, runs before the value is put in. The
    // slider takes m_width, which excludes the shadow allowance, so it can differ from the number
    // in the width edit.
    if (flags & kSizeSlider) {
        InitControls();
        if (m_sizeSlider && m_sizeSlider->GetSafeHwnd())
            m_sizeSlider->SetValue(RoundAway(m_width));
    }
    return 1;
}

int CSizeDlg::UpdateControls(int flags)
{
    // Writing an edit's text raises its update notification; with the flag set, OnTypedSize
    // returns at once instead of computing a new size from it. The flag is not a count, so a
    // nested call would clear it for the outer one.
    m_updating = 1;
    const int result = ApplySize(flags);
    if (m_hWnd)
        UpdateWindow();
    m_updating = 0;
    return result;
}

int CSizeDlg::UpdateControlStates()
{
    COptions* record = CurrentRecord();
    if (!record) {
        GetPanelServices().InternalError(256, kSizeDlgSource);
        return 0;
    }
    // A measured graphic's size follows from its text: without a text there is nothing to size.
    const BOOL enable = !m_measured || !record->GetStoryText(0).IsEmpty();
    if (m_sizeSlider && m_sizeSlider->GetSafeHwnd())
        m_sizeSlider->EnableWindow(enable);
    for (int id : {IDC_SIZE_GROUP, IDC_SIZE_WIDTH_UNIT, IDC_SIZE_HEIGHT_UNIT, IDC_SIZE_WIDTH_LABEL, IDC_SIZE_HEIGHT_LABEL})
        EnableItem(id, enable);
    // The message is sent for both states, so the edits accept typing again when an ordinary
    // graphic follows a measured one.
    for (int id : {IDC_SIZE_WIDTH, IDC_SIZE_HEIGHT})
        if (CWnd* edit = GetDlgItem(id))
            edit->SendMessage(EM_SETREADONLY, m_measured ? TRUE : FALSE);
    return 1;
}

int CSizeDlg::OnActivatePanel()
{
    CTimerBasedDlg::OnActivatePanel();
    // Reading comes first because the control states depend on m_measured and the controls show
    // the sizes just read.
    if (!ReadSizeFromStyle())
        return 0;
    InitControls();
    UpdateControlStates();
    UpdateControls(kAllControls);
    SetInitialFocus();
    return 1;
}

void CSizeDlg::ApplyPendingEdit()
{
    // The typed size is committed before the base class acts, so that its own pending work
    // includes the new scale.
    if (m_pendingEdit)
        OnKillFocusSizeEdit();
    CTimerBasedDlg::ApplyPendingEdit();
}

// Runs from the record to the panel: the sizes and the pending scale are read again, replacing any
// that were not applied, and the controls are refreshed.
void CSizeDlg::ApplyToStyle()
{
    if (ReadSizeFromStyle())
        UpdateControls(kAllControls);
}

double CSizeDlg::PendingExtent(bool widths)
{
    COptions* record = CurrentRecord();
    if (!record)
        return 0.0;
    if (IsNavBarMode()) {
        CNavBar* bar = GetPanelServices().GetNavBar();
        const double scale = record->GetScale();
        const double barSize = bar ? (widths ? bar->GetBarWidth() : bar->GetBarHeight()) : 0.0;
        // The bar's size is taken as the one at the record's scale and stretched in proportion:
        // 200 pixels at scale 0.5 with 0.75 pending gives 300. A scale of zero returns the bar's
        // size as it is, avoiding the division.
        return scale > 0 ? barSize * m_pendingScale / scale : barSize;
    }
    return widths ? record->GetWidthWithShadow(m_pendingScale) : record->GetHeightWithShadow(m_pendingScale);
}

// Runs on each change of an edit's text. It computes the size within the limits of both sides and
// notes in m_held what to tell the user, but applies nothing to the record.
void CSizeDlg::OnTypedSize(bool width)
{
    if (m_updating)
        return;
    const int id = width ? IDC_SIZE_WIDTH : IDC_SIZE_HEIGHT;
    // Set before the text is parsed, so that text which is no size also reaches
    // OnKillFocusSizeEdit and gets replaced there.
    m_pendingEdit = 1;
    m_held = HeldValue();
    int value = 0;
    m_typedNoSize = SizeRules::ParseTypedSize(GetItemText(id), value) ? 0 : 1;
    if (m_typedNoSize)
        return;
    // The typed side is held to its limits, and so is the other side it brings along: the same
    // size results whichever side was typed.
    const double minWidth = GetCurrentMinWidth(), maxWidth = GetCurrentMaxWidth();
    const double minHeight = GetCurrentMinHeight(), maxHeight = GetCurrentMaxHeight();
    const auto fromWidth = [this](double pixels) {
        m_width = ScaleForWidth(pixels);
        m_height = m_width / m_aspectRatio;
    };
    const auto fromHeight = [this](double pixels) {
        m_height = ScaleForHeight(pixels);
        m_width = m_height * m_aspectRatio;
    };
    // The typed side's range: its own limits, narrowed to those that keep the other side inside
    // its limits (the typed side's extent with the other at each of its limits). The numbers the
    // edits show once the size is applied are read back when it is said.
    const auto typedAt = [&](double otherPixels) {
        // Each call overwrites m_pendingScale, m_width and m_height, so the last call made decides
        // the size that remains.
        if (width) {
            fromHeight(otherPixels);
            return PendingExtent(true);
        }
        fromWidth(otherPixels);
        return PendingExtent(false);
    };
    const double ownMinimum = width ? minWidth : minHeight, ownMaximum = width ? maxWidth : maxHeight;
    const double otherMinimum = width ? minHeight : minWidth, otherMaximum = width ? maxHeight : maxWidth;
    const int kept = SizeRules::ClampTyped(value, static_cast<int>(ownMinimum), static_cast<int>(ownMaximum));
    if (width)
        fromWidth(kept);
    else
        fromHeight(kept);
    const double other = PendingExtent(!width);
    // Half a pixel of tolerance matches rounding: with a maximum of 1500, 1500.4 still shows as
    // 1500 and passes, while 1500.6 counts as over.
    const bool otherOver = other > otherMaximum + 0.5, otherUnder = other < otherMinimum - 0.5;
    if (kept != value || otherOver || otherUnder) {
        m_held.edit = width ? IDC_SIZE_WIDTH : IDC_SIZE_HEIGHT;
        m_held.name = width ? "Width" : "Height";
        m_held.minimum = ownMinimum;
        m_held.maximum = ownMaximum;
        m_held.used = kept;
        if (otherOver || otherUnder) {
            // (Where the other side's limits narrow the typed side's range, the range said is the
            // narrowed one; the size is the one at the limit the other side reached.)
            const double low = typedAt(otherMinimum), high = typedAt(otherMaximum);
            // Say both sides allow 2 to 1500, there is no shadow and the width is half the height.
            // Typing a width of 1000 would need a height of 2000. The height limits correspond to
            // widths of 1 and 750, so the range becomes 2 to 750.
            m_held.minimum = std::max(ownMinimum, std::min(low, high));
            m_held.maximum = std::min(ownMaximum, std::max(low, high));
            m_held.otherEdit = width ? IDC_SIZE_HEIGHT : IDC_SIZE_WIDTH;
            m_held.otherName = width ? "height" : "width";
            m_held.otherMinimum = otherMinimum;
            m_held.otherMaximum = otherMaximum;
            m_held.atOtherBound = true;
            m_held.atMaximum = otherOver;
            // This has to be the last typedAt call, as it leaves the panel at the limit that was
            // reached; in the example above, width 750 and height 1500.
            m_held.used = static_cast<int>(std::lround(typedAt(otherOver ? otherMaximum : otherMinimum)));
        }
    }
    // Only the other edit is rewritten. The typed one keeps the user's text, even a number beyond
    // the limits, until the commit.
    UpdateControls(width ? kHeightEdit : kWidthEdit);
}

void CSizeDlg::OnUpdateWidthEdit() { OnTypedSize(true); }

void CSizeDlg::OnUpdateHeightEdit() { OnTypedSize(false); }

void CSizeDlg::OnKillFocusSizeEdit()
{
    if (!m_pendingEdit)
        return;
    // Cleared before anything is applied, so that losing focus after Enter does not commit the
    // same text twice.
    m_pendingEdit = 0;
    if (m_typedNoSize) {
        // Text that is no size changes nothing: the edits show the graphic's size again.
        m_typedNoSize = 0;
        m_held = HeldValue();
        // Earlier keystrokes that did parse may have moved the pending scale and both sides, so
        // all three are taken from the record again.
        if (COptions* record = CurrentRecord()) {
            m_pendingScale = record->GetScale();
            m_width = m_measured ? record->GetOutputWidth() : record->GetScaledWidth();
            m_height = m_measured ? record->GetOutputHeight() : record->GetScaledHeight();
            UpdateControls(kWidthEdit | kHeightEdit | kManualWidth | kSizeSlider);
        }
        return;
    }
    if (m_held.edit && (m_measured || IsNavBarMode())) {
        // A bar's size (and a measured graphic's) is known only once it is rendered in full,
        // which a draft render leaves for the timer: the words say the size kept, so that
        // render comes now.
        StopApplyTimer();
        ApplyChanges(1, true);
    } else {
        StartApplyTimer();
        ApplyChanges(0, true);
    }
    // Must come after the apply and before SayHeldValue, which reads its numbers back from the
    // edits.
    UpdateControls(kWidthEdit | kHeightEdit | kManualWidth | kSizeSlider);
    // Whichever way the size was taken (Enter, leaving the edit, the program applying it before
    // it reads the graphic), a number the limits changed is said, with the size kept.
    SayHeldValue();
}

void CSizeDlg::SayHeldValue()
{
    // Copied and cleared first, so that a note is given once for each commit.
    const HeldValue held = m_held;
    m_held = HeldValue();
    if (!held.edit)
        return;
    // The numbers said are those the edits show now that the size is applied.
    const auto shown = [this](int edit, double otherwise) {
        int value = 0;
        return SizeRules::ParseTypedSize(GetItemText(edit), value) ? value : static_cast<int>(std::lround(otherwise));
    };
    const int used = shown(held.edit, held.used);
    // Rounds inwards to whole pixels within the range: 2.3 to 750.9 becomes 3 to 750. The tiny
    // offset stops a floating-point error from turning 2.0000000001 into 3.
    int minimum = static_cast<int>(std::ceil(held.minimum - 1e-9)), maximum = static_cast<int>(std::floor(held.maximum + 1e-9));
    // (At the other side's limit the number used is the end of the range it gives.)
    if (held.atOtherBound) {
        if (held.atMaximum)
            maximum = used;
        else
            minimum = used;
    }
    // Rounding could leave the number used just outside the range, so the range is widened to
    // contain it.
    minimum = std::min(minimum, used);
    maximum = std::max(maximum, used);
    CString words = RangeNote(held.name, minimum, maximum, used);
    if (held.otherEdit) {
        CString because;
        because.Format(" to keep the %s between %d and %d;", held.otherName, static_cast<int>(held.otherMinimum),
                       static_cast<int>(held.otherMaximum));
        // The reason is inserted where RangeNote's text has its semicolon. Replace acts on every
        // semicolon, so that text should hold exactly one.
        words.Replace(";", because);
        CString follows;
        follows.Format(" The %s becomes %d.", held.otherName, shown(held.otherEdit, 0.0));
        words += follows;
    }
    ShowFieldNote(::GetDlgItem(m_hWnd, held.edit), words);
}

void CSizeDlg::OnHScroll(UINT, UINT, CWnd* scrollBar)
{
    // The message is matched to the slider by window handle. Moves made while the controls are
    // being updated are ignored.
    if (m_sizeSlider && scrollBar && scrollBar->GetSafeHwnd() == m_sizeSlider->GetSafeHwnd() && CurrentRecord() &&
        !m_updating) {
        SetWidth(m_sizeSlider->GetValue());
        // kSizeSlider is left out so that the slider is not repositioned while the user drags it.
        UpdateControls(kWidthEdit | kHeightEdit | kManualWidth | kWidthSlider);
        StartApplyTimer();
        ApplyChanges(0, true);
    }
    Default();
}

void CSizeDlg::OnTimer(UINT_PTR id)
{
    // The base class handles the tick first; afterwards the edits can pick up a size that only
    // rendering reveals.
    CTimerBasedDlg::OnTimer(id);
    if (m_measured || IsNavBarMode())
        UpdateControls(kWidthEdit | kHeightEdit);
}

// The one place here where the pending scale reaches the record. False means there was no record
// and nothing was written.
bool CSizeDlg::BeforeApply()
{
    COptions* record = CurrentRecord();
    if (!record)
        return false;
    // Setting the scale keeps the shadow's blur the same size relative to the graphic.
    record->SetScale(m_pendingScale);
    record->SetModified(true);
    return true;
}

void CSizeDlg::SetSliderRange(double minimum, double maximum)
{
    if (!m_sizeSlider || !m_sizeSlider->GetSafeHwnd())
        return;
    // Both ends are rounded up, so 1.2 to 99.1 becomes 2 to 100.
    m_sizeSlider->SetValueRange(static_cast<int>(std::ceil(minimum)), static_cast<int>(std::ceil(maximum)), FALSE);
    m_sizeSlider->SetTicsEvery(10);
    m_sizeSlider->SetLineSize(100);
    m_sizeSlider->SetPageSize(1500);
}

// Changes the panel's members only; the record keeps its scale until the next apply, and the
// controls are not refreshed.
void CSizeDlg::ResetToFullSize()
{
    COptions* record = CurrentRecord();
    if (!record)
        return;
    m_appliedScale = m_pendingScale = 1.0;
    m_width = record->GetPageWidth();
    m_height = record->GetPageHeight();
}

int CSizeDlg::GetPixelsItem(int id)
{
    const int value = CTimerBasedDlg::GetPixelsItem(id);
    // The width limit caps the number whichever field is asked for; there is no lower limit here.
    const int limit = static_cast<int>(GetCurrentMaxWidth());
    return value < limit ? value : limit;
}

int CSizeDlg::SetPixelsItem(int id, int value)
{
    const int limit = static_cast<int>(GetCurrentMaxWidth());
    if (!CTimerBasedDlg::SetPixelsItem(id, value < limit ? value : limit))
        return 0;
    // The caret goes just before the unit word, where the user types the number.
    const CString unit = LoadAppString(IDS_PIXELS_WORD, "pixels");
    // The extra 1 steps over the blank before the unit: "120 pixels" has 10 characters, so 10 - 6
    // - 1 puts the caret at 3, right after the number.
    const int caret = GetItemText(id).GetLength() - unit.GetLength() - 1;
    if (CWnd* item = GetDlgItem(id))
        item->SendMessage(EM_SETSEL, caret, caret);
    return 1;
}

void CSizeDlg::OnPropertyCommand(UINT id)
{
    COptionsDlg::OnPropertyCommand(id);
    COptions* record = CurrentRecord();
    if (!record)
        return;
    // A typed but uncommitted number is dropped in favour of the menu's. The updating flag must be
    // down, or OnTypedSize would ignore the text written below.
    m_pendingEdit = 0;
    m_updating = 0;
    m_held = HeldValue();
    CPropertiesMenu* menu = GetMenuServices().GetPropertiesMenu();
    if (menu && !menu->GetStyleFile().IsEmpty() && id >= 2803 && id <= 3000) {
        // The style is loaded into a scratch copy, so the record gets only the width or height
        // taken from it.
        COptions style;
        record->CopyTo(style, 0, kChangeAll);
        style.LoadStyleFile(menu->GetStyleFile(), static_cast<StyleChangeMask>(0x60), -1, kLoadTemplateStyle);
        char text[32] = "";
        const int kind = menu->GetEntryKind(id);
        // Writing the edit runs the typing steps: the size is computed as if typed.
        if (kind == kPropertyWidth) {
            std::snprintf(text, sizeof text, "%d", style.GetPixelWidth(true));
            SetItemText(IDC_SIZE_WIDTH, text);
        } else if (kind == kPropertyHeight) {
            std::snprintf(text, sizeof text, "%d", style.GetPixelHeight(true));
            SetItemText(IDC_SIZE_HEIGHT, text);
        }
        ApplyChanges(1, true);
    }
    // Writing the edit marked it as pending again. With that cleared after the apply, a later
    // focus loss does not commit it a second time, and no note about limits is shown.
    m_pendingEdit = 0;
    m_held = HeldValue();
}

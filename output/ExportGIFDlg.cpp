/*
 * Drives the export panel as a loop between its controls, a CExportPanelModel and the current
 * graphic's option record. A handler typically fetches the record, reads the check boxes into the
 * model, wraps the record in a COptionsPanelRecord and lets one model call apply the choice.
 * Refresh then announces the record, puts the model's values back onto the controls and renews the
 * size estimate. The wrapper holds only a reference, so it is built afresh on the stack for each
 * action. m_busy keeps the panel's own control updates from being taken for user input, and a
 * static flag shares the trimmed view with code outside.
 */
#include "output/ExportGIFDlg.h"

#include "util/AppUtilServices.h"
#include "document/OperationsManager.h"
#include "document/Options.h"
#include "panels/OptionsDlg.h"
#include "panels/PanelsResource.h"
#include "panels/PanelServices.h"
#include "output/OutputResource.h"

#include <algorithm>

// ---- The record as the model sees it -------------------------------------------------------
int COptionsPanelRecord::GetExportType() const { return m_record.GetExportType(); }
void COptionsPanelRecord::SetExportType(int type) { m_record.SetExportType(type); }
// The model counts in int where the record keeps depth, palette sizes and JPEG quality unsigned,
// so these pairs only cast. The setters pass the number on as it is, so the model has to hand over
// a non-negative one.
int COptionsPanelRecord::GetExportBpp() const { return static_cast<int>(m_record.GetExportBpp()); }
void COptionsPanelRecord::SetExportBpp(int bpp) { m_record.SetExportBpp(static_cast<unsigned>(bpp)); }
int COptionsPanelRecord::GetExportDither() const { return m_record.GetExportDither(); }
void COptionsPanelRecord::SetExportDither(int dither) { m_record.SetExportDither(dither); }
int COptionsPanelRecord::GetExportPalette() const { return m_record.GetExportPalette(); }
void COptionsPanelRecord::SetExportPalette(int palette) { m_record.SetExportPalette(palette); }
void COptionsPanelRecord::SetExportQuality(int quality) { m_record.SetExportQuality(quality); }
int COptionsPanelRecord::GetGifPaletteSize() const { return static_cast<int>(m_record.GetGIFPaletteSize()); }
void COptionsPanelRecord::SetGifPaletteSize(int size) { m_record.SetGIFPaletteSize(static_cast<unsigned>(size)); }
int COptionsPanelRecord::GetPngPaletteSize() const { return static_cast<int>(m_record.GetPNGPaletteSize()); }
void COptionsPanelRecord::SetPngPaletteSize(int size) { m_record.SetPNGPaletteSize(static_cast<unsigned>(size)); }
int COptionsPanelRecord::GetJpegQuality() const { return static_cast<int>(m_record.GetJPEGQuality()); }
void COptionsPanelRecord::SetJpegQuality(int quality) { m_record.SetJPEGQuality(static_cast<unsigned>(quality)); }
int COptionsPanelRecord::GetTransparent() const { return m_record.GetTransparent(); }
void COptionsPanelRecord::SetTransparent(int transparent) { m_record.SetTransparent(transparent); }
int COptionsPanelRecord::GetInterlaced() const { return m_record.GetInterlaced(); }
void COptionsPanelRecord::SetInterlaced(int interlaced) { m_record.SetInterlaced(interlaced); }
int COptionsPanelRecord::GetTransThreshold() const { return m_record.GetTransThreshold(); }
void COptionsPanelRecord::SetTransThreshold(int threshold)
{
    // The record stores the threshold in one byte. The clamp comes before the cast because the
    // cast alone would wrap: 300 becomes 255 here instead of 44, and -5 becomes 0 instead of 251.
    m_record.SetTransThreshold(static_cast<BYTE>(std::max(0, std::min(255, threshold))));
}
void COptionsPanelRecord::SetExportDlgPref(int value) { m_record.SetExportDlgPref(value); }
int COptionsPanelRecord::GetGraphicType() const { return m_record.GetGraphicType(); }
int COptionsPanelRecord::GetPixelWidth() const { return m_record.GetPixelWidth(false); }
int COptionsPanelRecord::GetPixelHeight() const { return m_record.GetPixelHeight(false); }

// ---- The panel ---------------------------------------------------------------------------
namespace {
const char* const kExportGIFDlgSource = "ExportGIFDlg";
// These are the type numbers the model works with, and they are not consecutive, so they can't
// serve as an index or be looped over.
const int kTypeGif = 0, kTypeJpeg = 1, kTypePng = 4;

// The controls ShowProjectControls has moved when the project controls appear or go away. A
// control added to this part of the dialog needs an entry here, or it stays put while its
// neighbours move.
const int kBelowProjects[] = {IDC_OUTPUT_OPTIONS_GROUP, IDC_OUTPUT_TYPE_GROUP, IDC_OUTPUT_GIF, IDC_OUTPUT_JPEG,
                              IDC_OUTPUT_PNG, IDC_EXPORT_COLOURS_GROUP, IDC_EXPORT_COLOUR_SLIDER,
                              IDC_EXPORT_COLOUR_EDIT, IDC_EXPORT_QUALITY_GROUP, IDC_EXPORT_QUALITY_SLIDER,
                              IDC_EXPORT_QUALITY_EDIT, IDC_EXPORT_PERCENT, IDC_EXPORT_DITHER_LABEL,
                              IDC_EXPORT_DITHER_NONE, IDC_EXPORT_DITHER_DIFFUSED, IDC_EXPORT_OPTIONS_FRAME,
                              IDC_EXPORT_TRANSPARENT, IDC_EXPORT_INTERLACED, IDC_EXPORT_DEPTH_GROUP,
                              IDC_EXPORT_DEPTH_LABEL, IDC_EXPORT_DEPTH_4, IDC_EXPORT_DEPTH_8, IDC_EXPORT_DEPTH_24,
                              IDC_EXPORT_DEPTH_32, IDC_EXPORT_THRESHOLD, IDC_EXPORT_SHOW_TRIMMED,
                              IDC_OUTPUT_SIZE_LABEL, IDC_OUTPUT_SIZE, IDC_OUTPUT_SAVE, IDC_OUTPUT_PREVIEW,
                              IDC_EXPORT_SIMPLE};

// Any id other than the 4, 8 and 32 bit buttons counts as 24 bit, so the result is always one of
// the four depths the panel offers.
int DepthFromButton(UINT id)
{
    switch (id) {
    case IDC_EXPORT_DEPTH_4: return 4;
    case IDC_EXPORT_DEPTH_8: return 8;
    case IDC_EXPORT_DEPTH_32: return 32;
    default: return 24;
    }
}

// A depth without a button of its own falls to the 24 bit one, for example 16. ShowModel therefore
// finds exactly one radio to check for a PNG, whatever depth the model holds.
int ButtonFromDepth(int depth)
{
    switch (depth) {
    case 4: return IDC_EXPORT_DEPTH_4;
    case 8: return IDC_EXPORT_DEPTH_8;
    case 32: return IDC_EXPORT_DEPTH_32;
    default: return IDC_EXPORT_DEPTH_24;
    }
}

// The notifications of a trackbar that end a move (not the thumb being dragged).
bool IsThumbMoving(UINT code)
{
    // True while the thumb is dragged and for the position sent when it is let go. OnHScroll
    // negates this, so line and page steps and the closing TB_ENDTRACK count as settled moves,
    // while a drag doesn't touch the record at each pixel.
    return code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
}
}  // namespace

// One flag for the whole program rather than one per panel, because IsShowTrimmed is called
// without an instance. ReadControls sets it together with the model's copy, and choosing JPEG
// clears both.
bool CExportGIFDlg::s_showTrimmed = false;

IMPLEMENT_DYNAMIC(CExportGIFDlg, COutputBaseDlg)

BEGIN_MESSAGE_MAP(CExportGIFDlg, COutputBaseDlg)
    ON_BN_CLICKED(IDC_OUTPUT_SAVE, OnSaveGraphic)
    ON_BN_CLICKED(IDC_OUTPUT_PREVIEW, OnBrowserPreview)
    ON_COMMAND_RANGE(IDC_OUTPUT_GIF, IDC_OUTPUT_GIF, OnOutputType)
    ON_COMMAND_RANGE(IDC_OUTPUT_JPEG, IDC_OUTPUT_JPEG, OnOutputType)
    ON_COMMAND_RANGE(IDC_OUTPUT_PNG, IDC_OUTPUT_PNG, OnOutputType)
    ON_COMMAND_RANGE(IDC_EXPORT_DEPTH_32, IDC_EXPORT_DEPTH_4, OnDepth)
    ON_COMMAND_RANGE(IDC_EXPORT_DITHER_NONE, IDC_EXPORT_DITHER_NONE, OnOptionChanged)
    ON_COMMAND_RANGE(IDC_EXPORT_DITHER_DIFFUSED, IDC_EXPORT_DITHER_DIFFUSED, OnOptionChanged)
    ON_COMMAND_RANGE(IDC_EXPORT_TRANSPARENT, IDC_EXPORT_INTERLACED, OnOptionChanged)
    ON_BN_CLICKED(IDC_EXPORT_SHOW_TRIMMED, OnShowTrimmed)
    ON_BN_CLICKED(IDC_EXPORT_SIMPLE, OnSimple)
    ON_EN_CHANGE(IDC_EXPORT_QUALITY_EDIT, OnQualityEditChanged)
    ON_MESSAGE(WM_HSCROLL, OnHScroll)
    ON_CONTROL(CBN_SELCHANGE, IDC_OUTPUT_PROJECTS, OnProjectSelected)
    ON_BN_CLICKED(IDC_OUTPUT_NEW_PROJECT, OnNewProject)
END_MESSAGE_MAP()

CExportGIFDlg::CExportGIFDlg(CWnd* parent)
    : COutputBaseDlg(IDD_EXPORT_OPTIONS, parent),
      m_transparent(0),
      m_interlaced(0),
      m_quality(0),
      m_busy(0),
      m_activated(0),
      m_jpegRangesSet(false)
{
    // The flag is static and would otherwise carry over from an earlier panel, so each new panel
    // starts with it off.
    s_showTrimmed = false;
    m_model.type = kTypePng;
}

void CExportGIFDlg::DoDataExchange(CDataExchange* dx)
{
    COptionsDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_EXPORT_QUALITY_SLIDER, m_qualitySlider);
    DDX_Control(dx, IDC_EXPORT_THRESHOLD, m_thresholdSlider);
    DDX_Control(dx, IDC_EXPORT_QUALITY_EDIT, m_qualityEdit);
    DDX_Control(dx, IDC_OUTPUT_NEW_PROJECT, m_newProject);
    DDX_Control(dx, IDC_OUTPUT_PROJECTS, m_projects);
}

BOOL CExportGIFDlg::OnInitDialog()
{
    COptionsDlg::OnInitDialog();
    // These two controls are attached here and not in DoDataExchange. Code that can run earlier
    // therefore tests GetSafeHwnd before using them, as ShowModel and PreTranslateMessage do.
    m_colourEdit.SubclassDlgItem(IDC_EXPORT_COLOUR_EDIT, this);
    m_colourSlider.SubclassDlgItem(IDC_EXPORT_COLOUR_SLIDER, this);
    return TRUE;
}

COptions* CExportGIFDlg::RecordOrError(int line)
{
    CPanelServices& services = GetPanelServices();
    COptions* record = services.GetOptions();
    if (!record)
        services.InternalError(line, kExportGIFDlgSource);
    return record;
}

int CExportGIFDlg::OnActivatePanel()
{
    const int result = COutputBaseDlg::OnActivatePanel();
    if (!result)
        return 0;
    // Set before the record is looked up, and not cleared again by this class. From here on
    // OnOutputType accepts a click on the GIF radio.
    m_activated = 1;
    COptions* record = RecordOrError(514);
    if (!record)
        return 0;
    // The check box is read before Load and Refresh, because ShowModel ends by setting that same
    // box from the model.
    s_showTrimmed = IsItemChecked(IDC_EXPORT_SHOW_TRIMMED);
    m_model.showTrimmed = s_showTrimmed;
    // Shown, the advanced panel is the save page this graphic returns to, until Simple.
    record->SetExportPanelFlag(1);
    COptionsPanelRecord panelRecord(*record);
    m_model.Load(panelRecord);
    if (m_model.type == kTypeJpeg)
        s_showTrimmed = false;
    Refresh(*record);
    FocusItem(IDC_OUTPUT_SAVE);

    // The lock comes after Refresh, since ShowModel sets the visibility and enabled state of many
    // of the panel's controls.
    if (IsSavingForEditor())
        LockFormatForEditor();
    return result;
}

int CExportGIFDlg::OnDeactivatePanel()
{
    COptions* record = RecordOrError(483);
    if (!record)
        return COutputBaseDlg::OnDeactivatePanel();
    // Leaving the panel takes a last reading of the check boxes and radios, has the model write
    // its options to the record, and then announces it. Without a record these steps are skipped,
    // but the base class still gets its call.
    ReadControls();
    COptionsPanelRecord panelRecord(*record);
    m_model.WriteOptions(panelRecord);
    Notify(*record, 765);
    return COutputBaseDlg::OnDeactivatePanel();
}

void CExportGIFDlg::SetInitialFocus()
{
    FocusItem(IDC_OUTPUT_SAVE);
}

void CExportGIFDlg::ShowProjectControls(BOOL show)
{
    MoveControlsBelowProjects(kBelowProjects, static_cast<int>(sizeof kBelowProjects / sizeof kBelowProjects[0]),
                              show);
    COutputBaseDlg::ShowProjectControls(show);
}

BOOL CExportGIFDlg::PreTranslateMessage(MSG* msg)
{
    // Enter in the colour edit is caught before the dialog's own key handling, which would
    // otherwise treat it as a press of the default button. Returning TRUE marks the key as used;
    // all other messages go on to the base class.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && m_colourEdit.GetSafeHwnd() &&
        msg->hwnd == m_colourEdit.GetSafeHwnd()) {
        CommitColourCount();
        return TRUE;
    }
    return COutputBaseDlg::PreTranslateMessage(msg);
}

// Must run before a model call that ends in Refresh: ShowModel overwrites the controls from the
// model, so a tick not yet read would be lost.
void CExportGIFDlg::ReadControls()
{
    if (!m_hWnd)
        return;
    // With neither dither radio checked, the model keeps the dithering it already had.
    if (IsItemChecked(IDC_EXPORT_DITHER_DIFFUSED))
        m_model.diffused = true;
    else if (IsItemChecked(IDC_EXPORT_DITHER_NONE))
        m_model.diffused = false;
    m_transparent = IsItemChecked(IDC_EXPORT_TRANSPARENT) ? 1 : 0;
    m_interlaced = IsItemChecked(IDC_EXPORT_INTERLACED) ? 1 : 0;
    m_model.transparent = m_transparent != 0;
    m_model.interlaced = m_interlaced != 0;
    m_model.showTrimmed = s_showTrimmed = IsItemChecked(IDC_EXPORT_SHOW_TRIMMED);
}

// The line number serves only the internal error reported when there is no operations manager; in
// that case nothing is announced and the caller carries on.
void CExportGIFDlg::Notify(COptions& record, int line)
{
    CPanelServices& services = GetPanelServices();
    COperationsManager* manager = services.GetOperationsManager();
    if (!manager) {
        services.InternalError(line, kExportGIFDlgSource);
        return;
    }
    manager->NotifyExportSettingsChanged(&record, 0);
}

void CExportGIFDlg::ShowModel()
{
    if (!m_hWnd)
        return;
    const CExportPanelModel& m = m_model;
    // Setting the quality edit below sends a change notification back to this window. While m_busy
    // is set, OnQualityEditChanged drops it, so showing a value doesn't write it to the record
    // again.
    m_busy = 1;
    const bool jpeg = m.type == kTypeJpeg, png = m.type == kTypePng;
    auto show = [this](int id, bool visible) { visible ? ShowItem(id) : HideItem(id); };
    auto check = [this](int id, bool on) {
        if (CWnd* item = GetDlgItem(id))
            item->SendMessage(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED);
    };

    // Which controls the output type has.
    for (int id : {IDC_EXPORT_COLOURS_GROUP, IDC_EXPORT_COLOUR_SLIDER, IDC_EXPORT_COLOUR_EDIT, IDC_EXPORT_DITHER_LABEL,
                   IDC_EXPORT_DITHER_NONE, IDC_EXPORT_DITHER_DIFFUSED, IDC_EXPORT_OPTIONS_FRAME})
        show(id, !jpeg);
    for (int id : {IDC_EXPORT_DEPTH_LABEL, IDC_EXPORT_DEPTH_4, IDC_EXPORT_DEPTH_8, IDC_EXPORT_DEPTH_24,
                   IDC_EXPORT_DEPTH_32})
        show(id, png);
    for (int id : {IDC_EXPORT_QUALITY_GROUP, IDC_EXPORT_QUALITY_SLIDER, IDC_EXPORT_QUALITY_EDIT, IDC_EXPORT_PERCENT})
        show(id, jpeg);
    show(IDC_EXPORT_TRANSPARENT, !jpeg && m.transparentShown);
    show(IDC_EXPORT_INTERLACED, !jpeg);

    check(IDC_OUTPUT_GIF, m.type == kTypeGif);
    check(IDC_OUTPUT_JPEG, jpeg);
    check(IDC_OUTPUT_PNG, png);

    // Only the controls of the current type get new values. After a switch to JPEG the hidden
    // colour and dither controls keep their old ones until a GIF or PNG is shown again.
    if (!jpeg) {
        check(IDC_EXPORT_DITHER_NONE, !m.diffused);
        check(IDC_EXPORT_DITHER_DIFFUSED, m.diffused);
        check(IDC_EXPORT_TRANSPARENT, m.transparent);
        check(IDC_EXPORT_INTERLACED, m.interlaced);
        if (m_colourSlider.GetSafeHwnd()) {
            // The mode is changed only when it differs, and before the value, so that the value is
            // set under the mode it belongs to. The label then follows from the slider.
            if (m_colourSlider.GetMode() != m.sliderMode)
                m_colourSlider.SetMode(m.sliderMode);
            m_colourSlider.SetValue(m.sliderValue);
            m_colourSlider.UpdateLabel(&m_colourEdit);
        }
        for (int id : {IDC_EXPORT_COLOUR_SLIDER, IDC_EXPORT_COLOUR_EDIT})
            EnableItem(id, m.colourControlsEnabled);
        for (int id : {IDC_EXPORT_DITHER_NONE, IDC_EXPORT_DITHER_DIFFUSED, IDC_EXPORT_DITHER_LABEL})
            EnableItem(id, m.ditherEnabled);
        EnableItem(IDC_EXPORT_TRANSPARENT, m.transparentEnabled);
        EnableItem(IDC_EXPORT_INTERLACED, m.interlacedEnabled);
        // For a GIF all four radios are cleared, as png is false. For a PNG the one matching the
        // depth is checked.
        for (int id : {IDC_EXPORT_DEPTH_4, IDC_EXPORT_DEPTH_8, IDC_EXPORT_DEPTH_24, IDC_EXPORT_DEPTH_32})
            check(id, png && id == ButtonFromDepth(m.depth));
    } else {
        if (!m_jpegRangesSet && m_qualitySlider.GetSafeHwnd()) {
            // The trackbars keep their default range until the JPEG controls are first shown.
            m_qualitySlider.SetRange(0, 100, TRUE);
            m_qualitySlider.SetTicFreq(10);
            m_thresholdSlider.SetRange(0, 98, TRUE);
            m_jpegRangesSet = true;
        }
        // The position follows the range, because a trackbar limits a position to the range it has
        // at that moment.
        if (m_qualitySlider.GetSafeHwnd())
            m_qualitySlider.SetPos(m.quality);
        // Three digits are enough for the highest quality, 100.
        m_qualityEdit.SendMessage(EM_LIMITTEXT, 3);
        m_qualityEdit.SetValue(m.quality);
    }
    if (m_thresholdSlider.GetSafeHwnd())
        m_thresholdSlider.SetPos(m.thresholdPosition);

    // The frame of the depth radios and the threshold.
    const bool groupShown = png || m.thresholdShown;
    // The frame needs something to surround: a PNG has the depth radios, a GIF only the threshold,
    // and only when the model shows it. JPEG never shows the frame, and a hidden caption hides it
    // for the other types too.
    show(IDC_EXPORT_DEPTH_GROUP, !jpeg && groupShown && m.groupCaption != kCaptionHidden);
    if (m.groupCaption != kCaptionHidden) {
        // The caption values double as string resource ids, which is why groupCaption is cast and
        // passed to LoadAppString. The text chosen here goes along as the fallback.
        const char* fallback = m.groupCaption == kCaptionTrim    ? "Trim transparency"
                               : m.groupCaption == kCaptionDepth ? "Color depth (Bits per pixel)"
                                                                 : "Color depth (Bits per pixel) / Trim transparency";
        SetItemText(IDC_EXPORT_DEPTH_GROUP, LoadAppString(static_cast<UINT>(m.groupCaption), fallback));
    }
    show(IDC_EXPORT_THRESHOLD, !jpeg && m.thresholdShown);
    show(IDC_EXPORT_SHOW_TRIMMED, !jpeg && m.thresholdShown);
    // Set even when the box is hidden. After a switch to JPEG it is cleared this way, so the next
    // ReadControls doesn't bring back an old tick.
    check(IDC_EXPORT_SHOW_TRIMMED, m.showTrimmed);
    m_busy = 0;
}

// The record must already hold the new values when this is called, since it is announced before
// the controls and the estimate are brought up to date.
void CExportGIFDlg::Refresh(COptions& record)
{
    Notify(record, 765);
    ShowModel();
    UpdateFileSizeEstimate(m_model.trimmedEstimate ? 1 : 0, CString());
}

void CExportGIFDlg::OnOutputType(UINT id)
{
    // The GIF radio is also "clicked" when the dialog manager focuses it before activation.
    if (id == IDC_OUTPUT_GIF && !m_activated)
        return;
    COptions* record = RecordOrError(615);
    if (!record)
        return;
    ReadControls();
    const int type = id == IDC_OUTPUT_GIF ? kTypeGif : id == IDC_OUTPUT_JPEG ? kTypeJpeg : kTypePng;
    COptionsPanelRecord panelRecord(*record);
    m_model.ChooseType(panelRecord, type);
    // Clears the model's copy and the shared flag together before Refresh, so that the check box
    // is shown unticked as well.
    if (type == kTypeJpeg)
        m_model.showTrimmed = s_showTrimmed = false;
    Refresh(*record);
}

void CExportGIFDlg::OnDepth(UINT id)
{
    COptions* record = RecordOrError(615);
    if (!record)
        return;
    ReadControls();
    COptionsPanelRecord panelRecord(*record);
    m_model.ChooseDepth(panelRecord, DepthFromButton(id));
    Refresh(*record);
}

void CExportGIFDlg::OnOptionChanged(UINT)
{
    COptions* record = RecordOrError(615);
    if (!record)
        return;
    ReadControls();
    COptionsPanelRecord panelRecord(*record);
    m_model.OptionChanged(panelRecord);
    Refresh(*record);
}

void CExportGIFDlg::OnShowTrimmed()
{
    OnOptionChanged(IDC_EXPORT_SHOW_TRIMMED);
}

void CExportGIFDlg::OnSimple()
{
    CPanelServices& services = GetPanelServices();
    // The simple panel is the save page again: the Save button and the way back from the save
    // dialog go there from now on.
    if (COptions* record = services.GetOptions()) {
        // Both settings are changed and the record marked as modified before the command is sent,
        // so whatever handles it finds them in place. Without a record the command is still sent.
        record->SetExportPanelFlag(0);
        record->SetExportDlgPref(0);
        record->SetModified();
    }
    services.SendCommand("SimSave");
}

void CExportGIFDlg::OnQualityEditChanged()
{
    if (m_busy || !m_qualityEdit.GetSafeHwnd())
        return;
    COptions* record = RecordOrError(615);
    if (!record)
        return;
    // The number is clamped to 0 to 100 before it reaches the model and the slider.
    m_quality = m_qualityEdit.GetClampedValue(0, 100);
    COptionsPanelRecord panelRecord(*record);
    m_model.SetQuality(panelRecord, m_quality);
    m_busy = 1;
    if (m_qualitySlider.GetSafeHwnd())
        m_qualitySlider.SetPos(m_quality);
    m_busy = 0;
    // Refresh isn't used here, because ShowModel would write into the edit while the user is still
    // typing. Only the slider, the announcement and the estimate follow.
    Notify(*record, 765);
    UpdateFileSizeEstimate(0, CString());
}

LRESULT CExportGIFDlg::OnHScroll(WPARAM wParam, LPARAM lParam)
{
    const UINT code = LOWORD(wParam);
    const HWND from = reinterpret_cast<HWND>(lParam);
    COptions* record = GetPanelServices().GetOptions();
    // A null handle means the message comes from a scroll bar of the window itself and not from a
    // trackbar. It gets the default handling, as it does when there is no record.
    if (!record || !from)
        return Default();
    COptionsPanelRecord panelRecord(*record);
    if (from == m_qualitySlider.GetSafeHwnd() || from == m_thresholdSlider.GetSafeHwnd()) {
        if (!m_busy) {
            if (from == m_qualitySlider.GetSafeHwnd())
                m_quality = m_qualitySlider.GetPos();
            // During a drag of the quality thumb only m_quality and the number in the edit follow.
            // A settled move of either slider reads both, updates the model and the record, and
            // then refreshes the panel.
            if (!IsThumbMoving(code)) {
                m_quality = m_qualitySlider.GetPos();
                m_model.quality = std::max(0, std::min(100, m_quality));
                ReadControls();
                m_model.SlideThreshold(panelRecord, m_thresholdSlider.GetPos(),
                                       GetPanelServices().IsPhotoHandlerActive());
            }
            m_busy = 1;
            m_qualityEdit.SetValue(m_quality);
            m_busy = 0;
            if (!IsThumbMoving(code))
                Refresh(*record);
        }
    } else if (from == m_colourSlider.GetSafeHwnd()) {
        const int count = m_colourSlider.GetValue();
        m_colourSlider.UpdateLabel(&m_colourEdit);
        if (code == TB_LINEUP)
            m_colourSlider.SetValue(count);
        else if (code == TB_LINEDOWN)
            m_colourSlider.SetValue(count + 1);
        // TB_ENDTRACK is the highest of the trackbar codes, so this runs once, when a move is
        // over. A drag sending TB_THUMBTRACK (5) only updates the label; the final TB_ENDTRACK (8)
        // hands the slider's value to the model.
        if (code >= TB_ENDTRACK) {
            ReadControls();
            m_busy = 1;
            m_model.SlideColours(panelRecord, m_colourSlider.GetValue());
            m_busy = 0;
            Refresh(*record);
        }
    }
    return Default();
}

void CExportGIFDlg::CommitColourCount()
{
    COptions* record = GetPanelServices().GetOptions();
    if (!record || !m_colourEdit.GetSafeHwnd())
        return;
    CString text;
    m_colourEdit.GetWindowText(text);
    ReadControls();
    COptionsPanelRecord panelRecord(*record);
    m_busy = 1;
    // The edit normally holds its count with a suffix, such as "64 Colors", so only the leading
    // number is passed on. The model decides which count results, and that may differ from the
    // typed one.
    m_model.CommitColourCount(panelRecord, LeadingInteger(text));
    m_busy = 0;
    Refresh(*record);
    // The edit reads back as the count the record took.
    CString label;
    label.Format("%d", m_model.colourCount);
    // Comes after Refresh, because ShowModel also writes this edit through UpdateLabel and would
    // replace the text.
    m_colourEdit.SetWindowText(label + LoadAppString(IDS_COLOURS_SUFFIX, " Colors"));
}

void CExportGIFDlg::OnSaveGraphic()
{
    // A number typed without Enter is still only text in the edit. Committing it first makes the
    // saved graphic use it; the browser preview does the same.
    CommitColourCount();
    SaveGraphic();
}

void CExportGIFDlg::OnBrowserPreview()
{
    CommitColourCount();
    ShowBrowserPreview();
}

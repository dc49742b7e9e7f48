/*
 * Carries one edit over to other graphics by a three-way merge of option records, and rewrites
 * their files. ApplyChangesToProjectGraphics snapshots the current record as the edited state,
 * loads the first member's saved file as the base, then loads each member into that same current
 * record, merges, asks, and saves style, image and thumbnail. The Merge helpers each compare
 * member, base and edited for one group of properties and raise a shared changed flag, which
 * decides whether a member is offered for saving. Because the current record is reused for
 * loading, the snapshots must be taken before the loop starts.
 */
#include "gallery/ProjectMerge.h"

#include <algorithm>

#include "document/Options.h"
#include "document/StyleChangeMask.h"
#include "util/FileUtils.h"

namespace {

// Differences below half a unit count as equal: a size going from 12 to 12.4 is no edit, while 12
// to 12.5 is one, since both bounds are strict. Equality of this kind does not chain: 10 equals
// 10.4 and 10.4 equals 10.6, yet 10 and 10.6 differ.
constexpr double kEqualTolerance = 0.5;
constexpr int kStatusFontStyleChanged = 0x2;

bool NearlySame(double a, double b) { return a - b > -kEqualTolerance && a - b < kEqualTolerance; }
// Rounds by adding a half and truncating, so 2.4 gives 2 and 2.6 gives 3. Compared after this, two
// blurs differ only when their whole pixel values do.
long RoundedBlur(double pixels) { return static_cast<long>(pixels + 0.5); }

// The two merge rules over one property: the matching merge takes the edit only where the member
// still has the base's value; the plain merge whenever the edit changed it.
struct MergeRule {
    bool matching;
    bool changed = false;

    template <typename T, typename Equal>
    bool Takes(const T& member, const T& base, const T& edited, Equal equal) const
    {
        // A member that already has the edited value takes nothing, so it does not raise the
        // changed flag and is not saved for nothing.
        if (equal(member, edited))
            return false;
        return matching ? equal(member, base) : !equal(base, edited);
    }
    template <typename T>
    bool Takes(const T& member, const T& base, const T& edited) const
    {
        return Takes(member, base, edited, [](const T& a, const T& b) { return a == b; });
    }
};

bool SameText(const CString& a, const CString& b) { return a.Compare(b) == 0; }

// Interlacing counts as off for a graphic under 8 pixels in either direction, whatever its record
// says. A 7 by 20 graphic with the setting on therefore compares equal to one with it off.
int EffectiveInterlaced(const COptions& record)
{
    if (record.GetPixelWidth(true) < 8 || record.GetPixelHeight(true) < 8)
        return 0;
    return record.GetInterlaced();
}

// Colours pair by value: member colour i takes edited colour j when it holds what base colour j
// held; the background (index 0) only pairs with the background.
void MergeColours(COptions& member, const COptions& base, const COptions& edited, bool& changed)
{
    const int memberCount = static_cast<int>(member.GetColourCount());
    const int baseCount = static_cast<int>(base.GetColourCount());
    const int editedCount = static_cast<int>(edited.GetColourCount());
    for (int i = 0; i < memberCount; ++i) {
        // Read once before the inner loop, so the search goes by the colour the member was loaded
        // with. No merge mode is involved: a colour has to match the base's value to be replaced
        // at all.
        const COLORREF original = member.GetColourValue(i);
        for (int j = 0; j < baseCount && j < editedCount; ++j) {
            // A base colour the edit left alone does not end the search, because a later entry may
            // hold the same value and have changed. With base white, red, red and edited white,
            // red, blue, a red at member index 1 passes over j = 1 and takes blue from j = 2.
            if (original != base.GetColourValue(j) || original == edited.GetColourValue(j))
                continue;
            if (!((i > 0 && j > 0) || i == j))
                continue;
            member.SetColourPropertyValue(i, edited.GetColourValue(j));
            changed = true;
            // One replacement per member colour; going on could apply a second edit to the colour
            // just written.
            break;
        }
    }
}

// Textures pair by file name in both modes: a member texture showing the same picture as a base
// texture takes what the edit did to that texture.
void MergeTextures(COptions& member, const COptions& base, const COptions& edited, const MergeRule& rule, bool& changed)
{
    const int memberCount = static_cast<int>(member.GetNumberOfTextures());
    const int baseCount = static_cast<int>(base.GetNumberOfTextures());
    const int editedCount = static_cast<int>(edited.GetNumberOfTextures());
    for (int i = 0; i < memberCount; ++i) {
        if (!member.IsValidTextureIndex(i))
            continue;
        const CString originalFile = member.GetTextureFileName(i);
        for (int j = 0; j < baseCount && j < editedCount; ++j) {
            if (!base.IsValidTextureIndex(j) || !edited.IsValidTextureIndex(j))
                continue;
            if (!SameText(originalFile, base.GetTextureFileName(j)))
                continue;
            const bool bothAboveZero = i > 0 && j > 0;
            const bool paired = bothAboveZero || i == j;
            // The file names of member and base are already known to be equal here, so for the
            // name both modes come down to whether the edit changed it. Fill type and matrix below
            // can still differ between member and base, and there the mode matters.
            if (paired && rule.Takes(member.GetTextureFileName(i), base.GetTextureFileName(j),
                                     edited.GetTextureFileName(j), SameText)) {
                member.SetTextureFileName(i, edited.GetTextureFileName(j));
                changed = true;
            }
            // The fill type is merged only between textures above index 0; the background's is
            // left alone, though its file name and matrix can follow the edit.
            if (bothAboveZero && rule.Takes(member.GetTextureFillType(i), base.GetTextureFillType(j),
                                            edited.GetTextureFillType(j), SameText)) {
                member.SetTextureFillType(i, edited.GetTextureFillType(j));
                changed = true;
            }
            if (paired && rule.Takes(member.GetTextureMatrix(i), base.GetTextureMatrix(j), edited.GetTextureMatrix(j),
                                     SameText)) {
                member.SetTextureMatrix(i, edited.GetTextureMatrix(j));
                changed = true;
            }
            break;
        }
    }
}

// Settles first whether the shadow is shown, then merges its properties if the member now shows
// one, and last the offset, which is compared even for a hidden shadow.
void MergeShadow(COptions& member, const COptions& base, const COptions& edited, const MergeRule& rule, bool& changed)
{
    const bool memberShown = member.IsShadowShown();
    const bool baseShown = base.IsShadowShown();
    const bool editedShown = edited.IsShadowShown();
    bool forced = false;
    // The shown state has two values, so both forms pick the same cases: if base and member each
    // differ from edited, they equal one another.
    const bool takeShown = rule.matching ? (memberShown == baseShown && editedShown != memberShown)
                                         : (baseShown != editedShown && editedShown != memberShown);
    if (takeShown) {
        member.SetShadowOn(edited.GetShadowOn());
        forced = true;
        changed = true;
    }
    // Asked again rather than taken from memberShown, since the state may just have changed. When
    // the edit leaves the shadow hidden, the properties in this block are not merged.
    if (member.IsShadowShown()) {
        // With the shown state just taken over, the whole shadow follows the edit.
        auto takes = [&](auto m, auto b, auto e, auto equal) {
            if (equal(m, e))
                return false;
            // Without this, a shadow just switched on could mix old and new settings. If base and
            // edited both have darkness 60 and the member 40, the plain rule sees no edit and
            // would leave 40; here the member gets 60.
            if (forced)
                return true;
            return rule.Takes(m, b, e, equal);
        };
        auto exact = [](auto a, auto b) { return a == b; };
        auto roughly = [](double a, double b) { return NearlySame(a, b); };
        // In a matching merge where the base had no shadow and the member already had its own, the
        // type is not compared at all, so the member's type stays.
        if ((forced || baseShown || !rule.matching) &&
            takes(member.GetShadowType(), base.GetShadowType(), edited.GetShadowType(), exact)) {
            member.SetShadowType(edited.GetShadowType());
            changed = true;
        }
        if (takes(double(member.GetShadowDarkness()), double(base.GetShadowDarkness()),
                  double(edited.GetShadowDarkness()), roughly)) {
            member.SetShadowDarkness(edited.GetShadowDarkness());
            changed = true;
        }
        if (takes(double(RoundedBlur(member.GetShadowBlurriness())), double(RoundedBlur(base.GetShadowBlurriness())),
                  double(RoundedBlur(edited.GetShadowBlurriness())), roughly)) {
            member.SetShadowBlurriness(edited.GetShadowBlurriness());
            changed = true;
        }
        if (takes(member.GetShadowTilt(), base.GetShadowTilt(), edited.GetShadowTilt(), exact)) {
            member.SetShadowTilt(edited.GetShadowTilt());
            changed = true;
        }
        if (takes(double(member.GetShadowScale()), double(base.GetShadowScale()), double(edited.GetShadowScale()),
                  roughly)) {
            member.SetShadowScale(edited.GetShadowScale());
            changed = true;
        }
        if (takes(member.GetShadowColour(), base.GetShadowColour(), edited.GetShadowColour(), exact)) {
            member.SetShadowColour(edited.GetShadowColour());
            changed = true;
        }
    }
    // The offset, x and y together, in both modes as the matching merge has it.
    int mx, my, bx, by, ex, ey;
    member.GetShadowOffset(mx, my);
    base.GetShadowOffset(bx, by);
    edited.GetShadowOffset(ex, ey);
    // Both coordinates must still be the base's. With base (3,3) and edited (5,3), a member at
    // (3,3) moves to (5,3), but one at (3,4) stays where it is, even though its x matches.
    if (mx == bx && my == by && (ex != mx || ey != my)) {
        member.SetShadowOffset(edited.GetShadowOffsetX(), edited.GetShadowOffsetY());
        changed = true;
    }
}

void MergeStories(COptions& member, const COptions& base, const COptions& edited, const MergeRule& rule, bool& changed)
{
    // Limited to the stories all three records have, which keeps the index valid in each. If the
    // member has three stories and the others two, its third stays as it is.
    const int count = static_cast<int>(
        std::min({member.GetStoryCount(), base.GetStoryCount(), edited.GetStoryCount()}));
    auto exact = [](auto a, auto b) { return a == b; };
    for (int s = 0; s < count; ++s) {
        if (rule.Takes(member.GetStoryText(s), base.GetStoryText(s), edited.GetStoryText(s), SameText)) {
            member.SetStoryText(edited.GetStoryText(s), s);
            changed = true;
        }
        if (rule.Takes(member.GetFont(s), base.GetFont(s), edited.GetFont(s), SameText)) {
            member.SetFont(edited.GetFont(s), s);
            changed = true;
        }
        bool styleChanged = false;
        if (rule.Takes(member.GetBold(s), base.GetBold(s), edited.GetBold(s), exact)) {
            member.SetBold(edited.GetBold(s), s);
            styleChanged = true;
        }
        if (rule.Takes(member.GetItalic(s), base.GetItalic(s), edited.GetItalic(s), exact)) {
            member.SetItalic(edited.GetItalic(s), s);
            styleChanged = true;
        }
        if (styleChanged) {
            // Bold and italic share one status bit, added once with OR so that the record's other
            // flags survive.
            member.SetFlags(member.GetFlags() | kStatusFontStyleChanged);
            changed = true;
        }
// The macro builds getter and setter names from its argument and relies on the locals rule, s,
// exact and changed, so a property listed here needs a matching Get and Set pair that take the
// story index.
#define BW_MERGE_STORY(Name)                                                                    \
    if (rule.Takes(member.Get##Name(s), base.Get##Name(s), edited.Get##Name(s), exact)) {       \
        member.Set##Name(edited.Get##Name(s), s);                                               \
        changed = true;                                                                         \
    }
        BW_MERGE_STORY(TextAspectRatio)
        BW_MERGE_STORY(LetterSpace)
        BW_MERGE_STORY(LineSpace)
        BW_MERGE_STORY(TextPosition)
        BW_MERGE_STORY(TextNudgeX)
        BW_MERGE_STORY(TextNudgeY)
#undef BW_MERGE_STORY
        if (rule.Takes(member.GetFontSize(s), base.GetFontSize(s), edited.GetFontSize(s),
                       [](double a, double b) { return NearlySame(a, b); })) {
            member.SetFontSize(edited.GetFontSize(s), s);
            changed = true;
        }
    }
}

void MergeExport(COptions& member, const COptions& base, const COptions& edited, const MergeRule& rule, bool& changed)
{
    auto exact = [](auto a, auto b) { return a == b; };
#define BW_MERGE_FIELD(Name)                                                                    \
    if (rule.Takes(member.Get##Name(), base.Get##Name(), edited.Get##Name(), exact)) {          \
        member.Set##Name(edited.Get##Name());                                                   \
        changed = true;                                                                         \
    }
    BW_MERGE_FIELD(ExportType)
    BW_MERGE_FIELD(ExportQuality)
    BW_MERGE_FIELD(ExportDither)
    BW_MERGE_FIELD(ExportPalette)
    BW_MERGE_FIELD(GIFPaletteSize)
    BW_MERGE_FIELD(ExportBpp)
    BW_MERGE_FIELD(JPEGQuality)
    BW_MERGE_FIELD(Transparent)
    BW_MERGE_FIELD(TransThreshold)
    if (rule.Takes(EffectiveInterlaced(member), EffectiveInterlaced(base), EffectiveInterlaced(edited), exact)) {
        member.SetInterlaced(EffectiveInterlaced(edited));
        changed = true;
    }
    // Asks the member alone: a graphic without the bevel capability keeps its bevel values,
    // whatever base and edited hold.
    if (member.GetCapabilityFlag(kCapabilityBevel)) {
        auto bevel = [&](long m, long b, long e, auto equal, auto set, int word) {
            if (rule.Takes(m, b, e, equal)) {
                set(e);
                member.SetBevelSelector(word);
                changed = true;
            }
        };
        // Indents are compared after division by 750, so raw differences below 375 count as equal:
        // 1500 and 1800 are 2.0 and 2.4, the same, while 1500 and 1900 are 2.0 and about 2.53, an
        // edit.
        auto byUnits = [](long a, long b) { return NearlySame(a / 750.0, b / 750.0); };
        bevel(member.GetBevelIndent(), base.GetBevelIndent(), edited.GetBevelIndent(), byUnits,
              [&](long v) { member.SetBevelIndent(v); }, kChangeBevelIndent);
        bevel(member.GetBevelContrast(), base.GetBevelContrast(), edited.GetBevelContrast(), exact,
              [&](long v) { member.SetBevelContrast(v); }, kChangeBevelContrast);
        bevel(member.GetBevelType(), base.GetBevelType(), edited.GetBevelType(), exact,
              [&](long v) { member.SetBevelType(v); }, kChangeBevelIndent);
        bevel(member.GetBevelLightAngle(), base.GetBevelLightAngle(), edited.GetBevelLightAngle(), exact,
              [&](long v) { member.SetBevelLightAngle(v); }, kChangeBevelLightAngle);
    }
#undef BW_MERGE_FIELD
}

// The size goes over only between graphics of one template that had the same size.
void MergeSize(COptions& member, const COptions& base, const COptions& edited, bool& changed)
{
    // The mode plays no part here. With base scale 100 and edited 150, a member at 100.3 goes to
    // 150 and one at 120 keeps its size. A scale of zero or below is not touched.
    if (!SameText(member.GetKiqFileName(), base.GetKiqFileName()) || !NearlySame(member.GetScale(), base.GetScale()) ||
        NearlySame(edited.GetScale(), member.GetScale()) || member.GetScale() <= 0)
        return;
    // The shadow blur follows the scale.
    member.SetScale(edited.GetScale());
    changed = true;
}

// Runs the groups in a fixed order and marks the member modified if one of them changed it. Size
// comes last, so the pixel limit in EffectiveInterlaced is checked before the member's scale is
// replaced.
bool Merge(COptions& member, const COptions& base, const COptions& edited, bool matching)
{
    MergeRule rule{matching};
    bool changed = false;
    MergeColours(member, base, edited, changed);
    MergeTextures(member, base, edited, rule, changed);
    MergeShadow(member, base, edited, rule, changed);
    MergeStories(member, base, edited, rule, changed);
    MergeExport(member, base, edited, rule, changed);
    MergeSize(member, base, edited, changed);
    if (changed)
        member.SetModified();
    return changed;
}

// Waits for the host, released on every way out.
class WaitGuard {
public:
    explicit WaitGuard(CProjectApplyHost& host) : m_host(host) { Begin(); }
    ~WaitGuard() { End(); }
    // Begin and End do nothing when already in the wanted state, so the host's calls stay paired
    // even when the wait is lifted for a question and the guard is destroyed later.
    void Begin()
    {
        if (!m_on)
            m_host.BeginWait();
        m_on = true;
    }
    void End()
    {
        if (m_on)
            m_host.EndWait();
        m_on = false;
    }

private:
    CProjectApplyHost& m_host;
    bool m_on = false;
};

}  // namespace

bool MergeMatching(COptions& member, const COptions& base, const COptions& edited)
{
    return Merge(member, base, edited, true);
}

bool MergePlain(COptions& member, const COptions& base, const COptions& edited)
{
    return Merge(member, base, edited, false);
}

// False covers several cases alike: no current record, a failed load, no merge asked for, or a
// merge that changed nothing. The apply loop skips the member in each of them. A mode other than
// kMergeMatching merges plainly.
bool LoadAndMergeProjectGraphic(CProjectApplyHost& host, const CString& path, const COptions& base,
                                const COptions& edited, bool merge, int mode)
{
    COptions* record = host.GetCurrentRecord();
    if (!record)
        return false;
    record->SetFlags(record->GetFlags() & ~kOptionsUserText);
    const bool loaded = record->LoadStyleFile(path, kChangeAll, -1, kLoadTemplateStyle);
    record->SetTemplateFlag(0);
    record->SetModified();
    bool changed = false;
    if (loaded && merge)
        changed = mode == kMergeMatching ? MergeMatching(*record, base, edited) : MergePlain(*record, base, edited);
    // The host is told after a failed load too, since the record's flags were changed in any case.
    host.RecordChanged(*record);
    return changed;
}

// Returns an empty result, without starting a wait, when there is no record or no member. The
// record is fetched once here, while LoadAndMergeProjectGraphic asks the host again on each call,
// so the host must answer with the same object for the whole run.
ProjectApplyResult ApplyChangesToProjectGraphics(CProjectApplyHost& host, const std::vector<CString>& members, int mode)
{
    ProjectApplyResult result;
    COptions* record = host.GetCurrentRecord();
    if (!record || members.empty())
        return result;
    COptions base, edited;
    WaitGuard wait(host);
    // Has to come before the load below, which overwrites the record and with it the user's
    // unsaved edit.
    record->CopyTo(edited, 0, kChangeAll);
    record->SetModified();
    record->SetTemplateFlag(0);
    base.SetTemplateFlag(0);
    edited.SetTemplateFlag(0);
    // The first graphic as it is saved is the state before the edit.
    record->LoadStyleFile(members.front(), kChangeAll & ~static_cast<StyleChangeMask>(kChangeTemplate), -1,
                          kLoadTemplateStyle);
    record->CopyTo(base, 0, kChangeAll);

    bool saveAll = false;
    CString firstSaved;
    for (const CString& entry : members) {
        // A listed file that no longer exists is passed over without being reported as a failure.
        if (!CFileUtils::FileExists(entry))
            continue;
        if (!LoadAndMergeProjectGraphic(host, entry, base, edited, true, mode))
            continue;
        const CString exportPath = record->GetExportPathNameExt();
        const bool hasExport = !exportPath.IsEmpty();
        // An export path without a backslash leaves the folder empty; unless the question fills it
        // in, the style file's own folder is used further down.
        CString folder = exportPath.Find('\\') >= 0 ? CFileUtils::GetFolder(exportPath) : CString();
        CString fileName = CFileUtils::GetFileName(exportPath);
        int answer = kMemberSave;
        // Kept apart from saveAll because the answer may set that flag: the member on which the
        // user chose to save all was still asked about and must be merged again like the others.
        const bool asked = !saveAll;
        if (asked) {
            wait.End();
            answer = host.AskSaveMember(fileName, folder);
            wait.Begin();
        }
        if (answer == kMemberCancel) {
            result.cancelled = true;
            // Members saved before the cancel stay saved, and the closing step after the loop
            // still runs.
            break;
        }
        if (answer == kMemberSaveAll)
            saveAll = true;
        if (answer == kMemberDontSave)
            continue;
        // The question's wait lets the program run (a timer applying a value it held, a page
        // reading the record): the member is merged again once the answer is in, so that its
        // style file and its pictures are of this merge, whatever ran meanwhile.
        if (asked && !LoadAndMergeProjectGraphic(host, entry, base, edited, true, mode))
            continue;

        CFileUtils::RemoveTrailingBackslash(folder);
        if (folder.IsEmpty())
            folder = CFileUtils::GetParentFolder(entry);
        const CString title = CFileUtils::RemoveExtension(fileName);
        // Built after the second merge, so the extension follows the merged export type: a title
        // of "home" keeps its name while the extension may change.
        const CString newExport =
            folder + "\\" + title + "." + CFileUtils::ExtensionForGraphicType(record->GetExportType());
        CString stylePath = entry;
        // A new name given in the question: the style goes under it too, beside the old one. An
        // image whose extension changed with the export type is the same graphic, not a new one.
        const CString oldTitle = CFileUtils::RemoveExtension(CFileUtils::GetFileName(exportPath));
        const bool renamed = title.CompareNoCase(oldTitle) != 0;
        // The style moves to a new name only if the member had an image, the typed title is new
        // and no file exists at the new image path. Otherwise it is written back to the member's
        // own path.
        if (hasExport && !title.IsEmpty() && renamed && !CFileUtils::FileExists(newExport)) {
            stylePath = CFileUtils::MakeUniqueFileName(CFileUtils::GetFolder(entry) + title + ".qtw");
            if (stylePath.IsEmpty()) {
                result.failed.push_back(CFileUtils::GetFolder(entry) + title + ".qtw");
                host.ReportFailure(result.failed.back());
                continue;
            }
        }

        CTime time = CTime::GetCurrentTime();
        record->SetModified();
        // Loading cleared the template flag, so a member without an export path gets it set again
        // before its style is saved.
        record->SetTemplateFlag(hasExport ? 0 : 1);
        bool written;
        if (host.IsNavBarMode()) {
            written = host.SaveNavBar(stylePath, time);
        } else {
            written = record->SaveStyleFile(stylePath, false, false);
            if (written)
                CFileUtils::SetModifiedTime(stylePath, time);
        }
        if (!written) {
            // Its old files stay as they were: a new image beside an old style would not match.
            result.failed.push_back(stylePath);
            host.ReportFailure(stylePath);
            continue;
        }
        // Counted once the style file is written. If the image or thumbnail fails afterwards, the
        // member counts as saved and those files are listed as failed too.
        ++result.saved;
        if (firstSaved.IsEmpty())
            firstSaved = stylePath;
        if (hasExport) {
            if (host.ExportImage(*record, newExport, false)) {
                // From here the time is the image's own, and the thumbnail is stamped with it.
                // With no image, or a failed one, the thumbnail gets the time taken before the
                // style was saved.
                CFileUtils::GetModifiedTime(newExport, time);
            } else {
                result.failed.push_back(newExport);
                host.ReportFailure(newExport);
            }
        }
        // Derived from stylePath, not from the member's old path, so the thumbnail stays beside a
        // style saved under a new name.
        const CString thumbnail = CFileUtils::RemoveExtension(stylePath) +
                                  (record->GetGraphicType() == kGraphicPicture ? ".jpg" : ".qgt");
        if (host.ExportImage(*record, thumbnail, true)) {
            CFileUtils::SetModifiedTime(thumbnail, time);
        } else {
            result.failed.push_back(thumbnail);
            host.ReportFailure(thumbnail);
        }
    }

    if (!firstSaved.IsEmpty()) {
        // Leaves the current record holding the first graphic saved, read back from its possibly
        // new path. Merging is off, so base and edited go unused and the false result means
        // nothing here.
        LoadAndMergeProjectGraphic(host, firstSaved, base, edited, false, mode);
    } else {
        record->SetQTWFile(members.front());
        record->SetModified();
    }
    return result;
}

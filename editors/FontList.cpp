/*
 * Builds an owned list of heap-allocated font records by a two-level enumeration of the screen's
 * fonts. AddReport sees each reported face and FontNames classes it: ignored, recorded at once as
 * a script variant, or enumerated again by name so that AddFamilyMember can record its members.
 * Both callbacks reach the target list through one Enumeration passed as the callback parameter.
 * Sorting and removal of duplicates come last, so the list has its final order only when
 * BuildFontList returns. SubstituteFont then searches the finished list before it turns to the
 * substitution file.
 */
#include "editors/FontList.h"

#include "editors/FontNames.h"
#include "panels/PanelServices.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// Records are shown and matched at this height.
const LONG kRecordHeight = 21;

// The caller owns the result until it hands it to Add; null means there was no memory, and both
// callbacks then skip that font and carry on.
ENUMLOGFONTA* MakeRecord(const ENUMLOGFONTEXA& report)
{
    ENUMLOGFONTA* record = new (std::nothrow) ENUMLOGFONTA;
    if (!record)
        return nullptr;
    std::memset(record, 0, sizeof *record);
    record->elfLogFont = report.elfLogFont;
    std::memcpy(record->elfFullName, report.elfFullName, sizeof record->elfFullName);
    std::memcpy(record->elfStyle, report.elfStyle, sizeof record->elfStyle);
    // A name that fills its buffer would otherwise have no end, and AppendScriptSuffix receives
    // this buffer as a plain char pointer.
    record->elfFullName[sizeof record->elfFullName - 1] = '\0';
    record->elfStyle[sizeof record->elfStyle - 1] = '\0';
    // Every record gets the same height, and width 0 lets GDI choose the width that suits it,
    // whatever size was reported.
    record->elfLogFont.lfHeight = kRecordHeight;
    record->elfLogFont.lfWidth = 0;
    return record;
}

// Stops at the first zero byte or at size, whichever comes first: a 32-byte face name with no
// terminator gives 32 characters and reads nothing beyond them.
CString FixedText(const BYTE* text, std::size_t size)
{
    const char* chars = reinterpret_cast<const char*>(text);
    std::size_t length = 0;
    while (length < size && chars[length])
        ++length;
    return CString(std::string(chars, length).c_str());
}

CString FaceOf(const LOGFONTA& font)
{
    return FixedText(reinterpret_cast<const BYTE*>(font.lfFaceName), sizeof font.lfFaceName);
}

// Lives on BuildFontList's stack, which is enough because EnumFontFamiliesExA makes all its
// callbacks before it returns.
struct Enumeration {
    CFontList* list;
    HDC dc;
    bool windowsNT;
};

int CALLBACK AddFamilyMember(const LOGFONTA* font, const TEXTMETRICA*, DWORD fontType, LPARAM param)
{
    // EnumFontFamiliesExA passes the larger structure through a LOGFONT pointer, so the cast
    // reaches the full name and script behind it.
    const ENUMLOGFONTEXA& report = *reinterpret_cast<const ENUMLOGFONTEXA*>(font);
    const CString fullName = FixedText(report.elfFullName, sizeof report.elfFullName);
    if (FontNames::AcceptFamilyMember(report.elfLogFont.lfCharSet, fontType, fullName))
        if (ENUMLOGFONTA* record = MakeRecord(report))
            reinterpret_cast<Enumeration*>(param)->list->Add(record);
    // A non-zero answer continues the enumeration; 0 would end it at this font.
    return 1;
}

int CALLBACK AddReport(const LOGFONTA* font, const TEXTMETRICA*, DWORD fontType, LPARAM param)
{
    Enumeration& enumeration = *reinterpret_cast<Enumeration*>(param);
    const ENUMLOGFONTEXA& report = *reinterpret_cast<const ENUMLOGFONTEXA*>(font);
    const int charSet = report.elfLogFont.lfCharSet;
    switch (FontNames::ClassifyReport(enumeration.windowsNT, charSet, FaceOf(report.elfLogFont), fontType)) {
    case FontNames::kScriptRecord:
        if (ENUMLOGFONTA* record = MakeRecord(report)) {
            FontNames::AppendScriptSuffix(reinterpret_cast<char*>(record->elfFullName),
                                          FixedText(report.elfScript, sizeof report.elfScript), charSet);
            enumeration.list->Add(record);
        }
        break;
    case FontNames::kFamily: {
        LOGFONTA family;
        std::memset(&family, 0, sizeof family);
        // With a face name set, DEFAULT_CHARSET reports that face in every character set it has.
        // The same param goes along, so the members land in the same list.
        family.lfCharSet = DEFAULT_CHARSET;
        std::memcpy(family.lfFaceName, report.elfLogFont.lfFaceName, sizeof family.lfFaceName);
        family.lfFaceName[LF_FACESIZE - 1] = '\0';
        EnumFontFamiliesExA(enumeration.dc, &family, AddFamilyMember, param, 0);
        break;
    }
    case FontNames::kIgnore:
        break;
    }
    return 1;
}

bool IsWindowsNTPlatform()
{
    OSVERSIONINFOA version;
    std::memset(&version, 0, sizeof version);
    // GetVersionExA needs the size filled in beforehand. If the call fails, the platform counts as
    // not NT.
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

}  // namespace

CString GetFullName(const ENUMLOGFONTA& font)
{
    return FixedText(font.elfFullName, sizeof font.elfFullName);
}

CString GetFaceName(const ENUMLOGFONTA& font)
{
    return FaceOf(font.elfLogFont);
}

CFontList::CFontList()
{
    m_fonts.SetSize(0, 10);
}

CFontList::~CFontList()
{
    RemoveAllFonts();
}

void CFontList::RemoveAllFonts()
{
    for (int i = 0; i < m_fonts.GetSize(); ++i)
        delete static_cast<ENUMLOGFONTA*>(m_fonts.GetAt(i));
    m_fonts.RemoveAll();
}

void CFontList::Add(ENUMLOGFONTA* font)
{
    if (font)
        m_fonts.Add(font);
}

// The index must lie in 0..GetCount() - 1. The record stays the list's own: the pointer dies when
// the list is refilled or emptied, or when SortAndUnique drops the record.
const ENUMLOGFONTA* CFontList::GetFont(int index) const
{
    return static_cast<const ENUMLOGFONTA*>(m_fonts.GetAt(index));
}

void CFontList::SortAndUnique()
{
    std::vector<FontNames::Names> names(static_cast<std::size_t>(m_fonts.GetSize()));
    for (int i = 0; i < m_fonts.GetSize(); ++i) {
        const ENUMLOGFONTA* font = GetFont(i);
        names[i].face = GetFaceName(*font);
        names[i].fullName = GetFullName(*font);
    }
    // The answer holds the old indexes to keep, in their new order. For three records and an
    // answer of {2, 0}, record 1 is deleted and the list becomes old 2, old 0; kept records keep
    // their addresses.
    const std::vector<int> kept = FontNames::SortAndUniqueOrder(names);
    std::vector<bool> keep(names.size(), false);
    CPtrArray sorted;
    sorted.SetSize(0, 10);
    for (int index : kept) {
        keep[index] = true;
        sorted.Add(m_fonts.GetAt(index));
    }
    // The dropped records are deleted while m_fonts still holds their pointers; after RemoveAll
    // nothing would refer to them.
    for (int i = 0; i < m_fonts.GetSize(); ++i)
        if (!keep[i])
            delete static_cast<ENUMLOGFONTA*>(m_fonts.GetAt(i));
    m_fonts.RemoveAll();
    for (int i = 0; i < sorted.GetSize(); ++i)
        m_fonts.Add(sorted.GetAt(i));
}

const ENUMLOGFONTA* CFontList::FindFullName(const CString& fullName, bool anyCase) const
{
    for (int i = 0; i < m_fonts.GetSize(); ++i) {
        const ENUMLOGFONTA* font = GetFont(i);
        const CString name = GetFullName(*font);
        if (anyCase ? name.CompareNoCase(fullName) == 0 : name == fullName)
            return font;
    }
    return nullptr;
}

void BuildFontList(CFontList& list)
{
    BuildFontList(list, IsWindowsNTPlatform());
}

// Every pointer taken from the list earlier is invalid after this call. Without a screen DC the
// list ends up empty.
void BuildFontList(CFontList& list, bool windowsNT)
{
    list.RemoveAllFonts();
    HDC screen = GetDC(nullptr);
    if (screen) {
        LOGFONTA all;
        std::memset(&all, 0, sizeof all);
        all.lfCharSet = DEFAULT_CHARSET;
        Enumeration enumeration{&list, screen, windowsNT};
        EnumFontFamiliesExA(screen, &all, AddReport, reinterpret_cast<LPARAM>(&enumeration), 0);
        ReleaseDC(nullptr, screen);
    }
    list.SortAndUnique();
}

CFontList& GetApplicationFontList()
{
    // Listed at the first call, on whichever thread makes it (the others wait): the first window
    // shows no font, so the list costs the start nothing.
    static CFontList list;
    // The comma expression makes the filling part of a static's initialisation, so it happens
    // once, after list itself has been constructed.
    static const bool listed = (BuildFontList(list), true);
    (void)listed;
    return list;
}

int SubstituteFont(const CFontList& list, const CString& rootPath, CString* face)
{
    if (!face)
        return 0;
    // The face is compared with full names, without regard to case: "arial" counts as installed
    // when "Arial" is listed.
    if (list.FindFullName(*face, true))
        return 0;
    return FontNames::SubstituteFromFile(rootPath + "SysResources\\FontSub.txt", *face);
}

// The first call may have to build the whole application list before it can answer.
int SubstituteFont(CString* face)
{
    return SubstituteFont(GetApplicationFontList(), GetPanelServices().GetRootPath(), face);
}

/*
 * Shows a CFontList as owner-drawn rows, each name in its own font where that font can draw it. A
 * row's item data is a heap CFontListItem that points at a record of the font list and remembers
 * whether the font has outlines. Fill creates these items and DeleteItem frees them, while the
 * records stay with the font list, which must therefore outlive the rows. A selection change and a
 * type-ahead key both end in OnSelectionChange, which tells the owner the chosen font.
 */
#include "editors/FontListBox.h"

#include "panels/PanelMessage.h"
#include "panels/PanelServices.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

namespace {

const int kRowHeight = 21;
// Shrinking a long name stops at this height even if the name still does not fit; the row's
// clipping then cuts it.
const int kSmallestRowFont = 9;
// The outline size of "q" in a font drawn from strokes rather than outlines of its own.
const DWORD kStrokeOutlineSize = 88;
const char kSymbolSample[] = "AaBbCc";

CString FullNameOf(const ENUMLOGFONTA* font)
{
    return font ? GetFullName(*font) : CString();
}

int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

}  // namespace

CFontListBox::CFontListBox()
    : m_textColour(8), m_backColour(5), m_selectedTextColour(13), m_selectedBackColour(14), m_owner(nullptr)
{
}

CFontListBox::~CFontListBox()
{
    // The rows' records go while this object can still delete them.
    if (m_hWnd && ::IsWindow(m_hWnd))
        ResetContent();
}

// Null for a row that does not exist, including the -1 that GetCurSel gives when nothing is
// selected, so callers can pass its answer straight in.
CFontListItem* CFontListBox::GetRow(int row) const
{
    if (!m_hWnd || row < 0)
        return nullptr;
    const LRESULT data = SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(row));
    if (data == LB_ERR)
        return nullptr;
    return reinterpret_cast<CFontListItem*>(data);
}

CString CFontListBox::GetRowName(int row) const
{
    CFontListItem* item = GetRow(row);
    return item ? FullNameOf(item->font) : CString();
}

// The rows keep pointers into list, so after the list is rebuilt this must run again before the
// rows are used. ResetContent frees the earlier items through DeleteItem.
int CFontListBox::Fill(const CFontList& list)
{
    ResetContent();
    // A list box of a dialog template asks its dialog for the row height while it is created,
    // before this object has subclassed it, and gets the dialog font's: rows drawn at the taller
    // row height would be cut by the row below. The height the rows are drawn at is set here.
    SetItemHeight(0, kRowHeight);
    for (int i = 0; i < list.GetCount(); ++i) {
        CFontListItem* item = new (std::nothrow) CFontListItem{list.GetFont(i), 0, 0};
        if (!item)
            continue;
        // The item pointer goes in place of a string: an owner-drawn box without stored strings
        // keeps it as the row's item data.
        const LRESULT row = SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        // A row that was not added never reaches DeleteItem, so its item is freed here.
        if (row == LB_ERR || row == LB_ERRSPACE)
            delete item;
    }
    return 1;
}

// An exact full name, apart from case, wins over all else. Failing that, the first row whose first
// word occurs anywhere in face is taken, this time by case: for "Arial Special" a row "Arial
// Black" matches through "Arial". -1 when neither pass finds a row.
int CFontListBox::FindFace(const CString& face) const
{
    const int rows = GetCount();
    for (int row = 0; row < rows; ++row)
        if (GetRowName(row).CompareNoCase(face) == 0)
            return row;
    for (int row = 0; row < rows; ++row) {
        const CString name = GetRowName(row);
        const int blank = name.Find(' ');
        const CString word = blank < 0 ? name : name.Left(blank);
        // An empty word, from a missing name or one that starts with a blank, would be found in
        // any face, so it is passed over.
        if (!word.IsEmpty() && face.Find(word) >= 0)
            return row;
    }
    return -1;
}

// A face that is not found gives -1, which clears the selection. Setting the selection from code
// sends no LBN_SELCHANGE, so the owner is not told.
void CFontListBox::SelectFace(const CString& face)
{
    SetCurSel(FindFace(face));
}

void CFontListBox::SetEnabled(bool enable)
{
    if (GetPanelServices().HasCursorService()) {
        if (enable) {
            m_backColour = ::GetSysColor(COLOR_WINDOW);
            m_textColour = ::GetSysColor(COLOR_WINDOWTEXT);
            m_selectedBackColour = ::GetSysColor(COLOR_HIGHLIGHT);
            m_selectedTextColour = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        } else {
            // Selected and unselected rows share their colours here, so a disabled box shows no
            // highlight.
            m_backColour = m_selectedBackColour = ::GetSysColor(COLOR_INACTIVECAPTIONTEXT);
            m_textColour = m_selectedTextColour = ::GetSysColor(COLOR_INACTIVECAPTION);
        }
    }
    EnableWindow(enable ? TRUE : FALSE);
}

// Asks GDI once per row and keeps the answer in the item, as drawing needs it at every repaint. If
// a DC or the font cannot be made, the preset answer 1 stays and the name is drawn as for an
// outline font.
bool CFontListBox::HasOutline(CFontListItem* item)
{
    if (item->probed)
        return item->outline != 0;
    item->probed = 1;
    item->outline = 1;
    HDC screen = ::GetDC(nullptr);
    HDC memory = screen ? ::CreateCompatibleDC(screen) : nullptr;
    HFONT font = memory ? ::CreateFontIndirectA(&item->font->elfLogFont) : nullptr;
    if (font) {
        HGDIOBJ previous = ::SelectObject(memory, font);
        GLYPHMETRICS metrics;
        // MAT2 holds FIXED pairs of fraction and whole part, so {0, 1} is 1.0 and the glyph is not
        // transformed.
        const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        // With no buffer given, the call only returns the size the outline would need. GDI_ERROR
        // differs from the stroke size and so counts as an outline.
        const DWORD size = ::GetGlyphOutlineA(memory, 'q', GGO_NATIVE, &metrics, 0, nullptr, &identity);
        item->outline = size == kStrokeOutlineSize ? 0 : 1;
        ::SelectObject(memory, previous);
        ::DeleteObject(font);
    }
    if (memory)
        ::DeleteDC(memory);
    if (screen)
        ::ReleaseDC(nullptr, screen);
    return item->outline != 0;
}

std::wstring CFontListBox::WideText(const CString& text)
{
    if (text.IsEmpty())
        return std::wstring();
    // Passing the length keeps the terminator out of the count: five single-byte characters give
    // five wide ones. MultiByteToWideChar fails on length 0, hence the early return for empty
    // text.
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text, text.GetLength(), nullptr, 0);
    std::wstring wide(length > 0 ? length : 0, L'\0');
    if (length > 0)
        ::MultiByteToWideChar(CP_ACP, 0, text, text.GetLength(), &wide[0], length);
    return wide;
}

// Judges the font currently selected into dc, so the row's font must be selected first. A failed
// query counts as unable to draw.
bool CFontListBox::DrawsText(HDC dc, const std::wstring& text)
{
    if (text.empty())
        return true;
    std::vector<WORD> glyphs(text.size());
    if (::GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                           GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR)
        return false;
    // GGI_MARK_NONEXISTING_GLYPHS puts 0xFFFF in place of each character the font lacks; one such
    // mark is enough to refuse.
    return std::find(glyphs.begin(), glyphs.end(), static_cast<WORD>(0xFFFF)) == glyphs.end();
}

void CFontListBox::DrawItem(LPDRAWITEMSTRUCT draw)
{
    if (!draw)
        return;
    const RECT& row = draw->rcItem;
    // An empty list box sends item -1 when it gets the focus; then only the focus rectangle is
    // drawn.
    CFontListItem* item = static_cast<int>(draw->itemID) >= 0 ? reinterpret_cast<CFontListItem*>(draw->itemData) : nullptr;
    if (item && item->font && (draw->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        HDC dc = draw->hDC;
        const ENUMLOGFONTA* record = item->font;
        // The row's font at the row's height: the size the font was listed at (a tall raster
        // size, a width of its own) would draw over the next row and cut the name.
        LOGFONTA rowFont = record->elfLogFont;
        rowFont.lfHeight = kRowHeight;
        rowFont.lfWidth = 0;
        HFONT font = ::CreateFontIndirectA(&rowFont);
        HGDIOBJ previous = font ? ::SelectObject(dc, font) : nullptr;
        const bool selected = (draw->itemState & ODS_SELECTED) != 0;
        const COLORREF oldText = ::SetTextColor(dc, selected ? m_selectedTextColour : m_textColour);
        const COLORREF oldBack = ::SetBkColor(dc, selected ? m_selectedBackColour : m_backColour);

        const CString fullName = FullNameOf(record);
        CString text = fullName;
        // Fonts found to be drawn from strokes show their names in capitals.
        if (!HasOutline(item))
            text.MakeUpper();
        const std::wstring wide = WideText(text);
        // A name wider than the row is drawn smaller, so that it shows whole. Glyph advances are
        // whole pixels, so a font made smaller in proportion to the overflow can still be too
        // wide: the size steps down from there until the name fits.
        SIZE extent = {0, 0};
        // The text starts 5 pixels in, and 2 more stay free at the right.
        const int room = static_cast<int>(row.right - row.left) - 7;
        // Measures with whichever font dc holds at that moment and leaves the width in extent,
        // which the first size estimate below reads.
        const auto tooWide = [&] {
            return ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent) && extent.cx > room;
        };
        if (font && room > 0 && tooWide()) {
            // A name 200 pixels wide with room for 150 starts at 21 x 150 / 200 = 15, rounded down
            // from 15.75, then tries 14, 13 and so on while it is too wide.
            int height = std::max(kSmallestRowFont, static_cast<int>(kRowHeight * static_cast<long long>(room) / extent.cx));
            for (;; --height) {
                rowFont.lfHeight = height;
                HFONT smaller = ::CreateFontIndirectA(&rowFont);
                if (!smaller)
                    break;
                ::SelectObject(dc, smaller);
                ::DeleteObject(font);
                // The new font is selected before the old one is deleted, since GDI must not
                // delete a font in use. previous still holds the font dc came with.
                font = smaller;
                if (height <= kSmallestRowFont || !tooWide())
                    break;
            }
        }
        // The character set usually tells a symbol font; this one full name is treated as one
        // whatever its set.
        const bool symbols = record->elfLogFont.lfCharSet == SYMBOL_CHARSET || fullName == "Geotype TT";
        // If the row's font could not be created, a name that is not a symbol font's takes the
        // next branch and is written in the font dc already has.
        if (!symbols && font && DrawsText(dc, wide)) {
            ::ExtTextOutW(dc, row.left + 5, row.top, ETO_OPAQUE | ETO_CLIPPED, &row, wide.c_str(), static_cast<UINT>(wide.size()),
                          nullptr);
        } else if (!symbols) {
            // A font without the letters of its own name would show boxes: the name is written in
            // the list's font.
            if (previous)
                ::SelectObject(dc, previous);
            ::ExtTextOutW(dc, row.left + 5, row.top, ETO_OPAQUE | ETO_CLIPPED, &row, wide.c_str(), static_cast<UINT>(wide.size()),
                          nullptr);
        } else {
            // A symbol font's letters say nothing: a sample in the font, the name in the list's own.
            ::ExtTextOutA(dc, 100, row.top, ETO_OPAQUE | ETO_CLIPPED, &row, kSymbolSample, sizeof kSymbolSample - 1, nullptr);
            if (previous)
                ::SelectObject(dc, previous);
            // The sample's opaque rectangle has just filled the whole row, so the name must follow
            // it. Its own rectangle ends at 99, short of the sample at 100.
            RECT left = row;
            left.right = 99;
            ::ExtTextOutW(dc, 5, row.top + 8, ETO_OPAQUE | ETO_CLIPPED, &left, wide.c_str(), static_cast<UINT>(wide.size()), nullptr);
        }
        ::SetTextColor(dc, oldText);
        ::SetBkColor(dc, oldBack);
        // dc gets its first font back before the row's font is deleted; where a branch has already
        // done so, selecting it again changes nothing.
        if (previous)
            ::SelectObject(dc, previous);
        if (font)
            ::DeleteObject(font);
    }
    // DrawFocusRect inverts pixels, so a second call on the same rectangle removes it. A change of
    // focus alone therefore needs no redrawing of the text.
    if (draw->itemAction & ODA_FOCUS)
        ::DrawFocusRect(draw->hDC, &row);
}

void CFontListBox::MeasureItem(LPMEASUREITEMSTRUCT measure)
{
    if (measure)
        measure->itemHeight = kRowHeight;
}

// Orders by face without case, then by length of full name within one face: "Arial" (5) comes
// before "Arial Bold" (10), as 5 - 10 gives -1. Faces that differ only in case compare as equal,
// and so does a row without a font.
int CFontListBox::CompareItem(LPCOMPAREITEMSTRUCT compare)
{
    const CFontListItem* first = compare ? reinterpret_cast<const CFontListItem*>(compare->itemData1) : nullptr;
    const CFontListItem* second = compare ? reinterpret_cast<const CFontListItem*>(compare->itemData2) : nullptr;
    if (!first || !second || !first->font || !second->font)
        return 0;
    const CString firstFace = GetFaceName(*first->font);
    const CString secondFace = GetFaceName(*second->font);
    if (firstFace != secondFace)
        return Sign(firstFace.CompareNoCase(secondFace));
    return Sign(FullNameOf(first->font).GetLength() - FullNameOf(second->font).GetLength());
}

// Frees the row's item only; the record it points at belongs to the font list.
void CFontListBox::DeleteItem(LPDELETEITEMSTRUCT item)
{
    if (item)
        delete reinterpret_cast<CFontListItem*>(item->itemData);
}

BOOL CFontListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // A cancelled selection takes the same path, so the owner hears again of the row that is
    // current, if there is one.
    if (message == WM_COMMAND && (HIWORD(wParam) == LBN_SELCHANGE || HIWORD(wParam) == LBN_SELCANCEL)) {
        OnSelectionChange();
        return TRUE;
    }
    return CListBox::OnChildNotify(message, wParam, lParam, result);
}

LRESULT CFontListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Both handlers run before the base class sees the message, and the message is still passed
    // on, so the list box keeps its own behaviour.
    if (message == WM_KEYDOWN)
        OnKeyDown(static_cast<UINT>(wParam));
    else if (message == WM_MOUSEMOVE)
        OnMouseMove();
    return CListBox::WindowProc(message, wParam, lParam);
}

void CFontListBox::OnSelectionChange()
{
    const int row = GetCurSel();
    CFontListItem* item = GetRow(row);
    if (item && m_owner)
        m_owner->OnFontChosen(FullNameOf(item->font), item->font);
}

// Jumps to the first row whose initial is at or after the key, which relies on the rows being in
// alphabetical order. With initials A, M and T, the key Q selects the T row, and Z, past them all,
// selects the last.
void CFontListBox::OnKeyDown(UINT key)
{
    const bool typeAhead = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
    const int rows = GetCount();
    if (!typeAhead || rows <= 0)
        return;
    // The virtual key is turned into its character and both sides are made upper case, so the case
    // of a name's initial does not matter.
    const int wanted = std::toupper(static_cast<unsigned char>(::MapVirtualKeyA(key, MAPVK_VK_TO_CHAR)));
    int row = 0;
    for (; row < rows; ++row) {
        const CString name = GetRowName(row);
        if (!name.IsEmpty() && std::toupper(static_cast<unsigned char>(name[0])) >= wanted)
            break;
    }
    SetCurSel(row < rows ? row : rows - 1);
    // SetCurSel sends no notification, so the owner is told here directly.
    OnSelectionChange();
}

void CFontListBox::OnMouseMove()
{
    // The message carries -1, -1 rather than the pointer's position.
    CMouseMoveMessage message(-1, -1);
    GetPanelServices().SendMessageToManagers(&message, 0);
}

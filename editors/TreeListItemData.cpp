/*
 * Keeps the texts of a grid row as one string of cells joined by a separator byte, with a colour
 * for each cell. Reading splits the string and unescapes the wanted cell. Writing splits it,
 * replaces one cell with its escaped text and joins the cells again, so the others are carried
 * over still escaped.
 */
#include "editors/TreeListItemData.h"

#include "util/Tokenizer.h"

#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The system's window-text colour; the Windows build asks the system.
COLORREF WindowTextColour()
{
#ifdef _WIN32
    return ::GetSysColor(COLOR_WINDOWTEXT);
#else
    return 0;
#endif
}

std::vector<CString> SplitCells(const CString& text, char separator)
{
    std::vector<CString> cells;
    const char* start = text;
    const char* end = start + text.GetLength();
    const char* cell = start;
    for (const char* at = start; at < end; ++at)
        if (*at == separator) {
            cells.emplace_back(cell, static_cast<int>(at - cell));
            cell = at + 1;
        }
    // The last cell has no separator after it. With ';' as separator, "a;;b" gives "a", "" and
    // "b", and an empty text gives one empty cell.
    cells.emplace_back(cell, static_cast<int>(end - cell));
    return cells;
}

}  // namespace

CTreeListItemData::CTreeListItemData()
    : m_separator(static_cast<char>(0xB6)), m_kind(-1), m_hasChildren(0), m_parent(nullptr), m_item(nullptr)
{
    for (COLORREF& colour : m_colours)
        colour = WindowTextColour();
}

CString CTreeListItemData::GetColumnText(int column) const
{
    if (column < 0)
        return CString();
    const std::vector<CString> cells = SplitCells(m_text, m_separator);
    return column < static_cast<int>(cells.size()) ? UnescapeField(cells[static_cast<size_t>(column)]) : CString();
}

// The text is cut to the limit before escaping, so the cut cannot split an escape sequence.
bool CTreeListItemData::SetColumnText(int column, const CString& text)
{
    if (column < 0 || column >= kTreeListColumns)
        return false;
    std::vector<CString> cells = SplitCells(m_text, m_separator);
    // Pads a short row so that the index below is valid, and drops cells past the last column.
    cells.resize(kTreeListColumns);
    // A cell holds the user's text: the separator byte in it is escaped, not a cell boundary.
    cells[static_cast<size_t>(column)] = EscapeField(text.GetLength() > kMaxCellText ? text.Left(kMaxCellText) : text);
    CString joined;
    for (int c = 0; c < kTreeListColumns; ++c) {
        if (c)
            joined += m_separator;
        joined += cells[static_cast<size_t>(c)];
    }
    m_text = joined;
    return true;
}

void CTreeListItemData::SetColour(COLORREF colour, int column)
{
    if (column == -1) {
        for (COLORREF& each : m_colours)
            each = colour;
    } else if (column >= 0 && column < kTreeListColumns) {
        m_colours[column] = colour;
    }
}

COLORREF CTreeListItemData::GetColour(int column) const
{
    // An invalid column gives 0, which is also the colour black.
    return column >= 0 && column < kTreeListColumns ? m_colours[column] : 0;
}

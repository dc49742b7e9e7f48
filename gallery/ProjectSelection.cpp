/*
 * Keeps an ordered list of paths in which no two entries differ merely in letter case or in their
 * separators. Lookups go through Find, and Add stores the normalised form, so callers may pass a
 * path in any spelling. The front entry has a role of its own, which is why Remove and MoveToFront
 * report whether it changed.
 */
#include "gallery/ProjectSelection.h"

bool NormalizeSeparators(CString& path)
{
    if (path.IsEmpty() || path.FindOneOf("\\/") < 0)
        return false;
    CString result;
    bool lastWasSeparator = false;
    for (int i = 0; i < path.GetLength(); ++i) {
        const char c = path[i];
        const bool separator = c == '\\' || c == '/';
        // Drops the rest of a run, so "C:/a\/b" comes out as "C:\a\b".
        if (separator && lastWasSeparator)
            continue;
        result += separator ? '\\' : c;
        lastWasSeparator = separator;
    }
    path = result;
    return true;
}

namespace {

CString Normalized(const CString& path)
{
    CString normalized = path;
    NormalizeSeparators(normalized);
    return normalized;
}

}  // namespace

int CProjectSelection::Find(const CString& path) const
{
    const CString wanted = Normalized(path);
    for (std::size_t i = 0; i < m_paths.size(); ++i)
        if (Normalized(m_paths[i]).CompareNoCase(wanted) == 0)
            return static_cast<int>(i);
    return -1;
}

bool CProjectSelection::Contains(const CString& path) const
{
    return Find(path) >= 0;
}

bool CProjectSelection::Add(const CString& path)
{
    if (path.IsEmpty() || Contains(path))
        return false;
    m_paths.push_back(Normalized(path));
    return true;
}

bool CProjectSelection::Remove(const CString& path, bool& firstChanged)
{
    firstChanged = false;
    const int at = Find(path);
    if (at < 0)
        return false;
    m_paths.erase(m_paths.begin() + at);
    // With two paths, removing the first sets this; removing the second, or the sole path of a
    // list, does not.
    firstChanged = at == 0 && !m_paths.empty();
    return true;
}

bool CProjectSelection::MoveToFront(const CString& path)
{
    const int at = Find(path);
    // Covers both an unknown path (-1) and one already in front (0).
    if (at <= 0)
        return false;
    // Copied out first, because erase destroys the element.
    const CString moved = m_paths[static_cast<std::size_t>(at)];
    m_paths.erase(m_paths.begin() + at);
    m_paths.insert(m_paths.begin(), moved);
    return true;
}

std::vector<CString> CProjectSelection::AddAll(const std::vector<CString>& files)
{
    // Collects the stored, normalised spellings; a file given twice appears once, since Add
    // refuses the second.
    std::vector<CString> added;
    for (const CString& file : files)
        if (Add(file))
            added.push_back(m_paths.back());
    return added;
}

bool CProjectSelection::CanApply(const CString& currentStylePath) const
{
    return !m_paths.empty() && !currentStylePath.IsEmpty() &&
           Normalized(m_paths.front()).CompareNoCase(Normalized(currentStylePath)) == 0;
}

// The set of graphics the projects page changes together: style-file paths in the order the user
// chose them; the first is the graphic being edited. Paths compare after their separators are
// normalised and without regard to case, so that one file is never selected twice.
#pragma once

#include <vector>

#include "framework/core/CString.h"

// Rewrites every run of "\" and "/" as one backslash; false (path unchanged) for an empty path or
// one without any separator.
bool NormalizeSeparators(CString& path);

// The project popup offers at most this many projects.
constexpr std::size_t kMaxProjectMenuEntries = 255;

class CProjectSelection {
public:
    const std::vector<CString>& GetPaths() const { return m_paths; }
    bool IsEmpty() const { return m_paths.empty(); }
    CString GetFirst() const { return m_paths.empty() ? CString() : m_paths.front(); }
    bool Contains(const CString& path) const;
    // Appends a path not yet selected; false when it already is.
    bool Add(const CString& path);
    // Removes a path; true when it was selected. firstChanged: the first path went and others
    // remain (the next one becomes the graphic being edited).
    bool Remove(const CString& path, bool& firstChanged);
    // A selected path that is not first moves to the front; true when it moved.
    bool MoveToFront(const CString& path);
    void Clear() { m_paths.clear(); }
    // Appends the files not yet selected, in their order; the ones added.
    std::vector<CString> AddAll(const std::vector<CString>& files);
    // The edit may be applied when something is selected and its first graphic is the one being
    // edited (its style file).
    bool CanApply(const CString& currentStylePath) const;

private:
    int Find(const CString& path) const;
    std::vector<CString> m_paths;
};

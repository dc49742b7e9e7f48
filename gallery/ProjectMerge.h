// Carrying one edit over to other graphics of a project: each member's style file is loaded, the
// properties the user changed are merged into it, and its style file, image and thumbnail are
// written again.
//
// Three records take part in a merge: the member (just loaded from its style file), the base
// (the first graphic as it was saved, before the edit) and the edited record (the first graphic
// as the user left it). The matching merge keeps what a member changed for itself; the plain
// merge takes every change of the edit.
#pragma once

#include <vector>

#include "framework/core/CString.h"
#include "framework/core/CTime.h"

class COptions;

enum ProjectMergeMode { kMergePlain = 0, kMergeMatching = 1 };

// Answers of the per-member question.
enum ProjectMemberAnswer {
    kMemberSave = 1,       // IDOK
    kMemberCancel = 2,     // IDCANCEL
    kMemberDontSave = 10,
    kMemberSaveAll = 11,
};

// Merge into member; true when anything changed.
bool MergeMatching(COptions& member, const COptions& base, const COptions& edited);
bool MergePlain(COptions& member, const COptions& base, const COptions& edited);

// What a run needs of the program around it.
class CProjectApplyHost {
public:
    virtual ~CProjectApplyHost() = default;
    // The record of the graphic being edited; the run loads every member into it.
    virtual COptions* GetCurrentRecord() = 0;
    virtual void BeginWait() {}
    virtual void EndWait() {}
    // A member was loaded (and merged): the preview shows it.
    virtual void RecordChanged(COptions&) {}
    // Where to save one member; the answer is a ProjectMemberAnswer and may edit both texts.
    virtual int AskSaveMember(CString& fileName, CString& folder) = 0;
    // Navigation-bar mode: the bar's files are written instead of one style file.
    virtual bool IsNavBarMode() { return false; }
    virtual bool SaveNavBar(const CString&, const CTime&) { return false; }
    // Writes the record's image (or, with preview, its thumbnail) to path, replacing any file
    // there only when the new one is complete; false when nothing was written.
    virtual bool ExportImage(COptions& record, const CString& path, bool preview) = 0;
    // A member whose files could not be written (what is named is what failed).
    virtual void ReportFailure(const CString& path) = 0;
};

struct ProjectApplyResult {
    int saved = 0;                // members whose style file was written
    std::vector<CString> failed;  // files that could not be written
    bool cancelled = false;
};

// Loads one style file into the current record and, with merge, merges base and edited into it
// by mode; the changed flag of the merge (false without merging).
bool LoadAndMergeProjectGraphic(CProjectApplyHost& host, const CString& path, const COptions& base,
                                const COptions& edited, bool merge, int mode);

// Applies the current record's edit to every listed member (the first is the graphic that was
// edited), asking for each one where to save it. Members are written one by one; a member whose
// style file cannot be written is reported and left as it was, and the run goes on.
ProjectApplyResult ApplyChangesToProjectGraphics(CProjectApplyHost& host, const std::vector<CString>& members, int mode);

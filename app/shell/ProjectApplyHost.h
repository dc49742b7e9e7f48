// The program around a run that carries an edit over to a project's graphics: the current record,
// the preview, the question per member, the image writers and the messages.
#pragma once

#include <vector>

#include "gallery/ProjectMerge.h"

class CWnd;

class CAppProjectApplyHost : public CProjectApplyHost {
public:
    explicit CAppProjectApplyHost(CWnd* owner) : m_owner(owner) {}

    COptions* GetCurrentRecord() override;
    void BeginWait() override;
    void EndWait() override;
    void RecordChanged(COptions& record) override;
    int AskSaveMember(CString& fileName, CString& folder) override;
    bool IsNavBarMode() override;
    bool SaveNavBar(const CString& stylePath, const CTime& time) override;
    bool ExportImage(COptions& record, const CString& path, bool preview) override;
    void ReportFailure(const CString& path) override;

private:
    CWnd* m_owner;
};

// Applies the current edit to the graphics selected on the projects page (the first is the one
// being edited); mode 1 matching, 0 plain.
void ApplyChangesToProjectGraphics(const std::vector<CString>& members, int mode, CWnd* owner);

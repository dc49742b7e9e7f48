// CCopyTemplatesDlg: the offer, made once after installation from the product disc, to copy the
// template library from the disc into the templates folder, and to bring the projects of an
// earlier installation over into it. The offer comes back at every start until the copy has
// succeeded or the user ticks "Do not ask me again." and cancels.
#pragma once

#include "framework/win/Afxwin.h"
#include "util/ReplacingWriter.h"

#include <functional>
#include <string>

class CCopyTemplatesDlg : public CDialog {
public:
    enum { IDD = 368 };

    explicit CCopyTemplatesDlg(CWnd* parent = nullptr);

    // Where the copy reads and writes, in place of the application's template medium and
    // templates folder (no trailing backslashes): for callers that know them, such as tests.
    void SetPlaces(const CString& mediumPath, const CString& templatesFolder);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // Brings the project folders of the earlier installation into the templates folder without
    // overwriting anything: 1 when its templates folder was searched, 0 when there was nothing
    // to migrate from.
    int MigrateProjects();
    // Copies the files (not the sub-folders) of one project folder, each only where the target
    // has none; names are folder names with a leading backslash. Answers 1; 0, after a message
    // naming the first file that could not be copied, when any could not.
    int CopyProjectFiles(const CString& newName, const CString& oldName);
    // Clears the read-only attribute of everything in a folder tree (links are not walked);
    // answers 1.
    static int ClearReadOnlyTree(const CString& folder);
    // The shell copy's list of one path: the path, its NUL and the list's closing NUL.
    static std::string MakeShellPathList(const CString& path);

    CString m_messageText;
    int m_dontAskAgain;

private:
    CString MediumPath() const;
    CString TemplatesFolder() const;
    // The templates folder's own name with a trailing backslash ("TWTemplates\").
    static CString TemplatesFolderName();

    CString m_templatesFolder;
    CString m_previousTemplatesFolder;
    bool m_placesGiven;
    CString m_givenMediumPath;
    CString m_givenTemplatesFolder;
};

// A copy of the files matched by a pattern ("folder\*.*") into a folder, sub-folders and all;
// false when it failed or was cancelled. The copy of the library calls it with a commit open:
// every file must be written through the file layer's replacing writer, so that it waits for the
// commit beside the file it replaces.
using TemplateFolderCopier = std::function<bool(const CString& from, const CString& to)>;
// The program's copier: every folder made and every file written through the file layer (never
// into what a link at the target leads to); false at the first file or folder that fails.
bool CopyTemplateTree(const CString& pattern, const CString& to);

// Copies the template library (the medium's templates folder) into the templates folder, all or
// nothing: each file of the library is written beside the file it replaces, and one commit puts
// every one of them in place or, on any failure (a disc taken out, a full disk, a cancelled copy,
// a read-only file of the user's among those to be replaced, a rename refused), none; a crash in
// between is put right at the next start by the commit's journal. Only the files the library
// brings are replaced: every other file and folder in the templates folder, the themes' included,
// stays as it is. The folders the copy made are taken back on a failure while they are empty.
// False with the file that failed in failure (empty when the copier failed before any write did
// or was cancelled).
bool CopyTemplateLibrary(const CString& library, const CString& templatesFolder, const TemplateFolderCopier& copy,
                         FileSystem::WriteFailureReport& failure);

// Writes "CopyTemplatesFromCD" = 0 in the program's Startup key; answers 1.
int ClearCopyTemplatesFlag();

// Installs the dialog as the template copy offer's runner.
void InstallTemplateCopyDialog();

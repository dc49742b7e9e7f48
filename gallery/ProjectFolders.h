// Project folders: the folders of the user's own graphics. They sit beside the template folders
// in the templates folder, named "<name> (Project)", or, when the templates folder cannot be
// written, every folder of the per-user projects folder is one. Callers pass the projects folder
// the application settled on at start-up (with a trailing backslash) and whether it is that
// per-user folder.
#pragma once

#include <vector>

#include "framework/core/CString.h"

constexpr char kProjectFolderMark[] = "(Project)";

class CProjectFolderLister {
public:
    CProjectFolderLister(const CString& projectsFolder, bool usingFallback)
        : m_folder(projectsFolder), m_usingFallback(usingFallback)
    {
    }
    virtual ~CProjectFolderLister() {}

    // The names (not paths) of the project folders, in the order the folder lists them.
    void ListProjects(std::vector<CString>& names) const;

private:
    CString m_folder;
    bool m_usingFallback;
};

// The full paths of the project's style files (".qtw") that have a thumbnail (".qgt", else ".jpg").
void ListProjectGraphics(const CString& projectsFolder, const CString& projectName, std::vector<CString>& files);
// Deletes the folder and everything below it; carries on past failures and answers 1 only when
// every file and folder went, the folder itself included. A link below it (or the path itself,
// when it is one) is removed as a link: what it leads to is never entered.
// failure, when given, receives the first entry that stayed and why.
struct TreeDeleteFailure {
    CString path;             // empty while everything went
    unsigned long error = 0;  // the system's error code of the call that failed (0: none known)
    bool linkLeft = false;    // a link to something elsewhere that the platform shows as plain
};
int DeleteFolderTree(const CString& path, TreeDeleteFailure* failure = nullptr);
// The entry and the system's own words for why it stayed, for a message: "path: reason".
CString DescribeTreeDeleteFailure(const TreeDeleteFailure& failure);
// Deletes one project folder of the projects folder; a name that is empty or leaves the
// projects folder ("..", a backslash) deletes nothing.
int DeleteProjectFolder(const CString& projectsFolder, const CString& projectName,
                        TreeDeleteFailure* failure = nullptr);
// Deletes the project folder the user picked in a gallery that lists the project folders of
// listedFolders (the templates folder, and the per-user projects folder when that is in use):
// only a folder directly in one of them, by its own path; a same-named folder in another listed
// folder is not touched. 0, with nothing deleted, for a folder in none of them; else
// DeleteFolderTree's answer.
int DeletePickedProject(const std::vector<CString>& listedFolders, const CString& pickedFolder,
                        TreeDeleteFailure* failure = nullptr);
// The folder of the project that holds a folder (the folder itself when it is a project): below
// the projects folder its first component there (which must carry the project mark unless the
// projects folder is the per-user one), elsewhere its innermost component that carries the mark.
// Empty when the folder belongs to no project, so that a folder inside a project never leads to
// a template folder of the same name beside the projects.
CString ProjectFolderOf(const CString& folder, const CString& projectsFolder, bool usingFallback);

// A name typed for a new or renamed folder or file: true when it names an entry of the folder it
// is typed in. A folder part ("..\\name", "a\\b", "a/b"), a drive ("C:name"), "." and "..", and the
// characters file names cannot hold are refused.
bool IsNameWithinFolder(const CString& name);

// The files a gallery template consists of, its style file first, each only when it exists: the
// thumbnail the program made for it (".qgt"; for a photo its ".jpg" or ".qjt") and, for a
// navigation bar saved as "<name>_off.qtw", the style files of its other states and end caps.
// Nothing else of the same base name: a picture of the user's beside it is not the template's.
std::vector<CString> TemplateFiles(const CString& stylePath);

enum class GalleryRename { kRenamed, kInvalidName, kFailed };
// Renames a file of a gallery folder. A style file takes its thumbnail, its state files and its
// type-file entry along (and keeps its ".qtw"); when any of them cannot follow, everything
// keeps its old name. renamedTo, when given, receives the file's new name.
GalleryRename RenameGalleryFile(const CString& folder, const CString& oldName, const CString& newName,
                                CString* renamedTo = nullptr);

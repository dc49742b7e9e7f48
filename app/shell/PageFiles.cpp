/*
 * Gathers the relative paths of the program's pages from the page traits, the saved prompts and
 * the button definitions; MissingPageFiles then tests each one under a root folder.
 */
#include "app/shell/PageFiles.h"

#include "app/shell/OutputPageManager.h"
#include "app/shell/PageButtonDefs.h"
#include "app/shell/PromptPageManager.h"
#include "output/SaveAsDlg.h"
#include "util/FileUtils.h"

namespace {

// Case is ignored, so a prompt shared by several types is listed once, in its first spelling and
// position.
void AddOnce(std::vector<CString>& files, const CString& file)
{
    for (const CString& listed : files)
        if (listed.CompareNoCase(file) == 0)
            return;
    files.push_back(file);
}

}  // namespace

std::vector<CString> ProgramPageFiles()
{
    std::vector<CString> files;
    // The pages that say what the current page does; the start page's cards.
    AddOnce(files, "SysResources\\prompts\\start.web");
    AddOnce(files, "SysResources\\Graphics\\graphictypes.web");
    AddOnce(files, "SysResources\\prompts\\import.web");
    for (int type = 0; type < 32; ++type)
        if (const CPageTraits* traits = CPromptPageManager::TraitsFor(type))
            if (traits->promptDocument)
                AddOnce(files, traits->promptDocument);
    for (int saved : {CSaveOwner::kSavedIntoProject, CSaveOwner::kSavedToDisk})
        AddOnce(files, COutputPageManager::SavedPromptDocument(saved));
    // The button bars' buttons, the blank filler below them and the window's background.
    for (int page = 1; page < 64; ++page) {
        CButtonDef definition;
        // The loop runs past the defined ids 1 to 21; the others return false and add nothing,
        // while id 8 adds SysResources\buttons\size.web.
        if (MakePageButtonDef(page, &definition))
            AddOnce(files, CString("SysResources\\buttons\\") + definition.m_faceFile);
    }
    AddOnce(files, "SysResources\\buttons\\butblank.web");
    AddOnce(files, "SysResources\\buttons\\appback.web");
    return files;
}

std::vector<CString> MissingPageFiles(const CString& root)
{
    std::vector<CString> missing;
    // The paths are joined without a separator, so root must end in a backslash.
    for (const CString& file : ProgramPageFiles())
        if (!CFileUtils::FileExists(root + file))
            missing.push_back(file);
    return missing;
}

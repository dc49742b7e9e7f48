#include "gallery/ProjectFolders.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "gallery/GalleryTypeFile.h"
#include "util/FilePlatform.h"
#include "util/FileUtils.h"
#include "util/TextFile.h"
#include "util/TextFilters.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

bool ContainsNoCase(CString text, CString part)
{
    text.MakeLower();
    part.MakeLower();
    return text.Find(part) >= 0;
}

bool EndsWithNoCase(const CString& text, const char* end)
{
    const int length = static_cast<int>(std::strlen(end));
    return text.GetLength() >= length && text.Right(length).CompareNoCase(end) == 0;
}

constexpr int kPhotoGraphicType = 5;
constexpr char kBarOffSuffix[] = "_off";
// The other states and the end caps of a navigation bar, after "_off".
const char* const kBarPartSuffixes[] = {"_over", "_on", "_clicked", "_top", "_bottom", "_left", "_right"};

// The template's files as pairs of old and new base-relative names: for a rename the new title
// is given, for a listing it is the old one.
std::vector<std::pair<CString, CString>> TemplateFilePairs(const CString& folder, const CString& title,
                                                           const CString& newTitle)
{
    std::vector<std::pair<CString, CString>> files;
    const CString base = CFileUtils::WithBackslash(folder);
    auto add = [&](const CString& oldName, const CString& newName) {
        if (CFileUtils::FileExists(base + oldName))
            files.emplace_back(base + oldName, base + newName);
    };
    add(title + ".qtw", newTitle + ".qtw");
    add(title + ".qgt", newTitle + ".qgt");
    CTextFile style;
    const bool photo = style.Open(FileSystem::NativePath(base + title + ".qtw"), 0) &&
                       style.ReadGraphicType() == kPhotoGraphicType;
    style.Close();
    if (photo) {
        add(title + ".jpg", newTitle + ".jpg");
        add(title + ".qjt", newTitle + ".qjt");
    }
    if (EndsWithNoCase(title, kBarOffSuffix) && EndsWithNoCase(newTitle, kBarOffSuffix)) {
        const int cut = static_cast<int>(sizeof kBarOffSuffix) - 1;
        const CString bar = title.Left(title.GetLength() - cut);
        const CString newBar = newTitle.Left(newTitle.GetLength() - cut);
        for (const char* suffix : kBarPartSuffixes)
            add(bar + suffix + ".qtw", newBar + suffix + ".qtw");
    }
    return files;
}

}  // namespace

bool IsNameWithinFolder(const CString& name)
{
    if (name.IsEmpty() || name == "." || name == ".." || HasInvalidNameChars(name))
        return false;
    for (int i = 0; i < name.GetLength(); ++i)
        if (static_cast<unsigned char>(name[i]) < 0x20)
            return false;
    return true;
}

std::vector<CString> TemplateFiles(const CString& stylePath)
{
    const CString title = CFileUtils::RemoveExtension(CFileUtils::GetFileName(stylePath));
    std::vector<CString> files;
    for (const auto& file : TemplateFilePairs(CFileUtils::GetFolder(stylePath), title, title))
        files.push_back(file.first);
    return files;
}

GalleryRename RenameGalleryFile(const CString& folder, const CString& oldName, const CString& newName,
                                CString* renamedTo)
{
    if (!IsNameWithinFolder(newName))
        return GalleryRename::kInvalidName;
    const CString base = CFileUtils::WithBackslash(folder);
    if (CFileUtils::GetExtension(oldName) != "qtw") {
        if (!FileSystem::MoveEntry(base + oldName, base + newName))
            return GalleryRename::kFailed;
        if (renamedTo)
            *renamedTo = newName;
        return GalleryRename::kRenamed;
    }
    CString newTitle = CFileUtils::RemoveExtension(newName);
    if (CFileUtils::GetExtension(newName) != "qtw")
        newTitle = newName;  // the extension the user left off, or a dot of the name itself
    const CString title = CFileUtils::RemoveExtension(oldName);
    // A bar keeps the "_off" its state files are found by.
    if (EndsWithNoCase(title, kBarOffSuffix) && !EndsWithNoCase(newTitle, kBarOffSuffix))
        newTitle += kBarOffSuffix;
    const auto files = TemplateFilePairs(folder, title, newTitle);
    if (files.empty())
        return GalleryRename::kFailed;
    for (const auto& file : files)
        if (CFileUtils::FileExists(file.second))
            return GalleryRename::kFailed;
    std::size_t moved = 0;
    while (moved < files.size() && FileSystem::MoveEntry(files[moved].first, files[moved].second))
        ++moved;
    bool ok = moved == files.size();
    if (ok) {
        const TypeFileRemoval entry = RenameTypeFileEntry(folder, oldName, newTitle + ".qtw");
        ok = entry != TypeFileRemoval::kFailed;
    }
    if (!ok) {
        // Everything back under its old name: a template is never left half renamed.
        while (moved > 0) {
            --moved;
            FileSystem::MoveEntry(files[moved].second, files[moved].first);
        }
        return GalleryRename::kFailed;
    }
    if (renamedTo)
        *renamedTo = newTitle + ".qtw";
    return GalleryRename::kRenamed;
}

void CProjectFolderLister::ListProjects(std::vector<CString>& names) const
{
    names.clear();
    if (m_folder.IsEmpty())
        return;
    const CString folder = CFileUtils::WithBackslash(m_folder);
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    for (bool more = finder.First(folder + "*", name, status); more; more = finder.Next(name, status)) {
        if (!status.folder || name == "." || name == "..")
            continue;
        // In the per-user folder there is nothing but projects.
        if (m_usingFallback || ContainsNoCase(name, kProjectFolderMark))
            names.push_back(name);
    }
}

void ListProjectGraphics(const CString& projectsFolder, const CString& projectName, std::vector<CString>& files)
{
    files.clear();
    if (projectsFolder.IsEmpty() || projectName.IsEmpty())
        return;
    const CString folder = CFileUtils::WithBackslash(projectsFolder) + projectName;
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    for (bool more = finder.First(folder + "\\*", name, status); more; more = finder.Next(name, status)) {
        if (status.folder)
            continue;
        const int dot = name.ReverseFind('.');
        if (dot < 0)
            continue;
        CString extension = name.Mid(dot);
        extension.MakeLower();
        if (extension != ".qtw")
            continue;
        const CString base = folder + "\\" + name.Left(dot);
        if (CFileUtils::FileExists(base + ".qgt") || CFileUtils::FileExists(base + ".jpg"))
            files.push_back(folder + "\\" + name);
    }
}

namespace {

// The code of the system call that just failed.
unsigned long LastSystemError()
{
#ifdef _WIN32
    return ::GetLastError();
#else
    return static_cast<unsigned long>(errno);
#endif
}

// Notes the first entry that stayed; the later ones are not what the user hears of.
void NoteLeft(TreeDeleteFailure* failure, const CString& entry, bool link)
{
    const unsigned long error = link ? 0 : LastSystemError();
    if (!failure || !failure->path.IsEmpty())
        return;
    failure->path = entry;
    failure->error = error;
    failure->linkLeft = link;
}

}  // namespace

namespace {

// DeleteFolderTree of a folder below base: every entry is removed through base, each folder
// from base down opened as itself, so that a folder of the tree swapped for a link meanwhile is
// never gone through (the removal fails and is reported instead).
int DeleteTreeBelow(const CString& folder, const CString& base, TreeDeleteFailure* failure)
{
    int result = 1;
    FileSystem::Finder finder;
    CString name;
    FileSystem::Status status;
    std::vector<CString> subFolders;
    for (bool more = finder.First(folder + "\\*.*", name, status); more; more = finder.Next(name, status)) {
        if (name == "." || name == "..")
            continue;
        const CString entry = folder + "\\" + name;
        if (status.folder && !status.link) {
            // A folder link the platform does not mark as one is never entered: it may lead
            // back up the tree, or out of it.
            if (FileSystem::LeadsElsewhere(entry)) {
                NoteLeft(failure, entry, true);
                result = 0;
            } else {
                subFolders.push_back(entry);
            }
            continue;
        }
        // A file, or a link of a file or a folder, which goes as itself; a link the platform
        // shows as a plain file stays (deleting it would delete the file it leads to).
        const FileSystem::Removal removal = FileSystem::RemoveFileItself(entry, base);
        if (removal != FileSystem::Removal::kRemoved) {
            NoteLeft(failure, entry, removal == FileSystem::Removal::kLeftLink);
            result = 0;
        }
    }
    finder.Close();
    // One failing sub-folder is enough to report the tree as not deleted.
    for (const CString& sub : subFolders)
        if (!DeleteTreeBelow(sub, base, failure))
            result = 0;
    if (result && !FileSystem::RemoveFolder(folder, base)) {
        NoteLeft(failure, folder, false);
        result = 0;
    }
    return result;
}

}  // namespace

int DeleteFolderTree(const CString& path, TreeDeleteFailure* failure)
{
    CString folder = path;
    CFileUtils::RemoveTrailingBackslash(folder);
    if (folder.IsEmpty())
        return 0;
    // A link (junction or symbolic link) goes as a link: what it leads to lies outside the tree
    // and belongs to someone else.
    FileSystem::Status self;
    if (FileSystem::GetStatus(folder, self) && self.link) {
        if (FileSystem::RemoveLink(folder))
            return 1;
        NoteLeft(failure, folder, false);
        return 0;
    }
    // The tree's own folder is reached from the one that holds it, as itself, like every folder
    // below it.
    return DeleteTreeBelow(folder, CFileUtils::GetParentFolder(folder), failure);
}

CString DescribeTreeDeleteFailure(const TreeDeleteFailure& failure)
{
    CString reason;
    if (failure.linkLeft) {
        reason = "it is a link to something elsewhere, which was left as it is";
    } else {
        reason = CFileUtils::SystemErrorText(failure.error, failure.path);
    }
    if (reason.IsEmpty())
        reason = "the system gave no reason";
    return failure.path + ": " + reason;
}

int DeleteProjectFolder(const CString& projectsFolder, const CString& projectName, TreeDeleteFailure* failure)
{
    if (projectsFolder.IsEmpty() || projectName.IsEmpty() || projectName.Find('\\') >= 0 ||
        projectName.Find('/') >= 0 || projectName == "." || projectName == "..")
        return 0;
    return DeleteFolderTree(CFileUtils::WithBackslash(projectsFolder) + projectName, failure);
}

int DeletePickedProject(const std::vector<CString>& listedFolders, const CString& pickedFolder,
                        TreeDeleteFailure* failure)
{
    CString picked = pickedFolder;
    CFileUtils::RemoveTrailingBackslash(picked);
    const int slash = picked.ReverseFind('\\');
    if (slash <= 0)
        return 0;
    for (CString listed : listedFolders) {
        CFileUtils::RemoveTrailingBackslash(listed);
        if (!listed.IsEmpty() && picked.Left(slash).CompareNoCase(listed) == 0)
            return DeleteProjectFolder(listed, picked.Mid(slash + 1), failure);
    }
    return 0;
}

CString ProjectFolderOf(const CString& folderIn, const CString& projectsFolder, bool usingFallback)
{
    CString folder = folderIn;
    CFileUtils::RemoveTrailingBackslash(folder);
    if (!projectsFolder.IsEmpty()) {
        const CString root = CFileUtils::WithBackslash(projectsFolder);
        CString lowerFolder = folder, lowerRoot = root;
        lowerFolder.MakeLower();
        lowerRoot.MakeLower();
        if (lowerFolder.GetLength() > lowerRoot.GetLength() && lowerFolder.Find(lowerRoot) == 0) {
            const CString below = folder.Mid(root.GetLength());
            const int slash = below.Find('\\');
            const CString name = slash >= 0 ? below.Left(slash) : below;
            return usingFallback || ContainsNoCase(name, kProjectFolderMark) ? root + name : CString();
        }
    }
    for (CString path = folder; !path.IsEmpty();) {
        const int slash = path.ReverseFind('\\');
        if (ContainsNoCase(path.Mid(slash + 1), kProjectFolderMark))
            return path;
        if (slash < 0)
            break;
        path = path.Left(slash);
    }
    return CString();
}

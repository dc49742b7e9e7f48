// Project folders and the selection of a project's graphics: folder and file names come from the
// user's disk, paths from the gallery. The input's first line is a folder the projects page asks
// about; each further line is "<project>|<file>|<file>..." and becomes a folder of the temporary
// projects folder with those (empty) files, and its text is also offered to the selection as a
// path. Names are cut to what a folder can hold here (no separators, no NUL).
#include <string>
#include <vector>

#include "gallery/ProjectFolders.h"
#include "gallery/ProjectSelection.h"
#include "tests/fuzz/FuzzTarget.h"
#include "util/FileSystem.h"
#include "util/FileUtils.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator, std::size_t most)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (parts.size() < most) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// A name the file system here takes as one entry of a folder.
std::string EntryName(const std::string& text)
{
    std::string name;
    for (char c : text)
        if (c != '\0' && c != '/' && c != '\\' && name.size() < 60)
            name += c;
    return name == "." || name == ".." ? std::string() : name;
}

}  // namespace

BW_FUZZ_TARGET(projects)
{
    const std::vector<std::string> lines = Split(std::string(reinterpret_cast<const char*>(data), size), '\n', 12);
    const CString projects = CString(fuzz::ProgramPath(fuzz::TempFolder()).c_str()) + "\\projects\\";
    DeleteFolderTree(projects);
    FileSystem::CreateFolder(projects);
    const bool fallback = !lines[0].empty() && (lines[0][0] & 1);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> parts = Split(lines[i], '|', 6);
        const std::string project = EntryName(parts[0]);
        if (project.empty())
            continue;
        const CString folder = projects + project.c_str();
        FileSystem::CreateFolder(folder);
        for (std::size_t k = 1; k < parts.size(); ++k) {
            const std::string file = EntryName(parts[k]);
            if (!file.empty())
                FileSystem::WriteWholeFile(folder + "\\" + file.c_str(), "", 0);
        }
    }

    CProjectSelection selection;
    std::vector<CString> names;
    CProjectFolderLister(projects, fallback).ListProjects(names);
    for (const CString& name : names) {
        std::vector<CString> files;
        ListProjectGraphics(projects, name, files);
        selection.AddAll(files);
        ProjectFolderOf(projects + name + "\\sub", projects, fallback);
    }
    for (const std::string& line : lines) {
        CString path(line.data(), static_cast<int>(line.size()));
        ProjectFolderOf(path, projects, fallback);
        ProjectFolderOf(path, CString(), fallback);
        NormalizeSeparators(path);
        selection.Add(path);
        selection.MoveToFront(path);
        selection.CanApply(path);
    }
    bool firstChanged = false;
    for (const std::string& line : lines)
        selection.Remove(CString(line.data(), static_cast<int>(line.size())), firstChanged);
    if (!names.empty())
        DeleteProjectFolder(projects, names.front());
    DeleteFolderTree(projects);
}

// The finder of the style file that made an image: it reads the candidates' style files (their
// export checksum) and compares names. The input's first line is an image's name and the second
// a style file's name; the rest is that style file, written beside the image.
#include <string>

#include "gallery/StyleFileFinder.h"
#include "tests/fuzz/FuzzTarget.h"
#include "util/FileSystem.h"

namespace {

std::string Line(const std::string& text, std::size_t& start)
{
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    return line;
}

std::string EntryName(const std::string& text, const char* fallback)
{
    std::string name;
    for (char c : text)
        if (c != '\0' && c != '/' && c != '\\' && name.size() < 60)
            name += c;
    return name.empty() || name == "." || name == ".." ? fallback : name;
}

}  // namespace

BW_FUZZ_TARGET(stylefinder)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    const std::string picture = Line(text, at);
    const std::string style = Line(text, at);
    CStyleFileFinder::MatchesNavBarName(CString(picture.data(), static_cast<int>(picture.size())),
                                        CString(style.data(), static_cast<int>(style.size())));

    const CString folder = CString(fuzz::ProgramPath(fuzz::TempFolder()).c_str()) + "\\finder";
    FileSystem::CreateFolder(folder);
    const CString picturePath = folder + "\\" + EntryName(picture, "image.gif").c_str();
    const CString stylePath = folder + "\\" + EntryName(style, "image.qtw").c_str() + ".qtw";
    FileSystem::WriteWholeFile(picturePath, "GIF89a", 6);
    FileSystem::WriteWholeFile(stylePath, text.data() + at, text.size() - at);
    CStyleFileFinder finder;
    finder.ScoreCandidate(stylePath);
    FindStyleFileFor(picturePath);
    FileSystem::RemoveFile(picturePath);
    FileSystem::RemoveFile(stylePath);
}

/*
 * Reads the command line into settings and works out from them how the program starts. Arguments
 * come in one at a time through ParseParam, which records their values; Normalise then converts
 * URLs to paths and decides whether the file argument is a folder, a style file or a name to look
 * up. GetStartupAction and TakeExportPath rely on the open-style flag that Normalise sets. The
 * style finder and the image size reader are replaceable functions shared by all objects of the
 * class.
 */
#include "app/services/AppCommandLineInfo.h"

#include "app/services/AppServices.h"
#include "app/services/CommandLineValues.h"
#include "app/services/Errors.h"
#include "app/Resource.h"
#include "util/AppUtilServices.h"
#include "util/FileUtils.h"
#include "util/TextFilters.h"
#include "gallery/StyleFileFinder.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {
// Either pointer may be null: without a finder each style lookup comes back empty, and without a
// reader a thumbnail gets no size from its image.
CAppCommandLineInfo::StyleFileFinder g_styleFileFinder = FindStyleFileFor;
CAppCommandLineInfo::ImageSizeReader g_imageSizeReader = nullptr;

// The comparison minds case, so Normalise passes a lowered name when it tests the extension.
bool EndsWith(const CString& text, const char* suffix)
{
    const int length = (int)std::strlen(suffix);
    return text.GetLength() >= length && text.Right(length) == suffix;
}
}  // namespace

void CAppCommandLineInfo::SetStyleFileFinder(StyleFileFinder finder)
{
    g_styleFileFinder = finder;
}

CAppCommandLineInfo::StyleFileFinder CAppCommandLineInfo::GetStyleFileFinder()
{
    return g_styleFileFinder;
}

void CAppCommandLineInfo::SetImageSizeReader(ImageSizeReader reader)
{
    g_imageSizeReader = reader;
}

// Type 11 stands for no graphic, so an empty command line leads to the start page. The background
// starts as white but does not count as given.
CAppCommandLineInfo::CAppCommandLineInfo()
    : m_editorWindow(nullptr), m_backgroundColour(0xFFFFFF), m_editorKind(0), m_backgroundGiven(0), m_openStyle(0),
      m_folderGiven(0), m_graphicType(11), m_update(0), m_hWndGiven(0), m_thumbnail(0), m_width(0), m_height(0)
{
}

void CAppCommandLineInfo::ParseParam(const char* param, BOOL isSwitch, BOOL isLast)
{
    if (isSwitch) {
        const CString text = param;
        const int colon = text.Find(':');
        // Only the first colon splits key from value, so in docpath:C:\Site the value keeps its
        // drive colon.
        if (colon >= 0) {
            const CString key = text.Left(colon);
            const CString value = text.Mid(colon + 1);
            if (key.CompareNoCase("hWnd") == 0) {
                // The handle is read as a decimal number. Text that is no number gives a null
                // handle, which IsResultPending turns down through IsWindow.
                m_editorWindow = (HWND)(UINT_PTR)std::strtoul(value, nullptr, 10);
                m_hWndGiven = 1;
            } else if (key.CompareNoCase("result") == 0) {
                m_resultPath = value;
            } else if (key.CompareNoCase("snippetid") == 0) {
                m_snippetId = value;
            } else if (key.CompareNoCase("gfxtype") == 0) {
                ParseGraphicType(value);
            } else if (key.CompareNoCase("docpath") == 0) {
                m_docPath = value;
            } else if (key.CompareNoCase("editor") == 0) {
                // Two spellings of each editor name are accepted; an unknown name leaves the kind
                // as it was.
                if (value.CompareNoCase("Quor Barwright FrontPage Add-in") == 0 ||
                    value.CompareNoCase("Quor Bar Wright FrontPage Add-in") == 0)
                    m_editorKind = 1;
                else if (value.CompareNoCase("Quor Barwright Dreamweaver Extension") == 0 ||
                         value.CompareNoCase("Quor Bar Wright Dreamweaver Extension") == 0)
                    m_editorKind = 2;
            } else if (key.CompareNoCase("bgcolour") == 0) {
                ParseBackground(value);
            } else if (key.CompareNoCase("thumbnail") == 0) {
                ParseThumbnail(value);
            }
        } else if (text.CompareNoCase("update") == 0) {
            m_update = 1;
        }
    }
    // The base class stores the file name, so it has to run before FitThumbnailToImage looks at
    // m_strFileName.
    CCommandLineInfo::ParseParam(param, isSwitch, isLast);
    // The image size stands in for a missing thumbnail size; the file may follow the switch.
    if (isLast)
        FitThumbnailToImage();
}

// A kind of graphic (0 to 12, 11 being none) or -1 (none asked for). Anything else, a number out
// of that range or no number at all, is refused: no graphic is started for it (nor one of kind 0
// for a word), and Normalise says why.
void CAppCommandLineInfo::ParseGraphicType(const CString& value)
{
    const char* text = value;
    const char* digits = text[0] == '-' ? text + 1 : text;
    // At most two digits are let through, so atoi cannot overflow. "7" and "-1" are accepted, "13"
    // fails the range test below, and "abc" or "007" is no number here.
    bool number = digits[0] != 0 && std::strlen(digits) <= 2;
    for (const char* c = digits; number && *c; ++c)
        number = std::isdigit(static_cast<unsigned char>(*c)) != 0;
    const int type = number ? std::atoi(text) : 0;
    if (number && type >= -1 && type <= 12) {
        m_graphicType = type;
        m_graphicTypeRefused.Empty();
        return;
    }
    // The last such switch decides: a refused value undoes an earlier good one, and a good one
    // clears an earlier refusal.
    m_graphicType = 11;
    m_graphicTypeRefused = value.GetLength() > 40 ? value.Left(40) + "..." : value;
    // An empty text means that nothing was refused, so an empty value needs a placeholder for
    // Normalise to report it.
    if (m_graphicTypeRefused.IsEmpty())
        m_graphicTypeRefused = "(none given)";
}

void CAppCommandLineInfo::ParseBackground(const CString& value)
{
    if (CommandLineValues::ParseBackground(value, m_backgroundColour))
        m_backgroundGiven = 1;
}

void CAppCommandLineInfo::ParseThumbnail(const CString& value)
{
    // Asking for a thumbnail also sets the graphic type to 12. Parts missing from the value keep
    // what the members already hold, so a missing size can still be taken from the image.
    m_thumbnail = 1;
    m_graphicType = 12;
    const CommandLineValues::Thumbnail thumbnail = CommandLineValues::ParseThumbnail(value);
    if (thumbnail.hasTitle)
        m_title = thumbnail.title;
    if (thumbnail.hasWidth)
        m_width = thumbnail.width;
    if (thumbnail.hasHeight)
        m_height = thumbnail.height;
}

void CAppCommandLineInfo::FitThumbnailToImage()
{
    // A size counts only when both sides are at least 1; with just one given, both are replaced
    // from the image.
    if (!m_thumbnail || (m_width >= 1 && m_height >= 1) || !g_imageSizeReader)
        return;
    if (m_strFileName.IsEmpty() || !CFileUtils::FileExists(m_strFileName))
        return;
    int width = 0, height = 0;
    if (g_imageSizeReader(m_strFileName, &width, &height)) {
        // The thumbnail is a fifth of the image with the fraction cut off: 800 by 600 becomes 160
        // by 120.
        m_width = (int)(width * 0.2);
        m_height = (int)(height * 0.2);
    }
}

// Returns 0 only when a file argument led to neither a folder nor a style, and the name is then
// emptied; otherwise 1. The paths are converted first because the tests after that look at the
// file system.
int CAppCommandLineInfo::Normalise()
{
    if (!m_graphicTypeRefused.IsEmpty())
        ReportWarning(IDS_GRAPHIC_TYPE_UNKNOWN, static_cast<const char*>(m_graphicTypeRefused));
    if (!m_strFileName.IsEmpty())
        m_strFileName = CFileUtils::URLToPath(m_strFileName);
    if (!m_docPath.IsEmpty())
        m_docPath = CFileUtils::URLToPath(m_docPath);
    if (!m_fileFolder.IsEmpty())
        m_fileFolder = CFileUtils::URLToPath(m_fileFolder);

    // A document path that names an existing file or a web or FTP address is dropped, leaving
    // mainly a folder to be of use below. The addresses are looked for with backslashes, after the
    // conversion above.
    if (!m_docPath.IsEmpty()) {
        CString lowerDoc = m_docPath;
        lowerDoc.MakeLower();
        if (CFileUtils::FileExists(m_docPath) || lowerDoc.Find("http:\\\\") >= 0 || lowerDoc.Find("ftp:\\\\") >= 0)
            m_docPath.Empty();
    }

    if (m_strFileName.IsEmpty()) {
        // With no file argument, an existing document folder becomes the target folder unless one
        // is already set.
        if (!m_docPath.IsEmpty() && m_fileFolder.IsEmpty() && CFileUtils::FolderExists(m_docPath)) {
            m_folderGiven = 1;
            m_fileFolder = m_docPath;
        }
        return 1;
    }

    CString lower = m_strFileName;
    lower.MakeLower();
    // The order matters: a folder is tried first, then an existing .qtw file, and only what is
    // left goes to the style lookup.
    if (m_fileFolder.IsEmpty() && CFileUtils::FolderExists(m_strFileName)) {
        m_folderGiven = 1;
        m_fileFolder = m_strFileName;
    } else if (CFileUtils::FileExists(m_strFileName) && EndsWith(lower, ".qtw")) {
        m_openStyle = 1;
    } else {
        CString root = AppUtilServices().GetRootPath();
        // Lowered because it is compared with the lowered argument. An empty root is ruled out in
        // that test, as it would be the start of every name.
        root.MakeLower();
        const CString templates = AppUtilServices().GetTemplatesFolder();
        CString candidate;
        // A full path names its file wherever it is; only a bare name is looked up in the
        // template library (joining a full path onto the library's folder finds nothing). The
        // argument is tested in lower case but looked up as it is spelt: the style found names
        // its folder as the user did, and an editor's snippet keeps that spelling.
        if ((!root.IsEmpty() && lower.Left(root.GetLength()) == root) || lower.Find("(project)") >= 0 ||
            lower.Find("(theme)") >= 0 || CFileUtils::IsAbsolutePath(lower)) {
            candidate = m_strFileName;
        } else {
            // The two parts are joined as they stand, so the templates folder must end in a
            // backslash.
            candidate = templates + m_strFileName;
            if (!CFileUtils::FileExists(candidate))
                candidate.Empty();
        }
        const CString match = !candidate.IsEmpty() && g_styleFileFinder ? g_styleFileFinder(candidate) : CString();
        if (!match.IsEmpty()) {
            // From here on the name is that of the style file, which is what the split into title
            // and folder below needs.
            m_strFileName = match;
            m_openStyle = 1;
        } else {
            // The warning names the file that was looked for: a full path is not the library's.
            InformWarningWithPath(IDS_STYLE_NOT_FOUND, CFileUtils::IsAbsolutePath(lower) ? m_strFileName : templates + m_strFileName);
        }
    }

    if (m_openStyle) {
        // C:\Lib\home_over.qtw gives the title home_over, the folder C:\Lib and the base name
        // home. Without a backslash slash is -1, so the whole name is the title and the folder
        // stays empty.
        const int slash = m_strFileName.ReverseFind('\\');
        m_fileTitle = m_strFileName.Mid(slash + 1);
        const int dot = m_fileTitle.ReverseFind('.');
        if (dot >= 0)
            m_fileTitle = m_fileTitle.Left(dot);
        m_fileDir = slash >= 0 ? m_strFileName.Left(slash) : CString();
        m_styleBaseName = m_fileTitle;
        // The search starts at the second character, so a name that is nothing but "_on" is kept
        // and the base name cannot become empty. One suffix at most is removed.
        if (m_styleBaseName.Find('_', 1) > 0) {
            for (const char* suffix : {"_off", "_over", "_on", "_clicked"}) {
                if (EndsWith(m_styleBaseName, suffix)) {
                    m_styleBaseName = m_styleBaseName.Left(m_styleBaseName.GetLength() - (int)std::strlen(suffix));
                    break;
                }
            }
        }
    }

    if (!m_folderGiven && !m_openStyle) {
        m_strFileName.Empty();
        return 0;
    }
    return 1;
}

// Fills in only what is still empty, and only for an opened style. C:\Site\img\home.gif offers
// home as the base name and C:\Site\img as the folder.
void CAppCommandLineInfo::TakeExportPath(const CString& exportPathNameExt)
{
    if (!m_openStyle || exportPathNameExt.IsEmpty())
        return;
    const int slash = exportPathNameExt.ReverseFind('\\');
    if (m_fileBaseName.IsEmpty()) {
        CString name = exportPathNameExt.Mid(slash + 1);
        const int dot = name.ReverseFind('.');
        if (dot >= 0)
            name = name.Left(dot);
        SetFileBaseName(name);
    }
    if (m_fileFolder.IsEmpty())
        SetFileFolder(slash >= 0 ? exportPathNameExt.Left(slash) : CString());
}

// A result is pending while the editor's window exists and the result file is there but empty; a
// missing file does not count.
bool CAppCommandLineInfo::IsResultPending() const
{
    if (!m_hWndGiven || m_resultPath.IsEmpty() || !::IsWindow(m_editorWindow))
        return false;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(m_resultPath, GetFileExInfoStandard, &data))
        return false;
    // Both halves are tested, since a file of exactly 4 GB has a low half of 0.
    return data.nFileSizeHigh == 0 && data.nFileSizeLow == 0;
}

// Puts the path together again from the parts Normalise split; empty when either part is missing.
CString CAppCommandLineInfo::GetStyleFilePath() const
{
    if (m_fileDir.IsEmpty() || m_fileTitle.IsEmpty())
        return CString();
    return m_fileDir + "\\" + m_fileTitle + ".qtw";
}

CAppCommandLineInfo::StartupAction CAppCommandLineInfo::GetStartupAction() const
{
    // An opened style comes before any graphic type, even a thumbnail's 12.
    if (m_openStyle)
        return kOpenStyle;
    // Type 12 opens the named image, or starts a new photo when the name is empty or is a folder.
    if (m_graphicType == 12)
        return m_strFileName.IsEmpty() || CFileUtils::FolderExists(m_strFileName) ? kNewPhoto : kOpenImage;
    // A number that is no graphic type starts nothing: the start page shows.
    if (m_graphicType != 11 && m_graphicType >= 0 && m_graphicType <= 12)
        return kNewGraphic;
    return kStartPage;
}

bool IsHostedByEditor()
{
    // Answers false as long as there is no host or it has no command line.
    CAppServicesHost* app = GetAppServicesHost();
    return app && app->GetCommandLine() && app->GetCommandLine()->m_hWndGiven;
}

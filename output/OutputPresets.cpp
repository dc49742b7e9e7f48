/*
 * Decides which quality preset a graphic's export settings amount to, writes a preset into them,
 * and builds the texts, project names and paths the output panel uses. RecogniseQualityPreset and
 * ApplyQualityPreset are two sides of one rule: they share the kPresets table, the threshold and
 * the transparency condition, so a preset just applied to a GIF, JPEG or PNG graphic is recognised
 * again. Nothing is kept between calls; a record passed in is the only lasting state changed.
 */
#include "output/OutputPresets.h"

#include "util/AppUtilServices.h"
#include "document/Options.h"
#include "output/OutputResource.h"
#include "util/TextFilters.h"

#include <cstring>

namespace {

// The OutputPreset value is the row index, so the rows must stay in the order fast, medium, high.
// Medium (1), for example, gives palette size 64, 8 bits per pixel and JPEG quality 75.
const QualityPresetRow kPresets[3] = {
    // button ExportQuality ExportDither ExportPalette GIF PNG Bpp JPEG
    {1034, 0, 2, 1, 16, 16, 4, 50},
    {1037, 1, 0, 1, 64, 64, 8, 75},
    {1040, 2, 0, 1, 256, 256, 8, 90},
};

const int kGraphicTypePicture = 5;
// Interlacing only counts for graphics of at least this many pixels each way.
const int kMinInterlacedSide = 8;

bool IsPicture(const COptions& record)
{
    return record.GetGraphicType() == kGraphicTypePicture;
}

CString TrimLeft(const CString& text)
{
    int start = 0;
    while (start < text.GetLength() && text[start] == ' ')
        ++start;
    return text.Mid(start);
}

CString TrimRight(const CString& text)
{
    int end = text.GetLength();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    return text.Left(end);
}

}  // namespace

const QualityPresetRow& GetQualityPreset(int preset)
{
    // Keeps the index inside the table. kPresetNone (-1) also gets the medium row, so a caller
    // must test for it first, as OnActivatePanel does.
    if (preset < kPresetFast || preset > kPresetHigh)
        preset = kPresetMedium;
    return kPresets[preset];
}

int PresetFromButton(int buttonId)
{
    for (int preset = kPresetFast; preset <= kPresetHigh; ++preset)
        if (kPresets[preset].buttonId == buttonId)
            return preset;
    return kPresetNone;
}

int DefaultTransThreshold(bool photoHandlerActive)
{
    return photoHandlerActive ? 192 : 254;
}

int RecogniseQualityPreset(const COptions& record, bool photoHandlerActive)
{
    // Interlacing rules out a preset only when both sides reach the minimum: an interlaced 7 x 100
    // graphic can still match.
    const bool interlaced = record.GetInterlaced() != 0 && record.GetPixelWidth(true) >= kMinInterlacedSide &&
                            record.GetPixelHeight(true) >= kMinInterlacedSide;
    if (interlaced || record.GetTransThreshold() != DefaultTransThreshold(photoHandlerActive))
        return kPresetNone;
    // Mirrors ApplyQualityPreset, which sets transparency to 1 for other graphics; for a picture
    // the flag is not looked at.
    if (!IsPicture(record) && record.GetTransparent() != 1)
        return kPresetNone;
    const int type = record.GetExportType();
    // Compares only the fields of the current format: a JPEG of quality 75 is medium whatever its
    // palette sizes. ExportQuality is not compared for any format.
    for (int preset = kPresetFast; preset <= kPresetHigh; ++preset) {
        const QualityPresetRow& row = kPresets[preset];
        bool match = false;
        if (type == 0)
            match = static_cast<int>(record.GetGIFPaletteSize()) == row.gifPaletteSize &&
                    record.GetExportPalette() == row.exportPalette && record.GetExportDither() == row.exportDither;
        else if (type == 1)
            match = static_cast<int>(record.GetJPEGQuality()) == row.jpegQuality;
        else if (type == 4)
            match = static_cast<int>(record.GetExportBpp()) == row.exportBpp &&
                    static_cast<int>(record.GetPNGPaletteSize()) == row.pngPaletteSize &&
                    record.GetExportPalette() == row.exportPalette && record.GetExportDither() == row.exportDither;
        if (match)
            return preset;
    }
    return kPresetNone;
}

void ApplyQualityPreset(COptions& record, int preset, bool photoHandlerActive)
{
    if (preset < kPresetFast || preset > kPresetHigh)
        return;
    const QualityPresetRow& row = kPresets[preset];
    // The values of all three formats are written, whatever the current type, so the same preset
    // still matches after a change of format.
    record.SetExportQuality(row.exportQuality);
    record.SetExportDither(row.exportDither);
    record.SetExportPalette(row.exportPalette);
    record.SetGIFPaletteSize(static_cast<unsigned>(row.gifPaletteSize));
    record.SetPNGPaletteSize(static_cast<unsigned>(row.pngPaletteSize));
    record.SetExportBpp(static_cast<unsigned>(row.exportBpp));
    record.SetJPEGQuality(static_cast<unsigned>(row.jpegQuality));
    // These three are what RecogniseQualityPreset tests before it looks at a row; change them in
    // both places.
    record.SetInterlaced(0);
    record.SetTransThreshold(static_cast<BYTE>(DefaultTransThreshold(photoHandlerActive)));
    record.SetTransparent(IsPicture(record) ? 0 : 1);
    record.SetModified();
}

int ExportTypeFromButton(int buttonId)
{
    // The ids are those of IDC_OUTPUT_GIF, IDC_OUTPUT_JPEG and IDC_OUTPUT_PNG in OutputBaseDlg.h
    // and must change with them, here and in FormatButtonFromType.
    switch (buttonId) {
    case 1023: return 0;
    case 1025: return 1;
    case 1033: return 4;
    default: return -1;
    }
}

int FormatButtonFromType(int exportType)
{
    return exportType == 0 ? 1023 : exportType == 1 ? 1025 : 1033;
}

CString ExportTypeExtension(int exportType)
{
    switch (exportType) {
    case 0: return "gif";
    case 1: return "jpg";
    case 4: return "png";
    default: return CString();
    }
}

std::uint64_t ApproximateNavBarSize(std::uint64_t oneImage, int enabledStates)
{
    if (enabledStates <= 0)
        return oneImage;
    // For 1001 bytes and 2 states the product is 2402.4, which gives 2402.
    return static_cast<std::uint64_t>(static_cast<double>(oneImage) * enabledStates * 1.2);
}

CString MakeSizeEstimateText(const CString& fileSize, bool approximate, const CString& pixelText)
{
    CString text = fileSize;
    if (approximate)
        text += LoadAppString(IDS_OUTPUT_APPROX, " (approx.)");
    text += LoadAppString(IDS_OUTPUT_COMMA, ", ");
    text += pixelText;
    return text;
}

CString ProjectNameFromFolder(const CString& folder, const CString& projectTag)
{
    // In "Shop (Project)" the tag is found at 5, and Left(4) drops the blank as well. A tag at 0
    // or not found (-1) leaves the name whole.
    const int at = folder.Find(projectTag);
    if (at > 0)
        return folder.Left(at - 1);
    return folder;
}

CString ProjectNameFromChoice(const CString& text, const CString& projectTag)
{
    const int at = text.Find(projectTag);
    // Cuts at the tag itself and leaves the blanks to TrimRight, so any number of them may precede
    // it; text without the tag is trimmed too.
    return TrimRight(at > 0 ? text.Left(at) : text);
}

std::vector<CString> MakeProjectList(const std::vector<CString>& folders, const CString& projectTag,
                                     const CString& defaultProject)
{
    std::vector<CString> names;
    bool haveDefault = false;
    for (const CString& folder : folders) {
        const CString name = ProjectNameFromFolder(folder, projectTag);
        // Compares only the beginning, so a longer name that starts with the default project's
        // also counts as the default.
        if (name.Left(defaultProject.GetLength()) == defaultProject)
            haveDefault = true;
        names.push_back(name);
    }
    if (!haveDefault)
        names.push_back(defaultProject);
    return names;
}

bool CheckNewProjectName(const CString& typed, const CString& placeholder, CString& name)
{
    const CString text = TrimLeft(typed);
    // On failure name is left untouched. Input of blanks alone is empty by now; trailing blanks
    // are kept.
    if (text.IsEmpty() || text == placeholder || HasInvalidNameChars(text))
        return false;
    name = text;
    return true;
}

CString MakeProjectFolderPath(const CString& projectsFolder, const CString& name, const CString& projectTag)
{
    CString path;
    // Nothing is put between folder and name, so projectsFolder must already end with a backslash.
    // The casts are needed because Format takes variable arguments and %s expects a character
    // pointer.
    path.Format("%s%s %s", static_cast<const char*>(projectsFolder), static_cast<const char*>(name),
                static_cast<const char*>(projectTag));
    return path;
}

CString MakeSaveGraphicPath(const CString& exportDir, const CString& root, const CString& exportFolderName,
                            const CString& name, const CString& defaultName, int exportType)
{
    CString folder = exportDir;
    if (folder.IsEmpty())
        folder = root + exportFolderName + "\\";
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '\\')
        folder += "\\";
    // With folder "C:\Out\", no name, default "Graphic" and type 1 the result is
    // "C:\Out\Graphic1.jpg".
    const CString title = name.IsEmpty() ? defaultName + "1" : name;
    return folder + title + "." + ExportTypeExtension(exportType);
}

CString MakeTempExportPath(const CString& tempFolder, const char* extension, int exportType)
{
    CString path = tempFolder + "temptwg";
    // The extension comes without its dot; null and "" both fall back to the export type.
    if (extension && *extension)
        return path + "." + extension;
    return path + (exportType == 1 ? ".jpg" : exportType == 4 ? ".png" : ".gif");
}

// The style file (.qtw): the option record as text, one property per line.
//
//   Trimwork                      header ("Barwright" is read as well)
//   Key : value                   one line per property, carriage return and line feed
//
// Numbers are written with fixed printf conversions per key (%d, %u, %lu, %ld, and %g with six
// significant digits and a three-digit exponent); story texts keep their line feeds as the byte
// 0x02. The writer below and the reader after it are the only code that knows the format.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "util/FilePlatform.h"
#include "util/ReplacingWriter.h"
#include "util/StyleLine.h"
#include "util/StylePropertyTable.h"
#include "document/DocumentFiles.h"
#include "document/Options.h"
#include "document/OptionsServices.h"
#include "document/OptionsStrings.h"

namespace {

constexpr const char kStyleHeader[] = "Trimwork";
constexpr const char kStyleHeaderAlt[] = "Barwright";
constexpr const char kLineEnd[] = "\r\n";
// Limits of the reader. The header line is short; property lines may carry a navigation bar's
// HTML, so they are allowed to be long, but a line beyond the limit is dropped whole.
constexpr std::size_t kMaxHeaderLength = 254;
constexpr std::size_t kMaxStyleLineLength = 1024 * 1024;
// Counts taken from a file are capped before anything is allocated for them.
constexpr unsigned kMaxStyleColours = 1024;
constexpr unsigned kMaxStyleTextures = 256;
// Besides the story lists this number bounds the exported file list, and sixteen times it (16384)
// bounds the menu records the reader collects.
constexpr unsigned kMaxStyleStories = 1024;
// The read-only attribute of an existing style file is overridden only in this folder, whose
// files are the program's own read-only masters.
constexpr const char kReadOnlyOverrideFolder[] = "RO";
// Versions up to this one are old documents to the template engine client.
constexpr double kLastOldVersion = 1.2;
// Must stay in lower case: IsTemporaryCopy lowers the path before it searches for the marker.
constexpr const char kTempCopyMarker[] = "~ast";
constexpr const char kExportedFileKey[] = "ExportedFile";

// Property ids of the style property table.
enum StyleKeyId {
  // The numbers have to agree with the ids LookupPropertyName returns for the key texts, because
  // Apply switches on them. Renumbering one here without the table would send a value to another
  // property's case.
  kKeyBevelContrast = 2, kKeyBevelIndent = 3, kKeyBevelLightAngle = 4, kKeyBevelType = 5,
  kKeyBold = 6, kKeyBrowseDirectory0 = 7, kKeyBrowseDirectory1 = 8, kKeyBrowseDirectory2 = 9,
  kKeyColourButtonState = 10, kKeyColPropName = 11, kKeyColPropQuestion = 12,
  kKeyColPropShowName = 13, kKeyColPropStyleName = 14, kKeyColPropValue = 15,
  kKeyColPropKiqIndex = 16, kKeyCurrentColourIndex = 17, kKeyCurrentConstrainedWidth = 18,
  kKeyCurrentTextureIndex = 19, kKeyDocPath = 20, kKeyExportBpp = 21, kKeyExportCheckSum = 22,
  kKeyExportDither = 23, kKeyExportPalette = 24, kKeyExportPathNameExt = 25,
  kKeyExportQuality = 26, kKeyExportType = 27, kKeyFont = 28, kKeyFontSize = 29,
  kKeyFontSizeOriginal = 30, kKeyGIFPaletteSize = 31, kKeyGraphicType = 32,
  kKeyHaveGotConstrainedObject = 33, kKeyHaveLoadedContoneBitmap = 34, kKeyHTML = 35,
  kKeyImageFolder = 36, kKeyInterlaced = 37, kKeyItalic = 38, kKeyJPEGQuality = 39,
  kKeyLastSetConstrainedWidth = 40, kKeyLetterSpace = 41, kKeyLineSpace = 42, kKeyMenu = 43,
  kKeyMenuProperties = 44, kKeyNumberOfColours = 45, kKeyNumberOfStories = 46,
  kKeyNumberOfTextures = 47, kKeyPixelHeight = 48, kKeyPixelWidth = 49, kKeyPNGPaletteSize = 50,
  kKeyScale = 51, kKeyShadowBlurrinessPixels = 52, kKeyShadowColour = 53,
  kKeyShadowDarkness01 = 54, kKeyShadowOn = 55, kKeyShadowPositionXPixels = 56,
  kKeyShadowPositionYPixels = 57, kKeyShadowScale01 = 58, kKeyShadowTiltDegrees = 59,
  kKeyShadowType = 60, kKeySimpleColourIndexMax = 61, kKeyTemplate = 62,
  kKeyTexReplacementColour = 63, kKeyTexReplacementFlag = 64, kKeyText = 65,
  kKeyTextAllignment = 66, kKeyTextAspectRatio = 67, kKeyTextButtonState = 68,
  kKeyTextNudgeX = 69, kKeyTextNudgeY = 70, kKeyTextPosition = 71, kKeyTextPosRange = 72,
  kKeyTexturePropFileName = 73, kKeyTexturePropFillType = 74, kKeyTexturePropMatrix = 75,
  kKeyTexturePropName = 76, kKeyTexturePropQuestion = 77, kKeyTexturePropKiqIndex = 78,
  kKeyTransparent = 79, kKeyTransThreshold = 80, kKeyVersion = 81, kKeyKiqFileName = 82,
  kKeyKiqPath = 83, kKeyQ3DCornerStyle = 84, kKeyQ3DUseOutline = 85, kKeyQTWFile = 86,
  // One past the highest id. It sizes the reader's m_seen array and is the upper bound
  // LoadStyleFile checks before Apply, so a new id has to be placed below it and the limit raised.
  kKeyIdLimit = 87,
};

// %g with six significant digits and a three-digit exponent ("1.23457e+006"), the same on every
// C runtime.
CString FormatReal(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%g", value);
  std::string text = buffer;
  // Numbers without an exponent pass unchanged. For 1234567 printf gives "1.23457e+06": the e is
  // at index 7, the digits start at 9, and "06" is padded to "006". A runtime that already writes
  // three digits is left as it is.
  const std::size_t e = text.find_first_of("eE");
  if (e != std::string::npos && e + 1 < text.size()) {
    std::size_t digits = e + 2;  // after the sign
    std::string exponent = text.substr(digits);
    while (exponent.size() < 3) exponent.insert(exponent.begin(), '0');
    while (exponent.size() > 3 && exponent[0] == '0') exponent.erase(exponent.begin());
    text = text.substr(0, digits) + exponent;
  }
  return CString(text.c_str(), static_cast<int>(text.size()));
}

// Compares the characters directly rather than calling isspace, which is undefined for the
// negative values a plain char can hold for bytes above 127.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool IsTemporaryCopy(const CString& path) {
  CString lower = path;
  lower.MakeLower();
  // The search starts at the second character, so a marker at the very start of the string does
  // not count: "C:\Temp\~AST1.qtw" is a temporary copy, a bare "~ast1.qtw" is not.
  return lower.Find(kTempCopyMarker, 1) > 0;
}

// True when one of the folders of path is the read-only override folder itself.
bool InReadOnlyOverrideFolder(const CString& path) {
  const CString folder = DocumentFiles::GetFolder(path);
  int start = 0;
  // Walks the folder part one backslash-separated name at a time, so a name has to match whole and
  // in the same case: "C:\RO\sub\a.qtw" is accepted, while "C:\PRO\a.qtw" and "C:\ro\a.qtw" are
  // not. An empty folder gives false.
  while (start < folder.GetLength()) {
    int end = folder.Find('\\', start);
    if (end < 0) end = folder.GetLength();
    if (folder.Mid(start, end - start) == kReadOnlyOverrideFolder) return true;
    start = end + 1;
  }
  return false;
}

// Decimal integers as the writer's %d, %u and %lu put them: a value written unsigned (-1 as
// 4294967295) reads back as the same 32 bits.
std::uint32_t ParseBits(const CString& value) {
  // The 64-bit parse is what lets "4294967295" and "-1" both end as 0xFFFFFFFF; a 32-bit strtol
  // would stop at 2147483647. Text without leading digits gives 0.
  return static_cast<std::uint32_t>(std::strtoll(value, nullptr, 10));
}
int ParseInt(const CString& value) { return static_cast<std::int32_t>(ParseBits(value)); }
unsigned ParseUnsigned(const CString& value) { return ParseBits(value); }
double ParseReal(const CString& value) {
  const double real = std::strtod(value, nullptr);
  // Infinity and NaN would spread through every later size calculation, so "1e999" and "nan"
  // become 0, as does text that is no number. Callers that divide by the result have to deal with
  // that zero themselves.
  return std::isfinite(real) ? real : 0.0;
}

// A count stored as -1 arrives here as 4294967295 and leaves as the cap.
unsigned CapCount(unsigned value, unsigned cap) { return value > cap ? cap : value; }

// The question of a colour without its trailing "Color" or "Colour"; "Light source" is numbered.
CString CleanColourQuestion(const CString& value) {
  CString question = value;
  question.TrimRight();
  // The two spellings are tried one after the other, ignoring case: "Shadow colour" becomes
  // "Shadow", and a question that is just "Color" becomes empty. Both can go from one text, but
  // only when "Color" stands last, since it is tested first.
  for (const char* word : {"Color", "Colour"}) {
    const int length = static_cast<int>(std::char_traits<char>::length(word));
    if (question.GetLength() >= length && question.Right(length).CompareNoCase(word) == 0) {
      question = question.Left(question.GetLength() - length);
      question.TrimRight();
    }
  }
  // Compared after the trailing word is gone, so the unnumbered name followed by "Colour" gets its
  // number too.
  if (question.CompareNoCase(kLightSource) == 0) question = kLightSourceOne;
  return question;
}

// A property line's key and value; false for a line without a colon or without a key.
bool SplitPropertyLine(const std::string& line, CString& key, CString& value) {
  const CString text(line.data(), static_cast<int>(line.size()));
  int first = 0;
  while (first < text.GetLength() && IsBlank(text[first])) ++first;
  // The first colon ends the key, so a value may hold further colons, as in "KiqPath : C:\a.kiq".
  // Blanks inside a key are kept, which "Menu Properties" needs.
  const int colon = text.Find(':', first);
  // The key ends two characters before the colon: the blank in front of it is not part of the
  // key.
  const int keyEnd = colon - 1;
  // For "Template : 3" the colon is at 9 and keyEnd is 8, which gives the eight characters
  // "Template". The character before the colon is dropped whatever it is, so the format needs
  // exactly one blank there.
  if (colon < 0 || keyEnd <= first) return false;
  key = text.Mid(first, keyEnd - first);
  int valueStart = colon + 1;
  while (valueStart < text.GetLength() && IsBlank(text[valueStart])) ++valueStart;
  value = text.Mid(valueStart);
  // Blanks at either end of a value do not survive reading, and a line with nothing after the
  // colon gives an empty value and still counts as a property.
  value.TrimRight();
  return true;
}

// Reads one line up to a line feed; a carriage return before it is dropped. Bytes of any value
// are data. A line longer than the limit is consumed and reported as too long.
enum class LineResult { kLine, kTooLong, kEnd };
LineResult ReadLine(std::FILE* file, std::size_t limit, std::string& line) {
  line.clear();
  // Tells an empty line from the end of the file. "a\nb" gives "a", then "b" although no line feed
  // follows it, then kEnd; a read error ends the file in the same way.
  bool any = false;
  bool tooLong = false;
  for (;;) {
    const int c = std::getc(file);
    if (c == EOF) break;
    any = true;
    if (c == '\n') break;
    // Bytes beyond the limit are still read, just not stored, so the next call starts at the next
    // line instead of in the middle of this one.
    if (line.size() < limit)
      line.push_back(static_cast<char>(c));
    else
      tooLong = true;
  }
  if (!any) return LineResult::kEnd;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return tooLong ? LineResult::kTooLong : LineResult::kLine;
}

// Reads the first line: true when it is the header of a style file.
bool ReadStyleHeader(std::FILE* file) {
  // On success the file stands at the first property line, which is where LoadStyleFile and
  // ReadExportedFiles go on reading.
  std::string line;
  // The CString below is built from a C string and would end at a zero byte, so without this test
  // binary data that merely starts with "Trimwork" and a zero would pass as a header.
  if (ReadLine(file, kMaxHeaderLength, line) != LineResult::kLine || line.find('\0') != std::string::npos)
    return false;
  const CString header(line.c_str());
  return header.CompareNoCase(kStyleHeader) == 0 || header.CompareNoCase(kStyleHeaderAlt) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Writer

class CStyleFileWriter {
 public:
  // The record is not const because Build also changes it: it refreshes the menu records and
  // settings from the navigation bar while writing.
  CStyleFileWriter(COptions& record, bool force) : m_record(record), m_force(force) {}

  // The order of the lines is part of the format, because the reader applies them as they come.
  // The graphic type and the story count must precede the texts, the colour and texture counts
  // must precede their groups, and Scale must follow the two pixel sizes so that it has the last
  // word.
  CString Build() {
    COptions& r = m_record;
    COptionsServices& services = GetOptionsServices();
    const bool navBarMode = services.IsNavBarMode();

    m_text = kStyleHeader;
    m_text += kLineEnd;
    // A document marked with an old version keeps that number through a save: 1.1 is written as
    // 1.1, while 1.5, or 0 for a record whose file named no version, is written as the program's
    // own version.
    if (r.m_version != 0 && r.m_version <= kLastOldVersion)
      Line("Version", FormatReal(r.m_version));
    else
      Line("Version", services.GetVersionText());
    // Stands before KiqFileName because the reader looks for the template and opens it at the file
    // name line, and the recorded path has to be in the record by then.
    if (!r.m_kiqPath.IsEmpty()) Line("KiqPath", r.m_kiqPath);
    Line("KiqFileName", r.m_kiqFileName);
    Int("Template", r.m_template);
    // Outside navigation bar mode the navigation bar type is written as 0, in keeping with the
    // HTML and menu lines, which are left out in that case as well.
    Int("GraphicType", r.m_graphicType == kGraphicNavBar && !navBarMode ? 0 : r.m_graphicType);
    ULong("NumberOfStories", r.m_numberOfStories);
    for (unsigned i = 0; i < r.m_numberOfStories; ++i) {
      // Each story gets a full set of lines even where one list is shorter, since At repeats the
      // last element. The line feeds are escaped because a raw one would end the property. Text
      // must come before Font, and Font before the style lines, as the reader counts them to find
      // a selected story.
      Line("Text", EscapeLineBreaks(r.m_text.At(i)));
      Line("Font", r.m_font.At(i));
      Int("Bold", r.m_bold.At(i));
      Int("Italic", r.m_italic.At(i));
      Unsigned("TextAspectRatio", r.m_textAspectRatio.At(i));
      ULong("FontSize", r.m_fontSize.At(i));
      Line("FontSizeOriginal", FormatReal(r.m_fontSizeOriginal.At(i)));
      Int("LetterSpace", r.m_letterSpace.At(i));
      Int("LineSpace", r.m_lineSpace.At(i));
      Int("TextAllignment", r.m_textAllignment.At(i));
      Int("TextPosition", r.m_textPosition.At(i));
      Int("TextNudgeX", r.m_textNudgeX.At(i));
      Int("TextNudgeY", r.m_textNudgeY.At(i));
      Int("TextPosRange", r.m_textPosRange.At(i));
    }
    int width = 0;
    int height = 0;
    r.GetOutputSize(width, height);
    Int("PixelWidth", width);
    Int("PixelHeight", height);
    Line("Scale", FormatReal(r.m_scale));
    Int("ExportType", r.m_exportType);
    Int("ExportQuality", r.m_exportQuality);
    Int("ExportDither", r.m_exportDither);
    Int("ExportPalette", r.m_exportPalette);
    Unsigned("ExportBpp", r.m_exportBpp);
    Int("TransThreshold", r.m_transThreshold);
    Unsigned("JPEGQuality", r.m_jpegQuality);
    Line("ExportPathNameExt", r.m_exportPathNameExt);
    ULong("ExportCheckSum", r.m_exportCheckSum);
    // Must stay behind ExportBpp: the reader derives a palette size from the bit depth and then
    // lets this line replace it. With 8 bits it first sets 256, and a 64 here makes it 64.
    Unsigned("GIFPaletteSize", r.m_gifPaletteSize);
    Unsigned("PNGPaletteSize", r.m_pngPaletteSize);
    Int("Transparent", r.m_transparent);
    Int("Interlaced", r.m_interlaced);
    // The reader sizes its colour list from this line, so it has to precede the colour groups
    // below and the current colour index, which is checked against that size.
    Int("NumberOfColours", static_cast<int>(r.GetColourCount()));
    Unsigned("CurrentColourIndex", r.m_currentColourIndex);
    Unsigned("SimpleColourIndexMax", r.m_simpleColourIndexMax);
    ULong("TexReplacementColour", r.m_texReplacementColour);
    Int("TexReplacementFlag", r.m_texReplacementFlag);
    for (const auto& colour : r.m_colours.items) {
      ULong("ColProp-Value", colour->GetValue());
      Line("ColProp-Name", colour->GetName());
      Line("ColProp-Question", colour->GetQuestion());
      ULong("ColProp-ShowName", static_cast<std::uint32_t>(colour->GetShowWord()));
      Line("ColProp-StyleName", colour->GetStyleName());
      // Has to be the last line of the group: the reader moves on to the next colour when it meets
      // this key, whatever its value.
      Unsigned("ColProp-KiqIndex", static_cast<unsigned>(colour->GetKiqIndex()));
    }
    Unsigned("NumberOfTextures", r.m_numberOfTextures);
    Unsigned("CurrentTextureIndex", r.m_currentTextureIndex);
    if (r.m_hasTextureList) {
      // Both bounds are needed, as the count and the list can differ: a count of 3 with two
      // entries writes two groups. As with the colours, the KiqIndex line closes a group and must
      // stay last.
      for (unsigned i = 0; i < r.m_numberOfTextures && i < r.m_textures.size(); ++i) {
        const CTextureProperty& texture = r.m_textures[i];
        Line("TextureProp-FileName", texture.GetFileName());
        Line("TextureProp-Name", texture.GetName());
        Line("TextureProp-Question", texture.GetQuestion());
        Line("TextureProp-FillType", texture.GetFillType());
        Line("TextureProp-Matrix", texture.GetMatrix());
        Unsigned("TextureProp-KiqIndex", static_cast<unsigned>(texture.GetKiqIndex()));
      }
    }
    Line("ShadowDarkness01", FormatReal(r.m_shadowDarkness01));
    Line("ShadowBlurrinessPixels", FormatReal(r.m_shadowBlurrinessPixels));
    Line("ShadowPositionXPixels", FormatReal(r.m_shadowPositionXPixels));
    Line("ShadowPositionYPixels", FormatReal(r.m_shadowPositionYPixels));
    Long("ShadowTiltDegrees", r.m_shadowTiltDegrees);
    Line("ShadowScale01", FormatReal(r.m_shadowScale01));
    Int("ShadowType", r.m_shadowType);
    Int("ShadowOn", r.m_shadowOn);
    Unsigned("ShadowColour", r.m_shadowColour);
    Long("BevelIndent", r.m_bevelIndent);
    Long("BevelContrast", r.m_bevelContrast);
    Long("BevelType", r.m_bevelType);
    Long("BevelLightAngle", r.m_bevelLightAngle);
    Unsigned("Q3DCornerStyle", r.m_q3dCornerStyle);
    Int("Q3DUseOutline", r.m_q3dUseOutline);
    Int("ColourButtonState", r.m_colourButtonState);
    Int("TextButtonState", r.m_textButtonState);
    Int("HaveGotConstrainedObject", r.m_haveGotConstrainedObject);
    Line("CurrentConstrainedWidth", FormatReal(r.m_ownConstraint.m_currentWidth));
    Line("LastSetConstrainedWidth", FormatReal(r.m_ownConstraint.m_lastSetWidth));
    // Older readers look for two height lines; the height itself is not kept in files.
    Int("CurrentConstrainedHeight", 0);
    Int("CurrentConstrainedHeight", 0);
    Int("HaveLoadedContoneBitmap", r.m_haveLoadedContoneBitmap);
    // The file name is recorded only for a record whose template number is 0. On reading, a file
    // without this line gets its own path instead.
    if (!r.m_qtwFile.IsEmpty() && r.m_template == 0) Line("QTWFile", r.m_qtwFile);
    if (navBarMode && !r.m_html.IsEmpty()) {
      Line("HTML", r.m_html);
      if (services.HasNavBar()) {
        // The live navigation bar holds the current menus, so saving first brings the record up to
        // date from it. The clear keeps the records of an earlier save from being written along
        // with the new ones.
        r.m_menuRecords.clear();
        services.NavBarWriteMenuRecords(r.m_menuRecords);
        r.m_menuSettings = services.NavBarGetSettingsString();
        for (const CString& record : r.m_menuRecords) Line("Menu", record);
        Line("Menu Properties", services.NavBarGetSettingsString());
      }
    }
    if (navBarMode && !m_force) {
      CString folder = services.NavBarGetImageFolder();
      // An empty folder is written as "X" so that the line still carries a value; the reader turns
      // "x" in either case back into an empty folder.
      Line("ImageFolder", folder.IsEmpty() ? CString("X") : folder);
    }
    // Readers that do not know the key pass over its lines.
    for (const CString& file : r.m_exportedFiles) Line(kExportedFileKey, file);
    for (int i = 0; i < 3; ++i) {
      if (r.m_browse[i].IsEmpty()) continue;
      CString key;
      // This prefix ends at the colon without a blank after it. The reader takes both forms,
      // because it skips any blanks there. The number selects the same m_browse entry again on
      // reading, and an empty folder leaves no line.
      key.Format("BrowseDirectory%d :", i);
      Raw(key + r.m_browse[i]);
    }
    // Information for others: the reader knows the key but takes nothing from it.
    if (services.IsHostedByEditor()) Raw("DocPath :" + services.GetDocPath());
    return m_text;
  }

 private:
  // The other line helpers end up here, so the carriage return and line feed are added in one
  // place.
  void Raw(const CString& line) {
    m_text += line;
    m_text += kLineEnd;
  }
  void Line(const char* key, const CString& value) { Raw(CString(key) + " : " + value); }
  void Int(const char* key, int value) { Format(key, "%d", value); }
  void Unsigned(const char* key, unsigned value) { Format(key, "%u", value); }
  void ULong(const char* key, std::uint32_t value) {
    // The cast makes the argument match %lu, since std::uint32_t need not be unsigned long and a
    // printf argument of the wrong size is undefined.
    Format(key, "%lu", static_cast<unsigned long>(value));
  }
  void Long(const char* key, long value) { Format(key, "%ld", value); }
  // The value reaches CString::Format as the type T, without conversion, so the format has to fit
  // that type. The helpers above each fix one such pair.
  template <class T>
  void Format(const char* key, const char* format, T value) {
    CString text;
    text.Format(format, value);
    Line(key, text);
  }

  COptions& m_record;
  // Also keeps the image folder line out of the text.
  bool m_force;
  CString m_text;
};

bool COptions::SaveStyleFile(const CString& path, bool keepBrowseFolders, bool force, const char* base) {
  // An empty base means the same as none, so the tests below need to look at the pointer alone.
  if (base && !*base) base = nullptr;
  // Having nothing to write counts as success: no file is made and m_stylePath stays as it was.
  // Force overrides the empty graphic type but not a missing template file name.
  if ((!force && m_graphicType == kGraphicEmpty) || m_kiqFileName.IsEmpty()) return true;

  // Without keep-browse-folders the folders stay out of the file and are back in the record on
  // every way out.
  struct BrowseFolderGuard {
    // Null when the folders are to stay in the file; the destructor then does nothing. Otherwise
    // it runs on the early returns below as well as at the normal end.
    COptions* record;
    ~BrowseFolderGuard() {
      if (record) record->RestoreBrowseDirectories();
    }
  } guard{keepBrowseFolders ? nullptr : this};
  if (!keepBrowseFolders) {
    // The backup has to precede the clear, since the guard restores from it. Once the folders are
    // empty, Build writes no BrowseDirectory lines.
    BackupBrowseDirectories();
    ClearBrowseDirectories();
  }

  // Any other read-only file is refused by the replacing write below, which records it as the
  // failed file: the caller's one message then names it and says it is read only (a message of
  // our own here would come before the caller's and name no file).
  // (A folder made by its whole path could be made through a link: below a base, the folder
  // the caller reached is there already.)
  if ((base || DocumentFiles::CreateFolderOf(path)) && DocumentFiles::FileExists(path) &&
      DocumentFiles::IsReadOnly(path) && InReadOnlyOverrideFolder(path)) {
    // Reached for an existing read-only file below the override folder. When the attribute cannot
    // be cleared the save ends here. When the folder could not be made, this step is passed over
    // and the write below decides the result.
    if (!(base ? FileSystem::ClearAttributes(path, base) : DocumentFiles::ClearAttributes(path))) return false;
  }

  CString text;
  try {
    // The whole text is built in memory before the target is touched, so running out of memory
    // leaves the file on disk unchanged.
    text = CStyleFileWriter(*this, force).Build();
  } catch (const std::bad_alloc&) {
    return false;
  }

  // Written beside the target and then put in its place: a full disk or a failed write leaves
  // the previous file as it was.
  if (!FileSystem::WriteWholeFile(path, text.GetString(), static_cast<std::size_t>(text.GetLength()), base))
    return false;
  // Set after the write has succeeded, so a failed save leaves the record pointing to its earlier
  // style file.
  m_stylePath = path;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Reader

class CStyleFileReader {
 public:
  // Holds references to both records, so they must outlive the reader. The previous record is the
  // state LoadStyleFile has prepared, not the one from before the call: with kChangeStories, for
  // example, its story count is already 0.
  CStyleFileReader(COptions& record, const COptions& previous, const CString& path,
                   StyleChangeMask mask, int selected, int mode, bool navBarModeBefore)
      : r(record), m_previous(previous), m_path(path), m_mask(mask), m_selected(selected),
        m_mode(mode), m_navBarModeBefore(navBarModeBefore),
        m_temporaryCopy(IsTemporaryCopy(path)) {}

  // kContinue goes on to the next line. kFail makes LoadStyleFile put the old record back.
  // kStopDone ends the load successfully at once, without the rest of the file and without
  // Complete.
  enum class Outcome { kContinue, kFail, kStopDone };

  Outcome Apply(int id, const CString& value);
  // To be called once, after the last line: it settles what depends on several lines, or on a line
  // not being there at all. False means the load has failed.
  bool Complete();

 private:
  // The first line of a list-wise key empties its list; later lines append.
  template <class T>
  void Append(int id, CStoryList<T>& list, const T& value) {
    // The old entries go when the first line of a key arrives, not before, so a key absent from
    // the file leaves its list alone. Three old sizes and two lines, 12 and 20, give the list 12,
    // 20. Entries beyond the cap are ignored.
    if (!m_seen[id]) {
      list.RemoveAll();
      m_seen[id] = true;
    }
    if (list.GetSize() < kMaxStyleStories) list.Add(value);
  }
  // A story value: list-wise without a selection; with one, into the current story when the
  // lines follow the selected story's "Font" line.
  template <class T>
  void StoryValue(int id, CStoryList<T>& list, const T& value) {
    // The Font case has already counted its line, hence the minus one. With selection 4 or 5 the
    // wanted story is 2, and the value is taken once three Font lines have been read. It goes into
    // the record's current story, which may have another number.
    if (m_selected == -1)
      Append(id, list, value);
    else if (m_fontLines - 1 == m_selected / 2)
      list.Set(static_cast<std::size_t>(r.m_currentStory), value);
  }
  bool ApplyTextureFile(int index, const CString& value);
  // The counter may run past the list when a file has more groups than its count said, so the
  // callers test the result for null.
  CColourProperty* CurrentColour() const { return r.Colour(static_cast<int>(m_colourRecord)); }
  CTextureProperty* CurrentTexture() const { return r.Texture(static_cast<int>(m_textureRecord)); }

  COptions& r;
  const COptions& m_previous;
  CString m_path;
  StyleChangeMask m_mask;
  // -1 applies the whole file. Any other value picks one entry from it, which goes into the
  // record's current story, colour or texture. Texts and fonts derive their story from it
  // differently.
  int m_selected;
  int m_mode;
  // Kept because LoadStyleFile switches the mode off before the first line, so asking the services
  // during the read would no longer tell.
  bool m_navBarModeBefore;
  bool m_temporaryCopy;

  // Indexed by property id: true once the first line of a list-wise key has emptied its list.
  bool m_seen[kKeyIdLimit] = {};
  int m_textLines = 0;
  bool m_textApplied = false;
  // Counts the Font lines so far, used or not; it is what ties the style lines after a Font line
  // to their story.
  int m_fontLines = 0;
  // Number of the colour group being read, advanced by the group's KiqIndex line. The texture
  // counter below works in the same way.
  unsigned m_colourRecord = 0;
  unsigned m_textureRecord = 0;
  bool m_templateOpened = false;
  bool m_replacementFlagRead = false;
  // Menu lines are collected here and reach the record in Complete, when it is known whether this
  // load takes its menus from the file.
  std::vector<CString> m_menus;
  CString m_menuSettings;
};

bool CStyleFileReader::ApplyTextureFile(int index, const CString& value) {
  CTextureProperty* texture = r.Texture(index);
  if (!texture) return false;
  // An empty value, a single backslash and "None" each stand for no texture file, so they clear
  // the name without a warning.
  if (value.IsEmpty() || value == "\\" || value == "None") {
    texture->SetFileName(CString());
    return true;
  }
  COptionsServices& services = GetOptionsServices();
  // The absolute path serves the existence test and the warning. The texture keeps the value as
  // the file has it, so a relative name stays relative. A missing file costs the texture its name
  // but does not fail the load.
  const CString absolute = DocumentFiles::MakeAbsolutePath(value, services.GetRootPath());
  if (DocumentFiles::FileExists(absolute)) {
    texture->SetFileName(value);
  } else {
    services.InformWarningWithPath(kMsgDataFileMissing, absolute + " (Texture file)");
    texture->SetFileName(CString());
  }
  return true;
}

CStyleFileReader::Outcome CStyleFileReader::Apply(int id, const CString& value) {
  COptionsServices& services = GetOptionsServices();
  const int s = m_selected;
  switch (id) {
    case kKeyVersion:
      r.m_version = ParseReal(value);
      break;
    case kKeyKiqPath:
      r.m_kiqPath = value;
      r.SetModified();
      break;
    case kKeyKiqFileName: {
      r.m_kiqFileName = value;
      r.m_styleFolder = DocumentFiles::GetFolder(m_path);
      r.m_exportName.Empty();
      // A file without a template name goes on loading with no template opened; m_templateOpened
      // stays false, which the colour count below passes on.
      if (value.IsEmpty()) break;
      CString found;
      if (!r.LocateTemplateFile(found)) {
        // A temporary copy fails without this message; the load is undone in both cases.
        if (!m_temporaryCopy) services.ReportWarning(kMsgTemplateMissing, m_path);
        return Outcome::kFail;
      }
      m_templateOpened = true;
      if (!services.OpenDocument(found)) return Outcome::kFail;
      r.m_pageRect = services.GetPageRect();
      // The path where the template was really found replaces the one the KiqPath line gave.
      r.m_kiqPath = found;
      r.SetModified();
      break;
    }
    case kKeyGraphicType:
      r.m_graphicType = ParseInt(value);
      // Works because GraphicType follows KiqFileName in the file: the folder set there is emptied
      // again for a banner ad.
      if (r.m_graphicType == kGraphicBannerAd) r.m_styleFolder.Empty();
      break;
    case kKeyNumberOfStories: {
      const unsigned count = CapCount(ParseUnsigned(value), kMaxStyleStories);
      r.m_numberOfStories = count;
      // Compared with the prepared previous record, whose count is 0 when the stories are being
      // replaced, so any other count then resizes the list. Old texts stay in the elements that
      // remain, and a count of 0 still leaves one element.
      if (count != m_previous.m_numberOfStories) r.m_text.SetSize(count ? count : 1);
      break;
    }
    case kKeyText: {
      const CString text = UnescapeLineBreaks(value);
      // Each Text line is counted, used or not, so k is the story number in the file.
      const int k = m_textLines++;
      // A new style keeps what the user typed when the graphic type is unchanged. It does not for
      // user work, banner ads or a document that was in navigation bar mode, nor when a
      // one-character heading with a single story follows a record with another story count. It
      // relies on the GraphicType line having been read.
      const bool keepUserText =
          m_mode != kLoadUserWork && m_previous.HasUserText() &&
          m_previous.m_graphicType == r.m_graphicType && r.m_graphicType != kGraphicBannerAd &&
          !m_navBarModeBefore &&
          !(r.m_graphicType == kGraphicHeading && r.m_numberOfStories == 1 &&
            text.GetLength() == 1 && m_previous.m_numberOfStories != 1);
      if (keepUserText) {
        r.m_flags |= kOptionsUserText;
        // A line outside these bounds sets nothing, so its element keeps the text that was there
        // after the resize.
        if (static_cast<unsigned>(k) < r.m_text.GetSize() &&
            static_cast<unsigned>(k) <= m_previous.m_numberOfStories)
          r.m_text.Set(static_cast<std::size_t>(k), m_previous.m_text.At(static_cast<std::size_t>(k)));
        break;
      }
      if (m_mode == kLoadUserWork)
        r.m_flags |= kOptionsUserText;
      else
        r.m_flags &= ~kOptionsUserText;
      if (s == -1) {
        // A text beyond the story count falls past the end of the list, where Set changes nothing.
        // The flag below tells Complete that the texts came from the file, so font sizes need no
        // fitting to other line counts.
        r.m_text.Set(static_cast<std::size_t>(k), text);
        m_textApplied = true;
      } else if (k == (s - 1) / 2) {
        r.SetStoryText(text, r.m_currentStory);
      }
      break;
    }
    case kKeyFont: {
      CString face = value;
      if (s == -1) {
        // Same rule as Append, written out here because the substitution depends on how many fonts
        // are already in the list.
        if (!m_seen[id]) {
          r.m_font.RemoveAll();
          m_seen[id] = true;
        }
        // Fonts beyond the story count are stored as read: no story uses them, so no replacement
        // is looked for.
        if (r.m_font.GetSize() < r.m_numberOfStories) services.SubstituteFont(face);
        if (r.m_font.GetSize() < kMaxStyleStories) r.m_font.Add(face);
      } else if (m_fontLines == s / 2) {
        services.SubstituteFont(face);
        r.m_font.Set(static_cast<std::size_t>(r.m_currentStory), face);
      }
      // Counted after the comparison above but before the style lines that follow, so here the
      // story is m_fontLines and in StoryValue it is m_fontLines - 1.
      ++m_fontLines;
      break;
    }
    case kKeyBold:
      StoryValue(id, r.m_bold, ParseInt(value));
      break;
    case kKeyItalic:
      if (m_mask & kChangeFonts) StoryValue(id, r.m_italic, ParseInt(value));
      break;
    case kKeyTextAspectRatio:
      if (m_mask & (kChangeSize | kChangeAspectRatio))
        StoryValue(id, r.m_textAspectRatio, ParseUnsigned(value));
      break;
    case kKeyFontSize:
      StoryValue(id, r.m_fontSize, static_cast<DWORD>(ParseUnsigned(value)));
      break;
    case kKeyFontSizeOriginal:
      StoryValue(id, r.m_fontSizeOriginal, ParseReal(value));
      break;
    case kKeyLetterSpace:
      StoryValue(id, r.m_letterSpace, ParseInt(value));
      break;
    case kKeyLineSpace:
      StoryValue(id, r.m_lineSpace, ParseInt(value));
      break;
    case kKeyTextAllignment:
      StoryValue(id, r.m_textAllignment, ParseInt(value));
      break;
    case kKeyTextPosition:
      Append(id, r.m_textPosition, ParseInt(value));
      break;
    case kKeyTextNudgeX:
      Append(id, r.m_textNudgeX, ParseInt(value));
      break;
    case kKeyTextNudgeY:
      Append(id, r.m_textNudgeY, ParseInt(value));
      break;
    case kKeyTextPosRange:
      Append(id, r.m_textPosRange, ParseInt(value));
      break;
    case kKeyTemplate: r.m_template = ParseInt(value); break;
    case kKeyHaveLoadedContoneBitmap: r.m_haveLoadedContoneBitmap = ParseInt(value); break;
    case kKeyHaveGotConstrainedObject: r.m_haveGotConstrainedObject = ParseInt(value); break;
    case kKeyCurrentConstrainedWidth: r.m_ownConstraint.m_currentWidth = ParseReal(value); break;
    case kKeyLastSetConstrainedWidth: r.m_ownConstraint.m_lastSetWidth = ParseReal(value); break;
    case kKeyColourButtonState: r.m_colourButtonState = ParseInt(value); break;
    case kKeyTextButtonState: r.m_textButtonState = ParseInt(value); break;
    case kKeyBevelIndent: r.m_bevelIndent = ParseInt(value); break;
    case kKeyBevelContrast: r.m_bevelContrast = ParseInt(value); break;
    case kKeyBevelType: r.m_bevelType = ParseInt(value); break;
    case kKeyBevelLightAngle: r.m_bevelLightAngle = ParseInt(value); break;
    case kKeyQ3DCornerStyle: r.m_q3dCornerStyle = ParseUnsigned(value); break;
    case kKeyQ3DUseOutline: r.m_q3dUseOutline = ParseInt(value); break;
    case kKeyTexReplacementColour: r.m_texReplacementColour = ParseUnsigned(value); break;
    case kKeyTexReplacementFlag:
      r.m_texReplacementFlag = ParseInt(value);
      m_replacementFlagRead = true;
      break;
    case kKeyExportCheckSum: r.m_exportCheckSum = ParseUnsigned(value); break;
    case kKeyExportPathNameExt:
      r.m_exportPathNameExt = value;
      // KiqFileName empties the export name, so this line has to come after it, as the writer
      // arranges.
      r.m_exportName = DocumentFiles::GetFileTitle(value);
      break;
    case kKeyPixelWidth:
      // Either of the two bits is enough here, while the test in LoadStyleFile asks for every bit
      // of a key's groups. The scale is derived from this width, then again from the height, and a
      // Scale line has the last word.
      if (m_mask & (kChangeSize | kChangePixelWidth)) {
        r.m_pixelWidth = ParseInt(value);
        r.SetScaleFromWidth(r.m_pixelWidth);
      }
      break;
    case kKeyPixelHeight:
      if (m_mask & (kChangeSize | kChangePixelHeight)) {
        r.m_pixelHeight = ParseInt(value);
        r.SetScaleFromHeight(r.m_pixelHeight);
      }
      break;
    case kKeyScale: {
      const double scale = ParseReal(value);
      if (scale > 0) r.m_scale = scale;  // a zero scale would divide every size by zero
      // The sizes are computed again from the scale, so that the three values agree whatever the
      // two pixel lines said.
      r.m_pixelWidth = r.GetPixelWidth(false);
      r.m_pixelHeight = r.GetPixelHeight(false);
      break;
    }
    case kKeyExportType:
    case kKeyExportQuality:
    case kKeyExportPalette:
    case kKeyTransThreshold:
    case kKeyTransparent:
    case kKeyInterlaced:
    case kKeyJPEGQuality:
    case kKeyPNGPaletteSize:
      if (!(m_mask & kChangeExport)) break;
      // The labels above share the export test, and the default here takes PNGPaletteSize. A label
      // added to the outer list without its own case here would overwrite the PNG palette size.
      switch (id) {
        case kKeyExportType: r.m_exportType = ParseInt(value); break;
        case kKeyExportQuality: r.m_exportQuality = ParseInt(value); break;
        case kKeyExportPalette: r.m_exportPalette = ParseInt(value); break;
        // Keeps the low eight bits: 300 becomes 44.
        case kKeyTransThreshold: r.m_transThreshold = static_cast<BYTE>(ParseInt(value)); break;
        case kKeyTransparent: r.m_transparent = ParseInt(value); break;
        case kKeyInterlaced: r.m_interlaced = ParseInt(value); break;
        case kKeyJPEGQuality: r.m_jpegQuality = ParseUnsigned(value); break;
        default: r.m_pngPaletteSize = ParseUnsigned(value); break;
      }
      break;
    case kKeyExportDither:
      if ((m_mask & kChangeExport) || r.m_stateCount > 1) r.m_exportDither = ParseInt(value);
      break;
    case kKeyGIFPaletteSize:
      if ((m_mask & kChangeExport) || r.m_graphicType == kGraphicBannerAd)
        r.m_gifPaletteSize = ParseUnsigned(value);
      break;
    case kKeyExportBpp:
      if (m_mask & kChangeExport) {
        r.m_exportBpp = ParseUnsigned(value);
        // Fewer than 5 bits give 16 colours, anything else 256. A GIFPaletteSize line further down
        // replaces this derived value.
        r.m_gifPaletteSize = r.m_exportBpp < 5 ? 16 : 256;
      }
      break;
    case kKeyQTWFile:
      if (!value.IsEmpty()) r.m_qtwFile = value;
      break;
    case kKeyNumberOfColours:
      if (m_mask & (kChangeTemplate | kChangeColours)) {
        r.m_numberOfColours = CapCount(ParseUnsigned(value), kMaxStyleColours);
        r.SetColourCount(r.m_numberOfColours, !m_templateOpened);
      }
      break;
    case kKeyCurrentColourIndex: {
      unsigned index = ParseUnsigned(value);
      // An index outside the list becomes 1 when there are at least two colours and 0 otherwise: 7
      // in a list of five gives 1. The test uses the count read just before, so NumberOfColours
      // has to come first.
      if (index >= r.GetColourCount()) index = r.GetColourCount() > 1 ? 1 : 0;
      if (r.m_graphicType != kGraphic3DHeading) r.m_currentColourIndex = index;
      break;
    }
    case kKeySimpleColourIndexMax: r.m_simpleColourIndexMax = ParseUnsigned(value); break;
    case kKeyColPropValue:
      if (r.m_colours.items.empty()) break;
      if (s == -1) {
        if (CColourProperty* colour = CurrentColour()) colour->SetValue(ParseUnsigned(value));
      } else if (static_cast<unsigned>(s) == m_colourRecord) {
        // With a selection, the colour of that number in the file goes into the record's current
        // colour: selection 2 takes the third ColProp-Value line and leaves the other colours
        // alone.
        if (CColourProperty* colour = r.Colour(static_cast<int>(r.m_currentColourIndex)))
          colour->SetValue(ParseUnsigned(value));
      }
      break;
    case kKeyColPropName:
      if (s == -1 && (m_mask & kChangeTemplate))
        if (CColourProperty* colour = CurrentColour()) colour->SetName(value);
      break;
    case kKeyColPropQuestion:
      if (CColourProperty* colour = CurrentColour()) colour->SetQuestion(CleanColourQuestion(value));
      break;
    case kKeyColPropShowName:
      if (m_mask & kChangeTemplate)
        if (CColourProperty* colour = CurrentColour()) colour->SetShowWord(ParseInt(value));
      break;
    case kKeyColPropStyleName:
      if (CColourProperty* colour = CurrentColour()) colour->SetStyleName(value);
      break;
    case kKeyColPropKiqIndex:
      // The slot index comes from the template when it is opened; the line ends the record.
      ++m_colourRecord;
      break;
    case kKeyShadowDarkness01:
    case kKeyShadowBlurrinessPixels:
    case kKeyShadowPositionXPixels:
    case kKeyShadowPositionYPixels:
    case kKeyShadowTiltDegrees:
    case kKeyShadowScale01:
    case kKeyShadowType:
    case kKeyShadowOn:
    case kKeyShadowColour:
      // As with the export keys, the default belongs to one of the labels above, here
      // ShadowColour, so a new shadow key needs its own case.
      switch (id) {
        case kKeyShadowDarkness01: r.m_shadowDarkness01 = static_cast<float>(ParseReal(value)); break;
        case kKeyShadowBlurrinessPixels: r.m_shadowBlurrinessPixels = ParseReal(value); break;
        case kKeyShadowPositionXPixels: r.m_shadowPositionXPixels = ParseReal(value); break;
        case kKeyShadowPositionYPixels: r.m_shadowPositionYPixels = ParseReal(value); break;
        case kKeyShadowTiltDegrees: r.m_shadowTiltDegrees = ParseInt(value); break;
        case kKeyShadowScale01: r.m_shadowScale01 = static_cast<float>(ParseReal(value)); break;
        case kKeyShadowType: r.m_shadowType = ParseInt(value); break;
        case kKeyShadowOn: r.m_shadowOn = ParseInt(value); break;
        default: r.m_shadowColour = ParseUnsigned(value); break;
      }
      // One shadow line of any kind is enough to mark the shadow as set; for a picture the mark
      // stays as it was.
      if (r.m_graphicType != kGraphicPicture) r.m_shadowSet = 1;
      break;
    case kKeyBrowseDirectory0: r.m_browse[0] = value; break;
    case kKeyBrowseDirectory1: r.m_browse[1] = value; break;
    case kKeyBrowseDirectory2: r.m_browse[2] = value; break;
    case kKeyNumberOfTextures:
      if (!r.SetTextureCount(CapCount(ParseUnsigned(value), kMaxStyleTextures)))
        return Outcome::kFail;
      break;
    case kKeyCurrentTextureIndex:
      r.m_currentTextureIndex = ParseUnsigned(value);
      if (r.m_currentTextureIndex >= r.m_numberOfTextures) r.m_numberOfTextures = 0;
      break;
    case kKeyTexturePropFileName:
      if (s == -1)
        ApplyTextureFile(static_cast<int>(m_textureRecord), value);
      else if (static_cast<unsigned>(s) == m_textureRecord)
        ApplyTextureFile(static_cast<int>(r.m_currentTextureIndex), value);
      break;
    case kKeyTexturePropName:
      if (s == -1)
        if (CTextureProperty* texture = CurrentTexture()) texture->SetName(value);
      break;
    case kKeyTexturePropFillType:
      if (s == -1)
        if (CTextureProperty* texture = CurrentTexture()) texture->SetFillType(value);
      break;
    case kKeyTexturePropQuestion:
      if (s == -1 && (m_mask & kChangeTemplate))
        if (CTextureProperty* texture = CurrentTexture()) texture->SetQuestion(value);
      break;
    case kKeyTexturePropMatrix:
      if (s == -1) {
        if (CTextureProperty* texture = CurrentTexture()) texture->SetMatrix(value);
      } else if (static_cast<unsigned>(s) == m_textureRecord) {
        if (CTextureProperty* texture = r.Texture(static_cast<int>(r.m_currentTextureIndex)))
          texture->SetMatrix(value);
      }
      break;
    case kKeyTexturePropKiqIndex:
      if (s == -1) {
        if (m_mask & kChangeTemplate)
          if (CTextureProperty* texture = CurrentTexture()) texture->SetKiqIndex(ParseInt(value));
      } else if (static_cast<unsigned>(s) == m_textureRecord) {
        // With selection 1 the first group moves the counter to 1, the second supplies the file
        // name and matrix, and its KiqIndex line ends the load here, leaving the remaining lines
        // unread.
        return Outcome::kStopDone;  // the selected texture is complete
      }
      ++m_textureRecord;
      break;
    case kKeyHTML:
      r.m_html = UnescapeLineBreaks(value);
      break;
    case kKeyImageFolder:
      if (m_navBarModeBefore) {
        CString folder = UnescapeLineBreaks(value);
        // Turns the writer's placeholder back into an empty folder. Unescaping may leave a blank
        // in front of it, so that form is accepted too.
        if (folder.CompareNoCase("x") == 0 || folder.CompareNoCase(" x") == 0) folder.Empty();
        services.NavBarSetImageFolder(folder);
      }
      break;
    case kKeyDocPath:
      break;
    case kKeyMenu: {
      CString record = value;
      record.TrimLeft();
      if (m_menus.size() < kMaxStyleStories * 16) m_menus.push_back(UnescapeLineBreaks(record));
      break;
    }
    case kKeyMenuProperties: {
      CString settings = value;
      settings.TrimLeft();
      m_menuSettings = UnescapeLineBreaks(settings);
      break;
    }
    default:
      break;
  }
  return Outcome::kContinue;
}

bool CStyleFileReader::Complete() {
  COptionsServices& services = GetOptionsServices();
  // LoadStyleFile emptied the name before reading, so an empty one here means that no QTWFile line
  // supplied it.
  if (r.m_qtwFile.IsEmpty()) r.m_qtwFile = m_path;
  // The count comes from the lists as they were read and replaces the number the file stated, so a
  // list longer than that number still has all its entries counted as stories.
  r.m_numberOfStories = r.GetLongestStoryArray();
  // The template's own line counts are not in the file: one per story, as the template left them.
  r.m_templateLineCount.SetSize(r.m_numberOfStories ? r.m_numberOfStories : 1);

  if (m_replacementFlagRead && r.m_texReplacementFlag && (m_mask & kChangePanels))
    r.SetTexReplacementColour(r.m_texReplacementColour);
  // A file without the flag line would leave the flag of the graphic that was open before, so it
  // is cleared here. For a 3D heading it is cleared whatever the file says.
  if (((m_mask & kChangePanels) && !m_replacementFlagRead) ||
      r.m_graphicType == kGraphic3DHeading) {
    r.m_texReplacementFlag = 0;
    r.SetModified();
  }

  for (unsigned i = 0; i < r.m_numberOfTextures; ++i)
    r.LinkTextureColours(static_cast<int>(i), nullptr, nullptr);

  if ((m_mask & kChangeTemplate) && m_mode == kLoadTemplateStyle &&
      r.m_graphicType != kGraphicPicture) {
    if (r.m_numberOfTextures == 0 || r.m_textures.empty()) {
      // The lines below use texture 0, so one is made when the style has none.
      if (!r.SetTextureCount(1)) return false;
    }
    CTextureProperty& background = r.m_textures[0];
    // Applying a template style keeps the background texture the document had. The file name and
    // fill type are carried over; the question and name are set to the fixed background name in
    // both cases.
    if (m_previous.HasTextures() && !m_previous.m_textures.empty()) {
      background.SetFileName(m_previous.m_textures[0].GetFileName());
      background.SetFillType(m_previous.m_textures[0].GetFillType());
    } else {
      background.SetFileName(CString());
    }
    background.SetQuestion(kBackgroundName);
    background.SetName(kBackgroundName);
    r.m_backgroundImageFile = background.GetFileName();
    if (r.m_backgroundImageFile.IsEmpty()) r.SetUserBitmap(0, 0, nullptr);
  }
  // The panel preferences belong to the user, not to the style.
  r.m_textDlgPref = m_previous.m_textDlgPref;
  r.m_shadowDlgPref = m_previous.m_shadowDlgPref;
  r.m_exportDlgPref = m_previous.m_exportDlgPref;
  r.m_sizeSliderPref = m_previous.m_sizeSliderPref;
  r.m_colourPanelPrefs[1] = m_previous.m_colourPanelPrefs[1];

  if ((m_mask & kChangeBackgroundColour) && r.m_graphicType != kGraphicPicture) {
    // Keeping the old background needs both colour lists to have entries and the old first colour
    // to be the background. User work and temporary copies otherwise take the colour the file has;
    // in the remaining cases the background is not touched here.
    if ((m_mask & kChangeKeepBackground) && !r.m_colours.items.empty() &&
        !m_previous.m_colours.items.empty() &&
        m_previous.m_colours.items[0]->GetKind() == kColourKindBackground && !m_temporaryCopy) {
      r.SetBackgroundColour(m_previous.GetBackgroundColour());
    } else if (m_mode == kLoadUserWork || m_temporaryCopy) {
      r.SetBackgroundColour(r.GetColourByKind(kColourKindBackground));
    }
  }

  if (services.IsHostedByEditor()) {
    COLORREF background = 0;
    // Comes after the choice above, so a background colour given by the host editor wins over both
    // the kept and the loaded one.
    if (services.TakeHostBackgroundColour(background)) {
      // An empty list gets one colour first, because element 0 is used directly below.
      if (r.m_colours.items.empty()) r.SetColourCount(1, true);
      r.SetBackgroundColour(background);
      r.m_colours.items[0]->SetQuestion(kBackgroundName);
      r.m_colours.items[0]->SetName(kBackgroundName);
    }
    if (!r.m_exportPathNameExt.IsEmpty()) services.OfferExportPath(r.m_exportPathNameExt);
  }

  if (!m_textApplied) {
    for (unsigned story = 0; story < r.m_numberOfStories; ++story) {
      const int i = static_cast<int>(story);
      if (!r.UsesPositionOnly(i)) continue;
      // Without texts from the file the old ones stay, and their line count may differ from the
      // one the template's font size was made for. A size of 40 for one template line becomes 20
      // for a story of two lines. The minimum of 1 keeps the division from meeting a zero.
      const int templateLines = std::max(1, r.GetTemplateLineCount(i));
      const int lines = std::max(1, r.GetStoryLineCount(i));
      if (templateLines != lines) r.SetFontSize(r.GetFontSize(i) * templateLines / lines, i);
    }
  }

  services.NotifyTextureChanged(false, 0);
  services.NotifyConstraintChanged(false);

  if (!(m_mask & kChangeStories) && m_previous.HasUserText()) {
    // Without kChangeStories the count in the previous record has not been reset, so it is the
    // true number of old texts. The smaller count limits the copy to stories both records have.
    const unsigned stories = std::min(r.m_numberOfStories, m_previous.m_numberOfStories);
    for (unsigned i = 0; i < stories; ++i) r.m_text.Set(i, m_previous.m_text.At(i));
    services.NotifyTextChanged(false, -1);
    r.m_flags |= kOptionsUserText;
  }

  if (r.m_graphicType == kGraphic3DHeading) {
    // Here the page size follows from the pixels: 300 pixels at scale 1.5 give a page width of
    // 200. A scale of zero or less counts as 1, which keeps the division valid.
    const double scale = r.m_scale > 0 ? r.m_scale : 1.0;
    r.m_pageWidth = r.m_pixelWidth / scale;
    r.m_pageHeight = r.m_pixelHeight / scale;
  }

  r.ApplyFontStyles();

  // Without HTML the navigation bar mode stays off, as LoadStyleFile left it.
  if (r.m_html.IsEmpty()) return true;
  bool loaded = true;
  if ((m_mask & kChangeNavBar) && services.HasNavBar()) {
    CString settings = m_menuSettings;
    int coloursFromFile = 1;
    int settingsOrigin = 1;
    // User work and temporary copies bring their own menus and settings, which replace the
    // record's here before the bar is loaded. For any other style the bar gets the menu records
    // the document already had and no settings text from the file.
    if (m_mode == kLoadUserWork || m_temporaryCopy) {
      r.m_menuRecords = m_menus;
      r.m_menuSettings = m_menuSettings;
      services.NavBarClearURLChoices();
      services.NavBarSetParseButtons();
      coloursFromFile = 0;
      settingsOrigin = ((m_mask & kChangeNavBarReload) || m_temporaryCopy) ? 2 : 0;
    } else {
      settings.Empty();
    }
    loaded = services.NavBarLoadFromTemplate(r.m_html, m_path, r.m_menuRecords, settings,
                                             coloursFromFile, settingsOrigin);
  }
  // When the bar was not asked to load, loaded is still true and the HTML alone switches the mode
  // on. After a failed load the caller restores the earlier mode.
  services.SetNavBarMode(loaded);
  return loaded;
}

std::vector<CString> COptions::ReadExportedFiles(const CString& path) {
  std::vector<CString> files;
  // Opened in binary mode so that carriage returns and other control bytes reach ReadLine
  // unchanged on each platform.
  std::FILE* file = std::fopen(DocumentFiles::NativePath(path), "rb");
  if (!file) return files;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
  if (!ReadStyleHeader(file)) return files;
  std::string line;
  // Lines over the limit come back as kTooLong and are passed over without ending the loop. An
  // empty result can therefore mean an unreadable file, a wrong header or simply no such lines.
  for (LineResult result; (result = ReadLine(file, kMaxStyleLineLength, line)) != LineResult::kEnd;) {
    CString key, value;
    if (result == LineResult::kLine && SplitPropertyLine(line, key, value) && key == kExportedFileKey &&
        !value.IsEmpty() && files.size() < kMaxStyleStories)
      files.push_back(value);
  }
  return files;
}

COptions::StyleOutline COptions::ReadStyleOutline(const CString& path) {
  // Collects a summary from the text alone: no template is opened and no document state changes,
  // so it also serves for files that LoadStyleFile refuses.
  StyleOutline outline;
  std::FILE* file = std::fopen(DocumentFiles::NativePath(path), "rb");
  if (!file) return outline;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
  std::string line;
  const LineResult first = ReadLine(file, kMaxHeaderLength, line);
  if (first == LineResult::kEnd) {
    outline.kind = StyleOutline::Kind::kEmpty;
    return outline;
  }
  const CString header(line.c_str());
  if (first != LineResult::kLine || line.find('\0') != std::string::npos) {
    outline.kind = StyleOutline::Kind::kNotAStyleFile;
  } else if (header.CompareNoCase(kStyleHeader) == 0 || header.CompareNoCase(kStyleHeaderAlt) == 0) {
    outline.kind = StyleOutline::Kind::kStyle;
  } else if (header.CompareNoCase("Preview") == 0) {
    outline.kind = StyleOutline::Kind::kPreview;
  } else {
    outline.kind = StyleOutline::Kind::kNotAStyleFile;
  }
  // The values are looked for even behind a damaged first line: the rest of the file may still
  // say what the graphic is.
  bool typeSeen = false, texturesSeen = false, textSeen = false;
  for (LineResult result; (result = ReadLine(file, kMaxStyleLineLength, line)) != LineResult::kEnd;) {
    CString key, value;
    if (result != LineResult::kLine || !SplitPropertyLine(line, key, value)) continue;
    // The first line of each of these keys counts and repeats are ignored. The seen flags are
    // needed because 0 is a possible value and could not show that a line was already read.
    if (key == "GraphicType" && !typeSeen) {
      outline.graphicType = ParseInt(value);
      typeSeen = true;
    } else if (key == "NumberOfTextures" && !texturesSeen) {
      outline.textureCount = ParseUnsigned(value);
      texturesSeen = true;
    } else if (key == "Text" && !textSeen) {
      // Unescaped first, because in the file the line breaks of a story are stored as another byte
      // and the text would count as a single line.
      outline.firstStoryLineCount = CountTextLines(UnescapeLineBreaks(value));
      textSeen = true;
    } else if (key == "HTML" && !value.IsEmpty()) {
      outline.navBar = true;
    } else if (key == "KiqPath" && outline.kiqPath.IsEmpty()) {
      outline.kiqPath = value;
    } else if (key == "KiqFileName" && outline.kiqFileName.IsEmpty()) {
      outline.kiqFileName = value;
    }
  }
  // Either sign is enough: HTML in the file or the graphic type itself.
  if (outline.graphicType == kGraphicNavBar) outline.navBar = true;
  return outline;
}

COptions::StyleOutline::Kind COptions::ReadStyleHeaderKind(const CString& path) {
  std::FILE* file = std::fopen(DocumentFiles::NativePath(path), "rb");
  if (!file) return StyleOutline::Kind::kCannotOpen;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
  // The header, its carriage return and line feed: a longer first line is no header.
  char buffer[kMaxHeaderLength + 2];
  // One read of at most 256 bytes settles the kind, so a large file costs no more than a small
  // one.
  const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
  // Nothing read can mean a failed read or a file of length zero; the error flag of the stream
  // tells them apart.
  if (got == 0) return std::ferror(file) ? StyleOutline::Kind::kCannotOpen : StyleOutline::Kind::kEmpty;
  std::string line(buffer, got);
  // No line feed in a full buffer means that the first line is too long. A shorter read without
  // one is a file that consists of a single unended line, which may still be a header.
  const std::size_t end = line.find('\n');
  if (end != std::string::npos)
    line.erase(end);
  else if (got == sizeof buffer)
    return StyleOutline::Kind::kNotAStyleFile;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxHeaderLength || line.find('\0') != std::string::npos)
    return StyleOutline::Kind::kNotAStyleFile;
  const CString header(line.c_str());
  if (header.CompareNoCase(kStyleHeader) == 0 || header.CompareNoCase(kStyleHeaderAlt) == 0)
    return StyleOutline::Kind::kStyle;
  return header.CompareNoCase("Preview") == 0 ? StyleOutline::Kind::kPreview : StyleOutline::Kind::kNotAStyleFile;
}

CString COptions::DescribeStyleFault(const StyleOutline& outline) {
  switch (outline.kind) {
    case StyleOutline::Kind::kCannotOpen: return "The file could not be opened.";
    case StyleOutline::Kind::kEmpty: return "The file is damaged: it is empty.";
    case StyleOutline::Kind::kNotAStyleFile:
      return "The file is damaged: its first line is not the first line of a style file.";
    // An empty text means there is no fault to describe, as for a style or preview header;
    // LoadStyleFile then shows the path alone.
    default: return CString();
  }
}

// Works in four steps: check the header, keep a copy of the record, reset what the mask replaces,
// then apply the lines and complete the record. Up to the copy nothing in the record has changed,
// so those returns need no undoing.
bool COptions::LoadStyleFile(const CString& path, StyleChangeMask mask, int selectedIndex,
                             int mode) {
  COptionsServices& services = GetOptionsServices();
  std::FILE* file = std::fopen(DocumentFiles::NativePath(path), "rb");
  if (!file) return false;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);

  std::string line;
  if (!ReadStyleHeader(file)) {
    // Closed first because ReadStyleOutline opens the same path again for itself.
    closer.reset();
    // The user hears which file it is (a project holds many) and what is wrong with it.
    const CString why = DescribeStyleFault(ReadStyleOutline(path));
    services.InformWarningWithPath(kMsgNotAStyleFileNamed, why.IsEmpty() ? path : path + "\n" + why);
    return false;
  }
  if (!services.HasOperationsManager()) {
    ReportInternalError(__LINE__);
    return false;
  }

  // A failed read puts the document and the navigation-bar mode back as they were.
  const bool navBarModeBefore = services.IsNavBarMode();
  std::unique_ptr<COptions> original;
  try {
    original = std::make_unique<COptions>(*this);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The one way out for failures after the copy was made. It returns false so that a caller can
  // leave with "return fail()".
  auto fail = [&]() {
    *this = *original;
    services.SetNavBarMode(navBarModeBefore);
    return false;
  };
  try {
    // Switched off for the read; Complete switches it on again when the record ends up with HTML.
    services.SetNavBarMode(false);
    if (mask & kChangeTemplate) services.StopPreviewStateDisplay();

    m_ownConstraint.m_lastSetWidth = 0;
    SetStateCount(1);
    m_currentState = 1;
    if (mask & kChangeTemplate) {
      m_kiqPath.Empty();
      SetModified();
    }
    if (mask & kChangeNavBar) m_html.Empty();
    if (mask & kChangeSize) {
      // The blur is in pixels at the old scale, so it is converted before the scale goes back to
      // 1: a blur of 6 at scale 2 becomes 3. In the other order the old scale would be lost.
      if (m_scale > 0) m_shadowBlurrinessPixels /= m_scale;
      m_scale = 1.0;
      SetModified();
    }
    if (mask & kChangeStories) m_numberOfStories = 0;
    // With 0 left here, a file without a Version line is later saved with the program's own
    // version.
    m_version = 0;
    m_qtwFile.Empty();

    // Taken after the resets above and before the first line, so the reader can compare with and
    // carry over old values while it overwrites the record. The undo copy above is a separate one.
    const COptions previous(*this);
    CStyleFileReader reader(*this, previous, path, mask, selectedIndex, mode, navBarModeBefore);
    for (;;) {
      const LineResult result = ReadLine(file, kMaxStyleLineLength, line);
      if (result == LineResult::kEnd) break;
      if (result == LineResult::kTooLong) continue;
      CString key, value;
      if (!SplitPropertyLine(line, key, value)) continue;
      DWORD keyMask = 0;
      const int id = LookupPropertyName(key, &keyMask);
      // Unknown keys are passed over. A known key needs all its groups in the mask: groups 0x6
      // with mask 0x2 leave 0x2 and the line is skipped. A key without groups passes with any
      // mask. The id limit also keeps m_seen within its bounds.
      if (id <= 0 || id >= kKeyIdLimit || (keyMask & mask) != keyMask) continue;
      switch (reader.Apply(id, value)) {
        case CStyleFileReader::Outcome::kContinue: break;
        case CStyleFileReader::Outcome::kFail: return fail();
        case CStyleFileReader::Outcome::kStopDone:
          // Complete does not run on this path, so the mode switched off above is put back here.
          services.SetNavBarMode(navBarModeBefore);
          return true;
      }
    }
    // Closed before Complete, which hands the path of this file to the navigation bar.
    closer.reset();
    if (!reader.Complete()) return fail();
    return true;
  } catch (const std::bad_alloc&) {
    // Running out of memory halfway leaves a partly filled record, so it is undone like any other
    // failure.
    return fail();
  }
}

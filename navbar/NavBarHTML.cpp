#include "navbar/NavBarHTML.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "util/FileSystem.h"
#include "util/FileUtils.h"
#include "util/TextFile.h"
#include "util/TextFilters.h"
#include "document/Options.h"
#include "document/OptionsServices.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarServices.h"
#include "navbar/WebText.h"

namespace {

constexpr unsigned kMsgSnippetFailed = 32953;
constexpr unsigned kMsgPageNotCreated = 32954;
constexpr unsigned kMsgPageNotChanged = 32955;
constexpr unsigned kMsgPageIsUnicode = 32957;
constexpr unsigned kMsgPageHasNoBody = 32959;

// The preview counter: -1 until the first browser preview.
int g_previewCounter = -1;

const char kRuntimeTag[] = "<script src=\"quormenu.js\"></script>";
// The editor kind whose inserted code must write its script tags from a script.
constexpr int kEditorKindScriptWriter = 2;

CString ScriptSource(const CString& scriptPath, const CString& pageFolder) {
  // Without a page folder there is nothing to be relative to: the script's own file URL.
  const CString relative = pageFolder.IsEmpty() ? CString() : CFileUtils::MakeRelativePath(scriptPath, pageFolder);
  return PathToURL(relative.IsEmpty() ? scriptPath : relative);
}

CString NoscriptPart(const CString& noscriptImage) {
  if (noscriptImage.IsEmpty()) return CString();
  // HTML, not a script string: a slash (of a file URL) stays a slash.
  CString source = noscriptImage;
  source.Replace('\\', '/');
  return "<noscript><img src=\"" + source + "\" editor=\"barwright\"></noscript>";
}

// The copy replaces the file at to only once it is complete; a read-only file there stays (the
// copy fails), and one that already holds the same bytes is not touched.
bool CopyFileOver(const CString& from, const CString& to) {
  std::string source, existing;
  if (CFileUtils::FileExists(to) && FileSystem::ReadWholeFile(from, source) && FileSystem::ReadWholeFile(to, existing) && source == existing)
    return true;
  return FileSystem::CopyWholeFile(from, to);
}

}  // namespace

CString GetStateSuffix(int state) {
  static const char* const kSuffixes[] = {"", "_over", "_clk", "_on"};
  return (state >= 0 && state < 4) ? kSuffixes[state] : "";
}

CString GetCapSuffix(int cap, bool vertical) {
  if (vertical) return cap == 0 ? "_top" : "_bottom";
  return cap == 0 ? "_left" : "_right";
}

CString GetExportExtension() {
  COptions* options = GetNavBarServices().GetCurrentOptions();
  return CFileUtils::ExtensionForGraphicType(options ? options->GetExportType() : 0);
}

CString MakeOutputPath(const CString& folder, const CString& name, int number, const CString& extension) {
  CString path;
  if (number < 2)
    path.Format("%s%s.%s", folder.GetString(), name.GetString(), extension.GetString());
  else
    path.Format("%s%s%d.%s", folder.GetString(), name.GetString(), number, extension.GetString());
  return path;
}

CString GetButtonImageName(const CString& baseName, int state, int index) {
  CString name;
  name.Format("%s_b%d%s.%s", baseName.GetString(), index + 1, GetStateSuffix(state).GetString(),
              GetExportExtension().GetString());
  return name;
}

CString GetCapImageName(const CString& baseName, int cap, bool vertical) {
  return baseName + GetCapSuffix(cap, vertical) + "." + GetExportExtension();
}

CString MakeNavBarScriptTag(const CString& scriptPath, const CString& pageFolder, const CString& noscriptImage) {
  CString tag;
  tag.Format("<script barwright src=\"%s\"></script>", ScriptSource(scriptPath, pageFolder).GetString());
  return tag + NoscriptPart(noscriptImage);
}

CString MakeMenuScriptTag(const CString& scriptPath, const CString& pageFolder, const CString& noscriptImage,
                          CString* failedCopy) {
  const CString src = ScriptSource(scriptPath, pageFolder);
  if (failedCopy) failedCopy->Empty();
  // The runtime goes beside the page, where the tag below looks for it. Without it (or with an
  // older one that may not know what the script calls) the menus do not work: the caller
  // hears of a failed copy.
  if (!pageFolder.IsEmpty()) {
    CString runtime = GetNavBarServices().GetRootPath();
    CFileUtils::AddBackslash(runtime);
    const CString copy = CFileUtils::WithBackslash(pageFolder) + "quormenu.js";
    if (!CopyFileOver(runtime + "SysResources\\quormenu.js", copy) && failedCopy) *failedCopy = copy;
  }

  CString tag;
  CNavBarServices& services = GetNavBarServices();
  if (services.IsHostedByEditor() && services.GetEditorKind() == kEditorKindScriptWriter) {
    // This editor keeps inserted code only when the scripts are written by a script of the
    // code itself; the tags are split so that no parser sees them early.
    // The source stands in a single-quoted script string (its slashes are already escaped).
    CString quoted;
    for (int i = 0; i < src.GetLength(); ++i) {
      if (src[i] == '\'') quoted += '\\';
      quoted += src[i];
    }
    tag.Format("<script barwright>document.write('<scr'+'ipt src=\"quormenu.js\">'+'</scr'+'ipt>');"
               "document.write('<scr'+'ipt src=\"%s\">'+'</scr'+'ipt>');</script>",
               quoted.GetString());
  } else {
    tag.Format("%s<script barwright src=\"%s\"></script>", kRuntimeTag, src.GetString());
  }
  return tag + NoscriptPart(noscriptImage);
}

namespace {
// The graphic's background picture, absolute; empty when it has none.
CString BackgroundTexture() {
  COptions* options = GetNavBarServices().GetCurrentOptions();
  CString texture;
  if (!options || !options->FindBackgroundTextureFile(texture) || texture.IsEmpty()) return CString();
  return CFileUtils::MakeAbsolutePath(texture);
}
}  // namespace

CString NavBarBackgroundCopyPath(const CString& pageFolder) {
  const CString texture = BackgroundTexture();
  if (texture.IsEmpty()) return CString();
  return MakeOutputPath(pageFolder, "Background", g_previewCounter, CFileUtils::GetExtension(texture));
}

CString MakeNavBarBodyTag(const CString& pageFolder, CString* failedCopy) {
  if (failedCopy) failedCopy->Empty();
  COptions* options = GetNavBarServices().GetCurrentOptions();
  const COLORREF colour = options ? options->GetBackgroundColourRGB() : 0xFFFFFF;
  CString tag;
  // The colour is 0xRRGGBB here, so it reads red first. A style rather than the old body
  // attributes, which today's pages no longer have.
  tag.Format("<body style=\"background-color:#%.6x;color:black", static_cast<unsigned>(colour & 0xFFFFFF));
  const CString texture = BackgroundTexture();
  if (!texture.IsEmpty()) {
    const CString extension = CFileUtils::GetExtension(texture);
    const CString copy = NavBarBackgroundCopyPath(pageFolder);
    if (!CopyFileOver(texture, copy) && failedCopy) *failedCopy = copy;
    tag += ";background-image:url('" + PathToURL(MakeOutputPath("", "Background", g_previewCounter, extension)) + "')";
  }
  return tag + "\">";
}

bool WriteNewNavBarPage(const CString& pagePath, const CString& snippet) {
  const CString folder = CFileUtils::GetFolder(pagePath);
  CFileUtils::CreateFolder(pagePath, TRUE);  // creates the folders that lead to the page
  CString failedBackground;
  const CString body = MakeNavBarBodyTag(folder, &failedBackground);
  // A page that names a background picture it does not have beside it would show without it.
  if (!failedBackground.IsEmpty()) return false;
  // A page of today's web: standards mode, a charset (everything written here is ASCII: the
  // snippet's addresses are percent-encoded), a language and a width for phones.
  const CString text = "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
                       "<title>Barwright produced NavBar</title>\r\n</head>\r\n" +
                       body + "\r\n" + snippet + "\r\n</body></html>\r\n";
  return FileSystem::WriteWholeFile(pagePath, text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ':' ||
         c == '_';
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(const char* text, std::size_t length, const char* word) {
  std::size_t i = 0;
  for (; i < length && word[i]; ++i)
    if (LowerAscii(text[i]) != LowerAscii(word[i])) return false;
  return i == length && !word[i];
}

// The first place at or after from where text holds needle (ASCII, any letter case); size when
// none.
std::size_t FindFrom(const char* text, std::size_t size, std::size_t from, const char* needle) {
  const std::size_t length = std::strlen(needle);
  for (std::size_t i = from; i + length <= size; ++i)
    if (EqualsNoCase(text + i, length, needle)) return i;
  return size;
}

// The end of the tag whose name ends at i: past its '>', with quoted attribute values skipped
// (a '>' inside one does not end the tag); npos when the tag never ends.
std::size_t SkipAttributes(const char* page, std::size_t size, std::size_t i) {
  while (i < size) {
    const char c = page[i];
    if (c == '>') return i + 1;
    if (c == '=') {
      ++i;
      while (i < size && IsSpace(page[i])) ++i;
      if (i < size && (page[i] == '"' || page[i] == '\'')) {
        const char quote = page[i];
        ++i;
        while (i < size && page[i] != quote) ++i;
        if (i < size) ++i;
      }
      continue;
    }
    ++i;
  }
  return std::string::npos;
}

// The first place at or after from where page holds text (any letter case), passing over
// comments; npos when there is none.
std::size_t FindOutsideComments(const char* page, std::size_t size, std::size_t from, const char* text) {
  const std::size_t length = std::strlen(text);
  for (std::size_t i = from; i + length <= size; ++i) {
    if (i + 4 <= size && page[i] == '<' && page[i + 1] == '!' && page[i + 2] == '-' && page[i + 3] == '-') {
      const std::size_t end = FindFrom(page, size, i + 4, "-->");
      if (end >= size) return std::string::npos;
      i = end + 2;
      continue;
    }
    if (EqualsNoCase(page + i, length, text)) return i;
  }
  return std::string::npos;
}

}  // namespace

std::size_t FindBodyContentStart(const char* page, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    if (page[i] != '<') {
      ++i;
      continue;
    }
    if (i + 3 < size && page[i + 1] == '!' && page[i + 2] == '-' && page[i + 3] == '-') {
      const std::size_t end = FindFrom(page, size, i + 4, "-->");
      if (end >= size) return std::string::npos;
      i = end + 3;
      continue;
    }
    if (i + 1 < size && (page[i + 1] == '!' || page[i + 1] == '?' || page[i + 1] == '/')) {
      // A declaration, a processing instruction or an end tag: nothing inside counts.
      std::size_t end = i + 2;
      while (end < size && page[end] != '>') ++end;
      if (end >= size) return std::string::npos;
      i = end + 1;
      continue;
    }
    std::size_t nameEnd = i + 1;
    while (nameEnd < size && IsNameChar(page[nameEnd])) ++nameEnd;
    const char* name = page + i + 1;
    const std::size_t nameLength = nameEnd - (i + 1);
    if (nameLength == 0 || !((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) {
      ++i;  // a lone '<' in the text
      continue;
    }
    const std::size_t tagEnd = SkipAttributes(page, size, nameEnd);
    if (tagEnd == std::string::npos) return std::string::npos;
    if (EqualsNoCase(name, nameLength, "body")) return tagEnd;
    // The text of these elements is not markup: a "<body" in a script string or a style
    // comment is no tag.
    static const char* const kRawText[] = {"script", "style", "textarea", "title", "xmp", "noscript"};
    i = tagEnd;
    for (const char* raw : kRawText) {
      if (!EqualsNoCase(name, nameLength, raw)) continue;
      const std::string close = std::string("</") + raw;
      std::size_t end = FindFrom(page, size, tagEnd, close.c_str());
      while (end < size && end + close.size() < size && IsNameChar(page[end + close.size()]))
        end = FindFrom(page, size, end + 1, close.c_str());
      if (end >= size) return std::string::npos;
      i = end;
      break;
    }
  }
  return std::string::npos;
}

bool InsertSnippetIntoPage(const CString& pagePath, const CString& snippet, InsertResult* why) {
  InsertResult dummy;
  InsertResult& result = why ? *why : dummy;
  result = InsertResult::kUnreadable;
  std::string page;
  if (!FileSystem::ReadWholeFile(pagePath, page) || page.empty()) return false;
  // A page in UTF-16 would be corrupted by single-byte text put into it.
  if ((page.size() >= 2 && ((page[0] == '\xFF' && page[1] == '\xFE') || (page[0] == '\xFE' && page[1] == '\xFF'))) ||
      page.find('\0') != std::string::npos) {
    result = InsertResult::kUnicode;
    return false;
  }

  const std::size_t at = FindBodyContentStart(page.data(), page.size());
  if (at == std::string::npos) {
    result = InsertResult::kNoPlace;
    return false;
  }

  // What the page already loads: only a tag in its body counts, not one in a comment (the
  // browser runs neither).
  const auto loaded = [&page, at](const CString& tag) {
    return FindOutsideComments(page.data(), page.size(), at, tag.GetString());
  };
  CString insert = snippet;
  result = InsertResult::kInserted;
  if (loaded(snippet) != std::string::npos) return true;
  if (snippet.Left(static_cast<int>(std::strlen(kRuntimeTag))) == kRuntimeTag) {
    const CString rest = snippet.Mid(static_cast<int>(std::strlen(kRuntimeTag)));
    const std::size_t restAt = rest.IsEmpty() ? std::string::npos : loaded(rest);
    if (restAt != std::string::npos) {
      const std::size_t runtimeAt = loaded(kRuntimeTag);
      if (runtimeAt != std::string::npos && runtimeAt < restAt) return true;
      insert = kRuntimeTag;
    }
  }

  // The page keeps its own line ends; the snippet takes the page's first one (CR LF when none).
  const std::size_t lf = page.find('\n');
  const char* lineEnd = (lf == std::string::npos || (lf > 0 && page[lf - 1] == '\r')) ? "\r\n" : "\n";
  const std::string text = page.substr(0, at) + insert.GetString() + lineEnd + page.substr(at);

  // The user's page is replaced only by a complete new copy: a full disk keeps it as it was.
  if (!FileSystem::WriteWholeFile(pagePath, text.data(), text.size())) {
    result = InsertResult::kUnwritable;
    return false;
  }
  return true;
}

bool WriteNavBarIntoPage(CNavBar& bar, const CString& pagePath, const CString& scriptPath, CString* failedCopy) {
  const CString folder = CFileUtils::GetFolder(pagePath);
  if (failedCopy) failedCopy->Empty();
  const CString snippet = bar.HasMenus() ? MakeMenuScriptTag(scriptPath, folder, CString(), failedCopy)
                                         : MakeNavBarScriptTag(scriptPath, folder, CString());
  COptionsServices& app = GetOptionsServices();
  if (snippet.IsEmpty()) {
    GetNavBarServices().ReportError(kMsgSnippetFailed);
    return false;
  }
  const CString extension = CFileUtils::GetExtension(pagePath);
  if (extension != "html" && extension != "htm") return true;
  if (!CFileUtils::FileExists(pagePath)) {
    if (WriteNewNavBarPage(pagePath, snippet)) return true;
    app.InformWarningWithPath(kMsgPageNotCreated, pagePath);
    return false;
  }
  InsertResult why;
  if (InsertSnippetIntoPage(pagePath, snippet, &why)) return true;
  const unsigned message = why == InsertResult::kUnicode   ? kMsgPageIsUnicode
                           : why == InsertResult::kNoPlace ? kMsgPageHasNoBody
                                                           : kMsgPageNotChanged;
  app.InformWarningWithPath(message, pagePath);
  return false;
}

void SetPreviewCounter(int value) { g_previewCounter = value; }

bool MakeNavBarPreviewPaths(CString& name, CString& pagePath) {
  CString base = CFileUtils::RemoveExtension(CFileUtils::GetFileName(name));
  MakeScriptIdentifier(base);
  if (g_previewCounter < 0) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    g_previewCounter = std::rand() % 100;
  }
  // A folder of this program's own below "QBW": the files are cleared before each preview, and
  // a second running program must not clear the first one's preview away.
  CString own;
  own.Format("QBW\\%lx\\", FileSystem::CurrentProcessId());
  const CString folder = CFileUtils::WithBackslash(CFileUtils::GetSystemTempPath()) + own;
  name = MakeOutputPath(folder, base, g_previewCounter, "js");
  pagePath = MakeOutputPath(folder, base, g_previewCounter, "htm");
  CFileUtils::DeleteFolderFiles(folder, FALSE);
  g_previewCounter = g_previewCounter % 100 + 1;
  return true;
}

bool ContainsPagePath(const std::vector<NavBarPageEntry>& list, const CString& path, int count) {
  const std::size_t limit = count < 0 ? list.size() : std::min(list.size(), static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < limit; ++i)
    if (list[i].path.CompareNoCase(path) == 0) return true;  // one file, however its name is cased
  return false;
}

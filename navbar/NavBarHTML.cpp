#include "navbar/NavBarHTML.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include "util/FilePlatform.h"
#include "util/ReplacingWriter.h"
#include "util/FileUtils.h"
#include "util/TextFile.h"
#include "util/TextFilters.h"
#include "document/Options.h"
#include "document/OptionsServices.h"
#include "navbar/HtmlTags.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarServices.h"
#include "navbar/WebText.h"

namespace {

constexpr unsigned kMsgSnippetFailed = 32953;
constexpr unsigned kMsgPageNotCreated = 32954;
constexpr unsigned kMsgPageNotChanged = 32955;
constexpr unsigned kMsgPageNotRead = 33315;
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

// A file name the web output writes: the file filter on its own name (a slash in it is no folder
// of the path either). The names made from a graphic's name are script identifiers already,
// which the filter keeps as they are.
CString SafeOutputName(CString name) {
  ReplaceChars(name, "/\\");
  MakeSafeFileName(name);
  return name;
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
  CString file;
  if (number < 2)
    file.Format("%s.%s", name.GetString(), extension.GetString());
  else
    file.Format("%s%d.%s", name.GetString(), number, extension.GetString());
  return folder + SafeOutputName(file);
}

CString GetButtonImageName(const CString& baseName, int state, int index) {
  CString name;
  name.Format("%s_b%d%s.%s", baseName.GetString(), index + 1, GetStateSuffix(state).GetString(),
              GetExportExtension().GetString());
  return SafeOutputName(name);
}

CString GetCapImageName(const CString& baseName, int cap, bool vertical) {
  return SafeOutputName(baseName + GetCapSuffix(cap, vertical) + "." + GetExportExtension());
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

// The folder of this run's browser previews, named by the run's identifier (cleared of its own
// files before each preview).
static CString PreviewFolder() {
  return FileSystem::RunFolder(CFileUtils::WithBackslash(CFileUtils::GetSystemTempPath()) + "QBW");
}

namespace {
// The number in the name of a page's background picture: a preview's is numbered as its page
// is, so that a browser shows a changed texture and not the last preview's from its cache; a
// page of the user's site always has the one "Background" picture, however many previews ran.
int BackgroundNumber(const CString& pageFolder) {
  return CFileUtils::WithBackslash(pageFolder).CompareNoCase(PreviewFolder()) == 0 ? g_previewCounter : 0;
}
}  // namespace

CString NavBarBackgroundCopyPath(const CString& pageFolder) {
  const CString texture = BackgroundTexture();
  if (texture.IsEmpty()) return CString();
  return MakeOutputPath(pageFolder, "Background", BackgroundNumber(pageFolder), CFileUtils::GetExtension(texture));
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
    tag += ";background-image:url('" +
           PathToURL(MakeOutputPath("", "Background", BackgroundNumber(pageFolder), extension)) + "')";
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

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool IsBlank(const std::string& text, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (!std::isspace(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

std::vector<HtmlTag> ReadTags(const std::string& page) {
  std::vector<HtmlTag> tags;
  ScanHtmlTags(page.data(), page.size(), [&tags](const HtmlTag& tag) {
    tags.push_back(tag);
    return true;
  });
  return tags;
}

bool IsScriptStart(const HtmlTag& tag) { return !tag.endTag && tag.name == "script"; }

// A bar's script element as a save writes it: a script marked "barwright" that loads the bar's
// script by its src, or (the snippet an HTML editor keeps) writes the tags that load it from its
// text, the bar's script last. Its script's address; empty for any other element.
std::string BarScriptSource(const std::string& page, const HtmlTag& tag) {
  if (!IsScriptStart(tag) || !tag.Find("barwright")) return std::string();
  if (const HtmlAttribute* src = tag.Find("src")) return src->Address();
  const std::string text = page.substr(tag.textStart, tag.textEnd - tag.textStart);
  const std::size_t at = text.rfind("src=\"");
  const std::size_t end = at == std::string::npos ? at : text.find('"', at + 5);
  return end == std::string::npos ? std::string() : text.substr(at + 5, end - at - 5);
}

// The folders of a path ("C:\\site\\" or "C:/site"), lower-case: where a page's addresses start.
std::vector<std::string> FolderSegments(const std::string& folder) {
  std::vector<std::string> segments;
  std::string segment;
  for (std::size_t i = 0; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == '\\' || folder[i] == '/') {
      if (!segment.empty()) segments.push_back(segment);
      segment.clear();
    } else {
      segment += static_cast<char>(std::tolower(static_cast<unsigned char>(folder[i])));
    }
  }
  return segments;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A part of an address's path as the file system names it: percent-encoding undone, lower-case
// (the file system does not tell case).
std::string DecodedSegment(const std::string& segment) {
  std::string decoded;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == '%' && i + 2 < segment.size() && HexDigit(segment[i + 1]) >= 0 && HexDigit(segment[i + 2]) >= 0) {
      decoded += static_cast<char>(HexDigit(segment[i + 1]) * 16 + HexDigit(segment[i + 2]));
      i += 2;
    } else {
      decoded += segment[i];
    }
  }
  for (char& c : decoded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return decoded;
}

// Where a script's address (as Address() gives it) leads from a page in the folder of the
// given segments: the folders and file of the path, percent-encoding undone, lower-case, as the
// file system tells files apart; its query and fragment aside. A backslash is a slash to the
// browser, and "." and ".." (also spelt "%2e") step as they do for it. Empty when the page alone
// cannot tell: an address from a web server's root, another host or another scheme than file.
std::vector<std::string> AddressTarget(const std::string& address, const std::vector<std::string>& pageFolder) {
  std::string path = address.substr(0, address.find_first_of("?#"));
  for (char& c : path)
    if (c == '\\') c = '/';
  std::vector<std::string> segments = pageFolder;
  std::size_t colon = path.find(':');
  bool scheme = colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(path[0]));
  for (std::size_t i = 1; scheme && i < colon; ++i)
    scheme = std::isalnum(static_cast<unsigned char>(path[i])) || path[i] == '+' || path[i] == '-' || path[i] == '.';
  if (scheme) {
    if (!EqualsNoCase(path.substr(0, colon), "file")) return {};
    path.erase(0, colon + 1);
    path.erase(0, path.find_first_not_of('/'));
    if (path.empty()) return {};
    segments.clear();
  } else if (path.empty() || path[0] == '/') {
    return {};
  }
  std::size_t from = 0;
  for (;;) {
    const std::size_t slash = path.find('/', from);
    std::string segment = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    const std::string decoded = DecodedSegment(segment);
    if (decoded == "..") {
      // A drive stays: the browser never steps above it.
      if (!segments.empty() && !(segments.size() == 1 && segments[0].size() == 2 && segments[0][1] == ':'))
        segments.pop_back();
    } else if (!decoded.empty() && decoded != ".") {
      segments.push_back(decoded);
    }
    if (slash == std::string::npos) {
      // An address that ends in a folder ("js/", "js/.") names no file.
      if (decoded.empty() || decoded == "." || decoded == "..") segments.push_back(std::string());
      break;
    }
    from = slash + 1;
  }
  return segments;
}

// The file name of a script's address (as Address() gives it), as the file system reads it:
// what names a bar, wherever its script lies.
std::string ScriptFileName(const std::string& source) {
  const std::string path = source.substr(0, source.find_first_of("?#"));
  return DecodedSegment(path.substr(path.find_last_of("/\\") + 1));
}

bool IsRuntimeTag(const HtmlTag& tag) {
  const HtmlAttribute* src = tag.Find("src");
  return IsScriptStart(tag) && src && ScriptFileName(src->Address()) == "quormenu.js";
}

// Two script addresses of a page name one file (also when either is spelt otherwise, or carries
// a query or fragment); addresses whose place the page cannot tell are one only as the same text.
bool SameScript(const std::string& a, const std::string& b, const std::vector<std::string>& pageFolder) {
  const std::vector<std::string> first = AddressTarget(a, pageFolder), second = AddressTarget(b, pageFolder);
  if (first.empty() || second.empty()) return EqualsNoCase(a, b);
  return first == second;
}

// Where a snippet of a bar stands in a page: its script element, with the menu runtime's tag
// just before it and an HTML editor's noscript picture just after it.
struct SnippetPlace {
  std::size_t start, end;
  std::size_t scriptStart, scriptEnd;  // the bar's script element alone
  bool withRuntime;
  std::size_t tag;  // the index of the script's start tag
};

// The bar script elements of a page: the index of each one's start tag (its end tag follows)
// and its script's address. A script element the page ends in does not run.
std::vector<std::pair<std::size_t, std::string>> BarScripts(const std::string& page, const std::vector<HtmlTag>& tags) {
  std::vector<std::pair<std::size_t, std::string>> scripts;
  for (std::size_t k = 0; k + 1 < tags.size(); ++k) {
    const std::string source = BarScriptSource(page, tags[k]);
    if (!source.empty() && tags[k + 1].endTag && tags[k + 1].name == "script") scripts.emplace_back(k, source);
  }
  return scripts;
}

// The snippets in page of the bar whose script has that file name, in order.
std::vector<SnippetPlace> FindBarSnippets(const std::string& page, const std::vector<HtmlTag>& tags,
                                          const std::string& fileName) {
  std::vector<SnippetPlace> places;
  for (const auto& script : BarScripts(page, tags)) {
    if (ScriptFileName(script.second) != fileName) continue;
    const std::size_t k = script.first;
    const HtmlTag& tag = tags[k];
    const HtmlTag& close = tags[k + 1];
    SnippetPlace place{tag.start, close.end, tag.start, close.end, false, k};
    if (k >= 2 && tags[k - 1].endTag && tags[k - 1].name == "script" && IsRuntimeTag(tags[k - 2]) &&
        IsBlank(page, tags[k - 1].end, tag.start)) {
      place.start = tags[k - 2].start;
      place.withRuntime = true;
    }
    if (k + 3 < tags.size() && !tags[k + 2].endTag && tags[k + 2].name == "noscript" && tags[k + 3].endTag &&
        tags[k + 3].name == "noscript" && IsBlank(page, close.end, tags[k + 2].start) &&
        page.substr(tags[k + 2].textStart, tags[k + 2].textEnd - tags[k + 2].textStart).find("barwright") !=
            std::string::npos)
      place.end = tags[k + 3].end;
    places.push_back(place);
  }
  return places;
}

// What a snippet the program makes consists of: the menu runtime's tag (only in front of a bar
// script loaded by its src), the bar's script element, and an HTML editor's noscript picture.
struct SnippetParts {
  bool runtime = false;
  bool byText = false;  // the script writes the tags that load the bar (for an HTML editor)
  std::string source;   // the bar script's address; empty when the snippet loads none
  std::string noscript;
};

SnippetParts ReadSnippet(const std::string& snippet) {
  SnippetParts parts;
  const std::vector<HtmlTag> tags = ReadTags(snippet);
  for (std::size_t k = 0; k + 1 < tags.size(); ++k) {
    parts.source = BarScriptSource(snippet, tags[k]);
    if (parts.source.empty()) continue;
    parts.byText = !tags[k].Find("src");
    parts.runtime = !parts.byText && snippet.compare(0, sizeof kRuntimeTag - 1, kRuntimeTag) == 0;
    parts.noscript = snippet.substr(tags[k + 1].end);
    break;
  }
  return parts;
}

// The runtime's tag that goes in front of the bar's script tag: the runtime must run first,
// under the page's rules as the bar's script does. It takes the bar tag's nonce (a page whose
// policy allows only scripts of its nonce blocks any other), and its way of loading: behind a
// deferred bar the runtime is deferred too (deferred scripts run in the order of their tags);
// beside a bar loaded with async it is async too, and whichever comes first, the bar's script
// waits for the runtime to say it is there. A plain runtime would hold up the page the site
// owner let load on, though it would run in time.
std::string RuntimeTagFor(const std::string& page, const HtmlTag& barTag) {
  std::string tag = "<script src=\"quormenu.js\"";
  if (const HtmlAttribute* nonce = barTag.Find("nonce")) {
    // The value as written: character references read the same in the new tag.
    const std::string value = page.substr(nonce->valueStart, nonce->valueEnd - nonce->valueStart);
    if (value.find('"') == std::string::npos) {
      tag += " nonce=\"" + value + "\"";
    } else if (value.find('\'') == std::string::npos) {
      tag += " nonce='" + value + "'";
    } else {
      tag += " nonce=\"";
      for (char c : value) tag += c == '"' ? std::string("&quot;") : std::string(1, c);
      tag += "\"";
    }
  }
  if (barTag.Find("async")) tag += " async";
  else if (barTag.Find("defer")) tag += " defer";
  return tag + "></script>";
}

// Text for an attribute value that stood without quotes: quoted when it would not read back.
std::string UnquotedValue(const std::string& value) {
  return value.find_first_of(" \t\r\n\f\"'=<>`") == std::string::npos ? value : "\"" + value + "\"";
}

// The bar's snippet at place as a new save leaves it. The site owner's hand stays on it: the
// attributes of its tags (defer, async, data- ones), their case and quotes, the blanks between
// them and a noscript picture are kept, and only what the save must change is changed: the
// address of the bar's script when it has moved, the runtime's tag when the bar gained or lost
// its menus. A snippet of the other form (loaded by src or written by its text) is the
// program's own choice for the HTML editor in use: the new one replaces it whole.
std::string UpdatedSnippet(const std::string& page, const std::vector<HtmlTag>& tags, const SnippetPlace& place,
                           const SnippetParts& parts, const std::string& snippet,
                           const std::vector<std::string>& pageFolder) {
  const HtmlTag& tag = tags[place.tag];
  const HtmlAttribute* src = tag.Find("src");
  if ((src == nullptr) != parts.byText) return snippet;
  std::string script = page.substr(place.scriptStart, place.scriptEnd - place.scriptStart);
  // An address that still leads to the script stays as the site owner wrote it, with its query
  // (a version that defeats caches, say), fragment and spelling.
  if (!SameScript(BarScriptSource(page, tag), parts.source, pageFolder)) {
    std::size_t from, to;
    std::string value = parts.source;
    if (src) {
      from = src->valueStart - place.scriptStart;
      to = src->valueEnd - place.scriptStart;
      if (!src->quoted) value = UnquotedValue(value);
    } else {
      // Where BarScriptSource read the address: the last src="..." of the script's text.
      const std::size_t text = tag.textStart - place.scriptStart;
      from = script.rfind("src=\"", tag.textEnd - place.scriptStart);
      if (from == std::string::npos || from < text) return snippet;
      from += 5;
      to = script.find('"', from);
      if (to == std::string::npos) return snippet;
    }
    script.replace(from, to - from, value);
  }
  std::string before = page.substr(place.start, place.scriptStart - place.start);
  if (!parts.runtime) {
    before.clear();
  } else if (!place.withRuntime) {
    // A runtime the page loads earlier (in its head, say) serves the bar; otherwise it goes in
    // just before the bar's script.
    bool earlier = false;
    for (const HtmlTag& t : tags)
      if (t.start < place.scriptStart && IsRuntimeTag(t)) earlier = true;
    if (!earlier) before = RuntimeTagFor(page, tag);
  }
  const std::string after =
      parts.noscript.empty() ? page.substr(place.scriptEnd, place.end - place.scriptEnd) : parts.noscript;
  return before + script + after;
}

}  // namespace

std::size_t FindBodyContentStart(const char* page, std::size_t size) {
  std::size_t at = std::string::npos;
  ScanHtmlTags(page, size, [&at](const HtmlTag& tag) {
    if (tag.endTag || tag.name != "body") return true;
    at = tag.end;
    return false;
  });
  return at;
}

bool PageHasBarScript(const std::string& page, const CString& source, const CString& pageFolder) {
  const std::string wanted = source.GetString();
  // Without a folder the addresses start from one of their own, which no ".." leaves.
  const std::vector<std::string> folder =
      pageFolder.IsEmpty() ? std::vector<std::string>{"\x01"} : FolderSegments(pageFolder.GetString());
  for (const auto& script : BarScripts(page, ReadTags(page)))
    if (SameScript(script.second, wanted, folder)) return true;
  return false;
}

bool InsertSnippetIntoPage(const CString& pagePath, const CString& snippet, InsertResult* why) {
  InsertResult dummy;
  InsertResult& result = why ? *why : dummy;
  result = InsertResult::kUnreadable;
  // (Looked at before it is read: the page is replaced only while it holds what was read.)
  const FileSystem::FileLook look = FileSystem::LookAtFile(pagePath);
  std::string page;
  if (!FileSystem::ReadWholeFile(pagePath, page)) return false;
  if (page.empty()) {
    result = InsertResult::kNoPlace;  // (no body to put the bar into)
    return false;
  }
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

  // The bar's earlier snippets, as the browser runs them: a tag in a comment, an attribute
  // value, a textarea or a script's text is none. The first takes the new snippet where it
  // stands (a save from another folder changes its script's address); any further one goes:
  // two copies of one bar are two sets of the same element ids, and menus that open under
  // each other.
  const std::string text = snippet.GetString();
  const std::vector<HtmlTag> tags = ReadTags(page);
  const SnippetParts parts = ReadSnippet(text);
  const std::vector<SnippetPlace> places =
      parts.source.empty() ? std::vector<SnippetPlace>() : FindBarSnippets(page, tags, ScriptFileName(parts.source));
  std::string changed;
  result = InsertResult::kInserted;
  if (places.empty()) {
    // The page keeps its own line ends; the snippet takes the page's first one (CR LF when none).
    const std::size_t lf = page.find('\n');
    const char* lineEnd = (lf == std::string::npos || (lf > 0 && page[lf - 1] == '\r')) ? "\r\n" : "\n";
    changed = page.substr(0, at) + text + lineEnd + page.substr(at);
  } else {
    const SnippetPlace& first = places.front();
    const std::string old = page.substr(first.start, first.end - first.start);
    const std::string put =
        EqualsNoCase(old, text)
            ? old
            : UpdatedSnippet(page, tags, first, parts, text, FolderSegments(CFileUtils::GetFolder(pagePath).GetString()));
    if (put == old && places.size() == 1) return true;
    std::size_t from = 0;
    for (std::size_t p = 0; p < places.size(); ++p) {
      std::size_t start = places[p].start, end = places[p].end;
      changed += page.substr(from, start - from);
      if (p == 0) {
        changed += put;
      } else if ((start == 0 || page[start - 1] == '\n') && end < page.size()) {
        // A removed snippet that had a line of its own takes its line end with it.
        if (page[end] == '\r' && end + 1 < page.size() && page[end + 1] == '\n') end += 2;
        else if (page[end] == '\n') ++end;
      }
      from = end;
    }
    changed += page.substr(from);
  }

  // The user's page is replaced only by a complete new copy: a full disk keeps it as it was.
  if (!FileSystem::WriteWholeFile(pagePath, changed.data(), changed.size(), look)) {
    result = InsertResult::kUnwritable;
    return false;
  }
  return true;
}

bool IsWebPageName(const CString& pathOrName) {
  const int slash = std::max(pathOrName.ReverseFind('\\'), pathOrName.ReverseFind('/'));
  const CString name = pathOrName.Mid(slash + 1);
  const int dot = name.ReverseFind('.');
  if (dot < 0) return false;
  const CString extension = name.Mid(dot + 1);
  return extension.CompareNoCase("htm") == 0 || extension.CompareNoCase("html") == 0;
}

bool WriteNavBarIntoPage(CNavBar& bar, const CString& pagePath, const CString& scriptPath, CString* failedCopy,
                         SaveFileFailure* failure) {
  const CString folder = CFileUtils::GetFolder(pagePath);
  if (failedCopy) failedCopy->Empty();
  if (failure) *failure = SaveFileFailure();
  // A failed write names the file that failed (the page, or the background picture a new page
  // takes) and what happened to it; what the page's text held is said of the page.
  FileSystem::ClearLastWriteFailure();
  const auto fail = [&](unsigned message, bool written) {
    CString path = pagePath;
    if (written) {
      const FileSystem::WriteFailureReport& last = FileSystem::LastWriteFailure();
      if (!last.path.IsEmpty()) path = last.path;
      message = FileSystem::FailedWriteMessage(path, message);
    }
    if (failure) {
      failure->message = message;
      failure->path = path;
    } else if (message == kMsgSnippetFailed) {
      GetNavBarServices().ReportError(kMsgSnippetFailed);
    } else {
      GetOptionsServices().InformWarningWithPath(message, path);
    }
    return false;
  };
  const CString snippet = bar.HasMenus() ? MakeMenuScriptTag(scriptPath, folder, CString(), failedCopy)
                                         : MakeNavBarScriptTag(scriptPath, folder, CString());
  if (snippet.IsEmpty()) return fail(kMsgSnippetFailed, false);
  if (!IsWebPageName(pagePath)) return true;
  if (!CFileUtils::FileExists(pagePath)) return WriteNewNavBarPage(pagePath, snippet) || fail(kMsgPageNotCreated, true);
  InsertResult why;
  if (InsertSnippetIntoPage(pagePath, snippet, &why)) return true;
  if (why == InsertResult::kUnicode) return fail(kMsgPageIsUnicode, false);
  if (why == InsertResult::kNoPlace) return fail(kMsgPageHasNoBody, false);
  // A page that could not be read had nothing inserted into it, or attempted.
  if (why == InsertResult::kUnreadable) return fail(kMsgPageNotRead, false);
  return fail(kMsgPageNotChanged, why == InsertResult::kUnwritable);
}

void SetPreviewCounter(int value) { g_previewCounter = value; }

bool MakeNavBarPreviewPaths(CString& name, CString& pagePath) {
  CString base = CFileUtils::RemoveExtension(CFileUtils::GetFileName(name));
  MakeScriptIdentifier(base);
  if (g_previewCounter < 0) {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    g_previewCounter = std::rand() % 100;
  }
  // A folder of this run's own below "QBW": the files the earlier previews wrote are cleared
  // before each preview; another running program's folder, or anything else there, stays.
  const CString folder = PreviewFolder();
  name = MakeOutputPath(folder, base, g_previewCounter, "js");
  pagePath = MakeOutputPath(folder, base, g_previewCounter, "htm");
  FileSystem::ClearRunFolder(folder, false);
  g_previewCounter = g_previewCounter % 100 + 1;
  return true;
}

void ClearPreviewFolder() { FileSystem::ClearRunFolder(PreviewFolder(), true); }

void ClearGonePreviewFolders() {
  FileSystem::ClearGoneRunFolders(CFileUtils::WithBackslash(CFileUtils::GetSystemTempPath()) + "QBW");
}

bool ContainsPagePath(const std::vector<NavBarPageEntry>& list, const CString& path, int count) {
  const std::size_t limit = count < 0 ? list.size() : std::min(list.size(), static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < limit; ++i)
    if (list[i].path.CompareNoCase(path) == 0) return true;  // one file, however its name is cased
  return false;
}

#include "navbar/WebText.h"

#include <cstdio>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "util/FileUtils.h"
#include "util/TextFilters.h"

namespace {

#ifndef _WIN32
// Windows-1252 from 0x80 to 0x9F, the code page the portable build stands in for; above that
// the code page is Latin-1, whose bytes are their own code points. The five bytes the code page
// leaves undefined map to the control code of the same number, as the system's conversion does.
const unsigned short kCodePage1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
#endif

// The text in UTF-16 as the program's code page reads it: the script may end up on a page of
// any charset, where only an escape keeps a character what the user typed.
std::vector<unsigned> ToCodePoints(const CString& text) {
  std::vector<unsigned> units;
  const int length = text.GetLength();
  if (length == 0) return units;
#ifdef _WIN32
  const int count = ::MultiByteToWideChar(CP_ACP, 0, text.GetString(), length, nullptr, 0);
  if (count > 0) {
    std::vector<wchar_t> wide(static_cast<size_t>(count));
    ::MultiByteToWideChar(CP_ACP, 0, text.GetString(), length, wide.data(), count);
    for (wchar_t unit : wide) units.push_back(static_cast<unsigned short>(unit));
    return units;
  }
#endif
  for (int i = 0; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
#ifndef _WIN32
    if (byte >= 0x80 && byte < 0xA0) {
      units.push_back(kCodePage1252High[byte - 0x80]);
      continue;
    }
#endif
    units.push_back(byte);
  }
  return units;
}

void AppendUnicodeEscape(CString& result, unsigned unit) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04X", unit & 0xFFFF);
  result += escape;
}

}  // namespace

CString EscapeScriptString(const CString& text) {
  CString result;
  const std::vector<unsigned> units = ToCodePoints(text);
  for (size_t i = 0; i < units.size(); ++i) {
    const unsigned c = units[i];
    if (c >= 0x80) {
      AppendUnicodeEscape(result, c);
      continue;
    }
    switch (c) {
      case '\\': result += "\\\\"; break;
      case '"': result += "\\\""; break;
      case '\'': result += "\\'"; break;
      case '\r': result += "\\r"; break;
      case '\n': result += "\\n"; break;
      case '/':
        // "</script" in any case would end the script element the text stands in.
        result += (i > 0 && units[i - 1] == '<') ? "\\/" : "/";
        break;
      default: result += static_cast<char>(c);
    }
  }
  return result;
}

CString EscapeScriptRegex(const CString& text) {
  CString result;
  for (const unsigned c : ToCodePoints(text)) {
    if (c >= 0x80) {
      AppendUnicodeEscape(result, c);
    } else if (c == '\r') {
      result += "\\r";
    } else if (c == '\n') {
      result += "\\n";
    } else {
      if (c != 0 && std::strchr("\\^$.|?*+()[]{}/'\"", static_cast<int>(c))) result += '\\';
      result += static_cast<char>(c);
    }
  }
  return result;
}

CString ScriptFolderProbe(const CString& scriptName) {
  return "var me=document.currentScript;if(!me&&document.getElementsByTagName){"
         "var ss=document.getElementsByTagName(\"script\");for(var si=ss.length-1;si>=0&&!me;si--)"
         "if(/(^|\\/)" +
         EscapeScriptRegex(scriptName) +
         "$/i.test((ss[si].getAttribute(\"src\")||\"\").replace(/[?#].*$/,\"\")))me=ss[si];}"
         "var loc=me?(me.getAttribute(\"src\")||\"\").replace(/[?#].*$/,\"\").replace(/[^\\/]*$/,\"\"):\"\";\r\n";
}

CString PathToURL(const CString& original) {
  // Unreserved characters, sub-delimiters and the separators of a path keep their place; the
  // URL goes into an HTML attribute, where a slash stays a slash. The apostrophe would end a CSS
  // url('...') or a single-quoted script string, and '&' may start a character reference in an
  // attribute: both are encoded, which any server reads back the same. Browsers read a percent-encoded
  // path as UTF-8 whatever the page's charset, so a character beyond ASCII is encoded as its
  // UTF-8 bytes, not as the code page's byte.
  static const char kKept[] = "/:!$()*+,;=@-._~";
  // The web output's filter first: backslashes as slashes, the characters no URL of a page holds
  // as "_"; the encoding below then takes what is left.
  CString path = original;
  MakeSafeUrl(path);
  const bool unc = original.GetLength() > 1 && original[0] == '\\' && original[1] == '\\';
  CString url;
  if (unc)
    url = "file:";
  else if (CFileUtils::IsAbsolutePath(original))
    url = "file:///";
  const auto escape = [&url](unsigned byte) {
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", byte & 0xFF);
    url += escaped;
  };
  const std::vector<unsigned> units = ToCodePoints(path);
  for (std::size_t i = 0; i < units.size(); ++i) {
    unsigned c = units[i];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        (c != 0 && c < 0x80 && std::strchr(kKept, static_cast<int>(c)) != nullptr)) {
      url += static_cast<char>(c);
    } else if (c < 0x80) {
      escape(c);
    } else {
      // A pair of surrogates is one character; a lone one cannot be encoded and stands as U+FFFD.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;
      }
      if (c < 0x800) {
        escape(0xC0 | (c >> 6));
      } else if (c < 0x10000) {
        escape(0xE0 | (c >> 12));
        escape(0x80 | ((c >> 6) & 0x3F));
      } else {
        escape(0xF0 | (c >> 18));
        escape(0x80 | ((c >> 12) & 0x3F));
        escape(0x80 | ((c >> 6) & 0x3F));
      }
      escape(0x80 | (c & 0x3F));
    }
  }
  return url;
}

// '&' goes first: a text typed as "AT&amp;T" must show as typed, not as "AT&T".
CString EscapeHTMLAttribute(const CString& text) {
  CString result = text;
  result.Replace("&", "&amp;");
  result.Replace("\"", "&#34;");
  return result;
}

CString EscapeMenuText(const CString& text) {
  CString result = text;
  result.Replace("&", "&amp;");
  result.Replace("\"", "&#34;");
  result.Replace("<", "&lt;");
  result.Replace(">", "&gt;");
  return result;
}

CString NormalizeNavBarLink(const CString& link, const CString& pageFolder) {
  CString result = link;
  BOOL hasScheme = FALSE;
  if (CFileUtils::IsURL(result, &hasScheme)) {
    if (!hasScheme) result = "http://" + result;
  } else if (CFileUtils::IsAbsolutePath(result)) {
    // A path the program made absolute becomes a file URL through the pages' one encoder; a
    // link the user typed is left as typed (it may be percent-encoded already).
    const CString relative = CFileUtils::MakeRelativePath(result, pageFolder);
    result = relative.IsEmpty() ? PathToURL(result) : relative;
  }
  // A link to a page or a file goes through the web output's filter; a script link is script
  // text, which the writers escape as such.
  if (result.Left(11).CompareNoCase("javascript:") == 0)
    result.Replace('\\', '/');
  else
    MakeSafeUrl(result);
  return result;
}

bool IsScriptOrURLLink(const CString& link) {
  // A file URL (a page on another drive) is complete as it stands, like any other URL.
  return CFileUtils::IsURL(link) || link.Left(11).CompareNoCase("javascript:") == 0 ||
         link.Left(5).CompareNoCase("file:") == 0;
}

/*
 * Builds an HTML page around a graphic, an empty backdrop or a snippet of markup, writes it to
 * disk and passes its path to an opener. WriteAndOpen drives this: BuildHTML assembles the common
 * frame, and each page class fills the middle through WriteGraphic. Building the text has a side
 * effect, since Picture copies image files into the page's folder. The charset is chosen last,
 * from the finished text.
 */
#include "navbar/BrowserPreviewPage.h"

#include <cstdio>
#include <exception>

#ifdef _WIN32
#include <windows.h>
#endif

#include "util/FilePlatform.h"
#include "util/ReplacingWriter.h"
#include "util/FileUtils.h"
#include "document/OptionsServices.h"
#include "navbar/NavBarServices.h"
#include "navbar/WebText.h"

namespace {

// Shared by all pages. While it is null, WriteAndOpen still writes the page and answers true, but
// nothing is opened.
PreviewPageOpener g_opener = nullptr;

// "Failed to create the HTML file\n%s"
constexpr unsigned kMsgPageNotWritten = 32954;

// The logos link to these pages.
const char kProductPage[] = "https://www.barwright.example/";
const char kMakerPage[] = "https://www.quor.example/";

// The page's look, all of it here: the page is HTML of today, without presentational attributes.
const char kStyleSheet[] =
    "\t<style>\r\n"
    "\t\tbody {\r\n\t\t\tbackground-color: #d0d0d0;\r\n\t\t\tmargin: 20px 30px;\r\n\t\t}\r\n"
    "\t\th1 {\r\n\t\t\tfont-family: Verdana, sans-serif;\r\n\t\t\tfont-weight: normal;\r\n\t\t\tfont-size: 20pt;\r\n"
    "\t\t\ttext-align: center;\r\n\t\t}\r\n"
    "\t\th2 {\r\n\t\t\tfont-family: Verdana, sans-serif;\r\n\t\t\tfont-weight: bold;\r\n\t\t\tfont-size: 12pt;\r\n"
    "\t\t\tmargin: 0px;\r\n\t\t\ttext-align: center;\r\n\t\t}\r\n"
    "\t\t.itemtitle {\r\n\t\t\tfont-family: Verdana, sans-serif;\r\n\t\t\tfont-weight: bold;\r\n\t\t\tfont-size: 10pt;\r\n"
    "\t\t\ttext-align: left;\r\n\t\t\tvertical-align: top;\r\n\t\t}\r\n"
    "\t\t.itemvalue {\r\n\t\t\tfont-family: Verdana, sans-serif;\r\n\t\t\tfont-weight: normal;\r\n\t\t\tfont-size: 10pt;\r\n"
    "\t\t\tvertical-align: top;\r\n\t\t}\r\n"
    "\t\ttable.header, table.toplevelwithborder, table.info, table.rows {\r\n\t\t\twidth: 100%;\r\n\t\t}\r\n"
    "\t\ttable.toplevelwithborder {\r\n\t\t\tborder: 1px solid black;\r\n\t\t}\r\n"
    "\t\ttable.infotablecontainer {\r\n\t\t\tborder: 1px solid black;\r\n\t\t\tbackground-color: #d2cfdf;\r\n"
    "\t\t\twidth: 100%;\r\n\t\t\theight: 100%;\r\n\t\t}\r\n"
    "\t\ttd.nopadding {\r\n\t\t\tpadding: 0px;\r\n\t\t}\r\n"
    "\t\ttd.logo {\r\n\t\t\tpadding: 0px;\r\n\t\t\tline-height: 0;\r\n\t\t}\r\n"
    "\t\ttd.graphic {\r\n\t\t\tpadding: 0px;\r\n\t\t\ttext-align: center;\r\n\t\t\tvertical-align: middle;\r\n\t\t}\r\n"
    "\t\ttd.graphic table {\r\n\t\t\tmargin-left: auto;\r\n\t\t\tmargin-right: auto;\r\n\t\t}\r\n"
    "\t\ttd.infotablecontainer {\r\n\t\t\tpadding: 0px;\r\n\t\t\twidth: 48%;\r\n\t\t\theight: 100%;\r\n"
    "\t\t\tvertical-align: top;\r\n\t\t}\r\n"
    "\t\ttd.section {\r\n\t\t\tvertical-align: top;\r\n\t\t}\r\n"
    "\t\ttd.gap {\r\n\t\t\tpadding: 0px;\r\n\t\t\twidth: 4%;\r\n\t\t}\r\n"
    "\t\timg {\r\n\t\t\tborder: 0;\r\n\t\t}\r\n"
    "\t\tdiv.caption {\r\n\t\t\ttext-align: center;\r\n\t\t}\r\n"
    "\t</style>\r\n";

// The charset the page is written in: the program's code page, which ASCII text leaves free to
// be read as UTF-8.
CString PageCharset(const CString& text) {
  // One byte from 0x80 up settles the question and ends the loop. The cast matters where char is
  // signed: the byte 0xE9 would be -23 there and pass for ASCII.
  bool ascii = true;
  for (int i = 0; i < text.GetLength() && ascii; ++i) ascii = static_cast<unsigned char>(text[i]) < 0x80;
  if (ascii) return "utf-8";
#ifdef _WIN32
  const unsigned codePage = ::GetACP();
  // These code pages have charset names of their own. The others follow one pattern, so 1252 gives
  // "windows-1252".
  switch (codePage) {
    case 932: return "shift_jis";
    case 936: return "gbk";
    case 949: return "euc-kr";
    case 950: return "big5";
    case 65001: return "utf-8";
    default: break;
  }
  CString name;
  name.Format("windows-%u", codePage);
  return name;
#else
  return "windows-1252";
#endif
}

}  // namespace

void SetPreviewPageOpener(PreviewPageOpener opener) { g_opener = opener; }

// A COLORREF keeps red in its lowest byte while HTML writes red first, so the bytes are taken from
// the bottom up: 0x00DFCFD2 gives "#d2cfdf". Bits above the lowest 24 are ignored.
CString FormatHTMLColour(COLORREF colour) {
  CString text;
  text.Format("#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  return text;
}

namespace {

// Copies source to target unless target exists already; true when target is there afterwards.
bool CopyOnce(const CString& source, const CString& target) {
  // Opening for reading serves as the test for existence. It also covers a picture that already
  // lies in the page's folder, which would otherwise be copied onto itself.
  if (std::FILE* existing = FileSystem::OpenStream(target, "rb")) {
    std::fclose(existing);
    return true;
  }
  return FileSystem::CopyWholeFile(source, target);
}

}  // namespace

// Answers the address for an img tag, or an empty string for an empty path. A relative path, such
// as those of the logos, is taken from the program's root path.
CString CBrowserPreviewPage::Picture(const CString& path) const {
  if (path.IsEmpty()) return CString();
  CString full = path;
  if (!CFileUtils::IsAbsolutePath(full)) full = CFileUtils::WithBackslash(GetNavBarServices().GetRootPath()) + full;
  // Beside the page, by name: a browser may run outside the system whose drive paths the
  // program sees, and follows only what is relative to the page.
  const CString name = CFileUtils::GetFileName(full);
  const CString folder = CFileUtils::GetFolder(GetPath());
  // For a page in C:\Temp, the picture C:\Site\a.png is copied to C:\Temp\a.png and addressed by
  // its bare name. When the page has no folder or the copy fails, the address is made from the
  // full path instead.
  if (!folder.IsEmpty() && CopyOnce(full, CFileUtils::WithBackslash(folder) + name)) return PathToURL(name);
  return PathToURL(full);
}

CString CBrowserPreviewPage::GetTitle() const { return PreviewString(33245, "Quor Bar Wright Browser Preview"); }

CString CBrowserPreviewPage::GetHeading() const { return PreviewString(33246, "Browser Preview"); }

// n is the indentation of the outer table, and both sections start at n + 3, one level inside
// their cells. The style sheet gives the two cells 48% each and the gap 4%, which fills the row.
CString CBrowserPreviewPage::WriteInfo(int n) const {
  return Indent(n, "<table class=\"info\" role=\"presentation\">") + Indent(n + 1, "<tr>") +
         Indent(n + 2, "<td class=\"infotablecontainer\">") + CFileInfoSection(m_info).Write(n + 3) +
         Indent(n + 2, "</td>") + Indent(n + 2, "<td class=\"gap\"></td>") +
         Indent(n + 2, "<td class=\"infotablecontainer\">") + CDownloadTimesSection(m_info.fileSize).Write(n + 3) +
         Indent(n + 2, "</td>") + Indent(n + 1, "</tr>") + Indent(n, "</table>");
}

CString CBrowserPreviewPage::BuildHTML() const {
  // Built before the head, although it follows it in the page, because the charset named in the
  // head depends on the text of both.
  CString body =
      Indent(1, "<body>") + Indent(2, "<header>") + Indent(2, "<table class=\"header\" role=\"presentation\">") + Indent(3, "<tr>") +
      Indent(4, "<td class=\"logo\" style=\"width:128px\">") + Indent(5, CString("<a href=\"") + kProductPage + "\">") +
      Indent(6, "<img src=\"" + Picture("SysResources\\Graphics\\BarwrightLogo.png") +
                    "\" width=\"128\" height=\"48\" alt=\"Barwright\">") +
      Indent(5, "</a>") + Indent(4, "</td>") + Indent(4, "<td>") + Indent(5, "<h1>" + GetHeading() + "</h1>") +
      Indent(4, "</td>") + Indent(4, "<td class=\"logo\" style=\"width:131px\">") +
      Indent(5, CString("<a href=\"") + kMakerPage + "\">") +
      Indent(6, "<img src=\"" + Picture("SysResources\\Graphics\\QuorLogo.png") +
                    "\" width=\"131\" height=\"46\" alt=\"Quor\">") +
      Indent(5, "</a>") + Indent(4, "</td>") + Indent(3, "</tr>") + Indent(2, "</table>") + Indent(2, "</header>") +
      Indent(2, "<main>") + Indent(2, "<br>");
  // The backdrop is set on the table around the graphic, so it shows through wherever the cell's
  // content leaves room.
  CString backdrop = "background-color:" + GetBackgroundColour();
  const CString image = GetBackgroundImage();
  // Without an image the property is left out altogether. The address stands in single quotes
  // because the style attribute around it uses double ones.
  if (!image.IsEmpty()) backdrop += ";background-image:url('" + image + "')";
  body += Indent(2, "<table class=\"toplevelwithborder\" role=\"presentation\" style=\"" + backdrop + "\">") +
          Indent(3, "<tr>") + Indent(4, "<td class=\"graphic\">") + WriteGraphic(4) + Indent(4, "</td>") +
          Indent(3, "</tr>") + Indent(2, "</table>");
  // The caption goes in as it is, like the title and the heading, so GetCaption must answer text
  // that is ready for HTML.
  body += Indent(2, "<div class=\"caption itemvalue\">" + GetCaption() + "</div>") +
          Indent(2, "<br>");
  body += WriteInfo(2) + Indent(2, "</main>") + Indent(1, "</body>") + Indent(0, "</html>");
  const CString head = Indent(2, "<title>" + GetTitle() + "</title>") +
                       Indent(2, "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">") +
                       kStyleSheet;
  // The charset line stands ahead of the title, so that a browser knows the encoding before it
  // meets text that depends on it. PageCharset need not see the lines added here, since they are
  // plain ASCII.
  return Indent(0, "<!DOCTYPE html>") + Indent(0, "<html lang=\"en\">") + Indent(1, "<head>") +
         Indent(2, "<meta charset=\"" + PageCharset(head + body) + "\">") + head + Indent(1, "</head>") + body;
}

bool CBrowserPreviewPage::WriteAndOpen() const {
  const CString path = GetPath();
  // Forgets any earlier failure, so that the report read below can only stem from this attempt.
  FileSystem::ClearLastWriteFailure();
  bool ok = false;
  {
    // The writer lives in a block of its own and is destroyed before a warning appears or the page
    // is opened.
    FileSystem::ReplacingWriter file(path);
    try {
      ok = file.Write(BuildHTML());
    } catch (const std::exception&) {
      // An exception while building or writing the page counts as a failed write: Commit is
      // skipped and the user gets the same kind of warning.
      ok = false;
    }
    ok = ok && file.Commit();
  }
  if (!ok) {
    // Why it failed (a full disk, a locked file) when the writer knows.
    const FileSystem::WriteFailureReport& failure = FileSystem::LastWriteFailure();
    // An empty path means that no cause was recorded, so the general message names the page.
    // Otherwise the message is made for the recorded failure and names its path.
    if (failure.path.IsEmpty())
      GetOptionsServices().InformWarningWithPath(kMsgPageNotWritten, path);
    else
      GetOptionsServices().InformWarningWithPath(FileSystem::FailedWriteMessage(failure.path, kMsgPageNotWritten),
                                                 failure.path);
    return false;
  }
  // Reached only after a successful Commit, so the opener is not called for a page that could not
  // be written.
  if (g_opener) g_opener(path);
  return true;
}

CString CGraphicPreviewPage::WriteGraphic(int indent) const {
  // A file name may contain characters such as an ampersand that have a meaning in HTML, so it is
  // escaped for the alt attribute. The address comes from Picture, which also places a copy of the
  // file beside the page.
  return Indent(indent, "<br><br><img src=\"" + Picture(m_info.path) + "\" alt=\"" +
                            EscapeHTMLAttribute(CFileUtils::GetFileName(m_info.path)) + "\"><br><br><br>");
}

CString CBackgroundPreviewPage::WriteGraphic(int indent) const {
  // Only line breaks: they give the cell its height, so that the colour or image set on the
  // surrounding table can be seen.
  return Indent(indent, "<br><br><br><br><br><br><br><br><br><br>");
}

CString CNavBarPreviewPage::WriteGraphic(int indent) const {
  // The snippet is markup and goes in unescaped, so it must be complete HTML that can stand inside
  // a table cell. Any non-ASCII text in it also decides the page's charset.
  return Indent(indent, "<br><br>" + m_snippet + "<br><br><br>");
}

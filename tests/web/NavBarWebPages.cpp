// Writes navigation bar pages for the browser tests into a folder:
//   rollover-h.html  a row with end caps and the Over state
//   rollover-v.html  a column with end caps, the Over and Selected states
//   rollover-here.html a row with the Over state and no Selected state whose first button
//                    leads to the page itself
//   menu.html        a row whose buttons have menus two levels deep
//   menuv.html       a column of the same, menus opening to the right, unfolding
//   derived.html     the row of menus with the menu colours derived from a pink button colour
//   names-*.html     a picture and a bar script named beyond ASCII, on a UTF-8 and a
//                    windows-1252 page
//   clash.html       the row of menus and the row of rollovers on a page whose own script has
//                    the names "loc", "tr", "animate", "menu", "frames", "clicked" and "gtype"
//   legacy.html      a menu script as older versions wrote it (the page's "loc", animate()),
//                    run by today's runtime that a later save copied beside it
//   stacking.html    the row of menus under a page's fixed header and side bar of high
//                    z-index (as the common toolkits give their fixed bars)
//   defer.html       the row of menus loaded with defer, the column of rollovers inserted by
//                    another script once the page has loaded, each between two paragraphs
//   async.html       the column of menus loaded with async, its runtime coming only later
//   globals-*.html   one bar each (menus, rollovers) on a page that notes the names of its
//                    scope before and after
//   resaved.html     the row of menus and the row of rollovers with defer, async and data-
//                    attributes added by hand, saved into the page again from their new places
//   fixed-header.html the row of menus and the row of rollovers in a fixed header at the top of
//                    a page that scrolls, the column of menus in a box that scrolls by itself
//   no-runtime.html  bars of menus on a page that never loads their runtime
//   nonce-*.html     the row of menus (defer) and the column of menus (async) on pages whose
//                    policy runs only scripts of its nonce, saved into them again
//   edge.html        the row of menus at the window's top left corner
//   seethrough-*.html rows of menus whose colours are derived from a button colour, seen
//                    through (0, 10, 30, 70 %) on a light and a dark page
//   edges.html       bars of menus at the window's right and bottom edges
//   under-*.html     the row of menus in a page's content below a fixed and a sticky header
//   host/*.html      a row of menus and a row of rollovers saved into "host/bw/", on pages of
//                    "host/" that hold scripts of their own of the bars' names before the bars
//                    (other.html) or tags with a query and a fragment (query.html)
//   keys.html        the row of menus on a page whose own key handlers turn to another chapter
//                    on every arrow key, Home, End and Esc, noting every key they see
//   phone.html       the row of menus far down and to the right on a page wider than a phone
//   phone-column.html the column of menus at the left of a page made for phones
//   offscreen.html   the row of menus in a side bar the page has slid out of the window
//   preview-menu.htm the browser preview page of the row of menus
//   matte-*.html     a library button with the default soft shadow, saved as a transparent
//                    GIF through the program's single-graphic export, in the browser preview
//                    page over a page colour (see kMattePages)
// Usage: navbar_web_pages <output folder> <program root>. The bars' images are small
// single-colour GIFs so that every name the scripts ask for exists.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "util/FileUtils.h"
#include "util/TextFilters.h"
#include "bitmap/BitmapExporter.h"
#include "bitmap/BitmapServices.h"
#include "bitmap/ExportBitmap.h"
#include "bitmap/SoftShadow.h"
#include "bitmap/TessroContextConversion.h"
#include "bitmap/bitmapmanip.h"
#include "components/stylekit/StyleEngine.h"
#ifdef BW_HAVE_FREETYPE
#include "components/vector/FreeTypeGlyphSource.h"
#endif
#include "document/DocumentFiles.h"
#include "document/OptionsExportRecord.h"
#include "navbar/BrowserPreviewPage.h"
#include "navbar/MenuScript.h"
#include "navbar/NavBarHTML.h"
#include "navbar/NavBarScript.h"
#include "navbar/WebText.h"
#include "raster/Tessro.h"
#include "tests/navbar/FakeNavBarServices.h"

namespace {

// Paths as the program writes them: backslashes, read back as "/" by the host build.
CString ProgramPath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path.c_str();
}

class PageServices : public CFakeNavBarServices {
 public:
  CString root;
  CString GetRootPath() override { return root; }
};

void Image(const CString& folder, const CString& name, int shade) {
  WriteSeparatorGif(folder + name + ".gif", shade, 255 - shade, 128);
}

// Loads end caps into the bar, as a bar read from its style files has them.
bool AddCaps(PageServices& services, CNavBar& bar) {
  COptions record;
  services.MakeTemplateRecord(record, 0x10);
  for (const char* name : {"E_off.qtw", "E_left.qtw", "E_right.qtw"})
    if (!record.SaveStyleFile(services.Path(name))) return false;
  CString html;
  html.Format("E%c%u", kNavBarSeparator, 2u | 8u | 0x40u | (3u << 16));
  return bar.LoadFromTemplate(html, services.Path("E_off.qtw"), nullptr, CString(), 1, 0) == 1 && bar.HasCaps();
}

bool Buttons(CNavBar& bar, const std::vector<CString>& texts, const std::vector<CString>& links) {
  std::vector<CString> alts(texts.size(), "(Button Name)"), targets(texts.size());
  if (bar.SetButtons(texts, links, alts, targets) != 1) return false;
  for (int i = 0; i < bar.GetButtonCount(); ++i) bar.GetButton(i)->CreateFilled(100 + 10 * i, 24, 1);
  return true;
}

void States(CNavBar& bar, bool over, bool selected) {
  bar.SetStateEnabled(0, 1);
  bar.SetStateEnabled(1, over);
  bar.SetStateEnabled(2, 0);
  bar.SetStateEnabled(3, selected);
}

void ButtonImages(CNavBar& bar, const CString& folder, const CString& base, bool over, bool selected) {
  for (int i = 0; i < bar.GetButtonCount(); ++i) {
    CString name;
    name.Format("%s_b%d", base.GetString(), i + 1);
    Image(folder, name, 10);
    if (over) Image(folder, name + "_over", 100);
    if (selected) Image(folder, name + "_on", 200);
  }
  if (bar.HasCaps())
    for (int cap = 0; cap < 2; ++cap) Image(folder, base + GetCapSuffix(cap, bar.IsVertical()), 50);
}

// A bar of three buttons with the Over state; `first` is the first button's link.
bool RolloverPage(PageServices& services, const CString& out, const char* page, const CString& base,
                  const char* first, bool vertical, bool selected) {
  CNavBar& bar = services.bar;
  if (!AddCaps(services, bar)) return false;
  bar.SetVertical(vertical);
  bar.SetButtonSpacing(2);
  States(bar, true, selected);
  if (!Buttons(bar, {"Home", "News", "Contact"}, {first, "news.html", "javascript:;"})) return false;
  bar.GetButton(0)->SetStateComparison(2);  // Selected differs from Over
  const CString script = out + "js\\" + base + ".js";
  CFileUtils::CreateFolder(script, TRUE);
  if (!WriteNavBarScript(bar, script, base, false, out)) return false;
  ButtonImages(bar, out + "js\\", base, true, selected);
  return WriteNewNavBarPage(out + page, MakeNavBarScriptTag(script, out, CString()));
}

// The menus of the bars of menus: the first button's two levels deep with a separator, the
// second's one entry.
void AddMenus(CNavBar& bar) {
  CNavBarMenuItem* tools = bar.GetButton(0)->AppendChild(nullptr);
  tools->SetText("Tools");
  tools->SetURL("tools.html", false);
  for (const char* text : {"Hammer", "Saw <fine>"}) {
    CNavBarMenuItem* item = tools->AppendChild(nullptr);
    item->SetText(text);
    item->SetURL("javascript:;", false);
  }
  bar.GetButton(0)->AppendChild(nullptr)->SetText("");
  CNavBarMenuItem* parts = bar.GetButton(0)->AppendChild(nullptr);
  parts->SetText("Parts \"all\"");
  parts->SetURL("javascript:;", false);
  CNavBarMenuItem* team = bar.GetButton(1)->AppendChild(nullptr);
  team->SetText("Team");
  team->SetURL("javascript:;", false);
}

// Menu colours derived from one button colour, as a bar whose template has it gets them.
bool DeriveMenuColours(PageServices& services, COLORREF buttonColour) {
  CNavBar& bar = services.bar;
  for (int s = 0; s < 4; ++s) {
    SetTemplateColours(*bar.GetStateRecord(s), buttonColour);
    bar.GetStateRecord(s)->SetColourValue(0, 2);
    bar.GetStateRecord(s)->SetColourValue(0xFFFFFF, 3);
  }
  bar.GetStateRecord(bar.GetCurrentState())->CopyTo(services.graphic, 0, kChangeAll);
  services.graphic.SetExportType(0);  // GIF, as the bar's images are written
  return bar.ChooseMenuColours(0) == 1 && !bar.AreMenuColoursUserSet();
}

// A bar of menus; with a button colour, a row whose menu colours are derived from it ("derived").
bool MenuPage(PageServices& services, const CString& out, bool vertical, COLORREF buttonColour = 0) {
  CNavBar& bar = services.bar;
  bar.SetVertical(vertical);
  bar.SetMenuDirection(1);
  if (vertical) bar.SetMenuAnimation(150);
  States(bar, true, false);
  // The first button leads to the page itself: it is the current page's button.
  const CString base = buttonColour ? "derived" : vertical ? "menuv" : "menu";
  if (!Buttons(bar, {"Products", "About"}, {base + ".html", "about.html"})) return false;
  // The column's menus are light text on dark without a border: forced colours make their
  // background light, so their arrow pictures vanish and only their shadow set them off.
  const COLORREF colours[] = {0xF0F0F0, 0x202020, 0x803000, 0xFFFFFF, 0x404040};
  const COLORREF dark[] = {0x302820, 0xFFFFFF, 0x803000, 0xC0FFFF, 0x404040};
  if (buttonColour) {
    if (!DeriveMenuColours(services, buttonColour)) return false;
  } else {
    for (int k = 0; k < 5; ++k) bar.SetMenuColour(k, vertical ? dark[k] : colours[k]);
  }
  bar.SetMenuBorderWidth(vertical ? 0 : 1);
  bar.SetMenuTransparency(10);
  AddMenus(bar);
  const CString script = out + base + ".js";
  if (!WriteMenuScript(bar, script, base, out)) return false;
  ButtonImages(bar, out, base, true, false);
  const CString snippet = MakeMenuScriptTag(script, out, CString());
  if (!WriteNewNavBarPage(out + base + ".html", snippet)) return false;
  if (vertical || buttonColour) return true;
  PreviewInfo info;
  info.path = out + base + "_b1.gif";
  info.width = 220;
  info.height = 24;
  info.fileSize = 4000;
  info.type = "GIF";
  return CNavBarPreviewPage(info, out + "preview-menu.htm", snippet, RGB(0xFF, 0xFF, 0xFF), CString()).WriteAndOpen();
}

bool WriteText(const CString& path, const std::string& text) {
  std::FILE* file = std::fopen(DocumentFiles::NativePath(path).GetString(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && ok;
}

// A page of the tests' own: its title, what its head holds besides, and its body.
bool WritePage(const CString& path, const std::string& title, const std::string& head, const std::string& body) {
  return WriteText(path, "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + title +
                             "</title>\n" + head + "</head>\n<body>\n" + body + "</body></html>\n");
}

// A page with names of its own that the bars' scripts once shared, around the bars written
// above; it notes which names the bars add to its scope.
bool ClashPage(PageServices&, const CString& out) {
  return WriteText(out + "clash.html",
                   "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Clash</title>\n"
                   "<script>var before = Object.keys(window);\n"
                   "var loc = location.pathname; var tr = \"row\"; var menu = {open: 7}; var frames = 3;\n"
                   "var clicked = \"page\"; var gtype = \"page\"; var animated = 0;\n"
                   "function animate() { animated++; }</script></head>\n<body>\n"
                   "<script src=\"quormenu.js\"></script><script barwright src=\"menu.js\"></script>\n"
                   "<p>Text between the bars.</p>\n"
                   "<script barwright src=\"js/navh.js\"></script>\n"
                   "<script>var own = [loc === location.pathname, tr, typeof menu, menu.open, frames, typeof animate,\n"
                   "  animated, clicked, gtype].join(\"|\");\n"
                   "var added = Object.keys(window).filter(function (k) { return before.indexOf(k) < 0; }).sort();"
                   "</script>\n</body></html>\n");
}

// The row of menus under a fixed header and a fixed side bar of a page's own, with the z-index
// the common toolkits give theirs; the menus open into them.
bool StackingPage(PageServices&, const CString& out) {
  return WritePage(out + "stacking.html", "Stacking",
                   "<style>#head{position:fixed;top:36px;left:0;right:0;height:400px;z-index:1030;background:#234}\n"
                   "#side{position:fixed;top:0;bottom:0;left:200px;width:300px;z-index:1080;background:#432;"
                   "opacity:0.95;transform:translateZ(0)}</style>",
                   "<script src=\"quormenu.js\"></script><script barwright src=\"menu.js\"></script>\n"
                   "<div id=\"head\">The page's header</div><div id=\"side\">The page's side bar</div>\n");
}

// Bars whose scripts run once the page has been parsed: the row of menus with defer, the column
// of rollovers inserted by the page's own script when it has loaded.
bool DeferPage(PageServices&, const CString& out) {
  return WritePage(out + "defer.html", "Defer",
                   "<script>window.addEventListener(\"load\", function () {\n"
                   "  var s = document.createElement(\"script\"); s.src = \"js/navv.js\"; s.setAttribute(\"barwright\", \"\");\n"
                   "  s.onload = function () { document.title = \"inserted\"; };\n"
                   "  document.getElementById(\"slot\").appendChild(s);\n"
                   "});</script>",
                   "<p id=\"before\">Before the menus.</p>\n"
                   "<script src=\"quormenu.js\" defer></script><script barwright src=\"menu.js\" defer></script>\n"
                   "<p id=\"after\">After the menus.</p>\n<div id=\"slot\"><p id=\"above\">Above the buttons.</p></div>\n"
                   "<p id=\"end\">The end.</p>\n");
}

// The column of menus loaded with async, its runtime inserted by the page's own script once the
// bar's script has run: the bar's script runs before its runtime is there.
bool AsyncPage(PageServices&, const CString& out) {
  return WritePage(out + "async.html", "Async",
                   "<script>function runtime() {\n"
                   "  var s = document.createElement(\"script\"); s.src = \"quormenu.js\";\n"
                   "  s.onload = function () { document.title = \"loaded\"; };\n"
                   "  document.head.appendChild(s);\n"
                   "}</script>",
                   "<p id=\"before\">Before the menus.</p>\n"
                   "<script barwright src=\"menuv.js\" async onload=\"runtime()\"></script>\n"
                   "<p id=\"after\">After the menus.</p>\n");
}

// A page the site owner changed by hand: both bars' tags carry defer, async and data-
// attributes, and their scripts moved since. The program saves both bars into it again, as a
// save from the page's folder does.
bool ResavedPage(PageServices&, const CString& out) {
  if (!WritePage(out + "resaved.html", "Resaved", "",
                 "<p id=\"before\">Before the menus.</p>\n"
                 "<script src=\"quormenu.js\" defer data-site=\"runtime\"></script>\n"
                 "<script barwright src=\"old/menu.js\" defer data-site=\"menus\"></script>\n"
                 "<p id=\"middle\">Between the bars.</p>\n"
                 "<script barwright data-site=\"buttons\" async src=\"old/navh.js\"></script>\n"
                 "<p id=\"after\">After the buttons.</p>\n"))
    return false;
  return InsertSnippetIntoPage(out + "resaved.html", MakeMenuScriptTag(out + "menu.js", out, CString())) &&
         InsertSnippetIntoPage(out + "resaved.html", MakeNavBarScriptTag(out + "js\\navh.js", out, CString()));
}

// Pages whose policy runs only scripts that carry its nonce, with a bar of menus whose tag the
// site owner gave the nonce and defer (the row) or async (the column): the bars had no menus
// when their snippets were written, and their scripts moved since. The program saves them into
// the pages again: the runtime's tag it puts in front must be let run, and run first.
bool NoncePages(PageServices&, const CString& out) {
  const struct {
    const char* page;
    const char* bar;
    const char* loading;
  } pages[] = {{"nonce-defer.html", "menu", "defer"}, {"nonce-async.html", "menuv", "async"}};
  for (const auto& p : pages) {
    const std::string tag = std::string("<script barwright nonce=\"Qb7x2vRw\" src=\"old/") + p.bar + ".js\" " +
                            p.loading + "></script>";
    if (!WritePage(out + p.page, "Nonce",
                   "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'nonce-Qb7x2vRw'\">\n",
                   "<p id=\"before\">Before the menus.</p>\n" + tag + "\n<p id=\"after\">After the menus.</p>\n") ||
        !InsertSnippetIntoPage(out + p.page, MakeMenuScriptTag(out + p.bar + ".js", out, CString())))
      return false;
  }
  return true;
}

// The row of menus at the window's top left corner, on a page without a margin: its first
// menu opens at the window's left edge.
bool EdgePage(PageServices&, const CString& out) {
  return WritePage(out + "edge.html", "Edge", "<style>body{margin:0;background:#fff}</style>",
                   "<script src=\"quormenu.js\"></script><script barwright src=\"menu.js\"></script>\n"
                   "<p>The page's content.</p>\n");
}

// The button colours whose derived menus are seen through on light and dark pages: about the
// middle, where black and white text read nearly alike, and saturated ones; at 70 % no colour
// reads over every page, and the menus' backgrounds fade only as far as their text still reads.
const COLORREF kSeeThroughColours[] = {RGB(0xFF, 0xD5, 0x00), RGB(0xEE, 0x00, 0x00), RGB(0x76, 0x76, 0x76)};
const int kSeeThroughPercents[] = {0, 10, 30, 70};

// Pages "seethrough-T-light.html" and "-dark.html" for each transparency T: one row of menus
// per button colour above, its menu colours derived, each bar with room below it for its menus
// over nothing but the page.
bool SeeThroughPages(PageServices& root, const CString& out) {
  for (const int percent : kSeeThroughPercents) {
    std::string bars;
    for (std::size_t i = 0; i < std::size(kSeeThroughColours); ++i) {
      PageServices services;
      services.root = root.root;
      services.graphic.SetExportType(0);
      CNavBar& bar = services.bar;
      bar.CreateDefaultButtons();
      bar.SetVertical(false);
      bar.SetMenuDirection(1);
      States(bar, true, false);
      if (!Buttons(bar, {"Products", "About"}, {"javascript:;", "javascript:;"}) ||
          !DeriveMenuColours(services, kSeeThroughColours[i]))
        return false;
      bar.SetMenuBorderWidth(1);
      bar.SetMenuTransparency(percent);
      AddMenus(bar);
      char name[32];
      std::snprintf(name, sizeof name, "see%d%c", percent, static_cast<char>('a' + i));
      if (!WriteMenuScript(bar, out + name + ".js", name, out)) return false;
      ButtonImages(bar, out, name, true, false);
      bars += std::string("<div style=\"height:180px\"><script barwright src=\"") + name + ".js\"></script></div>\n";
    }
    for (const char* look : {"light", "dark"}) {
      const bool dark = std::string(look) == "dark";
      char page[64];
      std::snprintf(page, sizeof page, "seethrough-%d-%s.html", percent, look);
      if (!WritePage(out + page, "See-through menus",
                     std::string("<style>body{margin:8px;background:") + (dark ? "#111" : "#fff") + "}</style>",
                     "<script src=\"quormenu.js\"></script>\n" + bars))
        return false;
    }
  }
  return true;
}

// Bars at the window's edges: the column of menus (which open to the right) in a right-hand
// column with room beside its buttons for a submenu but not for a menu and its submenu (so
// the way a turned menu's submenu goes shows), the row of derived menus at the bottom of a page as tall as the window, and the row of
// menus in a fixed footer at the window's bottom right corner.
bool EdgesPage(PageServices&, const CString& out) {
  return WritePage(out + "edges.html", "Edges",
                   "<style>body{margin:0;background:#fff}#column{position:absolute;top:120px;right:0;width:200px}"
                   "#top{height:calc(100vh - 40px)}#foot{position:fixed;right:0;bottom:0}</style>",
                   "<script src=\"quormenu.js\"></script>\n"
                   "<div id=\"column\"><script barwright src=\"menuv.js\"></script></div>\n"
                   "<div id=\"top\">The page's content.</div>\n<script barwright src=\"derived.js\"></script>\n"
                   "<div id=\"foot\"><script barwright src=\"menu.js\"></script></div>\n");
}

// The row of menus in the page's content under a fixed and under a sticky header of the page's
// own that has a link low on its left: the page scrolls the bar beneath the header.
bool UnderHeaderPages(PageServices&, const CString& out) {
  for (const char* position : {"fixed", "sticky"}) {
    const std::string page = std::string("under-") + position + ".html";
    const std::string spacer = std::string(position) == "fixed" ? "<div style=\"height:80px\"></div>" : "";
    if (!WritePage(out + page.c_str(), "Under a header",
                   std::string("<style>body{margin:0}#head{position:") + position +
                       ";top:0;left:0;right:0;height:80px;background:#234;z-index:1030}"
                       "#head a{position:absolute;left:10px;top:58px;color:#fff}#content{height:3000px;padding-top:120px}</style>",
                   "<div id=\"head\"><a id=\"head-link\" href=\"#top\">Header link</a></div>" + spacer +
                       "\n<div id=\"content\"><script src=\"quormenu.js\"></script><script barwright src=\"menu.js\"></script>"
                       "<p>The page's content.</p></div>\n"))
      return false;
  }
  return true;
}

// A page of the tests' own under host/, with bars of the program's own saved into it from
// host/bw/ (a save from host/: each bar's tag where the page has it, the runtime beside it).
bool HostFolderPages(PageServices& services, const CString& out) {
  const CString host = out + "host\\", bw = host + "bw\\";
  CFileUtils::CreateFolder(bw + "x", TRUE);  // the folders that lead to a file there
  // One bar, saved as menus and as rollover buttons.
  CNavBar& bar = services.bar;
  bar.SetVertical(false);
  bar.SetMenuDirection(1);
  States(bar, true, false);
  if (!Buttons(bar, {"Products", "About"}, {"products.html", "about.html"})) return false;
  AddMenus(bar);
  if (!WriteMenuScript(bar, bw + "menu.js", "menu", host) || !WriteNavBarScript(bar, bw + "navf.js", "navf", false, host))
    return false;
  ButtonImages(bar, bw, "menu", true, false);
  ButtonImages(bar, bw, "navf", true, false);
  // The page's own scripts of the bars' names, as a documentation generator puts its own
  // "menu.js" into every page.
  for (const char* own : {"menu.js", "navf.js"})
    if (!WriteText(host + own, "window.own = (window.own || []).concat([\"" + std::string(own) + "\"]);\n")) return false;
  const struct {
    const char* page;
    const char* body;
  } pages[] = {
      {"other.html",
       "<p>The page's own scripts first.</p>\n<script src=\"menu.js\"></script><script src=\"navf.js\"></script>\n"
       "<script barwright src=\"old/menu.js\"></script>\n<p id=\"between\">Between the bars.</p>\n"
       "<script barwright src=\"old/navf.js\"></script>\n"},
      {"query.html",
       "<p>Tags that ask past caches.</p>\n<script src=\"quormenu.js?v=3\"></script>"
       "<script barwright src=\"bw/menu.js?v=3\"></script>\n<p id=\"between\">Between the bars.</p>\n"
       "<script barwright src=\"bw/navf.js?v=3#x\"></script>\n"},
  };
  for (const auto& page : pages)
    if (!WritePage(host + page.page, "Host", "", page.body) ||
        !InsertSnippetIntoPage(host + page.page, MakeMenuScriptTag(bw + "menu.js", host, CString())) ||
        !InsertSnippetIntoPage(host + page.page, MakeNavBarScriptTag(bw + "navf.js", host, CString())))
      return false;
  return true;
}

// The row of menus on a page whose own key handlers (on the window and the document, on the
// way down and up) turn to another chapter on every arrow key, Home, End and Esc, as generated
// books do; they note every key they see, pressed and released. One on the window on the way
// down comes in a script between the runtime and the bar's script; another, before the runtime,
// notes what it sees apart ("early").
bool KeysPage(PageServices&, const CString& out) {
  return WritePage(out + "keys.html", "Keys",
                   "<script>var seen = [], early = [];\n"
                   "var turns = [\"ArrowRight\", \"ArrowLeft\", \"ArrowUp\", \"ArrowDown\", \"Home\", \"End\", \"Escape\"];\n"
                   "function chapters(where) { return function (e) { seen.push(where + \" \" + e.type + \" \" + e.key);\n"
                   "  if (e.type == \"keydown\" && turns.indexOf(e.key) >= 0) location.hash = \"chapter-\" + e.key; }; }\n"
                   "function both(target, where, capture) {\n"
                   "  target.addEventListener(\"keydown\", chapters(where), capture);\n"
                   "  target.addEventListener(\"keyup\", chapters(where), capture); }\n"
                   "both(window, \"window\", false);\n"
                   "both(document, \"document\", false);\n"
                   "both(document, \"document, capture\", true);\n"
                   "function note(e) { early.push(e.type + \" \" + e.key); }\n"
                   "window.addEventListener(\"keydown\", note, true);\n"
                   "window.addEventListener(\"keyup\", note, true);</script>",
                   "<script src=\"quormenu.js\"></script><script>both(window, \"window, capture\", true);</script>"
                   "<script barwright src=\"menu.js\"></script>\n"
                   "<p><a id=\"own\" href=\"#own\">The page's own link.</a></p>\n");
}

// The row of menus far down a page made for phones (its width the device's) that is wider than
// a phone's screen, its buttons beyond the screen's right edge; more page below it.
bool PhonePage(PageServices&, const CString& out) {
  return WritePage(out + "phone.html", "Phone",
                   "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                   "<style>body{margin:0;background:#fff}#wide{width:800px;height:1300px;"
                   "background:linear-gradient(#eef,#fee)}#bar{margin-left:480px}#more{height:1500px}</style>",
                   "<div id=\"wide\">The page's wide content.</div>\n"
                   "<div id=\"bar\"><script src=\"quormenu.js\"></script><script barwright src=\"menu.js\"></script></div>\n"
                   "<div id=\"more\">More of the page.</div>\n");
}

// The column of menus at the left of a page made for phones, below some of the page's content
// and with more of it below.
bool PhoneColumnPage(PageServices&, const CString& out) {
  return WritePage(out + "phone-column.html", "Phone column",
                   "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                   "<style>body{margin:0;background:#fff}#top{height:600px;background:linear-gradient(#eef,#fee)}"
                   "#more{height:1200px}</style>",
                   "<div id=\"top\">The page's content above the bar.</div>\n"
                   "<div id=\"bar\"><script src=\"quormenu.js\"></script><script barwright src=\"menuv.js\"></script></div>\n"
                   "<div id=\"more\">More of the page.</div>\n");
}

// The row of menus in a side bar the page has slid out of the window (folded away, as a
// narrow window shows a documentation theme's side bar).
bool OffscreenPage(PageServices&, const CString& out) {
  return WritePage(out + "offscreen.html", "Off screen",
                   "<style>body{margin:0}#side{position:fixed;top:0;left:0;width:300px;height:100%;"
                   "transform:translateX(-300px);background:#eee}</style>",
                   "<div id=\"side\"><script src=\"quormenu.js\"></script><script barwright src=\"menu.js\"></script></div>\n"
                   "<p>The page's content.</p>\n");
}

// The row of menus and the row of rollovers inside the page's fixed header at the top of the
// window (the rollovers' table spacing above the window's edge), over a page that scrolls; and
// below it the column of menus in a box of the page's that scrolls by itself.
bool FixedHeaderPage(PageServices&, const CString& out) {
  return WritePage(out + "fixed-header.html", "Fixed header",
                   "<style>body{margin:0}#head{position:fixed;top:0;left:0;right:0;height:60px;background:#234;"
                   "z-index:1030}#content{padding-top:80px;height:3000px}"
                   "#box{height:150px;width:400px;overflow:auto;border:1px solid #888}</style>",
                   "<div id=\"head\"><script src=\"quormenu.js\"></script><script barwright src=\"menu.js\"></script>"
                   "<div style=\"position:absolute;top:-2px;right:0\"><script barwright src=\"js/navh.js\"></script></div></div>\n"
                   "<div id=\"content\"><p>The page's content.</p>\n"
                   "<div id=\"box\"><p style=\"height:60px\">The box's content.</p>"
                   "<script barwright src=\"menuv.js\"></script><p style=\"height:600px\">More of it.</p></div>\n"
                   "</div>\n");
}

// Bars of menus whose page never loads their runtime: one in the page, one inserted by the
// page's script once it has loaded.
bool NoRuntimePage(PageServices&, const CString& out) {
  return WritePage(out + "no-runtime.html", "No runtime",
                   "<script>window.addEventListener(\"load\", function () {\n"
                   "  var s = document.createElement(\"script\"); s.src = \"menuv.js\"; s.setAttribute(\"barwright\", \"\");\n"
                   "  s.onload = function () { document.title = \"inserted\"; };\n"
                   "  document.body.appendChild(s);\n"
                   "});</script>",
                   "<p>Before the menus.</p>\n<script barwright src=\"menu.js\"></script>\n<p>After them.</p>\n");
}

// A page with one bar that notes the names of its scope before the bar and once it has loaded.
bool GlobalsPage(const CString& out, const char* name, const char* snippet) {
  return WritePage(out + name, "Globals",
                   "<script>var before = Object.keys(window), added = null;\n"
                   "window.addEventListener(\"load\", function () {\n"
                   "  added = Object.keys(window).filter(function (k) { return before.indexOf(k) < 0; }).sort();\n"
                   "});</script>",
                   std::string(snippet) + "\n");
}

bool GlobalsPages(PageServices&, const CString& out) {
  return GlobalsPage(out, "globals-menu.html", "<script src=\"quormenu.js\"></script><script barwright src=\"menu.js\"></script>") &&
         GlobalsPage(out, "globals-rollover.html", "<script barwright src=\"js/navh.js\"></script>");
}

// A menu script in the form older versions wrote: the folder in the page's "loc", the frames in
// "menuFrames", animate(), and the runtime's calls. Its runtime is today's.
bool LegacyPage(PageServices&, const CString& out) {
  if (!WriteText(out + "legacy.js",
                 "// Navigation bar written by Barwright: drop-down menus\r\n"
                 "if(typeof(loc)==\"undefined\"||loc==\"\"){var loc=\"\";if(document.body&&document.body.innerHTML){"
                 "var tt=document.body.innerHTML;var ml=tt.match(/[\"']((?:[^'\"]*\\/)?)legacy\\.js[\"']/i);"
                 "if(ml && ml.length > 1) loc=ml[1];}}\r\n\r\nvar bd=1\r\n"
                 "document.write(\"<style type=\\\"text/css\\\">\");\r\n"
                 "var tr=\"filter:alpha(opacity=80);-moz-opacity:0.8;\";if(IE5) tr=\"\";\r\n"
                 "document.write(\".old_menu {\"+tr+\"z-index:999;border:1px solid #000;background-color:#ffffff;"
                 "position:absolute;left:0px;top:0px;visibility:hidden;}\");\r\n"
                 "document.write(\"a.old_plain{display:block;padding:2px;}\");\r\n"
                 "document.write(\"</style>\");\r\n"
                 "if(typeof(menuFrames)==\"undefined\"){var menuFrames=2;if(menuFrames>0)animate();}\r\n\r\n"
                 "startMainMenu(\"\",0,0,2,0,0)\r\n"
                 "mainMenuItem(\"old_b1\",\".gif\",24,100,loc+\"news.html\",\"\",\"Old\",2,2,\"old_plain\");\r\n"
                 "endMainMenu(\"\",0,0);\r\n\r\n"
                 "startSubmenu(\"old_b1\",\"old_menu\",120);\r\n"
                 "submenuItem(\"Archive\",loc+\"archive.html\",\"\",\"old_plain\");\r\n"
                 "endSubmenu(\"old_b1\");\r\n\r\nloc=\"\";\r\n"))
    return false;
  Image(out, "old_b1", 10);
  Image(out, "old_b1_over", 100);
  return WriteText(out + "legacy.html",
                   "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Legacy</title></head>\n"
                   "<body>\n<script src=\"quormenu.js\"></script><script barwright src=\"legacy.js\"></script>\n"
                   "</body></html>\n");
}

// The export's side of the program for one graphic: its record, the rasterizer, and the render
// the preview window hands to an export (the design and its soft shadow over the background
// colour, composed as the window composes it).
class GraphicExportServices : public BitmapServices {
 public:
  GraphicExportServices(COptions& record, const std::string& templatePath)
      : m_options(record), m_record(record), m_templatePath(templatePath),
        m_tessro(CTessro::kAppStackAllowance), m_conversion(m_tessro.GetContext()) {
    m_previous = SetBitmapServices(this);
  }
  ~GraphicExportServices() override { SetBitmapServices(m_previous); }
  ExportRecord* GetOptions() override { return &m_record; }
  TessroConversion* GetTessroContext() override { return &m_conversion; }
  Bitmap32* GetRenderedBitmap(int, int) override;

 private:
  COptions& m_options;
  COptionsExportRecord m_record;
  std::string m_templatePath;
  CTessro m_tessro;
  TessroContextConversion m_conversion;
  BitmapServices* m_previous = nullptr;
};

Bitmap32* GraphicExportServices::GetRenderedBitmap(int, int) {
  stylekit::StyleEngine engine;
  std::string why;
  if (!engine.Load(m_templatePath, &why)) {
    std::fprintf(stderr, "%s: %s\n", m_templatePath.c_str(), why.c_str());
    return nullptr;
  }
  double pageWidth = 0, pageHeight = 0;
  engine.PageSize(&pageWidth, &pageHeight);
  const int width = static_cast<int>(std::lround(pageWidth)), height = static_cast<int>(std::lround(pageHeight));
  if (width <= 0 || height <= 0) return nullptr;
  std::vector<std::uint32_t> design(static_cast<std::size_t>(width) * height + kBitmap32SpareWords, 0xFF000000u);
  if (!engine.Render(width, height, nullptr, design.data())) return nullptr;

  // The record keeps the blur in output pixels (a change of Scale rescales it), and the
  // program's preview blurs by it as it stands.
  CSoftShadow shadow;
  if (!shadow.Generate(m_options.GetShadowType(), m_options.GetShadowScale(), m_options.GetShadowTilt(),
                       m_options.GetShadowBlurriness(), m_options.GetShadowDarkness(),
                       m_options.GetShadowOffsetX(), -m_options.GetShadowOffsetY(), design.data(), width, height))
    return nullptr;
  FillARGB(shadow.Pixels(), shadow.Width(), shadow.Height(), m_options.GetShadowColour(), true, true, true, false);
  const int designX = std::max(0, -shadow.PictureX()), designY = std::max(0, -shadow.PictureY());
  const int w = std::max(designX + width, designX + shadow.PictureX() + shadow.Width());
  const int h = std::max(designY + height, designY + shadow.PictureY() + shadow.Height());

  std::unique_ptr<Bitmap32> out(new Bitmap32);
  if (out->Create(w, h) != 0) return nullptr;
  CExportBitmapFromOptions composition;
  if (composition.SetFromOptions(&m_record) < 0 || composition.SetOutput(w, h, out->Pixels()) < 0 ||
      composition.SetGraphic(width, height, design.data()) < 0 ||
      composition.SetGraphicOffset(designX, designY) < 0 ||
      composition.SetBackdrop(shadow.Width(), shadow.Height(), shadow.Pixels()) < 0 ||
      composition.SetBackdropOffset(designX + shadow.PictureX(), designY + shadow.PictureY()) < 0 ||
      composition.Compose() < 0)
    return nullptr;
  return out.release();
}

// Pages whose picture and bar script have names beyond ASCII ("Café Müller.gif", the script of
// a bar named "Menü"), on a UTF-8 and on a windows-1252 page. The program names them in its code
// page; the file system holds them in UTF-8, as Wine writes them.
bool RenameToUTF8(const CString& from, const char* utf8Name, const CString& folder) {
  const std::string target = std::string(DocumentFiles::NativePath(folder).GetString()) + utf8Name;
  return std::rename(DocumentFiles::NativePath(from).GetString(), target.c_str()) == 0;
}

bool NamesPages(PageServices& services, const CString& out) {
  CNavBar& bar = services.bar;
  States(bar, true, false);
  if (!Buttons(bar, {"Start", "Kontakt"}, {"names-utf8.html", "names-1252.html"})) return false;
  const CString base = "menu";
  const CString script = out + "Men\xFC.js";
  if (!WriteNavBarScript(bar, script, base, false, out)) return false;
  if (!RenameToUTF8(script, "Men\xC3\xBC.js", out)) return false;
  ButtonImages(bar, out, base, true, false);
  Image(out, "cafe", 60);
  if (!RenameToUTF8(out + "cafe.gif", "Caf\xC3\xA9 M\xC3\xBCller.gif", out)) return false;
  const CString body = "<img id=\"photo\" src=\"" + PathToURL("Caf\xE9 M\xFCller.gif") + "\" alt=\"\">\r\n" +
                       MakeNavBarScriptTag(script, out, CString()) + "\r\n";
  const struct {
    const char* name;
    const char* charset;
    const char* title;
  } pages[] = {{"names-utf8.html", "utf-8", "Men\xC3\xBC"}, {"names-1252.html", "windows-1252", "Men\xFC"}};
  for (const auto& page : pages) {
    const CString text = CString("<!DOCTYPE html>\r\n<html lang=\"de\">\r\n<head>\r\n<meta charset=\"") + page.charset +
                         "\">\r\n<title>" + page.title + "</title>\r\n</head>\r\n<body>\r\n" + body + "</body>\r\n</html>\r\n";
    std::FILE* file = std::fopen(DocumentFiles::NativePath(out + page.name).GetString(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.GetString(), 1, static_cast<std::size_t>(text.GetLength()), file) ==
                         static_cast<std::size_t>(text.GetLength());
    if (std::fclose(file) != 0 || !written) return false;
  }
  return true;
}

// A bar whose name, texts and links hold the characters no file name may hold: its pictures and
// the pages its links lead to are written where the web output's filters put them (the picture
// names as the export gives them, the pages as a save makes them from the links), so a link
// that kept a character the page's name lost would lead nowhere.
bool FilteredNamesPage(PageServices& services, const CString& out) {
  CNavBar& bar = services.bar;
  States(bar, true, false);
  const std::vector<CString> links = {"fil*ter<ed>.html", "sub\\pa|ge\".html"};
  if (!Buttons(bar, {"A/b\\c:", "<d>|*?\"e"}, links)) return false;
  CString base = "Fil*ter|ed";
  MakeScriptIdentifier(base);
  if (!WriteNavBarScript(bar, out + base + ".js", base, false, out)) return false;
  for (int i = 0; i < bar.GetButtonCount(); ++i)
    for (const int state : {0, 1}) Image(out, CFileUtils::RemoveExtension(GetButtonImageName(base, state, i)), 40 + 80 * state);
  CFileUtils::CreateFolder(out + "sub\\page.html", TRUE);
  for (const CString& link : links) {
    CString page = out + link;
    MakeSafeFileName(page);
    if (!WritePage(page, "Filtered", "", "<p id=\"landed\">" + std::string(CFileUtils::GetFileName(page).GetString()) + "</p>"))
      return false;
  }
  return WriteNewNavBarPage(out + "filtered.html", MakeNavBarScriptTag(out + base + ".js", out, CString()));
}

// The pages of the edge check: each names its picture, the colour it was exported against and
// the page colour it is shown on. The 32-bit PNGs carry the graphic's own transparency, so the
// browser mixes their edges with the page exactly: they show what the GIFs' edges should look
// like. The GIF exported against white for a dark page is the control: its edges must stand out.
struct MattePage {
  const char* name;
  bool png;
  COLORREF exported;
  COLORREF page;
};
const COLORREF kDarkPage = RGB(0x10, 0x18, 0x20), kLightPage = RGB(0xF4, 0xF4, 0xF0);
const MattePage kMattePages[] = {
    {"matte-dark", false, kDarkPage, kDarkPage},
    {"matte-light", false, kLightPage, kLightPage},
    {"matte-white-on-dark", false, RGB(0xFF, 0xFF, 0xFF), kDarkPage},
    {"matte-true-dark", true, kDarkPage, kDarkPage},
    {"matte-true-light", true, kLightPage, kLightPage},
};

bool WriteMattePage(PageServices& services, const CString& out, const MattePage& matte) {
  COptions& record = services.graphic;
  record.SetExportType(matte.png ? 4 : 0);
  record.SetExportBpp(matte.png ? 32 : 4);
  record.SetDefaultShadow();
  record.SetTransparent(1);
  record.SetBackgroundColour(matte.exported);
  std::string root = DocumentFiles::NativePath(services.root).GetString();
  if (!root.empty() && root.back() != '/') root += '/';
  GraphicExportServices bitmaps(record, root + "TWTemplates/Buttons/Glossy Blue_button.kiq");
  std::unique_ptr<CBitmapExporter> exporter(CreateExporter(nullptr, 0));
  const CString picture = out + matte.name + (matte.png ? ".png" : ".gif");
  if (!exporter || exporter->ExportToFile(DocumentFiles::NativePath(picture), 0) != 0) return false;
  PreviewInfo info;
  info.path = picture;
  const CString html = out + matte.name + ".html";
  CGraphicPreviewPage(info, matte.page, CString(), html).WriteAndOpen();
  return CFileUtils::FileExists(html);
}

// The stand-in's shadow grows with Scale once, as the program's: a record at Scale 2 keeps twice
// the blur of Scale 1, so the composed picture's margin beyond the design doubles (the stand-in
// draws the design at the template's own size, whatever the scale). A blur scaled a second time
// would make it four times as wide, and every page with a shadow would show what no save writes.
bool ShadowGrowsWithScaleOnce(const CString& root) {
  std::string templatePath = DocumentFiles::NativePath(root).GetString();
  if (!templatePath.empty() && templatePath.back() != '/') templatePath += '/';
  templatePath += "TWTemplates/Buttons/Glossy Blue_button.kiq";
  auto margin = [&](double scale) {
    PageServices services;
    services.root = root;
    COptions& record = services.graphic;
    record.SetDefaultShadow();
    record.SetShadowOffset(0, 0);
    record.SetScale(1.0);
    GraphicExportServices bitmaps(record, templatePath);
    record.SetShadowBlurriness(0);
    std::unique_ptr<Bitmap32> plain(bitmaps.GetRenderedBitmap(0, 0));
    record.SetShadowBlurriness(4);
    record.SetScale(scale);  // the blur follows
    std::unique_ptr<Bitmap32> shadowed(bitmaps.GetRenderedBitmap(0, 0));
    return plain && shadowed ? shadowed->Width() - plain->Width() : -1;
  };
  const int once = margin(1.0), twice = margin(2.0);
  if (once <= 0 || twice < 2 * once - 2 || twice > 2 * once + 2) {
    std::fprintf(stderr, "the stand-in's shadow margin is %d at Scale 1 and %d at Scale 2\n", once, twice);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: navbar_web_pages <output folder> <program root>\n");
    return 2;
  }
#ifdef BW_HAVE_FREETYPE
  vector::SetGlyphSource(&vector::FreeTypeGlyphSource::Instance());
#endif
  const CString out = ProgramPath(argv[1]);
  const CString root = ProgramPath(argv[2]);
  if (!ShadowGrowsWithScaleOnce(root)) return 1;
  struct Page {
    const char* name;
    bool (*write)(PageServices&, const CString&);
  };
  const Page pages[] = {
      {"rollover-h.html",
       [](PageServices& s, const CString& o) { return RolloverPage(s, o, "rollover-h.html", "navh", "rollover-v.html", false, false); }},
      {"rollover-v.html",
       [](PageServices& s, const CString& o) { return RolloverPage(s, o, "rollover-v.html", "navv", "rollover-v.html", true, true); }},
      {"rollover-here.html", [](PageServices& s, const CString& o) {
         return RolloverPage(s, o, "rollover-here.html", "navc", "rollover-here.html", false, false);
       }},
      {"menu.html", [](PageServices& s, const CString& o) { return MenuPage(s, o, false); }},
      {"menuv.html", [](PageServices& s, const CString& o) { return MenuPage(s, o, true); }},
      {"derived.html", [](PageServices& s, const CString& o) { return MenuPage(s, o, false, RGB(0xFF, 0x33, 0x66)); }},
      {"names-*.html", NamesPages},
      {"filtered.html", FilteredNamesPage},
      {"clash.html", ClashPage},
      {"legacy.html", LegacyPage},
      {"stacking.html", StackingPage},
      {"defer.html", DeferPage},
      {"async.html", AsyncPage},
      {"globals-*.html", GlobalsPages},
      {"resaved.html", ResavedPage},
      {"fixed-header.html", FixedHeaderPage},
      {"no-runtime.html", NoRuntimePage},
      {"nonce-*.html", NoncePages},
      {"edge.html", EdgePage},
      {"seethrough-*.html", SeeThroughPages},
      {"edges.html", EdgesPage},
      {"under-*.html", UnderHeaderPages},
      {"host/*.html", HostFolderPages},
      {"keys.html", KeysPage},
      {"phone.html", PhonePage},
      {"phone-column.html", PhoneColumnPage},
      {"offscreen.html", OffscreenPage},
  };
  for (const MattePage& matte : kMattePages) {
    PageServices services;
    services.root = root;
    if (!WriteMattePage(services, out, matte)) {
      std::fprintf(stderr, "could not write %s.html\n", matte.name);
      return 1;
    }
  }
  for (const Page& page : pages) {
    PageServices services;
    services.root = root;
    services.graphic.SetExportType(0);  // GIF
    services.bar.CreateDefaultButtons();
    if (!page.write(services, out)) {
      std::fprintf(stderr, "could not write %s\n", page.name);
      return 1;
    }
  }
  return 0;
}

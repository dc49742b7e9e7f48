#include "navbar/MenuScript.h"

#include <algorithm>
#include <cstdio>

#include "util/ReplacingWriter.h"
#include "util/FileUtils.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarHTML.h"
#include "navbar/NavBarServices.h"
#include "navbar/WebText.h"

namespace {

constexpr int kOver = 1;
// Width of a submenu when its text cannot be measured.
constexpr int kDefaultMenuWidth = 200;
// Room for the submenu arrow, and the padding of every submenu.
constexpr int kArrowRoom = 20;
constexpr int kMenuPadding = 6;
// The space between an entry's text and the menu's sides: text that touches the edge of its
// box reads as cut off.
constexpr int kEntrySidePadding = 10;
// The least height of an entry: a target smaller than this is hard to hit with a finger or an
// unsteady hand.
constexpr int kEntryMinHeight = 24;

CString Hex(COLORREF colour) {
  CString text;
  text.Format("%.2x%.2x%.2x", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  return text;
}

bool WriteBytes(const CString& path, const unsigned char* bytes, std::size_t count) {
  return FileSystem::WriteWholeFile(path, bytes, count);
}

bool HasSeparatorUnder(const CNavBarItem* item) {
  for (int i = 0; i < item->GetChildCount(); ++i) {
    const CNavBarItem* child = item->GetChild(i);
    if (CFileUtils::IsPlaceholderName(child->GetText()) || HasSeparatorUnder(child)) return true;
  }
  return false;
}

// A button's alt text; without one, the text its picture shows: a link with a picture and no
// words for it is a link that a screen reader cannot name.
CString ButtonAlt(const CNavBarItem* button) {
  const CString alt = button->GetAltText(true);
  return alt.IsEmpty() ? button->GetText() : alt;
}

// The runtime finds relative links under the script's folder; absolute ones and URLs run as
// they are.
bool NeedsPrefix(const CString& link) {
  return !CFileUtils::IsAbsolutePath(link) && !IsScriptOrURLLink(link);
}

}  // namespace

CString MakeMenuItemLink(const CNavBarItem* item, const CString& pageFolder, const CString& link) {
  CString result = link.IsEmpty() && item ? item->GetURL() : link;
  if (result.IsEmpty()) return "javascript:;";
  return NormalizeNavBarLink(result, pageFolder);
}

bool HasSubmenus(const CNavBar& bar) {
  for (int b = 0; b < bar.GetButtonCount(); ++b) {
    const CNavBarButton* button = bar.GetButton(b);
    for (int i = 0; i < button->GetChildCount(); ++i)
      if (button->GetChild(i)->GetChildCount() > 0) return true;
  }
  return false;
}

bool HasMenuSeparators(const CNavBar& bar) {
  for (int b = 0; b < bar.GetButtonCount(); ++b)
    if (HasSeparatorUnder(bar.GetButton(b))) return true;
  return false;
}

void CollectSubmenus(std::vector<SubmenuRecord>& list, const CNavBarItem* item, const CString& name) {
  if (item->GetChildCount() == 0) return;
  list.insert(list.begin(), SubmenuRecord{item, name});
  for (int j = 0; j < item->GetChildCount(); ++j) {
    CString child;
    child.Format("%s_%d", name.GetString(), j + 1);
    CollectSubmenus(list, item->GetChild(j), child);
  }
}

int MeasureMenuText(const CString& fontFamily, const CNavBarItem* item, int fontSize, bool verticalBar) {
  CNavBarServices& services = GetNavBarServices();
  CNavBar* bar = services.GetNavBar();
  if (!bar || fontFamily.IsEmpty() || !item) return kDefaultMenuWidth;
  // The first family of the list is the font the browser will most likely use.
  const int comma = fontFamily.Find(',');
  const CString face = comma >= 0 ? fontFamily.Left(comma) : fontFamily;
  int widest = 0;
  bool arrows = false;
  for (int i = 0; i < item->GetChildCount(); ++i) {
    const CNavBarItem* entry = item->GetChild(i);
    const int width = services.MeasureTextWidthInFont(entry->GetText() + "  ", face, fontSize, bar->IsMenuBold(),
                                                      bar->IsMenuItalic());
    if (width < 0) return kDefaultMenuWidth;  // no context or font to measure with
    widest = std::max(widest, width);
    if (entry->GetChildCount() > 0) arrows = true;
  }
  int width = widest + (arrows ? kArrowRoom : 0) + 2 * bar->GetMenuBorderWidth() + kMenuPadding + 2 * kEntrySidePadding;
  if (!verticalBar && item->GetKind() == 1) width = std::max(width, item->Width());
  return width;
}

bool WriteArrowGif(const CString& path, int red, int green, int blue, int variant) {
  static const unsigned char kRight[13] = {0x0C, 0x8E, 0x17, 0x96, 0xBA, 0x0D, 0xD6,
                                           0x4B, 0x12, 0xCE, 0xC6, 0x60, 0x01};
  static const unsigned char kLeft[13] = {0x84, 0x6F, 0x81, 0x17, 0xBA, 0xED, 0x18,
                                          0x5C, 0x60, 0xD2, 0x46, 0x53, 0x01};
  unsigned char bytes[54] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x09, 0x00, 0x07, 0x00, 0x80, 0x00, 0x00,
                             0x00, 0x00, 0x00, static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                             static_cast<unsigned char>(blue), 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00,
                             0x2C, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x07, 0x00, 0x00, 0x02, 0x0D};
  // Thirteen bytes of picture data, then the end of its blocks and the trailer.
  const unsigned char* data = variant == 2 ? kLeft : kRight;
  std::copy(data, data + 13, bytes + 39);
  bytes[52] = 0x00;
  bytes[53] = 0x3B;
  return WriteBytes(path, bytes, sizeof bytes);
}

void MakeSeparatorShades(int red, int green, int blue, unsigned char light[3], unsigned char dark[3]) {
  const int channels[3] = {red, green, blue};
  for (int i = 0; i < 3; ++i) {
    const int c = channels[i];
    if (red + green + blue <= 384) {
      dark[i] = static_cast<unsigned char>(c);
      light[i] = static_cast<unsigned char>(c >= 180 ? 255 : c + 75);
    } else {
      light[i] = static_cast<unsigned char>(c);
      dark[i] = static_cast<unsigned char>(c <= 75 ? 0 : c - 75);
    }
  }
}

bool WriteSeparatorGif(const CString& path, int red, int green, int blue) {
  unsigned char light[3], dark[3];
  MakeSeparatorShades(red, green, blue, light, dark);
  // Colour 1 is the lighter shade (row 4), colour 2 the darker one (row 3).
  const unsigned char bytes[51] = {
      0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x08, 0x00, 0x11, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x01,
      0x00, 0x00, 0x03, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x81, 0x00, 0x00, 0x00,
      light[0], light[1], light[2], dark[0], dark[1], dark[2], 0x00, 0x00, 0x00, 0x02, 0x04, 0x9C, 0x15,
      0x36, 0x05, 0x00, 0x3B};
  return WriteBytes(path, bytes, sizeof bytes);
}

bool WriteMenuScript(CNavBar& bar, const CString& scriptPath, const CString& baseName, const CString& pageFolder,
                     bool noLinks) {
  const CString folder = CFileUtils::GetFolder(scriptPath);
  CString hex[5];
  for (int k = 0; k < 5; ++k) hex[k] = Hex(bar.GetPageMenuColour(k));
  const CString menuClass = baseName + "_menu";
  const CString entryClass = baseName + "_plain";
  const CString hoverArrow = hex[3] != hex[1] ? "2" : "";
  const bool submenus = HasSubmenus(bar);
  const bool rightArrows = submenus && bar.GetMenuDirection() == 2;
  const bool leftArrows = submenus && !rightArrows;
  const CString side = rightArrows ? "right" : "left";
  CString linkPrefix = CFileUtils::MakeRelativePath(pageFolder, folder);
  if (!linkPrefix.IsEmpty()) {
    linkPrefix.Replace('\\', '/');
    linkPrefix = "\"" + EscapeScriptString(linkPrefix) + "\"+";
  }
  CString scriptName = CFileUtils::GetFileName(scriptPath);
  scriptName.MakeLower();
  const int transparency = bar.GetMenuTransparency();
  const int border = bar.GetMenuBorderWidth();
  const CString family = EscapeScriptString(bar.GetMenuFontFamily());
  CString entryStyle;
  entryStyle.Format(
      "text-decoration:none;border-color:#%s;border-style:solid;border-width:0px \"+bd+\"px 0px \"+bd+\"px;"
      "padding:%dpx %dpx %dpx %dpx;cursor:pointer;display:block;font-size:%dpt;font-family:%s;",
      hex[4].GetString(), bar.GetMenuItemSpacing(), kEntrySidePadding, bar.GetMenuItemSpacing(), kEntrySidePadding,
      bar.GetMenuFontSize(), family.GetString());
  // The line grows to make up the entry's least height; a larger font keeps its own spacing.
  if (kEntryMinHeight - 2 * bar.GetMenuItemSpacing() > 0) {
    CString lineHeight;
    lineHeight.Format("line-height:max(%dpx,1.2em);", kEntryMinHeight - 2 * bar.GetMenuItemSpacing());
    entryStyle += lineHeight;
  }
  if (bar.IsMenuItalic()) entryStyle += "font-style:italic;";
  if (bar.IsMenuBold()) entryStyle += "font-weight:bold;";

  bool imagesWritten = true;
  CString text = "// Navigation bar written by Barwright: drop-down menus\r\n";
  // Everything the script declares stays inside one function, so that the page's own names
  // (a "loc", "tr" or "frames" of its own) and the bar's never meet; the runtime takes the
  // script's settings through quorMenu.begin.
  // The bar is written by run(): at once when the runtime is there, else (the page loads its
  // scripts with async) when the runtime says it has come, in front of this script's element.
  text += "(function(){" + ScriptFolderProbe(scriptName) + "var run=function(){\r\n";
  CString line;
  line.Format("var bd=%d\r\n", border);
  text += line;
  // The style sheet goes through the runtime, which writes it where the script stands also
  // when the script runs after the page was parsed (defer, async).
  text += "quorMenu.write(\"<style type=\\\"text/css\\\">\");\r\nquorMenu.write(\"\\n<!--\\n\");\r\n";
  if (transparency != 0) {
    line.Format("var tr=\"filter:alpha(opacity=%d);-moz-opacity:%.6g;\";if(IE5) tr=\"\";\r\n", 100 - transparency,
                (100 - transparency) * 0.01);
    text += line;
  }
  text += "quorMenu.write(\"." + menuClass + " {" + (transparency != 0 ? "\"+tr+\"" : "") +
          "z-index:2147483647;border-color:#" + hex[4] +
          ";border-style:solid;border-width:\"+bd+\"px 0px \"+bd+\"px 0px;background-color:#" + hex[0] +
          ";position:absolute;left:0px;top:0px;visibility:hidden;}\");\r\n";
  text += "quorMenu.write(\"." + entryClass + ", a." + entryClass + ":link, a." + entryClass +
          ":visited{text-align:" + side + ";background-color:#" + hex[0] + ";color:#" + hex[1] + ";" + entryStyle +
          "}\");\r\n";
  text += "quorMenu.write(\"a." + entryClass + ":hover, a." + entryClass + ":active{background-color:#" + hex[2] +
          ";color:#" + hex[3] + ";" + entryStyle + "}\");\r\n";
  if (submenus) {
    const CString arrowClass = baseName + (rightArrows ? "_r" : "_l");
    const int variant = rightArrows ? 2 : 1;
    const COLORREF text1 = bar.GetPageMenuColour(1), text3 = bar.GetPageMenuColour(3);
    imagesWritten =
        WriteArrowGif(folder + arrowClass + ".gif", text1 & 0xFF, (text1 >> 8) & 0xFF, (text1 >> 16) & 0xFF, variant);
    if (!hoverArrow.IsEmpty())
      imagesWritten = WriteArrowGif(folder + arrowClass + "2.gif", text3 & 0xFF, (text3 >> 8) & 0xFF,
                                    (text3 >> 16) & 0xFF, variant) && imagesWritten;
    const CString a = arrowClass;
    text += "quorMenu.write(\"a." + a + ":link, a." + a + ":visited{" +
            (leftArrows ? "text-align:left;" : "text-align: right;") + "background:#" + hex[0] + " url(\"+loc+\"" +
            a + ".gif) no-repeat " + (leftArrows ? "right" : "left") + ";color:#" + hex[1] + ";" + entryStyle +
            "}\");\r\n";
    text += "quorMenu.write(\"a." + a + ":hover, a." + a + ":active{background:#" + hex[2] + " url(\"+loc+\"" + a +
            hoverArrow + ".gif) no-repeat " + (leftArrows ? "right" : "left") + ";" +
            (leftArrows ? "color: #" : "color:#") + hex[3] + ";" + entryStyle + "}\");\r\n";
  }
  text += "quorMenu.write(\"\\n-->\\n\");\r\nquorMenu.write(\"</style>\");\r\n\r\n";
  text += "var fc=0x" + hex[3] + ";\r\nvar bc=0x" + hex[2] + ";\r\n";
  int frames = bar.GetMenuAnimation() / 50;
  if (frames == 1) frames = 2;
  line.Format("if(typeof(frames)==\"undefined\"){var frames=%d;}\r\n\r\n", frames);
  text += line;
  text += transparency != 0 ? "quorMenu.begin(loc,tr,frames);\r\n" : "quorMenu.begin(loc,\"\",frames);\r\n";

  const bool vertical = bar.IsVertical();
  const CString extension = GetExportExtension();
  const bool caps = bar.HasCaps();
  if (caps)
    line.Format("startMainMenu(\"%s\",%d,%d,", GetCapImageName(baseName, 0, vertical).GetString(),
                bar.GetFirstCap()->Height(), bar.GetFirstCap()->Width());
  else
    line = "startMainMenu(\"\",0,0,";
  text += line;
  const int justification = bar.GetJustification() == 0 ? 0 : (bar.GetJustification() == 1 ? 2 : 1);
  line.Format("%d,%d,%d)\r\n", vertical ? 1 : 2, bar.GetButtonSpacing(), justification);
  text += line;

  std::vector<SubmenuRecord> submenuList;
  for (int n = 0; n < bar.GetButtonCount(); ++n) {
    const CNavBarButton* button = bar.GetButton(n);
    // The browser preview's page lies in a temporary folder, where no page of the site is.
    const CString link =
        noLinks ? CString("javascript:;") : MakeMenuItemLink(button, pageFolder, bar.GetButtonURL(n, false));
    const CString expression =
        (NeedsPrefix(link) ? "loc+" + linkPrefix : CString()) + "\"" + EscapeScriptString(link);
    int direction = 2;
    if (button->GetChildCount() > 0 && vertical) direction = bar.GetMenuDirection() == 2 ? 3 : 1;
    line.Format("mainMenuItem(\"%s_b%d\",\".%s\",%d,%d,%s\",\"%s\",\"%s\",%d,%d,\"%s\");\r\n",
                baseName.GetString(), n + 1, extension.GetString(), button->Height(), button->Width(),
                expression.GetString(), EscapeScriptString(button->GetTarget()).GetString(),
                EscapeScriptString(EscapeHTMLAttribute(ButtonAlt(button))).GetString(), direction,
                bar.IsStateEnabled(kOver) ? 2 : 1, entryClass.GetString());
    text += line;
    CString name;
    name.Format("%s_b%d", baseName.GetString(), n + 1);
    CollectSubmenus(submenuList, button, name);
  }
  if (caps)
    line.Format("endMainMenu(\"%s\",%d,%d)\r\n\r\n", GetCapImageName(baseName, 1, vertical).GetString(),
                bar.GetSecondCap()->Height(), bar.GetSecondCap()->Width());
  else
    line = "endMainMenu(\"\",0,0);\r\n\r\n";
  text += line;

  bool separator = false;
  for (const SubmenuRecord& record : submenuList) {
    line.Format("startSubmenu(\"%s\",\"%s\",%d);\r\n", record.name.GetString(), menuClass.GetString(),
                MeasureMenuText(bar.GetMenuFontFamily(), record.item, bar.GetMenuFontSize(), vertical));
    text += line;
    for (int j = 0; j < record.item->GetChildCount(); ++j) {
      const CNavBarItem* entry = record.item->GetChild(j);
      const bool placeholder = CFileUtils::IsPlaceholderName(entry->GetText()) != FALSE;
      const CString entryText = placeholder ? CString("---") : EscapeScriptString(EscapeMenuText(entry->GetText()));
      const CString link = noLinks ? CString("javascript:;") : MakeMenuItemLink(entry, pageFolder, CString());
      const CString prefix = NeedsPrefix(link) ? "loc+" + linkPrefix : CString();
      const CString target = EscapeScriptString(entry->GetTarget());
      if (entry->GetChildCount() > 0 && !placeholder) {
        line.Format("mainMenuItem(\"%s_%d\",\"%s\",0,0,%s\"%s\",\"%s\",\"\",%d,1,\"%s%s\");\r\n",
                    record.name.GetString(), j + 1, entryText.GetString(), prefix.GetString(),
                    EscapeScriptString(link).GetString(), target.GetString(), rightArrows ? 3 : 1,
                    baseName.GetString(), rightArrows ? "_r" : "_l");
      } else {
        separator = separator || placeholder;
        line.Format("submenuItem(\"%s\",%s\"%s\",\"%s\",\"%s\");\r\n", entryText.GetString(), prefix.GetString(),
                    EscapeScriptString(link).GetString(), target.GetString(), entryClass.GetString());
      }
      text += line;
    }
    line.Format("endSubmenu(\"%s\");\r\n\r\n", record.name.GetString());
    text += line;
  }
  text += "quorMenu.end();\r\n};\r\nif(window.quorMenu){run();}else{"
          "document.addEventListener(\"quormenuready\",function(){quorMenu.runAt(me,run);});\r\n";
  // A page that never loads the runtime would show no bar and say nothing: once the page has
  // loaded (every script it loads by then has run), or once a runtime inserted later has come or
  // failed, the console says what is missing.
  text += "var none=function(){if(!window.quorMenu&&window.console)console.error(\"Barwright: the menu bar of \"+"
          "(me&&me.src||\"" + EscapeScriptString(scriptName) + "\")+\" is not shown: its menu runtime quormenu.js has not "
          "run on this page. Load it before the bar's script with <script src=\\\"quormenu.js\\\"></script>; a save "
          "of the bar into the page puts quormenu.js beside it.\");};\r\n"
          "var rt=document.readyState==\"complete\"&&document.querySelector&&"
          "document.querySelector(\"script[src$=\\\"quormenu.js\\\"]\");\r\n"
          "if(rt){rt.addEventListener(\"load\",none);rt.addEventListener(\"error\",none);}"
          "else if(document.readyState==\"complete\"){setTimeout(none,0);}else{window.addEventListener(\"load\",none);}"
          "}\r\n})();\r\n";

  bool ok = FileSystem::WriteWholeFile(scriptPath, text.GetString(), static_cast<std::size_t>(text.GetLength()));
  if (separator) {
    const COLORREF colour = bar.GetPageMenuColour(border > 0 ? 4 : 1);
    imagesWritten = WriteSeparatorGif(folder + "---.gif", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF) &&
                    imagesWritten;
  }
  // A menu without its arrow or separator images is not a complete result either.
  return ok && imagesWritten;
}

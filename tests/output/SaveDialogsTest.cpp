// The save dialogs as windows: the overwrite questions' answers, and a navigation bar saved
// through its save dialog into a project and into a page, with the save information notice.
// The saved site is left in "saved-site" of the test's folder for the browser test.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "panels/PanelServices.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarItem.h"
#include "output/OverwriteDlg.h"
#include "output/SaveInfoDlg.h"
#include "output/SaveNames.h"
#include "output/SaveNavBarDlg.h"
#include "output/SaveResource.h"
#include "output/SaveServices.h"
#include "util/FileUtils.h"
#include "tests/navbar/FakeNavBarServices.h"
#include "tests/gallery/PictureFiles.h"
#include "tests/Patience.h"
#include "tests/PointerInput.h"
#include "tests/output/SaveFixtures.h"

namespace {

// Answers the modal dialogs of this thread as they come up: each is recognised by one of its
// controls; its texts are recorded and a button is pressed. A thread timer, so that the
// dialog's own modal loop runs it.
class DialogAnswerer {
 public:
  struct Answer {
    int recognisedBy;  // a control the dialog has
    int button;        // the button pressed; IDCANCEL stands for Esc
    int tick = 0;      // a check box ticked first
  };
  explicit DialogAnswerer(std::vector<Answer> answers) {
    Answers() = std::move(answers);
    Seen().clear();
    m_timer = ::SetTimer(nullptr, 0, 30, Tick);
  }
  ~DialogAnswerer() { ::KillTimer(nullptr, m_timer); }
  // Per dialog answered: the texts of the controls 1464, 3, 1850, 1852 and 1814, then whether
  // the label 1550 is shown.
  static std::vector<std::vector<std::string>>& Seen() {
    static std::vector<std::vector<std::string>> seen;
    return seen;
  }

 private:
  static std::vector<Answer>& Answers() {
    static std::vector<Answer> answers;
    return answers;
  }
  static BOOL CALLBACK Find(HWND window, LPARAM found) {
    if (::IsWindowVisible(window) && !Answers().empty() && ::GetDlgItem(window, Answers().front().recognisedBy) &&
        !::GetPropA(window, "answered")) {
      *reinterpret_cast<HWND*>(found) = window;
      return FALSE;
    }
    return TRUE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    HWND dialog = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), Find, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog) return;
    ::SetPropA(dialog, "answered", dialog);
    std::vector<std::string> texts;
    for (int id : {IDC_OVERWRITE_TEXT, IDC_OVERWRITE_SAVE_AS, IDC_OVERWRITE_LIST_FILES, IDC_OVERWRITE_LIST_TEXT,
                   IDC_SAVE_INFO_EXPORT}) {
      char text[2048] = {};
      ::GetDlgItemTextA(dialog, id, text, sizeof text - 1);
      texts.push_back(text);
    }
    // Whether the notice's "exported as" line is shown.
    const HWND exportLabel = ::GetDlgItem(dialog, IDC_SAVE_INFO_EXPORT_LABEL);
    texts.push_back(!exportLabel ? "" : ::IsWindowVisible(exportLabel) ? "shown" : "hidden");
    Seen().push_back(texts);
    const int button = Answers().front().button;
    if (const int tick = Answers().front().tick) ::SendDlgItemMessageA(dialog, tick, BM_SETCHECK, BST_CHECKED, 0);
    Answers().erase(Answers().begin());
    if (button == IDCANCEL)
      ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    else
      ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)::GetDlgItem(dialog, button));
  }
  UINT_PTR m_timer;
};

// A fixed numbered name, so that the Save As button's title is known.
class FixedNames : public CSaveServices {
 public:
  FixedNames() { SetSaveServices(this); }
  ~FixedNames() override { SetSaveServices(nullptr); }
  CString MakeNumberedName(const CString&, const CString&) override { return proposed; }
  void ReportMessage(int, UINT id, const CString& argument) override {
    messages.push_back(id);
    arguments.push_back(argument.GetString());
  }
  CString proposed = "C:\\site\\NavigationButton1.gif";
  std::vector<UINT> messages;
  std::vector<std::string> arguments;
};

TEST(OverwriteDialogs, Answers) {
  FixedNames names;
  const struct {
    int button;
    int result;
    const char* path;
  } cases[] = {
      {IDC_OVERWRITE_OVERWRITE, kOverwriteReplace, "C:\\site\\Home.gif"},
      {IDC_OVERWRITE_SAVE_AS, kOverwriteSaveAs, "C:\\site\\NavigationButton1.gif"},
      {IDC_OVERWRITE_CANCEL, kOverwriteCancel, "C:\\site\\Home.gif"},
      {IDCANCEL, kOverwriteCancel, "C:\\site\\Home.gif"},
  };
  for (const auto& c : cases) {
    DialogAnswerer answerer({{IDC_OVERWRITE_SAVE_AS, c.button}});
    CString path = "C:\\site\\Home.gif";
    EXPECT_EQ(c.result, AskOverwrite(path, 203, true, CString())) << c.button;
    EXPECT_STREQ(c.path, path.GetString()) << c.button;
    ASSERT_EQ(1u, DialogAnswerer::Seen().size());
    EXPECT_EQ("File C:\\site\\Home.gif already exists.\nOverwrite or create unique file name?",
              DialogAnswerer::Seen()[0][0]);
    EXPECT_EQ("Save &as '...onButton1'", DialogAnswerer::Seen()[0][1]);
  }
  // Without the offer: overwrite or not.
  for (int button : {IDC_OVERWRITE_OVERWRITE, IDC_OVERWRITE_CANCEL}) {
    DialogAnswerer answerer({{IDC_OVERWRITE_OVERWRITE, button}});
    CString path = "C:\\site\\Home.gif";
    EXPECT_EQ(button == IDC_OVERWRITE_OVERWRITE ? kOverwriteReplace : kOverwriteCancel,
              AskOverwrite(path, 203, false, CString()));
    EXPECT_EQ("File C:\\site\\Home.gif already exists.\nOverwrite?", DialogAnswerer::Seen().at(0)[0]);
  }
}

TEST(OverwriteDialogs, ListShowsOnlyExistingFiles) {
  CFakeNavBarServices files;
  files.WriteFile("a.gif", "x");
  files.WriteFile("page.html", "x");
  const std::vector<CString> paths{files.Path("a.gif"), files.Path("missing.gif"), files.Path("page.html")};
  for (int button : {IDC_OVERWRITE_OVERWRITE, IDCANCEL}) {
    DialogAnswerer answerer({{IDC_OVERWRITE_LIST_FILES, button}});
    COverwriteListDlg dialog("Would you like to overwrite them?", paths, 207);
    dialog.DoModal();
    EXPECT_EQ(button == IDCANCEL ? kOverwriteCancel : kOverwriteReplace, dialog.m_result);
    ASSERT_EQ(1u, DialogAnswerer::Seen().size());
    EXPECT_EQ("a.gif\r\npage.html\r\n", DialogAnswerer::Seen()[0][2]);
    EXPECT_EQ("Would you like to overwrite them?", DialogAnswerer::Seen()[0][3]);
  }
}

// The files a save removes are named as removed, in the list and in the question below it,
// never under "all other files will be overwritten" alone.
TEST(OverwriteDialogs, ListNamesTheFilesTheSaveRemoves) {
  CFakeNavBarServices files;
  for (const char* name : {"main.js", "main_b1.gif", "main_b4.gif", "Main_clicked.qtw", "page.html"})
    files.WriteFile(name, "x");
  for (const char* folder : {"lit", "mk", "jd"}) files.MakeFolder(folder);
  for (const char* name : {"lit\\index.html", "mk\\index.html", "jd\\index.html"}) files.WriteFile(name, "x");
  const CString lit = files.Path("lit\\index.html"), mk = files.Path("mk\\index.html"), jd = files.Path("jd\\index.html");
  const CString js = files.Path("main.js"), b1 = files.Path("main_b1.gif"), b4 = files.Path("main_b4.gif"),
                state = files.Path("Main_clicked.qtw"), page = files.Path("page.html"),
                gone = files.Path("main_b5.gif");
  const struct {
    const char* name;
    std::vector<CString> paths, removed;
    std::string list, message;
  } cases[] = {
      {"pages and removed files", {page, js, b1, b4, state}, {b4, state},
       "page.html\r\nmain.js\r\nmain_b1.gif\r\nmain_b4.gif  (removed)\r\nMain_clicked.qtw  (removed)\r\n",
       "The HTML files will be updated, the files marked (removed) will be deleted, and all other files will be "
       "overwritten."},
      {"removed files, no page", {js, b1, b4}, {b4}, "main.js\r\nmain_b1.gif\r\nmain_b4.gif  (removed)\r\n",
       "The files marked (removed) will be deleted, and all other files will be overwritten."},
      {"a removed file already gone", {page, js, gone}, {gone}, "page.html\r\nmain.js\r\n",
       "The HTML files will be updated and all other files will be overwritten."},
      {"nothing removed", {js, b1}, {}, "main.js\r\nmain_b1.gif\r\n", "Would you like to overwrite them?"},
      {"pages of one name in several folders", {lit, mk, jd, js}, {},
       "lit\\index.html\r\nmk\\index.html\r\njd\\index.html\r\nmain.js\r\n",
       "The HTML files will be updated and all other files will be overwritten."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.list, ListExistingFiles(c.paths, c.removed).GetString()) << c.name;
    const CString message = OverwriteListMessage(c.paths, c.removed);
    EXPECT_EQ(c.message, message.GetString()) << c.name;
    DialogAnswerer answerer({{IDC_OVERWRITE_LIST_FILES, IDCANCEL}});
    COverwriteListDlg dialog(message, c.paths, 207, c.removed);
    dialog.DoModal();
    ASSERT_EQ(1u, DialogAnswerer::Seen().size()) << c.name;
    EXPECT_EQ(c.list, DialogAnswerer::Seen()[0][2]) << c.name;
    EXPECT_EQ(c.message, DialogAnswerer::Seen()[0][3]) << c.name;
  }
}

// The program around the dialog: the fixture's graphic and bar, its projects folder, and the
// page commands and messages the dialog sends.
class FakePanelServices : public CPanelServices {
 public:
  explicit FakePanelServices(CFakeNavBarServices& fixture) : m_fixture(fixture) { SetPanelServices(this); }
  ~FakePanelServices() override { SetPanelServices(nullptr); }
  COptions* GetOptions() override { return &m_fixture.graphic; }
  bool IsNavBarMode() override { return true; }
  bool HasTopLevelManager() override { return true; }
  int HandleManagerCommand(const CString& command) override {
    commands.push_back(command.GetString());
    return 1;
  }
  int HandleManagerMessage(CPanelMessage*) override { return ++messages; }
  void ShowWarning(UINT id) override { warnings.push_back(id); }
  int ShowMessageBox(CWnd*, UINT id, UINT, UINT) override {
    warnings.push_back(id);
    return IDNO;
  }
  CString GetCurrentProject() override { return "Menus"; }
  CString GetProjectsFolder() override { return m_fixture.Path("Projects\\"); }
  CString GetTemplatesFolderPath() override { return m_fixture.Path("TWTemplates"); }

  std::vector<std::string> commands;
  std::vector<UINT> warnings;
  int messages = 0;

 private:
  CFakeNavBarServices& m_fixture;
};

// The main window a save dialog sits in.
class ParentWindow : public CWnd {
 public:
  ParentWindow() {
    Attach(::CreateWindowExA(0, "STATIC", "save test", WS_OVERLAPPEDWINDOW, 0, 0, 800, 500, nullptr, nullptr,
                             ::GetModuleHandleA(nullptr), nullptr));
  }
  ~ParentWindow() override {
    if (HWND window = Detach()) ::DestroyWindow(window);
  }
};

class NoSaved : public CSaveOwner {
 public:
  void SetSaved(int value) override { saved = value; }
  int saved = 0;
};

// The location line, which names the item under the pointer, gets a line of its own above the
// gallery and as wide as it, clear of the top row, at a page of ordinary width.
void ExpectLocationLineReadable(CSaveAsDlg& dialog) {
  dialog.MoveWindow(0, 0, 620, 400);
  const auto rectOf = [&dialog](const CWnd* window) {
    RECT rect = {};
    if (window) {
      window->GetWindowRect(&rect);
      dialog.ScreenToClient(&rect);
    }
    return rect;
  };
  const CWnd* line = dialog.GetDlgItem(IDC_SAVE_FOLDER);
  ASSERT_TRUE(line && dialog.GetGallery());
  EXPECT_TRUE(line->GetStyle() & WS_VISIBLE);
  const RECT text = rectOf(line), gallery = rectOf(dialog.GetGallery());
  EXPECT_EQ(gallery.left, text.left);
  EXPECT_EQ(gallery.right, text.right);
  EXPECT_GT(text.bottom, text.top);
  EXPECT_LE(text.bottom, gallery.top);
  for (int id : {IDC_SAVE_IN_LABEL, IDC_SAVE_UP, IDC_SAVE_HOME, IDC_SAVE_NEW_FOLDER}) {
    const RECT other = rectOf(dialog.GetDlgItem(id));
    EXPECT_GE(text.top, other.bottom) << id;
  }
}

// The line above the gallery names the folder the save goes to, also while the pointer is over
// a file of it; the gallery's own text names that file.
void ExpectFolderLineNamesTheFolder(CSaveAsDlg& dialog, const CString& folder, const char* file) {
  CSaveAsGallery* gallery = dialog.GetGallery();
  ASSERT_TRUE(gallery);
  CGalleryItem item;
  item.m_folder = folder;
  item.m_fileName = file;
  gallery->UpdateLocationText(&item);
  CString line, own;
  dialog.GetDlgItem(IDC_SAVE_FOLDER)->GetWindowText(line);
  gallery->GetWindowText(own);
  EXPECT_STREQ((" " + folder).GetString(), line.GetString());
  EXPECT_EQ(own.GetLength() - (int)strlen(file), own.Find(file)) << own.GetString();
  gallery->UpdateLocationText(nullptr);
  dialog.GetDlgItem(IDC_SAVE_FOLDER)->GetWindowText(line);
  EXPECT_STREQ((" " + folder).GetString(), line.GetString());
}

// A file of the assembled program root (where navstub2.js is made).
std::string DistFile(const char* relative) {
  const char* dist = std::getenv("BW_DIST");
  return ReadFile(CString(dist ? dist : "") + "\\" + relative);
}

TEST(SaveNavBarDialog, SavesIntoProjectAndPages) {
  UtilServices utilities;
  utilities.navBar = true;
  CFakeNavBarServices fixture;
  ExportServices bitmaps(fixture.graphic);
  FakePanelServices panel(fixture);
  FixedNames names;
  fixture.MakeFolder("SysResources");
  for (const char* script : {"navstub.js", "navstub2.js"})
    fixture.WriteFile((std::string("SysResources\\") + script).c_str(),
                      DistFile((std::string("SysResources\\") + script).c_str()));
  fixture.MakeFolder("Site");
  fixture.MakeFolder("Projects");
  fixture.WriteFile("Site\\news.html",
                    "<html>\r\n<head><title>News</title></head>\r\n<body>\r\n<p>News of the day</p>\r\n</body>\r\n</html>\r\n");
  // An earlier save of this bar had end caps and a Clicked state, as its state file records; a
  // picture of another name and one of the bar's names that no save wrote stay.
  std::string record = "Trimwork\r\n";
  for (const char* earlier : {"Site\\main_left.gif", "Site\\main_right.gif", "Site\\main_b1_clk.gif", "Site\\mainly.gif",
                              "Site\\main_b9.gif"})
    fixture.WriteFile(earlier, "GIF89a earlier");
  for (const char* earlier : {"Site\\main_left.gif", "Site\\main_right.gif", "Site\\main_b1_clk.gif"})
    record += std::string("ExportedFile : ") + fixture.Path(earlier).GetString() + "\r\n";
  fixture.MakeFolder("Projects\\Menus (Project)");
  fixture.WriteFile("Projects\\Menus (Project)\\Main_off.qtw", record);
  fixture.graphic.SetExportType(0);
  CNavBar& bar = fixture.bar;
  bar.CreateDefaultButtons();
  std::vector<CString> texts{"Home", "News", "About"}, none(3);
  std::vector<CString> links{"index.html", "news.html#latest", "about.html"};
  ASSERT_EQ(1, bar.SetButtons(texts, links, none, none));
  bar.SetStateEnabled(0, 1);
  bar.SetStateEnabled(1, 1);
  ASSERT_EQ(1, bar.Render(false, 0));
  SetPageListCurrent(false);

  ParentWindow parentWindow;
  ASSERT_TRUE(parentWindow.GetSafeHwnd());
  NoSaved owner;
  {
    CSaveNavBarDlg dialog(&owner);
    ASSERT_TRUE(dialog.Create(IDD_SAVE_NAVBAR, fixture.Path("Site\\Main.html"), &parentWindow));
    ASSERT_NE(0, dialog.OnActivatePanel());
    ExpectLocationLineReadable(dialog);
    ExpectFolderLineNamesTheFolder(dialog, fixture.Path("Site"), "news.html");
    dialog.SetDlgItemText(IDC_SAVE_NAME, "Main");  // the name field names the bar

    // The pages from the links (the anchor cut off), then the script and the images.
    const std::vector<CString> pages = dialog.Model().CheckedPages();
    ASSERT_EQ(3u, pages.size());
    EXPECT_STREQ(fixture.Path("Site\\news.html").GetString(), pages[1].GetString());
    CString listed;
    dialog.GetDlgItem(IDC_SAVE_FILE_LIST)->GetWindowText(listed);
    EXPECT_EQ(0, listed.Find("index.html"));
    EXPECT_GT(listed.Find("main.js"), 0);
    EXPECT_GT(listed.Find("main_b1.gif"), 0);

    // A page the user added can be taken off the page list with Delete; a link's page cannot.
    ASSERT_TRUE(dialog.AddUserPage(fixture.Path("Site\\extra.html")));
    EXPECT_FALSE(dialog.AddUserPage(fixture.Path("Site\\extra.html")));
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SAVE_SHOW_PAGES, BN_CLICKED), 0);
    CWnd* pageList = dialog.GetDlgItem(IDC_SAVE_PAGE_LIST);
    ASSERT_TRUE(pageList && (::GetWindowLongA(pageList->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE));
    ASSERT_EQ(4, pageList->SendMessage(LVM_GETITEMCOUNT));
    const auto pressDelete = [&](int row) {
      LVITEMA select = {};
      select.stateMask = select.state = LVIS_SELECTED | LVIS_FOCUSED;
      pageList->SendMessage(LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&select));
      NMLVKEYDOWN key = {};
      key.hdr.hwndFrom = pageList->GetSafeHwnd();
      key.hdr.idFrom = IDC_SAVE_PAGE_LIST;
      key.hdr.code = LVN_KEYDOWN;
      key.wVKey = VK_DELETE;
      dialog.SendMessage(WM_NOTIFY, IDC_SAVE_PAGE_LIST, reinterpret_cast<LPARAM>(&key));
    };
    pressDelete(1);
    EXPECT_EQ(4, pageList->SendMessage(LVM_GETITEMCOUNT));
    pressDelete(3);
    EXPECT_EQ(3, pageList->SendMessage(LVM_GETITEMCOUNT));
    EXPECT_EQ(3u, dialog.Model().CheckedPages().size());
    dialog.GetDlgItem(IDC_SAVE_FILE_LIST)->GetWindowText(listed);
    EXPECT_LT(listed.Find("extra.html"), 0);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SAVE_SHOW_FILES, BN_CLICKED), 0);

    // The news page exists: the list question comes first, then the notice after the save.
    {
      DialogAnswerer answerer({{IDC_OVERWRITE_LIST_FILES, IDC_OVERWRITE_OVERWRITE}, {IDC_SAVE_INFO_DONT_SHOW, IDOK}});
      dialog.OnSave();
      ASSERT_EQ(2u, DialogAnswerer::Seen().size());
      // The existing files the save replaces or removes, the earlier bar's caps and state too:
      // those it removes named as removed.
      EXPECT_EQ("news.html\r\nmain_b1_clk.gif  (removed)\r\nmain_left.gif  (removed)\r\nmain_right.gif  (removed)\r\n",
                DialogAnswerer::Seen()[0][2]);
      EXPECT_EQ("The HTML files will be updated, the files marked (removed) will be deleted, and all other files will "
                "be overwritten.",
                DialogAnswerer::Seen()[0][3]);
      // A bar's save exports no one file: the notice names only the project.
      EXPECT_EQ("", DialogAnswerer::Seen()[1][4]);
      EXPECT_EQ("hidden", DialogAnswerer::Seen()[1][5]);
    }
    EXPECT_EQ(1, owner.saved);
    EXPECT_TRUE(panel.warnings.empty());
  }

  for (const char* name : {"Site\\main.js", "Site\\main_b1.gif", "Site\\main_b2_over.gif", "Site\\index.html",
                           "Site\\about.html", "Projects\\Menus (Project)\\Main_off.qtw",
                           "Projects\\Menus (Project)\\QTWTypes.twt"})
    EXPECT_TRUE(fixture.Exists(name)) << name;
  for (const char* earlier : {"Site\\main_left.gif", "Site\\main_right.gif", "Site\\main_b1_clk.gif"})
    EXPECT_FALSE(fixture.Exists(earlier)) << earlier;
  EXPECT_TRUE(fixture.Exists("Site\\mainly.gif"));
  EXPECT_TRUE(fixture.Exists("Site\\main_b9.gif"));
  const std::string news = ReadFile(fixture.Path("Site\\news.html"));
  EXPECT_NE(std::string::npos, news.find("main.js"));
  EXPECT_NE(std::string::npos, news.find("<p>News of the day</p>"));
  ASSERT_EQ(1u, panel.commands.size());
  EXPECT_EQ(0u, panel.commands[0].find("insertnewitem#main_off.qtw;"));
  EXPECT_STREQ(fixture.Path("Site\\").GetString(), RegistryString("ExportDir").GetString());

  // The site for the browser test.
  namespace fs = std::filesystem;
  std::error_code error;
  fs::remove_all("saved-site", error);
  fs::copy(Native(fixture.Path("Site")), "saved-site", fs::copy_options::recursive, error);
  EXPECT_FALSE(error) << error.message();
}

// The name field shows the bar's name on every visit, whatever path the page was made with, and
// a page the user adds that is the bar's own page under another casing is the same entry.
TEST(SaveNavBarDialog, TheNameFieldNamesTheBarOnEveryVisit) {
  UtilServices utilities;
  utilities.navBar = true;
  CFakeNavBarServices fixture;
  ExportServices bitmaps(fixture.graphic);
  FakePanelServices panel(fixture);
  fixture.MakeFolder("Site");
  fixture.WriteFile("Site\\contact.html", "<html><body><p>Write to us</p></body></html>");
  CNavBar& bar = fixture.bar;
  bar.CreateDefaultButtons();
  std::vector<CString> texts{"Home", "Contact"}, none(2);
  std::vector<CString> links{"index.html", "contact.html"};
  ASSERT_EQ(1, bar.SetButtons(texts, links, none, none));
  bar.SetName("Menus");
  SetPageListCurrent(false);

  ParentWindow parentWindow;
  ASSERT_TRUE(parentWindow.GetSafeHwnd());
  NoSaved owner;
  CSaveNavBarDlg dialog(&owner);
  ASSERT_TRUE(dialog.Create(IDD_SAVE_NAVBAR, fixture.Path("Site\\Contact.html"), &parentWindow));
  for (int visit = 0; visit < 2; ++visit) {
    ASSERT_NE(0, dialog.OnActivatePanel());
    CString shown;
    dialog.GetDlgItem(IDC_SAVE_NAME)->GetWindowText(shown);
    EXPECT_STREQ("Menus", shown.GetString()) << visit;
    EXPECT_STREQ("Menus", bar.GetName().GetString()) << visit;
    dialog.OnDeactivatePanel();
  }
  // The link's page is listed once, however the user's copy of its name is cased.
  ASSERT_NE(0, dialog.OnActivatePanel());
  EXPECT_FALSE(dialog.AddUserPage(fixture.Path("Site\\Contact.html")));
  EXPECT_EQ(2u, dialog.Model().CheckedPages().size());
}

// The page list shows each name whole, however long, with as much of its folders as tells two
// pages apart; showing the list gives it the keys, and hiding it again hands them to the button
// that brings it back.
TEST(SaveNavBarDialog, PageNamesShowWholeAndTheListTakesTheKeys) {
  UtilServices utilities;
  utilities.navBar = true;
  CFakeNavBarServices fixture;
  ExportServices bitmaps(fixture.graphic);
  FakePanelServices panel(fixture);
  fixture.MakeFolder("Site");
  CNavBar& bar = fixture.bar;
  bar.CreateDefaultButtons();
  std::vector<CString> texts{"Home"}, none(1), links{"index.html"};
  ASSERT_EQ(1, bar.SetButtons(texts, links, none, none));
  bar.SetName("Menus");
  SetPageListCurrent(false);

  ParentWindow parentWindow;
  ASSERT_TRUE(parentWindow.GetSafeHwnd());
  NoSaved owner;
  CSaveNavBarDlg dialog(&owner);
  ASSERT_TRUE(dialog.Create(IDD_SAVE_NAVBAR, fixture.Path("Site\\Menus.html"), &parentWindow));
  dialog.SetWindowPos((HWND)nullptr, 0, 0, 700, 400, SWP_NOZORDER | SWP_SHOWWINDOW);
  ASSERT_NE(0, dialog.OnActivatePanel());
  for (const char* page : {"alpha\\www\\index.html", "beta\\www\\index.html",
                           "a page whose name is longer than any list is wide.html"})
    ASSERT_TRUE(dialog.AddUserPage(fixture.Path((std::string("Site\\") + page).c_str())));

  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SAVE_SHOW_PAGES, BN_CLICKED), 0);
  CWnd* list = dialog.GetDlgItem(IDC_SAVE_PAGE_LIST);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetSafeHwnd(), ::GetFocus());
  EXPECT_GE(list->SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 0);
  const int rows = static_cast<int>(list->SendMessage(LVM_GETITEMCOUNT));
  ASSERT_EQ(4, rows);
  const int column = static_cast<int>(list->SendMessage(LVM_GETCOLUMNWIDTH, 0));
  bool alpha = false;
  for (int row = 0; row < rows; ++row) {
    char text[MAX_PATH] = "";
    LVITEMA item = {};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    list->SendMessage(LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    alpha = alpha || std::string(text).find("alpha") != std::string::npos;
    const int width = static_cast<int>(list->SendMessage(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text)));
    EXPECT_GE(column, width) << text;
  }
  EXPECT_TRUE(alpha);
  RECT client = {};
  list->GetClientRect(&client);
  EXPECT_GE(column, client.right - client.left);

  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SAVE_SHOW_FILES, BN_CLICKED), 0);
  EXPECT_EQ(dialog.GetDlgItem(IDC_SAVE_SHOW_PAGES)->GetSafeHwnd(), ::GetFocus());
}

// The folder browser of "Set Graphic Folder...": records the folder its tree has selected (the
// items' texts from the root down) and closes it.
class FolderBrowserReader {
 public:
  FolderBrowserReader() {
    Selected().clear();
    m_timer = ::SetTimer(nullptr, 0, 30, Tick);
  }
  ~FolderBrowserReader() { ::KillTimer(nullptr, m_timer); }
  static std::vector<std::vector<std::string>>& Selected() {
    static std::vector<std::vector<std::string>> selected;
    return selected;
  }

 private:
  static BOOL CALLBACK Find(HWND window, LPARAM found) {
    if (::IsWindowVisible(window) && ::FindWindowExA(window, nullptr, "SysTreeView32", nullptr) &&
        !::GetPropA(window, "read")) {
      *reinterpret_cast<HWND*>(found) = window;
      return FALSE;
    }
    return TRUE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    HWND browser = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), Find, reinterpret_cast<LPARAM>(&browser));
    if (!browser) return;
    ::SetPropA(browser, "read", browser);
    HWND tree = ::FindWindowExA(browser, nullptr, "SysTreeView32", nullptr);
    std::vector<std::string> names;
    for (HTREEITEM item = reinterpret_cast<HTREEITEM>(::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)); item;
         item = reinterpret_cast<HTREEITEM>(::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)))) {
      char text[MAX_PATH] = "";
      TVITEMA data = {};
      data.mask = TVIF_TEXT;
      data.hItem = item;
      data.pszText = text;
      data.cchTextMax = sizeof text;
      ::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
      names.insert(names.begin(), text);
    }
    Selected().push_back(names);
    ::PostMessageA(browser, WM_COMMAND, IDCANCEL, 0);
  }
  UINT_PTR m_timer;
};

// "Set Graphic Folder..." opens at the folder being saved to, not at the top of its drive: on
// the drive of the fixture, and on the drive that is the host's own tree where there is one.
TEST(SaveNavBarDialog, TheGraphicFolderBrowserOpensAtTheFolderBeingSavedTo) {
  UtilServices utilities;
  utilities.navBar = true;
  CFakeNavBarServices fixture;
  ExportServices bitmaps(fixture.graphic);
  FakePanelServices panel(fixture);
  fixture.MakeFolder("Site");
  fixture.MakeFolder("Site\\Deep");
  fixture.MakeFolder("Site\\Deep\\Inner Folder");
  CNavBar& bar = fixture.bar;
  bar.CreateDefaultButtons();
  bar.SetName("Menus");
  SetPageListCurrent(false);
  std::vector<std::string> folders{std::string(fixture.Path("Site\\Deep\\Inner Folder").GetString())};
  // The host's tree as a drive of its own (Wine's Z:), with a folder made there.
  char unixTemp[MAX_PATH] = "Z:\\tmp\\bw-graphic-folder";
  std::string hostFolder;
  if (::GetDriveTypeA("Z:\\") == DRIVE_FIXED && ::GetFileAttributesA("Z:\\tmp") != INVALID_FILE_ATTRIBUTES) {
    std::snprintf(unixTemp, sizeof unixTemp, "Z:\\tmp\\bw-graphic-folder-%lu", ::GetCurrentProcessId());
    hostFolder = unixTemp;
    // One a run cut short left behind serves as well.
    ASSERT_TRUE(::CreateDirectoryA(hostFolder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    folders.push_back(hostFolder);
  }
  struct Remover {
    const std::string& folder;
    ~Remover() {
      if (!folder.empty()) ::RemoveDirectoryA(folder.c_str());
    }
  } remover{hostFolder};
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    ParentWindow parentWindow;
    ASSERT_TRUE(parentWindow.GetSafeHwnd());
    NoSaved owner;
    CSaveNavBarDlg dialog(&owner);
    ASSERT_TRUE(dialog.Create(IDD_SAVE_NAVBAR, (folder + "\\Menus.html").c_str(), &parentWindow));
    ASSERT_NE(0, dialog.OnActivatePanel());
    FolderBrowserReader reader;
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SAVE_GRAPHIC_FOLDER, BN_CLICKED), 0);
    ASSERT_EQ(1u, FolderBrowserReader::Selected().size());
    const std::vector<std::string>& names = FolderBrowserReader::Selected()[0];
    // The tree's root is the drive; below it, each folder of the path.
    std::vector<std::string> expected;
    for (std::size_t at = folder.find('\\') + 1, next; at < folder.size(); at = next + 1) {
      next = folder.find('\\', at);
      if (next == std::string::npos) next = folder.size();
      expected.push_back(folder.substr(at, next - at));
    }
    ASSERT_EQ(expected.size() + 1, names.size()) << (names.empty() ? "nothing selected" : names.back());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_STRCASEEQ(expected[i].c_str(), names[i + 1].c_str());
    dialog.OnDeactivatePanel();
  }
}

// A single graphic: the program's export writes a stand-in image.
class ExportingNames : public FixedNames {
 public:
  bool SaveGraphicAs(const CString& path, bool, SaveFileFailure*) override {
    exported.push_back(path);
    std::ofstream(Native(path), std::ios::binary) << "GIF89a image";
    return true;
  }
  std::vector<CString> exported;
};

class SingleGraphicPanel : public FakePanelServices {
 public:
  using FakePanelServices::FakePanelServices;
  bool IsNavBarMode() override { return false; }
};

// The save page's location line names a file of the folder under the pointer whole, with its
// extension: "...\\site\\index" would read as a folder that is not there. Template galleries
// still name a template by its title.
TEST(SaveAsDialog, TheLocationLineNamesAFileWhole) {
  struct Probe : CSaveAsGallery {
    using CSaveAsGallery::LocationName;
  } gallery;
  struct Library : CGalleryScroll {
    using CGalleryScroll::LocationName;
  } library;
  CGalleryItem page;
  page.m_fileName = "index.html";
  page.m_label = "index";
  CGalleryItem folder;
  folder.m_label = "Images";
  bool alone = true;
  EXPECT_STREQ("index.html", gallery.LocationName(&page, alone).GetString());
  EXPECT_FALSE(alone);
  EXPECT_STREQ("Images", gallery.LocationName(&folder, alone).GetString());
  EXPECT_STREQ("index", library.LocationName(&page, alone).GetString());
}

TEST(SaveAsDialog, NameChecksThenSaveIntoProject) {
  UtilServices utilities;
  CFakeNavBarServices fixture;
  fixture.navBarMode = false;
  SingleGraphicPanel panel(fixture);
  ExportingNames names;
  fixture.MakeFolder("Site");
  fixture.MakeFolder("Projects");
  fixture.graphic.SetExportType(0);
  if (HKEY key = OpenOptionsKey()) {
    SetRegDWORD(key, "SaveInfoDialog", 0);
    CloseRegKey(key);
  }

  ParentWindow parentWindow;
  ASSERT_TRUE(parentWindow.GetSafeHwnd());
  NoSaved owner;
  {
    CSaveAsDlg dialog(&owner);
    ASSERT_TRUE(dialog.Create(IDD_SAVE_AS, fixture.Path("Site\\Graphic1.gif"), &parentWindow));
    ASSERT_NE(0, dialog.OnActivatePanel());
    ExpectLocationLineReadable(dialog);
    CString shown;
    dialog.GetDlgItem(IDC_SAVE_NAME)->GetWindowText(shown);
    EXPECT_STREQ("Graphic1", shown.GetString());

    // The "Save in:" drop-down lists the folders down to the current one; choosing the one
    // above opens it, and Home comes back.
    for (int button : {IDC_SAVE_UP, IDC_SAVE_HOME, IDC_SAVE_NEW_FOLDER})
      EXPECT_NE(0, dialog.GetDlgItem(button)->SendMessage(BM_GETIMAGE, IMAGE_ICON)) << button;
    CPathCombo* combo = dialog.GetPathCombo();
    ASSERT_TRUE(combo && combo->GetCombo().GetSafeHwnd());
    const CString site = fixture.Path("Site");
    CString selected;
    combo->GetSelectedPath(selected);
    EXPECT_STREQ(site.GetString(), selected.GetString());
    const int current = combo->GetCombo().GetCurSel();
    ASSERT_GT(current, 0);
    const CString parent = combo->GetEntries()[current - 1].m_path;
    EXPECT_STREQ(CFileUtils::GetParentFolder(site).GetString(), parent.GetString());
    combo->GetCombo().SetCurSel(current - 1);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SAVE_PATH_COMBO, CBN_SELCHANGE), (LPARAM)combo->GetCombo().GetSafeHwnd());
    EXPECT_STREQ(parent.GetString(), dialog.GetCurrentFolder().GetString());
    bool siteListed = false;
    for (const CGalleryItem* item : dialog.GetGallery()->GetItems())
      siteListed = siteListed || (item->m_kind == GALLERY_KIND_FOLDER && item->m_label == "Site");
    EXPECT_TRUE(siteListed);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SAVE_HOME, BN_CLICKED), 0);
    EXPECT_STREQ(site.GetString(), dialog.GetCurrentFolder().GetString());
    // Enter in the open drop-down chooses a folder; it does not save.
    combo->GetCombo().SendMessage(CB_SHOWDROPDOWN, TRUE);
    if (combo->GetCombo().SendMessage(CB_GETDROPPEDSTATE)) {
      MSG enter = {combo->GetCombo().GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0};
      DialogAnswerer answerer({{IDC_SAVE_INFO_DONT_SHOW, IDOK}});  // should a save come up after all
      dialog.PreTranslateMessage(&enter);
      EXPECT_TRUE(names.exported.empty());
      combo->GetCombo().SendMessage(CB_SHOWDROPDOWN, FALSE);
    }
    combo->GetSelectedPath(selected);
    EXPECT_STREQ(site.GetString(), selected.GetString());

    // Names that would leave the folder, or none at all, are refused with a message.
    for (const char* name : {"..\\..\\evil", "", "a:b", "what?"}) {
      dialog.SetDlgItemText(IDC_SAVE_NAME, name);
      dialog.OnSave();
    }
    EXPECT_EQ((std::vector<UINT>{IDS_SAVE_NAME_LEAVES_FOLDER, IDS_SAVE_NAME_EMPTY, IDS_SAVE_NAME_LEAVES_FOLDER,
                                 IDS_SAVE_FORBIDDEN_CHARACTERS}),
              panel.warnings);
    EXPECT_TRUE(names.exported.empty());

    // Enter in the name field saves; the notice names the exported image.
    dialog.SetDlgItemText(IDC_SAVE_NAME, "Home");
    {
      DialogAnswerer answerer({{IDC_SAVE_INFO_DONT_SHOW, IDOK}});
      MSG enter = {dialog.GetDlgItem(IDC_SAVE_NAME)->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0};
      EXPECT_TRUE(dialog.PreTranslateMessage(&enter));
      ASSERT_EQ(1u, DialogAnswerer::Seen().size());
      EXPECT_NE(std::string::npos, DialogAnswerer::Seen()[0][4].find("Home.gif"));
      EXPECT_EQ("shown", DialogAnswerer::Seen()[0][5]);
    }
    EXPECT_EQ(1, owner.saved);
    ASSERT_EQ(1u, names.exported.size());
    EXPECT_STREQ(fixture.Path("Site\\Home.gif").GetString(), names.exported[0].GetString());
    // The record carries the name it was saved under (a refused name never reached it).
    EXPECT_STREQ("Home", fixture.graphic.GetExportPathName().GetString());

    // Back leaves without saving: the page hears of it.
    const int before = panel.messages;
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SAVE_BACK, BN_CLICKED), 0);
    EXPECT_EQ(before + 1, panel.messages);
    EXPECT_FALSE(dialog.IsWindowVisible());
  }

  EXPECT_TRUE(fixture.Exists("Projects\\Menus (Project)\\Home.qtw"));
  const std::vector<std::string> entry = Lines(fixture.Path("Projects\\Menus (Project)\\QTWTypes.twt"));
  ASSERT_EQ(3u, entry.size());
  EXPECT_EQ("$home.qtw", entry[1].substr(entry[1].find('$')));
  ASSERT_EQ(1u, panel.commands.size());
  EXPECT_EQ(0u, panel.commands[0].find("insertnewitem#home.qtw;"));
  EXPECT_STREQ(fixture.Path("Site\\").GetString(), RegistryString("ExportDir").GetString());
}

// Started by an HTML editor to change a style file: the command line names the style, the
// document folder and the result file; the main window is the test's own.
class EditorStart : public ExportingNames {
 public:
  SaveCommandLine GetCommandLine() override { return line; }
  bool SaveGraphicAs(const CString& path, bool reuse, SaveFileFailure* failure) override {
    return fail ? false : ExportingNames::SaveGraphicAs(path, reuse, failure);
  }
  SaveCommandLine line;
  bool fail = false;
};

class EditorPanel : public SingleGraphicPanel {
 public:
  EditorPanel(CFakeNavBarServices& fixture, CWnd* main) : SingleGraphicPanel(fixture), m_main(main) {}
  CWnd* GetMainWindow() override { return m_main; }

 private:
  CWnd* m_main;
};

// The system's temporary folder is another one while it lives (the variables it is read from).
class TemporaryFolderIs {
 public:
  explicit TemporaryFolderIs(const CString& folder) {
    for (int i = 0; i < 2; ++i) {
      char value[MAX_PATH] = "";
      const DWORD length = ::GetEnvironmentVariableA(kNames[i], value, sizeof value);
      m_had[i] = length > 0 && length < sizeof value;
      m_values[i] = value;
      ::SetEnvironmentVariableA(kNames[i], folder);
    }
  }
  ~TemporaryFolderIs() {
    for (int i = 0; i < 2; ++i) ::SetEnvironmentVariableA(kNames[i], m_had[i] ? m_values[i].c_str() : nullptr);
  }
  TemporaryFolderIs(const TemporaryFolderIs&) = delete;
  TemporaryFolderIs& operator=(const TemporaryFolderIs&) = delete;

 private:
  static constexpr const char* kNames[2] = {"TMP", "TEMP"};
  bool m_had[2] = {false, false};
  std::string m_values[2];
};

bool CloseWasPosted(HWND window) {
  MSG message;
  return ::PeekMessageA(&message, window, WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
}

// Started by an HTML editor, a bar's picture for the editor is named after the bar: the file
// list follows the name field as it is typed, and the list names what the save writes.
TEST(SaveNavBarDialog, TheEditorsPictureFollowsTheNameField) {
  UtilServices utilities;
  CFakeNavBarServices fixture;
  ExportServices bitmaps(fixture.graphic);
  FakePanelServices panel(fixture);
  ParentWindow parentWindow;
  ASSERT_TRUE(parentWindow.GetSafeHwnd());
  EditorStart editor;
  editor.line.present = editor.line.hostedByEditor = true;
  editor.line.editorWindow = parentWindow.GetSafeHwnd();
  fixture.MakeFolder("Site");
  fixture.graphic.SetExportType(0);
  CNavBar& bar = fixture.bar;
  bar.CreateDefaultButtons();
  bar.SetName("Clean Tabs");
  SetPageListCurrent(false);

  NoSaved owner;
  CSaveNavBarDlg dialog(&owner);
  ASSERT_TRUE(dialog.Create(IDD_SAVE_NAVBAR, fixture.Path("Site\\Clean Tabs.html"), &parentWindow));
  ASSERT_NE(0, dialog.OnActivatePanel());
  const auto listed = [&] {
    CString text;
    dialog.GetDlgItem(IDC_SAVE_FILE_LIST)->GetWindowText(text);
    return std::string(text.GetString());
  };
  EXPECT_NE(std::string::npos, listed().find("Clean Tabs.gif")) << listed();
  for (const char* name : {"Main Nav", "Main Navigation"}) {
    dialog.SetDlgItemText(IDC_SAVE_NAME, name);
    EXPECT_STREQ(name, bar.GetName().GetString());
    EXPECT_EQ(std::string::npos, listed().find("Clean Tabs.gif")) << listed();
    EXPECT_NE(std::string::npos, listed().find(std::string(name) + ".gif")) << listed();
  }
  dialog.DestroyWindow();
}

TEST(SaveAsDialog, EditorStyleEditingSavesAtOnceAndClosesOnlyAfterASave) {
  UtilServices utilities;
  CFakeNavBarServices fixture;
  fixture.navBarMode = false;
  ParentWindow parentWindow;
  ASSERT_TRUE(parentWindow.GetSafeHwnd());
  EditorPanel panel(fixture, &parentWindow);
  EditorStart editor;
  fixture.MakeFolder("Site");
  fixture.MakeFolder("Styles");
  fixture.WriteFile("result.txt", "");
  // The editor's module makes its result file in the temporary folder: here, the fixture's.
  const TemporaryFolderIs temporary(fixture.folder);
  fixture.graphic.SetExportType(0);
  editor.line.present = editor.line.hostedByEditor = editor.line.styleFile = true;
  editor.line.editorWindow = parentWindow.GetSafeHwnd();
  editor.line.fileFolder = fixture.Path("Site");
  editor.line.docPath = fixture.Path("Site");
  editor.line.styleFolder = fixture.Path("Styles");
  editor.line.styleBaseName = "Home";
  editor.line.resultPath = fixture.Path("result.txt");

  NoSaved owner;
  CSaveAsDlg dialog(&owner);
  ASSERT_TRUE(dialog.Create(IDD_SAVE_AS, fixture.Path("Site\\Graphic1.gif"), &parentWindow));

  // A style that never recorded where its image went leaves no folder to save into: the user is
  // told, nothing is written and the program stays.
  editor.line.fileFolder.Empty();
  EXPECT_EQ(0, dialog.OnActivatePanel());
  EXPECT_EQ(std::vector<UINT>{IDS_SAVE_NOT_WRITABLE}, editor.messages);
  EXPECT_FALSE(CloseWasPosted(parentWindow.GetSafeHwnd()));
  EXPECT_EQ("", ReadFile(fixture.Path("result.txt")));
  // A folder that cannot take the files: the message names it and gives the system's reason.
  editor.line.fileFolder = fixture.Path("Missing");
  editor.messages.clear();
  editor.arguments.clear();
  EXPECT_EQ(0, dialog.OnActivatePanel());
  EXPECT_EQ(std::vector<UINT>{IDS_SAVE_FOLDER_NOT_WRITABLE}, editor.messages);
  ASSERT_EQ(1u, editor.arguments.size());
  const std::string named = fixture.Path("Missing").GetString() + std::string(" (");
  EXPECT_EQ(0u, editor.arguments[0].find(named)) << editor.arguments[0];
  EXPECT_GT(editor.arguments[0].size(), named.size() + 1) << editor.arguments[0];
  // (The system's words stand inside the sentence: no full stop before the bracket closes.)
  EXPECT_EQ(std::string::npos, editor.arguments[0].find(".)")) << editor.arguments[0];
  EXPECT_FALSE(CloseWasPosted(parentWindow.GetSafeHwnd()));
  editor.line.fileFolder = fixture.Path("Site");
  editor.messages.clear();

  // A failed export: nothing is kept, the editor's result stays empty and the program stays.
  editor.fail = true;
  EXPECT_EQ(0, dialog.OnActivatePanel());
  EXPECT_FALSE(CloseWasPosted(parentWindow.GetSafeHwnd()));
  EXPECT_EQ("", ReadFile(fixture.Path("result.txt")));
  EXPECT_FALSE(fixture.Exists("Styles\\Home.qtw"));

  // Then the save: over the edited style file, no question, the result and the close.
  editor.fail = false;
  EXPECT_EQ(0, dialog.OnActivatePanel());
  EXPECT_TRUE(fixture.Exists("Site\\Home.gif"));
  EXPECT_TRUE(fixture.Exists("Styles\\Home.qtw"));
  const std::vector<std::string> result = Lines(fixture.Path("result.txt"));
  ASSERT_EQ(3u, result.size());
  EXPECT_EQ("SnippetID=\"Styles\\Home.qtw\"", result[0]);
  EXPECT_EQ("PreviewHTML=\"<img src=\"Home.gif\" editor=\"barwright\" border=\"0\">\"", result[1]);
  EXPECT_TRUE(CloseWasPosted(parentWindow.GetSafeHwnd()));
  dialog.DestroyWindow();
}

TEST(SaveInfoNotice, ShownUntilTurnedOff) {
  if (HKEY key = OpenOptionsKey()) {
    ::RegDeleteValueA(key, "SaveInfoDialog");
    CloseRegKey(key);
  }
  EXPECT_TRUE(CSaveInfoDlg::ShouldShow());  // created with 0
  {
    DialogAnswerer answerer({{IDC_SAVE_INFO_DONT_SHOW, IDOK, IDC_SAVE_INFO_DONT_SHOW}});
    CSaveInfoDlg dialog(nullptr);
    dialog.SetProjectFolder("Menus (Project)");
    dialog.SetExportPath("C:\\site\\Home.gif");
    dialog.DoModal();
    ASSERT_EQ(1u, DialogAnswerer::Seen().size());
    EXPECT_EQ("C:\\site\\Home.gif", DialogAnswerer::Seen()[0][4]);
    EXPECT_EQ("shown", DialogAnswerer::Seen()[0][5]);
  }
  EXPECT_FALSE(CSaveInfoDlg::ShouldShow());
  CSaveInfoDlg::SetShow(true);
  EXPECT_TRUE(CSaveInfoDlg::ShouldShow());
}

}  // namespace

namespace {

// Messages taken as the program's loop takes them, pre-translation included.
void PumpMessages() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    CWnd* window = CWnd::FromHandlePermanent(msg.hwnd);
    if (window && window->PreTranslateMessage(&msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

// A double click with the real pointer on the folder "Pages" of the save page's file view. The
// first click's release opens the folder, whose first item then lies under the pointer: the rest
// of the double click must do nothing to it (no page ticked, no name taken, no save started).
// Answers the item of the opened folder under the pointer (the premise: something is there).
CString DoubleClickFolder(CSaveAsDlg& dialog, const CString& folder) {
  CSaveAsGallery* gallery = dialog.GetGallery();
  if (!gallery) return CString();
  const CGalleryItem* item = gallery->FindItemByFolder(folder);
  if (!item) return CString();
  const POINT point = {item->m_rect.left + item->m_rect.Width() / 2,
                       item->m_rect.top + item->m_rect.Height() / 2 - gallery->GetScrollPosition()};
  const HWND window = gallery->GetSafeHwnd();
  INPUT inputs[] = {test_support::PointerInput(window, point.x, point.y, 0),
                    test_support::PointerInput(window, point.x, point.y, MOUSEEVENTF_LEFTDOWN),
                    test_support::PointerInput(window, point.x, point.y, MOUSEEVENTF_LEFTUP),
                    test_support::PointerInput(window, point.x, point.y, MOUSEEVENTF_LEFTDOWN),
                    test_support::PointerInput(window, point.x, point.y, MOUSEEVENTF_LEFTUP)};
  ::SendInput(5, inputs, sizeof inputs[0]);
  // Until the folder is open and every input and notice of the gesture has been taken.
  bwtest::WaitUntil(
      [&] {
        return gallery->GetFolder().CompareNoCase(folder) == 0 &&
               HIWORD(::GetQueueStatus(QS_MOUSE | QS_POSTMESSAGE)) == 0;
      },
      5000, PumpMessages);
  PumpMessages();
  const CGalleryItem* under = gallery->ItemAt(CPoint(point));
  return under ? under->m_fileName : CString();
}

void ShowForThePointer(CWnd& parent, CSaveAsDlg& dialog) {
  ::SetWindowPos(parent.GetSafeHwnd(), HWND_TOP, 0, 0, 800, 500, SWP_SHOWWINDOW);
  ::SetWindowPos(dialog.GetSafeHwnd(), nullptr, 0, 0, 620, 400, SWP_NOZORDER | SWP_SHOWWINDOW);
  ::SetForegroundWindow(parent.GetSafeHwnd());
  PumpMessages();
}

}  // namespace

TEST(SaveAsDialog, DoubleClickOnAFolderOnlyOpensIt) {
  UtilServices utilities;
  CFakeNavBarServices fixture;
  fixture.navBarMode = false;
  SingleGraphicPanel panel(fixture);
  ExportingNames names;
  fixture.MakeFolder("Site");
  fixture.MakeFolder("Site\\Pictures");
  fixture.WriteFile("Site\\Pictures\\aside.gif", picture_files::PlainGif(8, 8, 200, 10, 10));
  fixture.MakeFolder("Projects");
  if (HKEY key = OpenOptionsKey()) {
    SetRegDWORD(key, "SaveInfoDialog", 0);
    CloseRegKey(key);
  }
  ParentWindow parentWindow;
  ASSERT_TRUE(parentWindow.GetSafeHwnd());
  NoSaved owner;
  CSaveAsDlg dialog(&owner);
  ASSERT_TRUE(dialog.Create(IDD_SAVE_AS, fixture.Path("Site\\Graphic1.gif"), &parentWindow));
  ASSERT_NE(0, dialog.OnActivatePanel());
  ShowForThePointer(parentWindow, dialog);
  // A save that started would ask whether to overwrite the picture: the question is answered No
  // and recorded.
  DialogAnswerer answerer({{IDC_OVERWRITE_TEXT, IDCANCEL}});
  ASSERT_STREQ("aside.gif", DoubleClickFolder(dialog, fixture.Path("Site\\Pictures")).GetString());
  EXPECT_TRUE(DialogAnswerer::Seen().empty());
  EXPECT_TRUE(names.exported.empty());
  EXPECT_TRUE(names.messages.empty());
  CString name;
  dialog.GetDlgItem(IDC_SAVE_NAME)->GetWindowText(name);
  EXPECT_STREQ("Graphic1", name.GetString());
  EXPECT_EQ(0, owner.saved);
}

// The "Save in" box and the line above the gallery name the folder whose files the gallery
// shows, from the moment it shows them: a folder opened from the keyboard is named before any
// other message is taken, and so is one opened by the Up button.
TEST(SaveAsDialog, TheLabelsNameTheFolderTheGalleryShows) {
  UtilServices utilities;
  CFakeNavBarServices fixture;
  fixture.navBarMode = false;
  SingleGraphicPanel panel(fixture);
  ExportingNames names;
  fixture.MakeFolder("Site");
  fixture.MakeFolder("Site\\Pictures");
  fixture.MakeFolder("Projects");
  ParentWindow parentWindow;
  ASSERT_TRUE(parentWindow.GetSafeHwnd());
  NoSaved owner;
  CSaveAsDlg dialog(&owner);
  ASSERT_TRUE(dialog.Create(IDD_SAVE_AS, fixture.Path("Site\\Graphic1.gif"), &parentWindow));
  ASSERT_NE(0, dialog.OnActivatePanel());
  ShowForThePointer(parentWindow, dialog);
  CSaveAsGallery* gallery = dialog.GetGallery();
  ASSERT_TRUE(gallery && dialog.GetPathCombo());
  const HWND line = dialog.GetDlgItem(IDC_SAVE_FOLDER)->GetSafeHwnd();
  // What the labels say, and whether they have been painted so.
  const auto labels = [&] {
    CString text, box;
    dialog.GetDlgItem(IDC_SAVE_FOLDER)->GetWindowText(text);
    dialog.GetPathCombo()->GetSelectedPath(box);
    const bool painted = !::GetUpdateRect(line, nullptr, FALSE);
    return std::string(text.GetString()) + " | " + box.GetString() + (painted ? "" : " (not painted)");
  };
  const auto expected = [](const CString& folder) {
    return std::string(" ") + folder.GetString() + " | " + folder.GetString();
  };

  CGalleryItem* pictures = gallery->FindItemByFolder(fixture.Path("Site\\Pictures"));
  ASSERT_TRUE(pictures);
  gallery->SetFocus();
  gallery->SetFocusItem(pictures, false);
  MSG enter = {gallery->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 1};
  ASSERT_TRUE(gallery->PreTranslateMessage(&enter));
  ASSERT_STREQ(fixture.Path("Site\\Pictures").GetString(), gallery->GetFolder().GetString());
  EXPECT_EQ(expected(fixture.Path("Site\\Pictures")), labels()) << "Enter on a folder";
  PumpMessages();
  EXPECT_EQ(expected(fixture.Path("Site\\Pictures")), labels()) << "after the notice of the folder";

  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SAVE_UP, BN_CLICKED),
                     reinterpret_cast<LPARAM>(dialog.GetDlgItem(IDC_SAVE_UP)->GetSafeHwnd()));
  ASSERT_STREQ(fixture.Path("Site").GetString(), gallery->GetFolder().GetString());
  EXPECT_EQ(expected(fixture.Path("Site")), labels()) << "the Up button";
}

#include "output/NavBarSave.h"

#include <cstdio>
#include <memory>
#include <string>

#include "util/FilePlatform.h"
#include "util/ReplacementBatch.h"
#include "util/ReplacingWriter.h"
#include "util/FileUtils.h"
#include "util/TextFile.h"
#include "util/TextFilters.h"
#include "bitmap/SaveGif.h"
#include "document/OptionsServices.h"
#include "navbar/MenuScript.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarExport.h"
#include "navbar/NavBarHTML.h"
#include "navbar/NavBarItem.h"
#include "navbar/NavBarServices.h"
#include "navbar/WebText.h"
#include "output/SaveNames.h"

namespace {

bool PageInList(const std::vector<NavBarPageEntry>& list, const CString& path, std::size_t count) {
  for (std::size_t i = 0; i < count && i < list.size(); ++i)
    if (list[i].path.CompareNoCase(path) == 0) return true;
  return false;
}

// A page the save writes, with the file filter applied: the same characters that the links in
// the bar's script lose (MakeSafeUrl), so each link finds its page.
CString SafePagePath(CString path) {
  MakeSafeFileName(path);
  return path;
}

CString ScriptBaseName(const CNavBar& bar) {
  CString base = bar.GetName();
  MakeScriptIdentifier(base);
  return base;
}

// Whether a folder is on the drive of a file: their drive letters agree, or neither names one and
// both start at the root (of the current drive, or of the host's one tree of folders). A share
// ("\\server\share") is on no drive of its own here.
bool OnTheSameDrive(const CString& folder, const CString& file) {
  if (CFileUtils::IsSameDrive(folder, file)) return true;
  const auto rooted = [](const CString& path) {
    return CFileUtils::GetDriveRoot(path).IsEmpty() && path.GetLength() > 1 && (path[0] == '\\' || path[0] == '/') &&
           path[1] != '\\' && path[1] != '/';
  };
  return rooted(folder) && rooted(file);
}

// Whether the menu runtime beside a page is the program's own, byte for byte: the save's copy
// would change nothing there, so there is nothing to overwrite. A copy that cannot be read is
// not known to be the same.
bool RuntimeCopyIsCurrent(const CString& copy) {
  if (!CFileUtils::FileExists(copy)) return false;
  CString runtime = GetNavBarServices().GetRootPath();
  CFileUtils::AddBackslash(runtime);
  std::string own, there;
  return FileSystem::ReadWholeFile(runtime + "SysResources\\quormenu.js", own) &&
         FileSystem::ReadWholeFile(copy, there) && own == there;
}

// A page larger than this is no hand-made web page; it is not searched for the bar.
constexpr std::int64_t kLargestSearchedPage = 4 * 1024 * 1024;
// A folder is searched up to this many pages: a folder of thousands keeps the dialog quick.
constexpr int kMostSearchedPages = 1000;

}  // namespace

CString GetNavBarScriptPath(const CNavBar& bar, const CString& folder) {
  // The export names the script after its page as a script identifier ("Main Nav" gives
  // main_nav.js).
  CString base = CFileUtils::GetFileName(CFileUtils::RemoveExtension(GetOwnPagePath(bar, folder)));
  MakeScriptIdentifier(base);
  return JoinPath(GetGraphicFolder(bar, folder), base + ".js");
}

std::vector<CString> FindPagesWithBar(const CNavBar& bar, const CString& folder) {
  std::vector<CString> pages;
  if (folder.IsEmpty()) return pages;
  // The tag a save puts into a page of this folder names the script by this URL.
  const CString script = GetNavBarScriptPath(bar, folder);
  CString relative = CFileUtils::MakeRelativePath(script, CFileUtils::WithBackslash(folder));
  if (relative.IsEmpty()) relative = script;
  const CString source = PathToURL(relative);
  FileSystem::Finder finder;
  CString name;
  FileSystem::Status status;
  int searched = 0;
  for (bool more = finder.First(CFileUtils::WithBackslash(folder) + "*.*", name, status);
       more && searched < kMostSearchedPages; more = finder.Next(name, status)) {
    if (status.folder || !IsWebPageName(name) || status.size > kLargestSearchedPage) continue;
    ++searched;
    const CString path = JoinPath(folder, name);
    std::string text;
    // Read as the browser reads it: a tag in a comment, an attribute value or a script's text
    // loads nothing.
    if (FileSystem::ReadWholeFile(path, text) && PageHasBarScript(text, source, folder)) pages.push_back(path);
  }
  return pages;
}

CString GetOwnPagePath(const CNavBar& bar, const CString& folder) {
  const CString name = bar.GetName().IsEmpty() ? CString("index") : bar.GetName();
  return SafePagePath(JoinPath(folder, name + ".html"));
}

CString GetGraphicFolder(const CNavBar& bar, const CString& folder) {
  return bar.GetImageFolder().IsEmpty() ? folder : bar.GetImageFolder();
}

std::vector<CString> CNavBarSaveModel::LinkPages(CNavBar& bar, const CString& folder) const {
  std::vector<CString> pages;
  if (bar.HasMenus()) return pages;
  for (int i = 0; i < bar.GetButtonCount(); ++i)
    if (bar.IsLocalPageLink(i) && bar.HasLinkFileName(i))
      pages.push_back(SafePagePath(CutPageAnchor(CNavBar::ResolveLink(folder, bar.GetButtonURL(i, false)))));
  return pages;
}

void CNavBarSaveModel::RecomputeUnique() {
  for (std::size_t i = 0; i < m_entries.size(); ++i)
    m_entries[i].flags[kPageUnique] = PageInList(m_entries, m_entries[i].path, i) ? 0 : 1;
}

void CNavBarSaveModel::BuildPageList(CNavBar& bar, const CString& folder, bool hostedByEditor) {
  m_entries.clear();
  if (!hostedByEditor) {
    for (const CString& page : LinkPages(bar, folder)) m_entries.emplace_back(page, 1, 0, 1);
    const bool ownPage = m_entries.empty();
    if (ownPage) m_entries.emplace_back(GetOwnPagePath(bar, folder), 1, 0, 1);
    RecomputeUnique();
    // The pages an earlier save put the bar into are offered again, as if the user had added
    // them; the bar's own page, when it was not one of them, no longer comes first unasked.
    bool found = false;
    for (const CString& page : FindPagesWithBar(bar, folder)) found = AddUserPage(page) || found;
    if (found && ownPage && !CFileUtils::FileExists(m_entries[0].path)) m_entries[0].flags[kPageChecked] = 0;
  }
  SetPageListCurrent(true);
}

void CNavBarSaveModel::RefreshPageList(CNavBar& bar, const CString& folder, bool hostedByEditor) {
  if (hostedByEditor || m_entries.empty()) return;
  const std::vector<CString> pages = LinkPages(bar, folder);
  std::size_t next = 0;
  for (const CString& page : pages) {
    if (next >= m_entries.size() || m_entries[next].IsUserAdded()) break;
    m_entries[next++].path = page;
  }
  if (pages.empty() && !m_entries[0].IsUserAdded()) m_entries[0].path = GetOwnPagePath(bar, folder);
  RecomputeUnique();
}

bool CNavBarSaveModel::AddUserPage(const CString& path) {
  if (ContainsPagePath(m_entries, path, -1)) return false;
  m_entries.emplace_back(path, 1, 1, 1);
  return true;
}

bool CNavBarSaveModel::RemoveUserPage(int index) {
  if (index < 0 || index >= static_cast<int>(m_entries.size()) || !m_entries[index].IsUserAdded()) return false;
  m_entries.erase(m_entries.begin() + index);
  RecomputeUnique();
  return true;
}

std::vector<CString> CNavBarSaveModel::CheckedPages() const {
  std::vector<CString> pages;
  for (const NavBarPageEntry& entry : m_entries)
    if (entry.flags[kPageChecked] && entry.flags[kPageUnique]) pages.push_back(entry.path);
  return pages;
}

std::vector<CString> CNavBarSaveModel::CollectOutputFiles(CNavBar& bar, const CString& folder,
                                                          std::vector<CString>* removed) const {
  std::vector<CString> files = CheckedPages();
  const CString graphics = GetGraphicFolder(bar, folder);
  const CString base = ScriptBaseName(bar);
  // The script is written by every save, with or without a page (an editor's save has none).
  files.push_back(CNavBar::ResolveLink(graphics, base + ".js"));
  for (int state = 0; state < 4; ++state) {
    if (!ShouldExportState(bar, state)) continue;
    for (int i = 0; i < bar.GetButtonCount(); ++i) files.push_back(JoinPath(graphics, GetButtonImageName(base, state, i)));
  }
  if (bar.HasCaps())
    for (int cap = 0; cap < 2; ++cap) files.push_back(JoinPath(graphics, GetCapImageName(base, cap, bar.IsVertical())));
  if (bar.HasMenus() && HasSubmenus(bar)) {
    const char* side = bar.GetMenuDirection() == 2 ? "_r" : "_l";
    files.push_back(JoinPath(graphics, base + side + ".gif"));
    if (bar.GetPageMenuColour(1) != bar.GetPageMenuColour(3)) files.push_back(JoinPath(graphics, base + side + "2.gif"));
  }
  if (HasMenuSeparators(bar)) files.push_back(JoinPath(graphics, "---.gif"));
  // Beside the pages: the menu runtime, and the background picture of a page made anew. The
  // site may have files of those names of its own.
  const auto add = [&files](const CString& file) {
    if (file.IsEmpty()) return;
    for (const CString& listed : files)
      if (listed.CompareNoCase(file) == 0) return;
    files.push_back(file);
  };
  for (const CString& page : CheckedPages()) {
    const CString path = CutPageAnchor(page);
    if (path.IsEmpty() || !IsWebPageName(path)) continue;
    const CString pageFolder = CFileUtils::GetFolder(path);
    const CString runtimeCopy = JoinPath(pageFolder, "quormenu.js");
    if (bar.HasMenus() && !RuntimeCopyIsCurrent(runtimeCopy)) add(runtimeCopy);
    if (!CFileUtils::FileExists(path)) add(NavBarBackgroundCopyPath(pageFolder));
  }
  // What the save this one replaces wrote and this bar no longer has: the save removes them,
  // images in the graphic folder and state files in the project.
  const std::size_t kept = files.size();
  for (const CString& stale : StaleNavBarImages(bar.GetReplacedExports(), graphics, base, files, folder)) add(stale);
  for (const CString& stale : bar.StaleStyleFiles(bar.GetReplacedStyle(), true)) add(stale);
  if (removed) removed->assign(files.begin() + static_cast<std::ptrdiff_t>(kept), files.end());
  return files;
}

namespace {

// The pages written into the open commit, a batch for each folder of pages (with the menu
// runtime and the background picture copied beside them). False at the first page or copy
// that failed, or a batch that could not hand its files over, with failure saying which file
// and what happened to it: nothing of the save goes in place.
bool StagePages(CNavBar& bar, const std::vector<CString>& pages, const CString& script, SaveFileFailure& failure) {
  std::vector<CString> paths;
  for (const CString& page : pages) {
    const CString path = CutPageAnchor(page);
    if (path.IsEmpty() || path.Right(1) == "\\" || path.Right(1) == "/") continue;
    paths.push_back(path);
  }
  std::vector<bool> done(paths.size(), false);
  for (std::size_t first = 0; first < paths.size(); ++first) {
    if (done[first]) continue;
    const CString folder = CFileUtils::GetFolder(paths[first]);
    FileSystem::ReplacementBatch batch;
    for (std::size_t i = first; i < paths.size(); ++i) {
      if (done[i] || CFileUtils::GetFolder(paths[i]).CompareNoCase(folder) != 0) continue;
      done[i] = true;
      CString failedCopy;
      if (!WriteNavBarIntoPage(bar, paths[i], script, &failedCopy, &failure)) return false;
      // A page whose menu runtime is missing shows no menus: the save is not complete.
      if (!failedCopy.IsEmpty()) {
        failure.message = FileSystem::FailedWriteMessage(failedCopy, kMsgNavBarScriptFailed);
        failure.path = failedCopy;
        return false;
      }
    }
    if (!batch.Commit()) {
      const FailedWriteText text =
          DescribeFailedWrite(batch.Failure().path.IsEmpty() ? paths[first] : batch.Failure().path);
      failure.message = text.message;
      failure.path = text.argument;
      return false;
    }
  }
  return true;
}

}  // namespace

std::uint64_t SaveNavBarFiles(CNavBar& bar, const CString& pagePath, const CTime* fileTime,
                              const std::vector<CString>& pages, SaveFileFailure* failure) {
  SaveFileFailure local;
  SaveFileFailure& failed = failure ? *failure : local;
  failed = SaveFileFailure();
  // Without a caller to tell it with its own, a failure is told here, once.
  const auto tell = [&]() -> std::uint64_t {
    if (!failure && failed.Failed()) GetOptionsServices().InformWarningWithPath(failed.message, failed.path);
    return 0;
  };
  // A bar without a name would go into ".js" and ".htm" files that no page list finds again:
  // refused, as the name field refuses it.
  CString name = CFileUtils::GetFileName(CFileUtils::RemoveExtension(pagePath));
  if (name.Trim().IsEmpty()) {
    failed.message = kMsgSaveNameEmpty;
    failed.path = pagePath;
    return tell();
  }
  const CString withoutExtension = CFileUtils::RemoveExtension(pagePath);
  CString script = withoutExtension + ".js";
  const CString exportPage = withoutExtension + ".htm";
  if (!bar.GetImageFolder().IsEmpty()) {
    if (OnTheSameDrive(bar.GetImageFolder(), script))
      script = JoinPath(bar.GetImageFolder(), CFileUtils::GetFileName(script));
    else
      bar.SetImageFolder(CString());
  }
  // The script, the images and every page go in place in one commit: the caller's (a save into
  // a project, with the bar's state files and list entry) or one of the export's own. A page
  // never loads a script that is not there, and a failure leaves every page as it was.
  std::unique_ptr<FileSystem::JointCommit> own(FileSystem::JointCommitOpen() ? nullptr : new FileSystem::JointCommit);
  std::vector<CString> images;
  const std::uint64_t total = ExportNavBar(bar, script, exportPage, fileTime, false, &images, &failed);
  if (total == 0 || !StagePages(bar, pages, script, failed)) return tell();
  if (own && !own->Commit()) {
    // (Where a file could not be made, the message says why: the installation's key the commit
    // signs with among them.)
    const FailedWriteText text = DescribeFailedWrite(own->Failure().path.IsEmpty() ? script : own->Failure().path);
    failed.message = text.message;
    failed.path = text.argument;
    return tell();
  }
  bar.SetSavedExports(images);
  return total;
}

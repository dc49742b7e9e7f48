// What a navigation bar save writes besides the state files: the pages that receive the bar
// (found from the buttons' links, or the bar's own page, plus pages the user adds), the list
// of files the save creates or updates, and the export of the script, images and pages.
// Portable; the navigation bar save dialog shows and edits this model.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CString.h"
#include "navbar/NavBarHTML.h"

class CNavBar;
class CTime;

// NavBarPageEntry's flags as the save uses them.
enum { kPageChecked = 0, kPageUserAdded = 1, kPageUnique = 2 };

class CNavBarSaveModel {
 public:
  // The pages that receive the bar: each button's local page link (resolved against the
  // folder) when the bar has no menus, else (or when no link gave a page) the bar's own page;
  // then the folder's pages that already carry the bar (checked; the own page, when it does not
  // exist, is then unchecked). Started by the HTML editor no page is written, so the list stays
  // empty.
  void BuildPageList(CNavBar& bar, const CString& folder, bool hostedByEditor);
  // After the folder or the name changed: the link pages and the own page are resolved again;
  // pages the user added keep their paths.
  void RefreshPageList(CNavBar& bar, const CString& folder, bool hostedByEditor);
  // A page the user picked; false when the list already holds it.
  bool AddUserPage(const CString& path);
  // Removes a page the user added (the others stay); false otherwise.
  bool RemoveUserPage(int index);

  std::vector<NavBarPageEntry>& Entries() { return m_entries; }
  const std::vector<NavBarPageEntry>& Entries() const { return m_entries; }
  // The checked pages, each listed once, in order.
  std::vector<CString> CheckedPages() const;

  // Every file the save creates, changes or removes (a menu runtime beside a page that is the
  // program's own already is none of them): pages first, then the script and the
  // images, then the files of the save it replaces (CNavBar::SetReplacedSave) that this bar no
  // longer has. Those last ones, the files the save removes, also go to removed when given.
  std::vector<CString> CollectOutputFiles(CNavBar& bar, const CString& folder,
                                          std::vector<CString>* removed = nullptr) const;

 private:
  std::vector<CString> LinkPages(CNavBar& bar, const CString& folder) const;
  void RecomputeUnique();
  std::vector<NavBarPageEntry> m_entries;
};

// The bar's own page: folder + the bar's name ("index" when it has none) + ".html".
CString GetOwnPagePath(const CNavBar& bar, const CString& folder);
// The folder the images and the script go to: the bar's image folder, else the folder.
CString GetGraphicFolder(const CNavBar& bar, const CString& folder);
// The script a save from this folder writes: in the graphic folder, named after the own page
// as a script identifier.
CString GetNavBarScriptPath(const CNavBar& bar, const CString& folder);
// The .htm and .html pages of the folder whose script tag names the script a save from this
// folder writes: the pages an earlier save put the bar into.
std::vector<CString> FindPagesWithBar(const CNavBar& bar, const CString& folder);

// Exports the bar for pagePath (folder\name.html) and writes it into every given page, all in
// one commit: the save's joint commit when one is open on the thread (the files then wait for
// it), else one of its own. The bytes of images written; 0, with no file of the export or page
// replaced, when the export, a page, the menu runtime or the background picture beside a page
// could not be written: which file failed and what happened to it goes to failure, for the
// caller to tell with the rest of its save, or, without one, to the user. An image folder on
// another drive than the page is given up.
std::uint64_t SaveNavBarFiles(CNavBar& bar, const CString& pagePath, const CTime* fileTime,
                              const std::vector<CString>& pages, SaveFileFailure* failure = nullptr);

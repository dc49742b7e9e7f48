// The files of an exported navigation bar and the HTML that brings it into a page: image and
// script names, the snippet that loads the bar's script, new pages around it and insertion
// into existing pages.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "framework/core/CString.h"

class CNavBar;

// State suffixes of button images: Off "", Over "_over", Clicked "_clk", Selected "_on".
CString GetStateSuffix(int state);
// End cap suffixes: cap 0 "_left" / "_top", cap 1 "_right" / "_bottom" (horizontal / vertical).
CString GetCapSuffix(int cap, bool vertical);
// "gif", "jpg" or "png" after the current graphic's export type.
CString GetExportExtension();
// folder + name + "." + extension, with the number after the name from 2 on.
CString MakeOutputPath(const CString& folder, const CString& name, int number, const CString& extension);
CString GetButtonImageName(const CString& baseName, int state, int index);
CString GetCapImageName(const CString& baseName, int cap, bool vertical);

// The snippet that loads a rollover script into a page in pageFolder; with a noscript image
// when one is given (its URL, as MakeEditorImageURL gives it).
CString MakeNavBarScriptTag(const CString& scriptPath, const CString& pageFolder, const CString& noscriptImage);
// The same for a menu script, loading the menu runtime first; copies the runtime beside the
// page. failedCopy, when given, receives the path of a runtime copy that could not be written
// (empty when it is in place or there is no page folder).
CString MakeMenuScriptTag(const CString& scriptPath, const CString& pageFolder, const CString& noscriptImage,
                          CString* failedCopy = nullptr);

// The page's body tag: the graphic's background colour and background texture as its style;
// the texture's picture is copied beside the page. failedCopy, when given, receives the copy's
// path when it could not be written (empty otherwise). A file of that name that is read-only
// is never replaced (the copy fails); one with the same bytes is left alone. The save lists the copy's path
// (NavBarBackgroundCopyPath) among the files it may replace before it writes.
CString MakeNavBarBodyTag(const CString& pageFolder, CString* failedCopy = nullptr);
// Where the body tag of a new page in pageFolder copies the background picture; empty when the
// graphic has none.
CString NavBarBackgroundCopyPath(const CString& pageFolder);
// Writes a new page that holds only the snippet; false, with no page, also when its background
// picture could not be copied beside it.
bool WriteNewNavBarPage(const CString& pagePath, const CString& snippet);
// Why an insertion failed.
enum class InsertResult { kInserted, kNoPlace, kUnreadable, kUnicode, kUnwritable };
// Where the content of the page's body begins: just past its first body start tag as a browser
// reads the page (HtmlTags.h); std::string::npos when the page has no such tag.
std::size_t FindBodyContentStart(const char* page, std::size_t size);
// True when the page loads a bar's script from that address through a snippet a save or an
// HTML editor wrote, as a browser reads the page: the page's address may be spelt otherwise
// ("./js/nav.js", any letter case, blanks around it) and carry a query or fragment. Relative
// addresses start from pageFolder (the page's folder, when known).
bool PageHasBarScript(const std::string& page, const CString& source, const CString& pageFolder = CString());
// Puts the snippet into an existing page (kNoPlace for a page without a body tag); every other
// byte of the page stays as it was. A page that holds a snippet of the same bar (its script of
// the same file name, from any folder) keeps it where it stands, with the attributes and text
// the site owner gave it: only its script's address and its runtime tag change as the new one
// has them (an address that still leads to the script stays as written, query and all, and a
// runtime tag put in front takes the bar tag's nonce and its defer or async); any further
// snippet of the bar goes. Elsewhere the snippet goes just after the body tag. True, and
// nothing written, when the page already holds just this snippet.
bool InsertSnippetIntoPage(const CString& pagePath, const CString& snippet, InsertResult* why = nullptr);
// Chooses the browser preview's script (name: in, the graphic's name; out, the script path)
// and page paths in this run's own folder below the temporary folder "QBW" (named by the run's
// identifier), numbered so that the browser never shows a cached older preview, and clears that
// folder of the files the run wrote there. True.
bool MakeNavBarPreviewPaths(CString& name, CString& pagePath);
// This run's preview folder cleared of what it wrote there and removed, once empty (at the run's
// end); and the preview folders of runs that are gone, cleared by what each wrote there (at a
// start).
void ClearPreviewFolder();
void ClearGonePreviewFolders();
// Sets the preview counter as a new process has it (-1) or as a test needs it.
void SetPreviewCounter(int value);

// A page of the save dialog's list: its path and three flags; the second marks a page the
// user added, which the Delete key may remove.
struct NavBarPageEntry {
  CString path;
  int flags[3] = {1, 0, 1};
  NavBarPageEntry() = default;
  NavBarPageEntry(const CString& page, int first, int userAdded, int third) : path(page), flags{first, userAdded, third} {}
  bool IsUserAdded() const { return flags[1] != 0; }
};
// One of the first count entries (all for -1) names this file: paths compare without regard to
// case, as the file system does.
bool ContainsPagePath(const std::vector<NavBarPageEntry>& list, const CString& path, int count);

// A web page the bar may be written into: the file name's own extension is "htm" or "html", in
// any case. A name that is only the extension (".htm") is a page too, whether or not a folder
// comes before it: the writer and the page list ask this one function, so a page the bar was
// written into is found again.
bool IsWebPageName(const CString& pathOrName);

// What went wrong with a file of a save, for the one message that tells the user: a
// message (a string id with one "%s") and the file it names. No message: nothing went wrong.
struct SaveFileFailure {
  unsigned message = 0;
  CString path;
  bool Failed() const { return message != 0; }
};

// Writes the bar's snippet into an .htm or .html page, a new one or an existing one; other
// pages are left alone. A failure is reported to the user, or, given failure, put there for the
// caller to tell with the rest of its save (what happened to the file that failed: a full disk,
// a read-only page, a page without a body). A menu bar's runtime that could not be copied beside
// the page is not reported here: its path goes to failedCopy for the caller, whose save is then
// not complete. Every file written here (the page, the runtime and the background picture
// beside it) goes through the replacing writer: while a replacement batch is open on the thread
// it waits there, and goes in place with the batch's other files or not at all.
bool WriteNavBarIntoPage(CNavBar& bar, const CString& pagePath, const CString& scriptPath,
                         CString* failedCopy = nullptr, SaveFileFailure* failure = nullptr);

// Export of a navigation bar for the web: its script (rollover or drop-down menus), then one
// image per enabled state of every button and the Off image of the two end caps, each
// composed from its state's style and written by the image writers.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/CString.h"

class Bitmap32;
class CNavBar;
class CNavBarItem;
class COptions;
class CTime;
struct SaveFileFailure;

// "Failed to create the Javascript file\n%s": a script of the bar could not be written.
constexpr unsigned kMsgNavBarScriptFailed = 32951;

// Writes the script and the images. scriptPath comes back as the path actually written (its
// name made a script identifier, extension ".js"); pagePath is the page that will include the
// bar; modifiedTime, when given, becomes every image's modification time; noLinks is set by
// the program's own views of the bar (the browser preview, the output page's size estimate),
// whose files are its scratch (FileSystem::BatchFiles::kScratch). The total size of the
// pictures written (the images and the menus' pictures), 0 on failure (reported to the user).
// The images that the save the bar replaces recorded in this folder
// (CNavBar::GetReplacedExports) and that it no longer has are removed in the same commit;
// ownImages, when given, receives the bar's images written (for the record of the next save,
// and the figures of the output page). Given failure, a failure is put there for the caller to
// tell with the rest of its save instead of being reported.
std::uint64_t ExportNavBar(CNavBar& bar, CString& scriptPath, const CString& pagePath, const CTime* modifiedTime,
                           bool noLinks, std::vector<CString>* ownImages = nullptr, SaveFileFailure* failure = nullptr);
// The images of every enabled state into folder; the total size, 0 on failure.
std::uint64_t ExportButtonImages(CNavBar& bar, const CString& folder, const CString& baseName,
                                 const CTime* modifiedTime);
// One item's image, composed over the background tile (may be null) at the given phase.
bool ExportItemImage(CNavBarItem* item, const CString& path, Bitmap32* background, int offsetX, int offsetY,
                     const CTime* modifiedTime, COptions* options, std::uint64_t* size);
// The state is enabled, and the Selected state only when its image differs from Over.
bool ShouldExportState(CNavBar& bar, int state);
// A file name that an export of a bar named baseName makes: a button's image in a state
// ("<base>_b3_over.gif"), an end cap's ("<base>_left.png") or a menu arrow ("<base>_r2.gif").
bool IsNavBarImageName(const CString& fileName, const CString& baseName);
// Of the files an earlier save of a bar named baseName recorded as written (earlier), those that
// are its images in folder, or anywhere in saveFolder (the folder saved into, when given: the
// bar's images moved to a graphic folder of their own, or back), are still there and are not
// among keep: a save of the bar that writes keep leaves them stale, and removes them. Where the
// images moved away from a folder, the bar's script there ("<baseName>.js") is stale with them.
// Files the record does not name are never among them, whatever their names.
std::vector<CString> StaleNavBarImages(const std::vector<CString>& earlier, const CString& folder,
                                       const CString& baseName, const std::vector<CString>& keep,
                                       const CString& saveFolder = CString());

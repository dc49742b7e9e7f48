#include "navbar/NavBarExport.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "util/ReplacementBatch.h"
#include "util/ReplacingWriter.h"
#include "util/FileUtils.h"
#include "util/TextFilters.h"
#include "bitmap/BitmapExporter.h"
#include "bitmap/ExportBitmap.h"
#include "bitmap/SaveGif.h"
#include "document/Options.h"
#include "document/OptionsExportRecord.h"
#include "document/OptionsServices.h"
#include "navbar/MenuScript.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarHTML.h"
#include "navbar/NavBarScript.h"
#include "navbar/NavBarServices.h"

namespace {

constexpr unsigned kMsgImagesFailed = 32952;
constexpr int kSelectedState = 3;

// Turns preview painting off for its lifetime and puts the bar back into the state it was in.
class ExportScope {
 public:
  explicit ExportScope(CNavBar& bar) : m_bar(bar), m_state(bar.GetCurrentState()) {
    GetNavBarServices().EnablePreviewPaint(false);
  }
  ~ExportScope() {
    if (m_bar.GetCurrentState() != m_state) {
      if (m_state != 0) m_bar.SetCurrentState(0, 0, 1);
      m_bar.SetCurrentState(m_state, 1, 1);
    }
    GetNavBarServices().EnablePreviewPaint(true);
  }

 private:
  CNavBar& m_bar;
  int m_state;
};

}  // namespace

bool ShouldExportState(CNavBar& bar, int state) {
  if (!bar.IsStateEnabled(state)) return false;
  if (state != kSelectedState) return true;
  GetNavBarServices().EnablePreviewPaint(false);
  const bool same = bar.IsOverSameAsSelected(0, false);
  GetNavBarServices().EnablePreviewPaint(true);
  return !same;
}

bool ExportItemImage(CNavBarItem* item, const CString& path, Bitmap32* background, int offsetX, int offsetY,
                     const CTime* modifiedTime, COptions* options, std::uint64_t* size) {
  CNavBarServices& services = GetNavBarServices();
  if (!item) {
    services.SetInternalError(396, "NavBarHTML");
    return false;
  }
  if (!options) {
    services.SetInternalError(397, "NavBarHTML");
    return false;
  }
  COptionsExportRecord record(*options);
  CExportBitmapFromOptions composition;
  if (composition.SetFromOptions(&record) < 0) return false;
  Bitmap32 output;
  // Not cleared: the composition fills the background over every pixel first.
  if (output.Create(item->Width(), item->Height()) < 0) return false;
  if (composition.SetOutputFromBitmap(&output) < 0 || composition.SetGraphicFromBitmap(item) < 0) return false;
  if (background) {
    if (composition.SetBackgroundImageFromBitmap(background) < 0 ||
        composition.SetBackgroundOffset(offsetX, offsetY) < 0)
      return false;
  }
  if (composition.Compose() < 0) return false;
  if (!SaveGraphic(path, &output)) return false;
  if (modifiedTime) CFileUtils::SetModifiedTime(path, *modifiedTime);
  if (size) *size = GetPathFileSize(path);
  return true;
}

namespace {

// The images of every enabled state into folder, each path added to written; false at the
// first that fails.
bool WriteButtonImages(CNavBar& bar, const CString& folder, const CString& baseName, std::vector<CString>& written) {
  CNavBarServices& services = GetNavBarServices();
  if (!services.GetCurrentOptions()) return false;
  ExportScope scope(bar);
  const int count = bar.GetButtonCount();
  const bool vertical = bar.IsVertical();
  // The largest size of each button over the enabled states, as many as the bar has.
  std::vector<int> widths(static_cast<std::size_t>(count), 0), heights(static_cast<std::size_t>(count), 0);
  std::unique_ptr<Bitmap32> tile;
  for (int state = 0; state < 4; ++state) {
    if (!bar.IsStateEnabled(state)) continue;
    bar.SetCurrentState(state, 1, 1);
    for (int j = 0; j < count; ++j) {
      // Each state's images are drawn from that state's style here, whatever the last preview
      // render asked for: an image left from another state would be written under this one's name.
      CNavBarButton* button = bar.GetButton(j);
      if (!button->RenderState(0)) return false;
      widths[static_cast<std::size_t>(j)] = std::max(widths[static_cast<std::size_t>(j)], button->Width());
      heights[static_cast<std::size_t>(j)] = std::max(heights[static_cast<std::size_t>(j)], button->Height());
    }
    COptions* options = services.GetCurrentOptions();
    if (state == 0 && options && options->GetUserBitmapPixels() && options->GetUserBitmapWidth() > 0 &&
        options->GetUserBitmapHeight() > 0) {
      tile.reset(new Bitmap32);
      if (tile->CreateFromPixels(options->GetUserBitmapWidth(), options->GetUserBitmapHeight(),
                                 reinterpret_cast<const std::uint32_t*>(options->GetUserBitmapPixels())) < 0)
        tile.reset();
    }
  }
  bar.SetCurrentState(0, 1, 1);
  int firstCap = 0, secondCap = 0;
  if (bar.HasCaps()) {
    firstCap = vertical ? bar.GetFirstCap()->Height() : bar.GetFirstCap()->Width();
    secondCap = vertical ? bar.GetSecondCap()->Height() : bar.GetSecondCap()->Width();
  }
  int sumWidths = 0, sumHeights = 0;
  for (int j = 0; j < count; ++j) {
    sumWidths += widths[static_cast<std::size_t>(j)];
    sumHeights += heights[static_cast<std::size_t>(j)];
  }

  const CString extension = GetExportExtension();
  const auto image = [&written](CNavBarItem* item, const CString& path, Bitmap32* background, int x, int y,
                                COptions* options) {
    if (!ExportItemImage(item, path, background, x, y, nullptr, options, nullptr)) return false;
    written.push_back(path);
    return true;
  };
  for (int state = 0; state < 4; ++state) {
    if (!ShouldExportState(bar, state)) continue;
    bar.SetCurrentState(state, 0, 1);
    COptions* options = services.GetCurrentOptions();
    if (state == 0 && bar.HasCaps()) {
      if (!image(bar.GetFirstCap(), MakeOutputPath(folder, baseName + GetCapSuffix(0, vertical), 0, extension),
                 tile.get(), 0, (tile && vertical) ? secondCap + sumHeights : 0, options))
        return false;
      if (!image(bar.GetSecondCap(), MakeOutputPath(folder, baseName + GetCapSuffix(1, vertical), 0, extension),
                 tile.get(), (tile && !vertical) ? firstCap + sumWidths : 0, 0, options))
        return false;
    }
    int before = 0, after = sumHeights;
    for (int j = 0; j < count; ++j) {
      after -= heights[static_cast<std::size_t>(j)];
      CString name;
      name.Format("%s_b%d%s", baseName.GetString(), j + 1, GetStateSuffix(state).GetString());
      // Vertical offsets count upwards from the bottom of the bar.
      const int x = (tile && !vertical) ? firstCap + before : 0;
      const int y = (tile && vertical) ? secondCap + after : 0;
      if (!image(bar.GetButton(j), MakeOutputPath(folder, name, 0, extension), tile.get(), x, y, options))
        return false;
      before += widths[static_cast<std::size_t>(j)];
    }
  }
  return true;
}

// The size of every picture the batch put in place, or handed to the save's joint commit (the
// menus' arrows and separator as well as the buttons' images: a visitor's browser loads them all;
// the script, whose text carries the bar's name, is not counted, so that a bar weighs the same
// under any name), the images given their modification time; 0 when the batch could not put
// them there.
std::uint64_t PlaceBarFiles(FileSystem::ReplacementBatch& batch, const std::vector<CString>& images,
                            const CTime* modifiedTime) {
  if (!batch.Commit()) return 0;
  if (modifiedTime)
    for (const CString& path : images) CFileUtils::SetModifiedTime(batch.NewFile(path), *modifiedTime);
  std::uint64_t total = 0;
  for (const CString& path : batch.Targets())
    if (CFileUtils::GetExtension(path).CompareNoCase("js") != 0) total += GetPathFileSize(batch.NewFile(path));
  return total;
}

}  // namespace

std::uint64_t ExportButtonImages(CNavBar& bar, const CString& folder, const CString& baseName,
                                 const CTime* modifiedTime) {
  // All images or none: a failure half-way keeps the bar's earlier images, not a mix.
  FileSystem::ReplacementBatch batch;
  const OwnConversionScope sameBytes;
  // The bar as it is now, whatever the preview last drew.
  bar.UpdateItems();
  std::vector<CString> images;
  if (!WriteButtonImages(bar, folder, baseName, images)) return 0;
  return PlaceBarFiles(batch, images, modifiedTime);
}



namespace {

bool TakePrefix(CString& text, const char* prefix) {
  const int length = static_cast<int>(std::strlen(prefix));
  if (text.GetLength() < length || text.Left(length).CompareNoCase(prefix) != 0) return false;
  text = text.Mid(length);
  return true;
}

}  // namespace

bool IsNavBarImageName(const CString& fileName, const CString& baseName) {
  if (baseName.IsEmpty() || fileName.GetLength() <= baseName.GetLength() ||
      fileName.Left(baseName.GetLength()).CompareNoCase(baseName) != 0)
    return false;
  CString rest = fileName.Mid(baseName.GetLength());
  const int dot = rest.ReverseFind('.');
  if (dot < 0) return false;
  CString extension = rest.Mid(dot + 1);
  extension.MakeLower();
  CString stem = rest.Left(dot);
  const bool image = extension == "gif" || extension == "jpg" || extension == "png";
  for (const char* arrow : {"_l", "_l2", "_r", "_r2"})
    if (stem.CompareNoCase(arrow) == 0) return extension == "gif";
  for (const char* cap : {"_left", "_right", "_top", "_bottom"})
    if (stem.CompareNoCase(cap) == 0) return image;
  if (!image || !TakePrefix(stem, "_b")) return false;
  int digits = 0;
  while (digits < stem.GetLength() && stem[digits] >= '0' && stem[digits] <= '9') ++digits;
  if (digits == 0 || stem[0] == '0') return false;
  stem = stem.Mid(digits);
  for (int state = 0; state < 4; ++state)
    if (stem.CompareNoCase(GetStateSuffix(state)) == 0) return true;
  return false;
}

namespace {

// The path in the program's form (some writers name their files with slashes).
CString Backslashed(CString path) {
  path.Replace('/', '\\');
  return path;
}

// The bar's own images among files: in folder and named as an export of baseName names them.
std::vector<CString> OwnImages(const std::vector<CString>& files, const CString& folder, const CString& baseName) {
  std::vector<CString> own;
  const CString within = CFileUtils::WithBackslash(Backslashed(folder));
  for (const CString& listed : files) {
    const CString file = Backslashed(listed);
    if (CFileUtils::GetFolder(file).CompareNoCase(within) == 0 && IsNavBarImageName(CFileUtils::GetFileName(file), baseName))
      own.push_back(file);
  }
  return own;
}

}  // namespace

std::vector<CString> StaleNavBarImages(const std::vector<CString>& earlier, const CString& folder,
                                       const CString& baseName, const std::vector<CString>& keep,
                                       const CString& saveFolder) {
  std::vector<CString> stale;
  if (baseName.IsEmpty()) return stale;
  const CString graphics = CFileUtils::WithBackslash(Backslashed(folder));
  const CString site = saveFolder.IsEmpty() ? CString() : CFileUtils::WithBackslash(Backslashed(saveFolder));
  // The earlier save's images in the folder this one writes them to, or anywhere in the folder
  // saved into (they lay beside the pages, or in a folder of their own there, before the bar's
  // graphic folder changed). An earlier save into another site is that site's and stays.
  const auto considered = [&](const CString& file) {
    const CString at = CFileUtils::GetFolder(file);
    return at.CompareNoCase(graphics) == 0 ||
           (!site.IsEmpty() && at.GetLength() >= site.GetLength() && at.Left(site.GetLength()).CompareNoCase(site) == 0);
  };
  const auto add = [&](const CString& file) {
    bool listed = false;
    for (const CString& kept : keep) listed = listed || Backslashed(kept).CompareNoCase(file) == 0;
    for (const CString& done : stale) listed = listed || done.CompareNoCase(file) == 0;
    if (!listed && CFileUtils::FileExists(file)) stale.push_back(file);
  };
  std::vector<CString> movedFrom;
  for (const CString& listed : earlier) {
    const CString file = Backslashed(listed);
    if (!IsNavBarImageName(CFileUtils::GetFileName(file), baseName) || !considered(file)) continue;
    add(file);
    const CString at = CFileUtils::GetFolder(file);
    if (at.CompareNoCase(graphics) != 0) movedFrom.push_back(at);
  }
  // The script lies beside its images: where they were, the earlier script was too.
  for (const CString& at : movedFrom) add(at + baseName + ".js");
  // In name order, whatever order the record lists them in.
  std::sort(stale.begin(), stale.end(), [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
  return stale;
}

std::uint64_t ExportNavBar(CNavBar& bar, CString& scriptPath, const CString& pagePath, const CTime* modifiedTime,
                           bool noLinks, std::vector<CString>* ownImages, SaveFileFailure* failure) {
  CString baseName = CFileUtils::RemoveExtension(CFileUtils::GetFileName(scriptPath));
  MakeScriptIdentifier(baseName);
  const CString folder = CFileUtils::GetFolder(scriptPath);
  scriptPath = folder + baseName + ".js";
  CFileUtils::CreateFolder(scriptPath, TRUE);
  const CString pageFolder = CFileUtils::GetFolder(pagePath);
  // The script, the pictures of its menus and the images go in together or not at all, so a
  // page never loads a new script with old images (or the other way round).
  // The message names the file that failed and what happened to it when a write said so.
  const auto report = [failure](unsigned message, const CString& path) {
    const FileSystem::WriteFailureReport& last = FileSystem::LastWriteFailure();
    const CString failed = last.path.IsEmpty() ? path : last.path;
    if (!last.path.IsEmpty()) message = FileSystem::FailedWriteMessage(last.path, message);
    if (failure) {
      failure->message = message;
      failure->path = failed;
    } else {
      GetOptionsServices().InformWarningWithPath(message, failed);
    }
  };
  FileSystem::ClearLastWriteFailure();
  // The program's own views of the bar (noLinks: the output page's estimate, the browser
  // preview) go into its own temporary folders, where nothing the user made depends on them:
  // their files are scratch, committed whole but without a journal, so that they need no key
  // and a profile folder the key cannot be made in stops only a save the user asks for.
  FileSystem::ReplacementBatch batch(noLinks ? FileSystem::BatchFiles::kScratch : FileSystem::BatchFiles::kUsers);
  // The same bar writes the same bytes each time: its estimate, its preview and its save agree.
  const OwnConversionScope sameBytes;
  // The script and the images take the widths of the bar as it is now, whatever the preview last
  // drew: a render still waiting for the end of a run of edits, or one dropped, changes nothing.
  bar.UpdateItems();
  const bool written = bar.HasMenus() ? WriteMenuScript(bar, scriptPath, baseName, pageFolder, noLinks)
                                      : WriteNavBarScript(bar, scriptPath, baseName, noLinks, pageFolder);
  if (!written) {
    report(kMsgNavBarScriptFailed, scriptPath);
    return 0;
  }
  // A bar that gives no image (none of its states is exported) fails before anything is put
  // in place: its script alone would show nothing, and the user hears that the graphics failed.
  std::vector<CString> images;
  const bool imagesWritten = WriteButtonImages(bar, folder, baseName, images) && !images.empty();
  // The images that the save this one replaces wrote and that this bar no longer has (a cap, a
  // state, a button, a menu arrow) go with the same commit; the save's list of the files it
  // replaces names them. A file that only looks like one of the bar's stays.
  if (imagesWritten)
    for (const CString& file :
         StaleNavBarImages(bar.GetReplacedExports(), folder, baseName, batch.Targets(), pageFolder))
      batch.AddRemoval(file);
  const std::uint64_t total = imagesWritten ? PlaceBarFiles(batch, images, modifiedTime) : 0;
  if (total == 0) report(kMsgImagesFailed, baseName);
  if (total != 0 && ownImages) *ownImages = OwnImages(batch.Targets(), folder, baseName);
  return total;
}

// The assembled program root carries every file the program loads from it by a fixed name, each
// in a form its reader takes: pictures decode, style files are style files naming a template
// that is there, pages and scripts are not empty. Paths are spelled as the program asks for
// them; the file system finds them whatever their letter case, as Windows does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "components/imgrex/ImageDecoder.h"

namespace {

std::string Dist() {
  const char* dist = std::getenv("BW_DIST");
  return dist ? std::string(dist) + "\\" : std::string();
}

bool ReadAll(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  bytes = text.str();
  return true;
}

std::string Extension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return extension;
}

// What is wrong with the file as its reader would see it; empty when nothing is.
std::string Problem(const std::string& path) {
  std::string bytes;
  if (!ReadAll(Dist() + path, bytes)) return "missing";
  if (bytes.empty()) return "empty";
  const std::string extension = Extension(path);
  if (extension == "qgt" || extension == "gif" || extension == "png" || extension == "jpg") {
    imgrex::ImageInfo info;
    std::vector<std::uint32_t> pixels;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (imgrex::Decode(data, bytes.size(), info, pixels) != imgrex::Result::kOk) return "does not decode";
    if (info.width <= 0 || info.height <= 0 || pixels.size() != static_cast<std::size_t>(info.width) * info.height)
      return "decodes to no picture";
    if (extension == "png" && info.format != imgrex::Format::kPng) return "not a PNG";
  } else if (extension == "qtw") {
    if (bytes.compare(0, 8, "Trimwork") != 0) return "not a style file";
    // The template it names is looked for beside the system style files.
    const std::size_t key = bytes.find("KiqFileName : ");
    if (key != std::string::npos) {
      const std::size_t start = key + 14, end = bytes.find_first_of("\r\n", start);
      const std::string kiq = bytes.substr(start, end - start);
      std::string unused;
      if (!ReadAll(Dist() + "SysResources\\Graphics\\" + kiq, unused)) return "names the missing template " + kiq;
    }
  }
  return std::string();
}

TEST(ProgramRoot, EveryFileTheProgramLoadsByNameIsThere) {
  ASSERT_FALSE(Dist().empty()) << "BW_DIST not set";
  const std::vector<std::string> files = {
      // The pages' prompt documents.
      "SysResources\\prompts\\start.web", "SysResources\\prompts\\loadwork.web",
      "SysResources\\prompts\\background.web", "SysResources\\prompts\\colour.web",
      "SysResources\\prompts\\save.web", "SysResources\\prompts\\saveok.web", "SysResources\\prompts\\savedisk.web",
      "SysResources\\prompts\\navbars.web",
      "SysResources\\prompts\\themes.web", "SysResources\\prompts\\export.web", "SysResources\\prompts\\import.web",
      "SysResources\\prompts\\size.web", "SysResources\\prompts\\font.web",
      // The button bars' faces and the window background.
      "SysResources\\buttons\\start.web", "SysResources\\buttons\\design.web", "SysResources\\buttons\\text.web",
      "SysResources\\buttons\\colour.web", "SysResources\\buttons\\texture.web", "SysResources\\buttons\\bevel.web",
      "SysResources\\buttons\\shadow.web", "SysResources\\buttons\\size.web", "SysResources\\buttons\\navbars.web",
      "SysResources\\buttons\\photo.web", "SysResources\\buttons\\rotate.web", "SysResources\\buttons\\photosize.web",
      "SysResources\\buttons\\thumbnail.web", "SysResources\\buttons\\save.web", "SysResources\\buttons\\load.web",
      "SysResources\\buttons\\Import.web", "SysResources\\buttons\\explore.web", "SysResources\\buttons\\Tutorial.web",
      "SysResources\\buttons\\exit.web", "SysResources\\buttons\\about.web", "SysResources\\buttons\\New.web",
      "SysResources\\buttons\\butblank.web", "SysResources\\buttons\\appback.web",
      // The home page's gallery, the default template and the system style files.
      "SysResources\\graphics\\graphictypes.web", "SysResources\\Graphics\\Default.kiq",
      "SysResources\\Graphics\\NoMatch.qtw", "SysResources\\graphics\\donegen.qtw",
      // The no-match item of a search and its thumbnail.
      "SysResources\\Graphics\\NoMatch.qgt",
      // Gallery icons: items, places and the stock icons.
      "SysResources\\graphics\\broken.qgt", "SysResources\\Graphics\\what.qgt", "SysResources\\Graphics\\HTML.qgt",
      "SysResources\\Graphics\\NetMachine.qgt", "SysResources\\Graphics\\NetNeighbours.qgt",
      "SysResources\\Graphics\\WindowsShortCut.qgt", "SysResources\\Graphics\\ProjectFolder.qgt",
      "SysResources\\Graphics\\ThemeFolder.qgt", "SysResources\\Graphics\\defshort.qgt",
      "SysResources\\Graphics\\cdshort.qgt", "SysResources\\Graphics\\HardShort.qgt",
      "SysResources\\Graphics\\upshort.qgt", "SysResources\\Graphics\\hard.qgt", "SysResources\\Graphics\\net.qgt",
      "SysResources\\Graphics\\removable.qgt", "SysResources\\Graphics\\cd.qgt",
      "SysResources\\Graphics\\folderproject.qgt",
      // The texture gallery's entries.
      "SysResources\\Graphics\\Plain.qgt", "SysResources\\Graphics\\Original.qgt",
      // The bar preview's state badges.
      "SysResources\\Graphics\\NavMouseOff.qgt", "SysResources\\Graphics\\NavMouseOver.qgt",
      "SysResources\\Graphics\\NavSelected.qgt",
      // The browser preview page's header pictures.
      "SysResources\\graphics\\BarwrightLogo.png", "SysResources\\graphics\\QuorLogo.png",
      // Fonts, textures and the scripts a saved bar runs on.
      "SysResources\\FontSub.txt", "SysResources\\FractalValues.fws", "SysResources\\quormenu.js",
      "SysResources\\navstub.js", "SysResources\\navstub2.js",
  };
  for (const std::string& file : files) EXPECT_EQ("", Problem(file)) << file;
}

}  // namespace

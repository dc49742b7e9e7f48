// What the bar-width tests share: texts that measure alike in the default font but are drawn at
// different widths, and the reading of the widths a save wrote into the bar's script.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/DocumentFiles.h"
#include "tests/navbar/FakeNavBarServices.h"

namespace navbar_widths {

// "Write to us" and "Downloads" measure 63 alike, but the template draws them 99 and 101 wide;
// the first button of the widest measure is the one the bar is sized by.
constexpr int kWriteToUs = 99;
constexpr int kDownloads = 101;

// The texts' widths, and renders that honour the graphic's constrained width.
inline void UseTextWidths(CFakeNavBarServices& services) {
  services.textWidths = {
      {"Your Button Text", 98, 130}, {"Downloads", 63, kDownloads}, {"Write to us", 63, kWriteToUs}};
  services.honourConstrainedWidth = true;
}

// The script writer's runtime stubs in the fixture's program root.
inline void WriteScriptStubs(CFakeNavBarServices& services) {
  services.MakeFolder("SysResources");
  services.WriteFile("SysResources\\navstub.js", "\r\n");
  services.WriteFile("SysResources\\navstub2.js", "\r\n");
}

inline std::string ReadText(const CString& path) {
  std::ifstream in(std::string(DocumentFiles::NativePath(path)), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The number that follows the first occurrence of key at or after from, on the same line; -1
// when there is none.
inline int NumberAfter(const std::string& text, const std::string& key, std::size_t from = 0) {
  const std::size_t at = from == std::string::npos ? std::string::npos : text.find(key, from);
  if (at == std::string::npos) return -1;
  std::size_t digits = at + key.size();
  while (digits < text.size() && (text[digits] < '0' || text[digits] > '9') && text[digits] != '\n') ++digits;
  if (digits >= text.size() || text[digits] == '\n') return -1;
  return static_cast<int>(std::strtod(text.c_str() + digits, nullptr));
}

// The widths of writeButton("<base>_b1",width,height,...) in a rollover script, in order.
inline std::vector<int> ScriptButtonWidths(const std::string& script, const std::string& base) {
  std::vector<int> widths;
  const std::string key = "\"" + base + "_b";
  for (std::size_t at = script.find(key); at != std::string::npos; at = script.find(key, at + 1))
    widths.push_back(NumberAfter(script, "\",", at + key.size()));
  return widths;
}

inline std::string List(const std::vector<int>& values) {
  std::string text = "{";
  for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + std::to_string(values[i]);
  return text + "}";
}

}  // namespace navbar_widths

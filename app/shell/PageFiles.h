// The program's own page documents: the prompts over the pages, the faces of the button bars'
// buttons and the window's background, each a ".web" file under SysResources that a page loads
// by name. Without them the pages show blank: the start looks for them all before any page is
// made, and names those it does not find.
#pragma once

#include <vector>

#include "framework/core/Afx.h"

// More missing than this and the installation counts as broken: the start ends.
constexpr unsigned kMaxMissingPageFiles = 6;

// Every page document, relative to the root folder ("SysResources\prompts\save.web"), each once.
std::vector<CString> ProgramPageFiles();

// Those of them that are not files under root (the root folder, ending with a backslash).
std::vector<CString> MissingPageFiles(const CString& root);

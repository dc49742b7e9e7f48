// Applying a template's style file to the graphic being edited, with the program around it: the
// change is announced and shown, and a file that cannot be loaded lets the current page revive
// the graphic.
#pragma once

#include "document/StyleChangeMask.h"
#include "framework/core/CString.h"

// The change groups follow the size choice and whether an HTML editor started the program.
void ApplyTemplateFile(const CString& path, bool keepSize);
void ApplyTemplateWithMask(const CString& path, bool keepSize, StyleChangeMask mask);

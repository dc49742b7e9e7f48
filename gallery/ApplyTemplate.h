// Applying a template's style file to the graphic being edited (a click in the design page's
// galleries, a style file opened from outside).
#pragma once

#include "document/StyleChangeMask.h"
#include "framework/core/CString.h"

class COptions;

// The change groups a template applies: everything; keeping the size (the template's defaults)
// the graphic's background colour is not kept either; without the export settings when the
// program works for an HTML editor (they are the editor's).
StyleChangeMask TemplateChangeMask(bool keepSize, bool hostedByEditor);

// Loads the style file into record with the mask; true when it loaded. A template of the same
// graphic type applied without keeping the size keeps the graphic's scale (within 0.1 to 10)
// and scales the shadow blur with it; applied keeping the size, the user's texts are not kept.
// The current story becomes the first.
bool ApplyTemplateToRecord(COptions& record, const CString& path, bool keepSize, StyleChangeMask mask);

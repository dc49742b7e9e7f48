// The values of the command line's switches that carry more than a word: the background colour
// ("/bgcolour:#RRGGBB", bare digits or a colour name) and the thumbnail request
// ("/thumbnail:title=<d>text<d>width=<d>n<d>height=<d>n<d>", any delimiter). Portable.
#pragma once

#include "framework/core/CString.h"
#include "framework/core/WinTypes.h"

namespace CommandLineValues {

// The colour (0x00BBGGRR) a background value names; false for "nocolor", which leaves the
// background as it was.
bool ParseBackground(const CString& value, COLORREF& colour);

struct Thumbnail {
    CString title;  // HTML character references replaced
    bool hasTitle = false;
    int width = 0;
    bool hasWidth = false;
    int height = 0;
    bool hasHeight = false;
};
Thumbnail ParseThumbnail(const CString& value);

}  // namespace CommandLineValues

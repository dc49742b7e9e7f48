// The entries the style-properties popup lists for a style file: what the file holds for the
// panel that asked (its colours, textures, size or text settings), read line by line. Portable:
// the popup itself (CPropertiesMenu) puts them into its menu.
#pragma once

#include <cstdio>
#include <vector>

#include "framework/core/CString.h"

// Entry kinds: what an entry's value is, for the panel that receives its command.
enum PropertyEntryKind {
    kPropertyNone = 0,
    kPropertyCreateStyle = 1,
    kPropertyFont = 2,
    kPropertyText = 3,
    kPropertyShadowColour = 4,
    kPropertyHeight = 5,
    kPropertyWidth = 6,
    kPropertyNoStyle = 7,
    kPropertyCurrentStyle = 8,
    kPropertyTexture1 = 9,
    kPropertyTexture2 = 10,
    kPropertyTexture3 = 11,
    kPropertyColour = 12,
    kPropertyPointSize = 17,
    kPropertyAspect = 18,
    kPropertyLetterSpace = 20,
    kPropertyNudgeX = 22,
    kPropertyNudgeY = 23,
};

struct PropertyEntry {
    CString text;
    int kind = kPropertyNone;
};

// What the listing depends on besides the file.
struct PropertyContext {
    bool photo = false;        // the current graphic is a photo: no shadow colour
    bool navBarMode = false;   // a bar is edited: its texts are the buttons', not the style's
    bool textCapable = true;   // the current graphic has text: else its entries are greyed
};

struct PropertyEntryList {
    std::vector<PropertyEntry> entries;
    bool greyed = false;  // the listed entries (and "Current Style") are shown greyed
};

// The entries for the panel of run-time class panelClass ("CSCEditor", "CTextureDlg"...) from
// the open style file; none for a panel that lists nothing.
PropertyEntryList ReadPropertyEntries(std::FILE* file, const CString& panelClass, const PropertyContext& context);

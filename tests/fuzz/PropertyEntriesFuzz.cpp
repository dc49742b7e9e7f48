// A style file as the Properties popup reads it for each panel: any bytes. Every entry has a
// text, each text key is listed at most three times, and at most three textures are listed.
#include "editors/PropertyEntries.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstdio>

BW_FUZZ_TARGET(propertiesmenu)
{
    const std::string path = fuzz::WriteTempFile("style.qtw", data, size);
    static const char* const kPanels[] = {"CSCEditor", "CHSVColourDlg", "CTextureDlg", "CSizeDlg",
                                          "CTemplateSizeDlg", "CTextDlg", "CTextDlgAdvanced"};
    for (const char* panel : kPanels) {
        std::FILE* file = std::fopen(path.c_str(), "r");
        if (!file)
            return;
        PropertyContext context;
        context.photo = size % 2 == 0;
        context.navBarMode = size % 3 == 0;
        const PropertyEntryList list = ReadPropertyEntries(file, panel, context);
        std::fclose(file);
        int counts[32] = {};
        for (const PropertyEntry& entry : list.entries) {
            if (entry.text.IsEmpty() || entry.kind < 0 || entry.kind >= 32)
                __builtin_trap();
            ++counts[entry.kind];
        }
        if (CString(panel).Left(8) == "CTextDlg")
            for (int kind : {kPropertyFont, kPropertyText, kPropertyPointSize, kPropertyAspect})
                if (counts[kind] > 3)
                    __builtin_trap();
        if (counts[kPropertyTexture1] > 1 || counts[kPropertyTexture2] > 1 || counts[kPropertyTexture3] > 1)
            __builtin_trap();
    }
}

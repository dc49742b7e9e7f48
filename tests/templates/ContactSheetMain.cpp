// template_contact_sheet TEMPLATES OUT.png: every template of the library in every state, and
// each as a GIF export at the default settings, on one sheet for review. The navigation bars
// are shown whole (caps and one button per state) on a light and a dark page. Exits with 1 and
// lists the templates that do not load or draw.
#ifdef BW_HAVE_FREETYPE
#include "components/vector/FreeTypeGlyphSource.h"
#endif
#include "tests/templates/TemplateSheet.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TEMPLATES-FOLDER OUT.png\n", argv[0]);
        return 2;
    }
#ifdef BW_HAVE_FREETYPE
    vector::SetGlyphSource(&vector::FreeTypeGlyphSource::Instance());
#endif
    std::vector<std::string> problems;
    const templatesheet::Picture sheet = templatesheet::ContactSheet(argv[1], &problems);
    for (const std::string& problem : problems)
        std::fprintf(stderr, "%s\n", problem.c_str());
    if (!templatesheet::WritePng(sheet, argv[2])) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %d x %d\n", argv[2], sheet.width, sheet.height);
    return problems.empty() ? 0 : 1;
}

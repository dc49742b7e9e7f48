// The search list's outside input: the "insertnewitem#" texts a save announces, and the template
// medium's top type file with its group lines. Every line is parsed as an insert text and the
// whole input is read as the medium's type file; the list is then filtered and paged.
#include <string>

#include "gallery/SearchList.h"
#include "tests/fuzz/FuzzTarget.h"

BW_FUZZ_TARGET(searchlist)
{
    fuzz::WriteTempFile("QTWTypes.twt", data, size);
    CSearchList list;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (int lines = 0; start <= text.size() && lines < 10000; ++lines) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        SearchInsertText parsed;
        if (ParseSearchInsertText(CString(text.substr(start, end - start).c_str()), parsed))
            list.AddEntry(parsed.name, parsed.folder, parsed.flags, parsed.packedSize, false);
        start = end + 1;
    }
    std::vector<CString> added;
    list.LoadCdTypeFile(CString(fuzz::ProgramPath(fuzz::TempFolder()).c_str()), &added);
    list.Sort("TWTemplates");
    list.Filter(kSearchAllTypes, false, [](const CString&) { return true; });
    list.ComputePages(nullptr, 300, 200);
    std::size_t first = 0, count = 0;
    for (int page = 0; page < list.GetPageCount(); ++page)
        list.GetPageRange(page, first, count);
    list.GetSelectedPage();
}

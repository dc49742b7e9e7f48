// Carrying an edit over to a project's graphics: the input is a member's style file, loaded,
// merged with an edit both ways and written again through the apply run (every file it writes
// stays in the temporary folder: the question puts the member there).
#include <string>
#include <vector>

#include "document/Options.h"
#include "gallery/ProjectMerge.h"
#include "tests/document/FakeOptionsServices.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

void MakeGraphic(COptions& record, const char* text)
{
    record.SetKiqFileName("Button.kiq");
    record.SetGraphicType(kGraphicButton);
    record.SetBaseSize(100, 40, 1.0);
    record.SetPixelSize(100, 40);
    record.SetStoryCount(1);
    record.SetStoryText(text, 0);
    record.SetColourCount(2, true);
    record.SetColourProperty(0, 0xFFFFFF, "Background", "Background", 0, 1, "Background");
    record.SetColourProperty(1, 0x0000FF, "Face", "Face", 1, 1, "Face");
    record.SetTextureCount(1);
    record.SetTextureProperty(0, "a.jpg", "Face", "Face texture", 1, "Bitmap", "M1");
}

class Host : public CProjectApplyHost {
public:
    explicit Host(const CString& folder) : m_folder(folder) {}
    COptions record;
    COptions* GetCurrentRecord() override { return &record; }
    int AskSaveMember(CString& fileName, CString& folder) override
    {
        fileName = "member.gif";
        folder = m_folder;
        return kMemberSave;
    }
    bool ExportImage(COptions&, const CString&, bool) override { return true; }
    void ReportFailure(const CString&) override {}

private:
    CString m_folder;
};

}  // namespace

BW_FUZZ_TARGET(projectmerge)
{
    CFakeOptionsServices services;
    services.WriteRootFile("member.qtw", std::string(reinterpret_cast<const char*>(data), size));
    const CString member = services.RootFile("member.qtw");
    COptions base, edited;
    MakeGraphic(base, "Home");
    MakeGraphic(edited, "Home");
    edited.SetColourPropertyValue(1, 0xFF0000);
    edited.SetStoryText("Edited", 0);

    CString folder = member;
    folder = folder.Left(folder.ReverseFind('\\'));
    Host host(folder);
    for (int mode : {kMergePlain, kMergeMatching})
        LoadAndMergeProjectGraphic(host, member, base, edited, true, mode);
    MakeGraphic(host.record, "Edited");
    ApplyChangesToProjectGraphics(host, {member}, kMergeMatching);
}

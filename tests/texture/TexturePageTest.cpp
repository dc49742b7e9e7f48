// The texture page in the real main dialog: a library button opened, the texture page shown, and
// every kind of fill chosen as the user does (gallery clicks, the fill buttons, the slider, a
// dropped picture); each choice is checked in the graphic's option record and in the preview.
#include "app/adapters/AppServiceAdapters.h"
#include "app/services/AppServices.h"
#include "app/shell/ApplyTemplateFile.h"
#include "app/shell/MainWinManager.h"
#include "app/services/UIServices.h"
#include "app/shell/WidgetsDlg.h"
#include "app/shell/WinManagerBase.h"
#include "bitmap/Bitmap32.h"
#include "bitmap/ImageImport.h"
#include "document/OperationsManager.h"
#include "document/Options.h"
#include "document/RenderRequest.h"
#include "editors/PropertiesMenu.h"
#include "editors/TextureDlg.h"
#include "editors/TextureFill.h"
#include "editors/TextureGalleryScroll.h"
#include "editors/TextureResource.h"
#include "framework/win/ListBox.h"
#include "gallery/AutoGenerateTemplates.h"
#include "navbar/NavBar.h"
#include "navbar/NavBarButton.h"
#include "navbar/NavBarExport.h"
#include "navbar/NavBarHTML.h"
#include "panels/PanelMessage.h"
#include "tests/app/MainDialogFixture.h"
#include "tests/app/MessageBoxCloser.h"
#include "tests/Patience.h"
#include "tests/bitmap/GifDecoder.h"
#include "util/AppUtilServices.h"
#include "util/FileUtils.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const char kButton[] = "TWTemplates\\Buttons\\Bevel Slate_button.kiq";

void Pump()
{
    MSG msg;
    for (int round = 0; round < 4; ++round)
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
}

std::string Text(const CString& text) { return std::string((const char*)text); }

// The program root the test runs on: a copy of the source tree's, so that nothing the program
// writes (thumbnail caches, dropped pictures) lands in the tree.
std::string& Root()
{
    static std::string root;
    return root;
}

bool ShellFileOperation(UINT operation, const std::string& from, const std::string& to)
{
    std::string source = from, target = to;
    source.push_back('\0');
    target.push_back('\0');
    SHFILEOPSTRUCTA op = {};
    op.wFunc = operation;
    op.pFrom = source.c_str();
    op.pTo = to.empty() ? nullptr : target.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT | FOF_NOCONFIRMMKDIR;
    return ::SHFileOperationA(&op) == 0;
}

class TexturePage : public MainDialogFixture {
protected:
    TexturePage() : MainDialogFixture({{BW_SERVER_PATH, BW_ENGINE_PATH, BW_IMPORTER_PATH}, BW_ROOT_PATH, 900, 650, true}) {}

    void BeforeCreate() override
    {
        char temp[MAX_PATH] = {};
        ::GetTempPathA(sizeof temp, temp);
        m_scratch = std::string(temp) + "bwtexture" + std::to_string(::GetCurrentProcessId());
        ShellFileOperation(FO_DELETE, m_scratch, "");
        ASSERT_TRUE(::CreateDirectoryA(m_scratch.c_str(), nullptr));
        std::string source = WinePath(BW_ROOT_PATH);
        source.pop_back();  // the trailing backslash
        ASSERT_TRUE(ShellFileOperation(FO_COPY, source, m_scratch + "\\root"));
        Root() = m_scratch + "\\root\\";
        app.m_rootPath = Root().c_str();
    }

    void AfterDestroy() override { ShellFileOperation(FO_DELETE, m_scratch, ""); }

    // The library button opened and the texture page shown with its face texture chosen.
    CTextureDlg* OpenTexturePage()
    {
        top->HandleCommand("type-projects");
        CMainWinManager* main = top->GetMainManager();
        if (!main || !dlg->OpenFile(CString(Root().c_str()) + kButton))
            return nullptr;
        Pump();
        CKeyMessage key(VK_F6, 0);
        top->HandleMessage(&key);
        Pump();
        CWinManagerBase* page = CWinManagerBase::CurrentManager();
        if (!page || page->GetType() != 8)
            return nullptr;
        CTextureDlg* panel = dynamic_cast<CTextureDlg*>(page->GetPanel());
        if (!panel || !panel->IsWindowVisible())
            return nullptr;
        return panel;
    }

    static int TextureNamed(const char* name)
    {
        COptions* record = GetOptions();
        for (unsigned i = 0; record && i < record->GetNumberOfTextures(); ++i)
            if (record->GetTextureName((int)i).Find(name) >= 0)
                return (int)i;
        return -1;
    }

    static void ChooseTexture(CTextureDlg* panel, int index)
    {
        HWND list = ::GetDlgItem(panel->GetSafeHwnd(), IDC_TEXTURE_LIST);
        ::SendMessageA(list, LB_SETCURSEL, (WPARAM)index, 0);
        ::SendMessageA(panel->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_TEXTURE_LIST, LBN_SELCHANGE), (LPARAM)list);
        Pump();
    }

    static CGalleryItem* FindItem(CTextureGalleryScroll* gallery, const char* fileName, int kind = 0)
    {
        for (CGalleryItem* item : gallery->GetItems())
            if ((fileName && item->m_fileName == fileName) || (!fileName && item->m_kind == kind))
                return item;
        return nullptr;
    }

    // A click on an item, as the mouse gives it.
    static void Click(CTextureGalleryScroll* gallery, const CGalleryItem* item)
    {
        const int x = item->m_rect.CenterPoint().x;
        const int y = item->m_rect.CenterPoint().y - gallery->GetScrollPosition();
        ::SendMessageA(gallery->GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        ::SendMessageA(gallery->GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        Pump();
    }

    static void Press(CTextureDlg* panel, int id)
    {
        ::SendMessageA(::GetDlgItem(panel->GetSafeHwnd(), id), BM_CLICK, 0, 0);
        Pump();
    }

    static int CheckedFillButton(CTextureDlg* panel)
    {
        const int ids[] = {IDC_TEXTURE_PLAIN, IDC_TEXTURE_BITMAP, IDC_TEXTURE_DUOTONE};
        for (int i = 0; i < 3; ++i)
            if (::IsDlgButtonChecked(panel->GetSafeHwnd(), ids[i]) == BST_CHECKED)
                return i;
        return -1;
    }

    // The preview as rendered now.
    static std::vector<std::uint32_t> Preview()
    {
        int width = 0, height = 0;
        GetPreviewSize(&width, &height);
        const std::uint32_t* pixels = GetPreviewPixels();
        if (!pixels || width <= 0 || height <= 0)
            return {};
        return std::vector<std::uint32_t>(pixels, pixels + (size_t)width * height);
    }

    std::string m_scratch;
};

// Builds the HDROP a shell drop hands over.
HDROP MakeDrop(const std::vector<std::string>& files)
{
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& file : files)
        size += file.size() + 1;
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    char* names = reinterpret_cast<char*>(drop + 1);
    for (const std::string& file : files) {
        std::memcpy(names, file.c_str(), file.size() + 1);
        names += file.size() + 1;
    }
    ::GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

std::string ReadFile(const std::string& path)
{
    std::string data;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            data.append(buffer, got);
        std::fclose(file);
    }
    return data;
}

// The fill buttons, the slider and a dropped picture act on the graphic, and the preview follows.
TEST_F(TexturePage, FillButtonsSliderAndDropReachTheGraphic)
{
    CTextureDlg* panel = OpenTexturePage();
    ASSERT_TRUE(panel);
    COptions* record = GetOptions();
    const int face = TextureNamed("Texture 1");
    ASSERT_GT(face, 0);
    ChooseTexture(panel, face);
    EXPECT_TRUE(panel->IsScaleAngleEnabled());
    ASSERT_EQ(Text(record->GetTextureFillType(face)), "Bitmap");
    EXPECT_EQ(CheckedFillButton(panel), 1);
    struct Step {
        int button;
        const char* fillType;
        int checked;
    } steps[] = {
        {IDC_TEXTURE_PLAIN, "Flat", 0},
        {IDC_TEXTURE_DUOTONE, "ContoneBitmap", 2},
        {IDC_TEXTURE_BITMAP, "Bitmap", 1},
        {IDC_TEXTURE_PLAIN, "Flat", 0},
        {IDC_TEXTURE_PLAIN, "Flat", 0},  // already plain: nothing changes
    };
    for (const Step& step : steps) {
        Press(panel, step.button);
        EXPECT_EQ(Text(record->GetTextureFillType(face)), step.fillType) << step.button;
        EXPECT_EQ(CheckedFillButton(panel), step.checked) << step.button;
    }

    // A dropped picture is copied into the panel's folder and becomes the texture.
    const std::string folder = m_scratch + "\\Own";
    const std::string source = m_scratch + "\\Picked.png";
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(::CopyFileA((Root() + "TWTemplates\\Backgrounds\\Wood.png").c_str(), source.c_str(), FALSE));
    panel->SetCurrentFolder(folder.c_str());
    panel->RefreshGallery();
    const std::vector<std::uint32_t> plain = Preview();
    {
        CMessageBoxCloser closer(1);
        ::SendMessageA(panel->GetSafeHwnd(), WM_DROPFILES, (WPARAM)MakeDrop({source}), 0);
    }
    Pump();
    ASSERT_EQ(CMessageBoxCloser::Texts().size(), 1u);
    EXPECT_NE(CMessageBoxCloser::Texts()[0].find("textures?"), std::string::npos) << CMessageBoxCloser::Texts()[0];
    EXPECT_EQ(Text(panel->GetCurrentFolder()), folder);
    EXPECT_NE(::GetFileAttributesA((folder + "\\Picked.png").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Text(record->GetTextureFillType(face)), "Bitmap");
    EXPECT_EQ(Text(record->GetTextureFileName(face)), folder + "\\Picked.png");
    const std::vector<std::uint32_t> wood = Preview();
    EXPECT_NE(wood, plain) << "the preview did not follow the dropped picture";

    // The slider let go applies at once; a drag waits for the delay timer.
    HWND slider = ::GetDlgItem(panel->GetSafeHwnd(), IDC_TEXTURE_SCALE_SLIDER);
    ::SendMessageA(slider, TBM_SETPOS, TRUE, 100);
    ::SendMessageA(panel->GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), (LPARAM)slider);
    Pump();
    EXPECT_DOUBLE_EQ(panel->GetScale(), 4.0);
    EXPECT_EQ(Text(record->GetTextureMatrix(face)), " Matrix A 4.000000 B 0.000000 C 0.0 D 4.000000 E 0 F 0");
    EXPECT_NE(Preview(), wood);
    ::SendMessageA(slider, TBM_SETPOS, TRUE, 50);
    ::SendMessageA(panel->GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 50), (LPARAM)slider);
    EXPECT_EQ(panel->GetDelayKind(), 1);
    EXPECT_DOUBLE_EQ(panel->GetScale(), 4.0);
    // The delay timer is one of the program's timers: a second one for the panel gets another id.
    const UINT_PTR delay = panel->GetDelayTimer();
    ASSERT_NE(delay, 0u);
    CUIServices* ui = dlg->GetUIServices();
    ASSERT_TRUE(ui);
    const UINT other = ui->AllocTimer(panel, 60000);
    EXPECT_NE(other, delay);
    ui->FreeTimer(panel, other);
    ::SendMessageA(panel->GetSafeHwnd(), WM_TIMER, delay, 0);
    EXPECT_EQ(panel->GetDelayTimer(), 0u);
    EXPECT_DOUBLE_EQ(panel->GetScale(), 1.0);
    EXPECT_EQ(panel->GetDelayKind(), 0);
    Pump();
    EXPECT_EQ(Preview(), wood);
}

TEST_F(TexturePage, EachFillTypeReachesTheGraphicAndThePreview)
{
    CTextureDlg* panel = OpenTexturePage();
    ASSERT_TRUE(panel);
    COptions* record = GetOptions();
    ASSERT_TRUE(record);
    const int face = TextureNamed("Texture 1");
    ASSERT_GT(face, 0);
    ChooseTexture(panel, face);
    CTextureGalleryScroll* gallery = panel->GetGallery();
    ASSERT_TRUE(gallery);
    EXPECT_TRUE(panel->IsScaleAngleEnabled());
    EXPECT_TRUE(gallery->IsPlainShown());
    EXPECT_TRUE(gallery->IsOriginalShown());
    // The template's own texture: a picture fill without a file of its own.
    EXPECT_EQ(Text(record->GetTextureFillType(face)), "Bitmap");
    EXPECT_EQ(Text(record->GetTextureFileName(face)), "");
    EXPECT_EQ(CheckedFillButton(panel), 1);
    EXPECT_EQ(gallery->GetSelectedItem(), gallery->GetOriginalEntry());
    const std::vector<std::uint32_t> flat = Preview();
    ASSERT_FALSE(flat.empty());

    struct Step {
        const char* what;
        const char* item;  // a gallery picture to click, or null for the button
        int button;
        const char* fillType;
        const char* file;
        int checked;
    } steps[] = {
        {"picture", "Wood.png", 0, "Bitmap", "TWTemplates\\Backgrounds\\Wood.png", 1},
        {"duotone", nullptr, IDC_TEXTURE_DUOTONE, "ContoneBitmap", "TWTemplates\\Backgrounds\\Wood.png", 2},
        {"duotone picture", "Marble.png", 0, "ContoneBitmap", "TWTemplates\\Backgrounds\\Marble.png", 2},
        {"duotone clouds", "Clouds#Fractal#3.png", 0, "CloudsCONBMP", "TWTemplates\\Backgrounds\\Clouds#Fractal#3.png", 2},
        {"clouds", nullptr, IDC_TEXTURE_BITMAP, "CloudsBMP", "TWTemplates\\Backgrounds\\Clouds#Fractal#3.png", 1},
        {"plain", nullptr, IDC_TEXTURE_PLAIN, "Flat", "", 0},
    };
    std::vector<std::uint32_t> previous = flat;
    for (const Step& step : steps) {
        if (step.item) {
            CGalleryItem* item = FindItem(gallery, step.item);
            ASSERT_TRUE(item) << step.what;
            Click(gallery, item);
        } else {
            Press(panel, step.button);
        }
        EXPECT_EQ(Text(record->GetTextureFillType(face)), step.fillType) << step.what;
        EXPECT_EQ(Text(record->GetTextureFileName(face)), step.file) << step.what;
        EXPECT_EQ(CheckedFillButton(panel), step.checked) << step.what;
        EXPECT_EQ(gallery->IsDuotoneMode(), step.checked == 2) << step.what;
        const std::vector<std::uint32_t> now = Preview();
        EXPECT_NE(now, previous) << step.what << ": the preview did not follow";
        previous = now;
        if (std::strstr(step.fillType, "Clouds")) {
            // The fractal line of fill 3 rides on the matrix for the engine.
            const CString line = TextureFill::ReadFractalLine(CString(Root().c_str()) + "SysResources\\FractalValues.fws", 3);
            EXPECT_EQ(Text(record->GetTextureMatrix(face).Right(line.GetLength())), Text(line)) << step.what;
        }
    }
    // Outside duotone mode the cloud fill took its colours from its line; the Plain button kept them.
    int indexA = -1, indexB = -1;
    ASSERT_TRUE(record->GetTextureColourIndices(face, &indexA, &indexB));
    ASSERT_GE(indexA, 0);
    EXPECT_EQ(record->GetColourPropertyValue(indexA), 1579112u);
    EXPECT_EQ(record->GetColourPropertyValue(indexB), 3381759u);
    EXPECT_EQ(gallery->GetSelectedItem(), gallery->GetPlainEntry());
    // Plain again changes nothing.
    const std::vector<std::uint32_t> plain = Preview();
    Click(gallery, gallery->GetPlainEntry());
    EXPECT_EQ(Text(record->GetTextureFillType(face)), "Flat");
    EXPECT_EQ(Preview(), plain);

}

// A texture entry of the style-properties menu brings that slot's texture of the other style over;
// the menu's other entries change no texture.
TEST_F(TexturePage, PropertiesMenuCopiesATextureOfAnotherStyle)
{
    CTextureDlg* panel = OpenTexturePage();
    ASSERT_TRUE(panel);
    COptions* record = GetOptions();
    const int face = TextureNamed("Texture 1");
    ASSERT_GT(face, 0);
    ASSERT_LE(face, 2);
    ChooseTexture(panel, face);
    CTextureGalleryScroll* gallery = panel->GetGallery();
    ASSERT_TRUE(gallery);
    CGalleryItem* wood = FindItem(gallery, "Wood.png");
    ASSERT_TRUE(wood);
    Click(gallery, wood);
    const std::string woodFile = Text(record->GetTextureFileName(face));
    ASSERT_NE(woodFile.find("Wood.png"), std::string::npos);
    const std::vector<std::uint32_t> woodPreview = Preview();
    const std::string other = m_scratch + "\\Other.qtw";
    {
        // Another style: the slots before the face name no picture, the face names the wood.
        std::string text = "Trimwork\n";
        for (int slot = 0; slot <= face; ++slot)
            text += "TextureProp-FileName : " + (slot == face ? woodFile : std::string("None")) +
                    "\nTextureProp-Name : Slot\nTextureProp-Question : Texture\nTextureProp-FillType : Bitmap\n"
                    "TextureProp-KiqIndex : " + std::to_string(slot) + "\n";
        FILE* file = std::fopen(other.c_str(), "wb");
        ASSERT_TRUE(file);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    CGalleryItem* marble = FindItem(gallery, "Marble.png");
    ASSERT_TRUE(marble);
    Click(gallery, marble);
    ASSERT_NE(Text(record->GetTextureFileName(face)).find("Marble.png"), std::string::npos);
    const std::vector<std::uint32_t> marblePreview = Preview();
    ASSERT_NE(marblePreview, woodPreview);

    CPropertiesMenu* menu = GetPropertiesMenu();
    ASSERT_TRUE(menu);
    menu->SetStyleFile(other.c_str());
    menu->Build("CTextureDlg");
    UINT textureEntry = 0, styleEntry = 0;
    std::string entries;
    for (int i = 0; i < menu->GetEntryCount(); ++i) {
        const UINT id = CPropertiesMenu::kFirstPropertyCommand + (UINT)i;
        entries += Text(menu->GetEntryText(i)) + " (" + std::to_string(menu->GetEntryKind(id)) + ") | ";
        if (menu->GetEntryKind(id) == kPropertyTexture1 + face)
            textureEntry = id;
        else if (menu->GetEntryKind(id) == kPropertyCurrentStyle)
            styleEntry = id;
    }
    ASSERT_NE(textureEntry, 0u) << entries;
    ASSERT_NE(styleEntry, 0u) << entries;
    ::SendMessageA(panel->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(styleEntry, 0), 0);
    Pump();
    EXPECT_NE(Text(record->GetTextureFileName(face)).find("Marble.png"), std::string::npos);
    ::SendMessageA(panel->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(textureEntry, 0), 0);
    Pump();
    EXPECT_EQ(Text(record->GetTextureFileName(face)), woodFile);
    EXPECT_EQ(gallery->GetSelectedItem() ? Text(gallery->GetSelectedItem()->m_fileName) : "", "Wood.png");
    // The preview is drawn again with the texture that came over.
    EXPECT_NE(Preview(), marblePreview);
}

// How far a written image is from a render of a state: the summed channel differences over the
// pixels the render covers whole (those a background picture may show through are left out).
// Renders are rows from the bottom up; the decoded image rows from the top.
double Distance(const std::vector<std::uint32_t>& written, const std::vector<std::uint32_t>& render, int width, int height)
{
    if (written.size() != render.size() || render.size() != (size_t)width * height)
        return 1e18;
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t r = render[(size_t)(height - 1 - y) * width + x];
            const std::uint32_t w = written[(size_t)y * width + x];
            if ((r >> 24) != 0)
                continue;
            for (int shift : {16, 8, 0})
                sum += std::abs((int)((r >> shift) & 0xFF) - (int)((w >> shift) & 0xFF));
        }
    return sum;
}

// A bar's every exported state image is its state as rendered, whatever edit came before: the
// template, the Background picture (the texture page's render asks to keep the buttons drawn),
// a colour, the font, the size, a cloud fill and the plain background. Each edit is made the
// way its page makes it, the bar exported, and each image compared with a fresh render of every
// state: it must be nearest its own.
TEST_F(TexturePage, EveryExportedBarStateIsThatStatesRender)
{
    {
        CAutoGenerateTemplates generator;
        generator.GenerateFolder(CString(Root().c_str()) + "TWTemplates\\NavBars\\", dlg->GetOperationsManager(),
                                 dlg->m_options, nullptr, 0);
    }
    top->HandleCommand("type-navbars");
    Pump();
    COperationsManager* manager = dlg->GetOperationsManager();
    ASSERT_TRUE(manager && manager->IsNavBarMode());
    CNavBar* bar = GetManagerNavBar();
    ASSERT_TRUE(bar && bar->GetButtonCount() > 0);
    COptions* record = GetOptions();
    ASSERT_TRUE(record);
    record->SetExportType(0);
    ASSERT_TRUE(bar->IsStateEnabled(1));

    CKeyMessage key(VK_F6, 0);
    top->HandleMessage(&key);
    Pump();
    CWinManagerBase* page = CWinManagerBase::CurrentManager();
    ASSERT_TRUE(page && page->GetType() == 8);
    CTextureDlg* panel = dynamic_cast<CTextureDlg*>(page->GetPanel());
    ASSERT_TRUE(panel);
    CTextureGalleryScroll* gallery = panel->GetGallery();
    ASSERT_TRUE(gallery);
    ChooseTexture(panel, 0);
    const auto pick = [&](const char* picture) {
        CGalleryItem* item = picture ? FindItem(gallery, picture) : gallery->GetPlainEntry();
        if (!item)
            return false;
        Click(gallery, item);
        return true;
    };
    const std::string folder = m_scratch + "\\Export";
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));

    struct Edit {
        const char* what;
        std::function<bool()> make;
    } edits[] = {
        {"template", [] { return true; }},
        {"background picture", [&] { return pick("Wood.png"); }},
        {"colour", [&] {
             // As the colour page gives a colour of the state shown.
             const int index = record->GetColourCount() > 1 ? 1 : 0;
             record->SetColourPropertyValue(index, 0x2040C0);
             manager->SetKeptRenderRequest(0x101);
             manager->NotifyColourChanged(record, 1, 0);
             return true;
         }},
        {"font", [&] {
             record->SetFont("Liberation Serif", 0);
             RenderWithFlags(1, 1);
             manager->NotifyFontChanged(record, 1, 1, 0);
             return true;
         }},
        {"size", [&] {
             record->SetScale(record->GetScale() * 1.25);
             manager->SetKeptRenderRequest(1);
             manager->NotifySizeChanged(record, 1);
             return true;
         }},
        {"cloud background", [&] { return pick("Clouds#Fractal#3.png"); }},
        {"plain background", [&] { return pick(nullptr); }},
        {"another template, then a background picture", [&] {
             ApplyTemplateFile(CString(Root().c_str()) + "TWTemplates\\NavBars\\Glass_hnavbar_off.qtw", false);
             Pump();
             ChooseTexture(panel, 0);
             return pick("Marble.png");
         }},
    };
    int round = 0;
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        ASSERT_TRUE(edit.make());
        Pump();
        const CString base = "bar" + CString(std::to_string(++round).c_str());
        ASSERT_GT(ExportButtonImages(*bar, (folder + "\\").c_str(), base, nullptr), 0u);

        // The renders of every state, as the preview draws a hovered button.
        std::vector<int> states;
        for (int state = 0; state < 4; ++state)
            if (ShouldExportState(*bar, state))
                states.push_back(state);
        ASSERT_GE(states.size(), 2u);
        const int shown = bar->GetCurrentState();
        std::vector<std::vector<std::vector<std::uint32_t>>> renders(4);
        for (int state : states) {
            bar->SetCurrentState(state, 1, 1);
            for (int j = 0; j < bar->GetButtonCount(); ++j) {
                CNavBarButton* button = bar->GetButton(j);
                button->SetImageValid(state, false);
                ASSERT_TRUE(button->RenderState(1));
                renders[state].emplace_back(button->Pixels(), button->Pixels() + (size_t)button->Width() * button->Height());
            }
        }
        bar->SetCurrentState(shown, 1, 1);

        for (int state : states)
            for (int j = 0; j < bar->GetButtonCount(); ++j) {
                const std::string file =
                    folder + "\\" + std::string(GetButtonImageName(base, state, j).GetString());
                DecodedGif gif;
                ASSERT_EQ("", DecodeGif(ReadFileBytes(file), gif)) << file;
                const std::vector<std::uint32_t> written = ComposeGifFrames(gif).front();
                const double own = Distance(written, renders[state][j], gif.width, gif.height);
                for (int other : states) {
                    if (other == state || renders[other][j] == renders[state][j])
                        continue;
                    EXPECT_LT(own, Distance(written, renders[other][j], gif.width, gif.height))
                        << file << " is nearer the render of state " << other << " than of its own state " << state;
                }
            }
    }
}

TEST_F(TexturePage, BackgroundTextureShowsNoOriginalAndNoDuotone)
{
    CTextureDlg* panel = OpenTexturePage();
    ASSERT_TRUE(panel);
    const int background = TextureNamed("Background");
    ASSERT_EQ(background, 0);
    ChooseTexture(panel, background);
    CTextureGalleryScroll* gallery = panel->GetGallery();
    ASSERT_TRUE(gallery);
    EXPECT_FALSE(gallery->IsOriginalShown());
    EXPECT_TRUE(gallery->IsPlainShown());
    EXPECT_FALSE(panel->IsScaleAngleEnabled());
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(panel->GetSafeHwnd(), IDC_TEXTURE_DUOTONE)));
    // A white plain colour shows white.
    gallery->SetPlainColour(0xFFFFFF, false);
    const Bitmap32* thumbnail = gallery->GetPlainEntry()->m_thumbnail;
    ASSERT_TRUE(thumbnail && thumbnail->Pixels());
    EXPECT_EQ(thumbnail->Pixels()[40 * thumbnail->Width() + 40] & 0xFFFFFF, 0xFFFFFFu);
}

// The Plain tile is outlined all round on the gallery's white, even in a white plain colour
// (its bevel's light edges alone would leave it drawn on two sides), and the location line
// names Plain itself rather than the folder of the picture last under the pointer.
TEST_F(TexturePage, PlainTileIsWholeAndTheLocationLineNamesIt)
{
    CTextureDlg* panel = OpenTexturePage();
    ASSERT_TRUE(panel);
    CTextureGalleryScroll* gallery = panel->GetGallery();
    ASSERT_TRUE(gallery && gallery->IsPlainShown());
    gallery->SetPlainColour(0xFFFFFF, false);
    const Bitmap32* tile = gallery->GetPlainEntry()->m_thumbnail;
    ASSERT_TRUE(tile && tile->Pixels());
    const int width = tile->Width(), height = tile->Height();
    int whiteEdge = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x == 0 || y == 0 || x == width - 1 || y == height - 1) &&
                (tile->Pixels()[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF) == 0xFFFFFF)
                ++whiteEdge;
    EXPECT_EQ(whiteEdge, 0) << "edge pixels that vanish on the gallery's white";

    auto location = [panel] {
        char text[300] = {};
        ::GetDlgItemTextA(panel->GetSafeHwnd(), IDC_TEXTURE_FOLDER_LABEL, text, sizeof text);
        return std::string(text);
    };
    const CGalleryItem* picture = nullptr;
    for (const CGalleryItem* item : gallery->GetItems())
        if (item->m_kind & GALLERY_KIND_FILE)
            picture = item;
    ASSERT_TRUE(picture);
    gallery->UpdateLocationText(const_cast<CGalleryItem*>(picture));
    const CString base = CFileUtils::RemoveExtension(picture->m_fileName);
    EXPECT_NE(location().find(base.GetString()), std::string::npos) << location();
    gallery->UpdateLocationText(gallery->GetPlainEntry());
    EXPECT_EQ(location(), " Plain");
}

TEST_F(TexturePage, DroppedPictureIsAddedToTheFolderAndApplied)
{
    CTextureDlg* panel = OpenTexturePage();
    ASSERT_TRUE(panel);
    COptions* record = GetOptions();
    const int face = TextureNamed("Texture 1");
    ASSERT_GT(face, 0);
    ChooseTexture(panel, face);
    // The user's own folder of textures, and a picture elsewhere.
    const std::string folder = m_scratch + "\\Mine";
    const std::string source = m_scratch + "\\Dropped.png";
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(::CopyFileA((Root() + "TWTemplates\\Backgrounds\\Denim.png").c_str(), source.c_str(), FALSE));
    ASSERT_TRUE(::CopyFileA(source.c_str(), (m_scratch + "\\Dropped.bmp").c_str(), FALSE));
    panel->SetCurrentFolder(folder.c_str());
    panel->RefreshGallery();
    const std::vector<std::uint32_t> before = Preview();

    struct Case {
        std::vector<std::string> files;
        int button;  // 1 "&Add", 2 "&Don't add"
        const char* box;
        bool copied;
    } cases[] = {
        {{m_scratch + "\\Dropped.bmp"}, 1, "Unable to apply this file as a texture.", false},
        {{source}, 2, nullptr, false},
        {{source, m_scratch + "\\Dropped.bmp"}, 1, nullptr, true},  // only the first counts
    };
    for (const Case& c : cases) {
        {
            CMessageBoxCloser closer(c.button);
            ::SendMessageA(panel->GetSafeHwnd(), WM_DROPFILES, (WPARAM)MakeDrop(c.files), 0);
            bwtest::WaitUntil([] { return !CMessageBoxCloser::Texts().empty(); }, 5000, Pump);
            ASSERT_FALSE(CMessageBoxCloser::Texts().empty());
            EXPECT_NE(CMessageBoxCloser::Texts().front().find("textures?"), std::string::npos);
            if (c.box) {
                ASSERT_EQ(CMessageBoxCloser::Texts().size(), 2u);
                EXPECT_EQ(CMessageBoxCloser::Texts()[1], c.box);
            }
        }
        EXPECT_EQ(::GetFileAttributesA((folder + "\\Dropped.png").c_str()) != INVALID_FILE_ATTRIBUTES, c.copied);
        EXPECT_EQ(::GetFileAttributesA((folder + "\\Dropped.bmp").c_str()), INVALID_FILE_ATTRIBUTES);
    }
    // The copy in the folder is the texture now, and the preview shows it.
    EXPECT_EQ(Text(record->GetTextureFillType(face)), "Bitmap");
    EXPECT_EQ(Text(record->GetTextureFileName(face)), folder + "\\Dropped.png");
    CTextureGalleryScroll* gallery = panel->GetGallery();
    ASSERT_TRUE(gallery && gallery->GetSelectedItem());
    EXPECT_EQ(Text(gallery->GetSelectedItem()->m_fileName), "Dropped.png");
    EXPECT_NE(Preview(), before);

    // Deleting it from the item popup asks first, then the picture leaves the folder and the
    // gallery (to the recycle bin, where the user can get it back).
    CGalleryItem* dropped = gallery->GetSelectedItem();
    gallery->SetMenuTarget(dropped);
    {
        CMessageBoxCloser closer(2);  // "&Cancel"
        gallery->OnMenuCommand(1026);
    }
    EXPECT_NE(::GetFileAttributesA((folder + "\\Dropped.png").c_str()), INVALID_FILE_ATTRIBUTES);
    gallery->SetMenuTarget(dropped);
    {
        CMessageBoxCloser closer(1);  // "&Delete"
        gallery->OnMenuCommand(1026);
    }
    Pump();
    EXPECT_EQ(::GetFileAttributesA((folder + "\\Dropped.png").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(FindItem(gallery, "Dropped.png"));
    // The Plain entry has no Delete.
    gallery->SetMenuTarget(gallery->GetPlainEntry());
    {
        CMessageBoxCloser closer(1);
        gallery->OnMenuCommand(1026);
        EXPECT_TRUE(CMessageBoxCloser::Texts().empty());
    }
    EXPECT_TRUE(gallery->IsPlainShown());
    ASSERT_TRUE(::CopyFileA(source.c_str(), (folder + "\\Dropped.png").c_str(), FALSE));

    // A picture of that name in the folder already is kept as it is; the dropped picture, another
    // one, is stored beside it under a new name and is the texture.
    const std::string kept = ReadFile(folder + "\\Dropped.png");
    ASSERT_TRUE(::CopyFileA((Root() + "TWTemplates\\Backgrounds\\Wood.png").c_str(), source.c_str(), FALSE));
    {
        CMessageBoxCloser closer(1);
        ::SendMessageA(panel->GetSafeHwnd(), WM_DROPFILES, (WPARAM)MakeDrop({source}), 0);
    }
    EXPECT_EQ(ReadFile(folder + "\\Dropped.png"), kept);
    EXPECT_EQ(Text(record->GetTextureFileName(face)), folder + "\\Dropped1.png");
    EXPECT_EQ(ReadFile(folder + "\\Dropped1.png"), ReadFile(source));
    // The same picture dropped again is the one already there: no third copy.
    {
        CMessageBoxCloser closer(1);
        ::SendMessageA(panel->GetSafeHwnd(), WM_DROPFILES, (WPARAM)MakeDrop({folder + "\\Dropped1.png"}), 0);
    }
    EXPECT_EQ(::GetFileAttributesA((folder + "\\Dropped2.png").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Text(record->GetTextureFileName(face)), folder + "\\Dropped1.png");

    // A folder that takes no copy: the texture uses the dropped file where it is, and the user
    // hears that the library did not get it.
    panel->SetCurrentFolder((m_scratch + "\\Gone").c_str());
    {
        CMessageBoxCloser closer(1);
        ::SendMessageA(panel->GetSafeHwnd(), WM_DROPFILES, (WPARAM)MakeDrop({source}), 0);
        bwtest::WaitUntil([] { return CMessageBoxCloser::Texts().size() >= 2; }, 5000, Pump);
        ASSERT_EQ(CMessageBoxCloser::Texts().size(), 2u);
        EXPECT_EQ(CMessageBoxCloser::Texts()[1], "Cannot write file as it is read only.");
    }
    EXPECT_EQ(Text(record->GetTextureFileName(face)), source);
}

TEST_F(TexturePage, MissingGraphicsLeaveTheFixedEntriesShown)
{
    const std::string graphics = Root() + "SysResources\\Graphics\\";
    ASSERT_TRUE(::DeleteFileA((graphics + "Plain.qgt").c_str()));
    ASSERT_TRUE(::DeleteFileA((graphics + "Original.qgt").c_str()));
    CTextureGalleryScroll gallery;
    RECT rect = {0, 0, 300, 200};
    ASSERT_TRUE(gallery.Create(rect, dlg, 4321, GALLERY_VIEW_ITEM_MENU));
    ASSERT_TRUE(gallery.GetPlainEntry() && gallery.GetOriginalEntry());
    EXPECT_TRUE(gallery.IsPlainGraphicMissing());
    EXPECT_TRUE(gallery.IsOriginalGraphicMissing());
    EXPECT_EQ(Text(gallery.GetPlainEntry()->m_label), "Plain");
    EXPECT_EQ(Text(gallery.GetOriginalEntry()->m_label), "Original");
    gallery.SetPlainColour(0x336699, false);
    const Bitmap32* face = gallery.GetPlainEntry()->m_thumbnail;
    ASSERT_TRUE(face && face->Pixels());
    EXPECT_EQ(face->Pixels()[0] & 0xFFFFFF, 0x996633u);
    gallery.ShowPlainEntry(true, false);
    gallery.ShowOriginalEntry(true);
    gallery.SetFolder(CString((Root() + "TWTemplates\\Backgrounds").c_str()));
    EXPECT_TRUE(FindItem(&gallery, nullptr, TEXTURE_KIND_PLAIN));
    EXPECT_TRUE(FindItem(&gallery, nullptr, TEXTURE_KIND_ORIGINAL));
    EXPECT_TRUE(FindItem(&gallery, "Wood.png"));
    // The library's pictures show as themselves: their tiles are opaque, as a tile of the
    // graphic's background is (a clear thumbnail paints as the gallery's white).
    for (int round = 0; round < 50 && gallery.LoadPendingThumbnails(); ++round) {
    }
    for (const char* name : {"Wood.png", "Slate.png", "Clouds#Fractal#3.png"}) {
        const CGalleryItem* item = FindItem(&gallery, name);
        ASSERT_TRUE(item && item->m_thumbnail && item->m_thumbnail->Pixels()) << name;
        EXPECT_FALSE(item->HasPendingThumbnail()) << name;
        const Bitmap32& tile = *item->m_thumbnail;
        int clear = 0;
        for (int i = 0; i < tile.Width() * tile.Height(); ++i)
            clear += (tile.Pixels()[i] >> 24) != 0;
        EXPECT_EQ(clear, 0) << name << ": pixels not opaque";
    }
    gallery.DestroyWindow();
}

// A template folder of the library carries the picture of one of its templates ("folder.qgt",
// a logo for the logos; here another picture): the texture gallery, a gallery of pictures,
// shows it as a folder, at a folder's size.
TEST_F(TexturePage, TemplateFoldersShowAsFoldersAmongThePictures)
{
    const std::string templates = Root() + "TWTemplates";
    const std::string logo = Root() + "SysResources\\Graphics\\NoMatch.qgt";
    ASSERT_TRUE(::CopyFileA(logo.c_str(), (templates + "\\Logos\\folder.qgt").c_str(), FALSE));
    const auto folderIcon = [&](CTextureGalleryScroll& gallery) -> const Bitmap32* {
        gallery.SetFolder(CString(templates.c_str()));
        for (int round = 0; round < 50 && gallery.LoadPendingThumbnails(); ++round) {
        }
        for (CGalleryItem* item : gallery.GetItems())
            if (item->m_label == "Logos")
                return item->m_thumbnail;
        return nullptr;
    };
    Bitmap32 folder, picture;
    ASSERT_GE(LoadImage32(&folder, (Root() + "SysResources\\Graphics\\ThemeFolder.qgt").c_str()), 0);
    ASSERT_GE(LoadImage32(&picture, logo.c_str()), 0);
    ASSERT_NE(folder.Width(), picture.Width());

    RECT rect = {0, 0, 400, 300};
    CTextureGalleryScroll textures;
    ASSERT_TRUE(textures.Create(rect, dlg, 4321, GALLERY_VIEW_ITEM_MENU));
    const Bitmap32* shown = folderIcon(textures);
    ASSERT_TRUE(shown) << "no Logos folder among the textures";
    EXPECT_EQ(folder.Width(), shown->Width());
    EXPECT_EQ(folder.Height(), shown->Height());
    textures.DestroyWindow();
}

}  // namespace

// The pictures of the gallery show as themselves, as soon as their thumbnails are loaded and
// again when they come from the thumbnail cache; a picture chosen reaches the exported graphic.
TEST_F(TexturePage, PictureThumbnailsShowThePicturesAndAChosenOneReachesTheExport)
{
    CTextureDlg* panel = OpenTexturePage();
    ASSERT_TRUE(panel);
    const int face = TextureNamed("Texture 1");
    ASSERT_GT(face, 0);
    ChooseTexture(panel, face);
    CTextureGalleryScroll* gallery = panel->GetGallery();
    ASSERT_TRUE(gallery);
    Press(panel, IDC_TEXTURE_BITMAP);

    // A thumbnail shows what the gallery's drawing shows: the colour, over white where clear.
    const auto shown = [](const CGalleryItem* item, int x, int y) {
        const Bitmap32* thumbnail = item->m_thumbnail;
        const std::uint32_t pixel = thumbnail->Pixels()[(std::size_t)y * thumbnail->Width() + x];
        const std::uint32_t clear = pixel >> 24;
        std::uint32_t result = 0;
        for (int shift = 0; shift < 24; shift += 8)
            result |= ((((pixel >> shift) & 0xFF) * (255 - clear) + 255 * clear) / 255) << shift;
        return result;
    };
    for (int round = 0; round < 2; ++round) {
        // The second round reads the thumbnails back from the cache.
        if (round == 1) {
            gallery->SetFolder(CString((Root() + "TWTemplates\\Backgrounds").c_str()));
            Pump();
        }
        for (int i = 0; i < 200 && gallery->LoadPendingThumbnails(); ++i)
            Pump();
        for (const char* name : {"Wood.png", "Denim.png", "Clouds#Fractal#3.png"}) {
            const CGalleryItem* item = FindItem(gallery, name);
            ASSERT_TRUE(item) << name;
            ASSERT_FALSE(item->HasPendingThumbnail()) << name;
            ASSERT_TRUE(item->m_thumbnail && item->m_thumbnail->Pixels()) << name;
            Bitmap32 picture;
            ASSERT_GE(LoadImage32(&picture, (Root() + "TWTemplates\\Backgrounds\\" + name).c_str()), 0) << name;
            // The thumbnail's lower left corner is the picture's (both rows from the bottom of a tiling
            // anchored at the top; compare the top row of each instead).
            const int top = item->m_thumbnail->Height() - 1, pictureTop = picture.Height() - 1;
            for (int x : {0, 5, 17}) {
                const std::uint32_t expected = picture.Pixels()[(std::size_t)pictureTop * picture.Width() + x] & 0xFFFFFF;
                EXPECT_EQ(expected, shown(item, x, top)) << name << " round " << round << " x " << x;
            }
        }
    }

    // Chosen: the exported graphic shows it.
    const std::vector<std::uint32_t> before = Preview();
    Click(gallery, FindItem(gallery, "Wood.png"));
    EXPECT_EQ(Text(GetOptions()->GetTextureFileName(face)), "TWTemplates\\Backgrounds\\Wood.png");
    int width = 0, height = 0;
    std::uint32_t* exported = GetRenderedBitmap(&width, &height);
    ASSERT_TRUE(exported);
    const std::vector<std::uint32_t> after = Preview();
    EXPECT_NE(before, after);
    delete[] exported;
}

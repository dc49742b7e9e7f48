/*
 * Checks how a saved style file is applied to an option record under a change mask. A helper
 * writes the template through fake services and returns its path; the tests then apply it to
 * records holding different values and read back which side won. The services object has to exist
 * before the template is written, since it supplies the folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "document/Options.h"
#include "gallery/ApplyTemplate.h"
#include "tests/document/FakeOptionsServices.h"
#include "tests/util/TestSupport.h"

namespace {

TEST(ApplyTemplateTest, MasksLeaveOutWhatTheCallerKeeps)
{
    // The first argument clears bit 22 (0x00400000) and the second bit 12 (0x00001000); with both
    // set, both bits are gone.
    EXPECT_EQ(TemplateChangeMask(false, false), 0xFFFFFFFFu);
    EXPECT_EQ(TemplateChangeMask(true, false), 0xFFBFFFFFu);
    EXPECT_EQ(TemplateChangeMask(false, true), 0xFFFFEFFFu);
    EXPECT_EQ(TemplateChangeMask(true, true), 0xFFBFEFFFu);
}

// A template of a button at scale 2 with a blur of 8 and its own export type.
CString WriteTemplate(CFakeOptionsServices& services, int graphicType)
{
    services.WriteRootFile("Button.kiq", "template");
    COptions style;
    style.SetKiqFileName("Button.kiq");
    style.SetGraphicType(graphicType);
    style.SetTemplateFlag(1);
    style.SetBaseSize(100, 40, 2.0);
    style.SetStoryCount(2);
    style.SetStoryText("Template", 0);
    style.SetShadowOn(1);
    style.SetShadowBlurriness(8.0);
    style.SetExportType(1);
    const CString path = services.RootFile("Blue.qtw");
    // ASSERT_TRUE needs a function returning void, so a failed save is only recorded here and the
    // caller still gets the path.
    EXPECT_TRUE(style.SaveStyleFile(path, false, true));
    return path;
}

TEST(ApplyTemplateTest, TheSameTypeKeepsTheGraphicsScaleAndScalesTheBlur)
{
    struct Case {
        double scale;  // the graphic's before
        int templateType;
        bool keepSize;
        double expectedScale, expectedBlur;
    } cases[] = {
        {1.0, kGraphicButton, false, 1.0, 4.0},
        {40.0, kGraphicButton, false, 10.0, 40.0},   // clamped into 0.1 to 10
        {0.01, kGraphicButton, false, 0.1, 0.4},
        {1.0, kGraphicBullet, false, 2.0, 8.0},      // another type takes the template's size
    };
    for (const Case& c : cases) {
        CFakeOptionsServices services;
        const CString path = WriteTemplate(services, c.templateType);
        COptions record;
        record.SetKiqFileName("Button.kiq");
        record.SetGraphicType(kGraphicButton);
        record.SetBaseSize(100, 40, c.scale);
        // Starts on the second story so that the reset to 0 shows.
        record.SetCurrentStory(1);
        ASSERT_TRUE(ApplyTemplateToRecord(record, path, c.keepSize, TemplateChangeMask(c.keepSize, false)));
        EXPECT_DOUBLE_EQ(record.GetScale(), c.expectedScale) << c.scale;
        EXPECT_NEAR(record.GetShadowBlurriness(), c.expectedBlur, 1e-6) << c.scale;
        EXPECT_EQ(record.GetCurrentStory(), 0);
        EXPECT_EQ(record.GetShadowChanged(), 1);
    }
}

TEST(ApplyTemplateTest, HostedByAnEditorTheExportSettingsStayAndAMissingFileFails)
{
    CFakeOptionsServices services;
    const CString path = WriteTemplate(services, kGraphicButton);
    COptions record;
    record.SetGraphicType(kGraphicButton);
    record.SetExportType(4);
    ASSERT_TRUE(ApplyTemplateToRecord(record, path, false, TemplateChangeMask(false, true)));
    EXPECT_EQ(record.GetExportType(), 4);
    // Same record and template again: only the mask differs, so it alone lets the template's 1
    // replace the 4.
    ASSERT_TRUE(ApplyTemplateToRecord(record, path, false, TemplateChangeMask(false, false)));
    EXPECT_EQ(record.GetExportType(), 1);
    EXPECT_FALSE(ApplyTemplateToRecord(record, services.RootFile("Missing.qtw"), false, kChangeAll));
}

}  // namespace

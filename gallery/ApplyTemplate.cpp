/*
 * Loads a template's style file into the record, with a mask choosing the groups of settings it
 * may change, and puts back the old scale where the template calls for it.
 */
#include "gallery/ApplyTemplate.h"

#include <algorithm>

#include "document/Options.h"

StyleChangeMask TemplateChangeMask(bool keepSize, bool hostedByEditor)
{
    StyleChangeMask mask = kChangeAll;
    if (keepSize)
        mask &= ~static_cast<StyleChangeMask>(kChangeKeepBackground);
    if (hostedByEditor)
        mask &= ~static_cast<StyleChangeMask>(kChangeExport);
    return mask;
}

bool ApplyTemplateToRecord(COptions& record, const CString& path, bool keepSize, StyleChangeMask mask)
{
    // Read before the load, which may overwrite both; a scale of 25 is remembered as 10.
    const double scale = std::clamp(record.GetScale(), 0.1, 10.0);
    const int type = record.GetGraphicType();
    record.SetShadowChanged(1);
    if (keepSize)
        record.SetFlags(record.GetFlags() & ~kOptionsUserText);
    if (!record.LoadStyleFile(path, mask, -1, keepSize ? kLoadUserWork : kLoadTemplateStyle))
        return false;
    // Setting the scale carries the shadow blur along with it.
    if (!keepSize && record.GetTemplateFlag() && record.GetGraphicType() == type)
        record.SetScale(scale);
    if (record.GetStoryCount() > 0)
        record.SetCurrentStory(0);
    return true;
}

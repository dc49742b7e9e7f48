// The slots a template's engine reports, mapped into the option record: the slot texts come from
// the template file. The input's lines are slots, each "type|description|tag|key|value|name";
// the first byte chooses the document's version (old documents map by type alone). Every value
// also goes through the value parsers the mapping and the engine client use.
#include "document/Options.h"
#include "document/TemplateSlotMapper.h"
#include "document/TemplateValues.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

void ParseValues(const CString& text, int slotCount)
{
    int position = 0, range = 0, nudgeX = 0, nudgeY = 0;
    TemplateValues::ParseTextPosition(text, &position, &range, &nudgeX, &nudgeY);
    for (int n = 0; n < 3; ++n)
        TemplateValues::BelongsToTextObject(text, n, slotCount);
    TemplateValues::LeadingTagWord(text);
    COLORREF colour = 0;
    if (TemplateValues::ParseColour(text, colour) && TemplateValues::FormatColour(colour).CompareNoCase(text.Left(6)) != 0)
        __builtin_trap();  // the six digits read back as they were written
    TemplateValues::StripColourSuffix(text);
    TemplateValues::NumberFromFirstDigit(text);
    TemplateValues::DecimalValue(text);
    double width = 0, height = 0;
    TemplateValues::ParseConstraint(text, width, height);
    TemplateValues::FormatConstraint(text, height);
    TemplateValues::CutBitmapMarker(text);
}

}  // namespace

BW_FUZZ_TARGET(templateslots)
{
    if (size == 0)
        return;
    // NUL bytes cannot reach a CString: they end the text as they would the engine's.
    std::string text;
    for (std::size_t i = 1; i < size; ++i)
        text += data[i] ? static_cast<char>(data[i]) : ' ';
    static const double kVersions[] = {0, 1.0, 1.2, 1.3, 2.0};
    COptions record;
    record.SetVersion(kVersions[data[0] % 5]);
    CTemplateSlotMapper mapper;
    mapper.Begin(record);
    const bool old = CTemplateSlotMapper::IsOldDocument(record);
    std::vector<std::unique_ptr<CTemplateSlotInfo>> slots;
    const std::vector<std::string> lines = Split(text, '\n');
    for (const std::string& line : lines) {
        std::vector<std::string> fields = Split(line, '|');
        fields.resize(6);
        CTemplateRawSlot raw;
        raw.type = std::atoi(fields[0].c_str());
        raw.description = fields[1].c_str();
        raw.tag = fields[2].c_str();
        raw.key = fields[3].c_str();
        raw.value = fields[4].c_str();
        raw.name = fields[5].c_str();
        std::unique_ptr<CTemplateSlotInfo> slot = mapper.Map(raw, slots, record, old);
        if (slot)
            slots.push_back(std::move(slot));
        for (const CString* value : {&raw.value, &raw.tag, &raw.description})
            ParseValues(*value, static_cast<int>(lines.size()));
    }
    mapper.Finish(record);

    // The engine's pixels: premultiplied colours under their transparency byte.
    std::vector<std::uint32_t> pixels(size / 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = data[4 * i] | data[4 * i + 1] << 8 | data[4 * i + 2] << 16 | std::uint32_t(data[4 * i + 3]) << 24;
    TemplateValues::ConvertEnginePixels(pixels.data(), pixels.size());
}

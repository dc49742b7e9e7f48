// The fractal values file ("SysResources\FractalValues.fws") and the fill matrix text a style
// file carries: every line the panel may ask for, the colours after its "K", the input read as a
// matrix text, and the fill text the template engine makes of the matrix and the line (with the
// cloud fill drawn from its parameters). The line asked for is the input's first byte.
#include "components/stylekit/StyleClouds.h"
#include "components/stylekit/StyleEngine.h"
#include "editors/TextureFill.h"
#include "tests/fuzz/FuzzTarget.h"

#include <string>

BW_FUZZ_TARGET(fractalvalues)
{
    const std::string path = fuzz::WriteTempFile("FractalValues.fws", data, size);
    const int n = size ? data[0] % 16 : 1;
    const CString line = TextureFill::ReadFractalLine(CString(path.c_str()), n);
    COLORREF a = 0, b = 0;
    TextureFill::FractalColours(line, &a, &b);
    const CString text = TextureFill::FractalLineOfText(reinterpret_cast<const char*>(data), size, n);
    const std::string matrix(reinterpret_cast<const char*>(data), size);
    double scale = 0, angle = 0;
    TextureFill::ReadFillMatrix(matrix.c_str(), &scale, &angle);
    TextureFill::SliderPositionOfScale(scale);
    TextureFill::FormatFillMatrix(scale, angle, text);
    TextureFill::FractalNumberOf(matrix.c_str());
    TextureFill::ChooseFill(CString(matrix.c_str()), false, true, (size & 1) != 0);

    stylekit::FillTypeValue fill;
    const CString engineText = CString("CloudsBMP") + TextureFill::FormatFillMatrix(scale, angle, text);
    for (const std::string& candidate : {std::string((const char*)engineText), matrix}) {
        if (!stylekit::ParseFillType(candidate, &fill))
            continue;
        stylekit::CloudParams clouds;
        if (stylekit::ParseClouds(fill.clouds, &clouds))
            stylekit::CloudValue(fill.a * 17.5, fill.b * -3.25, clouds);
    }
}

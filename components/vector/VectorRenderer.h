// Drawing a vector document into a 32-bit pixel buffer.
//
// Pixels are 0xTTRRGGBB: blue in the low byte, the top byte a transparency (0 opaque, 255
// clear), colour straight (not multiplied by the opacity). Drawing composites over what the
// buffer holds: a pixel no shape covers keeps its exact value.
#pragma once

#include <cstdint>
#include <cstring>

#include "components/vector/CoverageFiller.h"
#include "components/vector/VectorDocument.h"

namespace vector {

struct RenderTarget {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool bottomUp = true;  // row 0 of the buffer is the bottom row of the picture
    // From 0 to 1: each painted pixel is mixed onto a clear pixel (transparency 255) first and
    // the result laid over the target with this opacity, which is what painting a single shape
    // onto a clear layer and compositing that layer gives, without the layer. Below 0: painted
    // straight onto the target.
    double layerOpacity = -1;
};

// The transform that maps 'area' (user units) onto a width x height target: uniformly scaled
// and centred, or stretched to fill it.
Affine FitArea(const RectF& area, int width, int height, bool uniform);

// Composites one straight-colour pixel with opacity 'alpha' (0..1) over 'destination'.
std::uint32_t CompositeOver(std::uint32_t destination, unsigned r, unsigned g, unsigned b,
                            float alpha);

// CompositeOver with the last call's inputs and result kept: a row of equal pixels under an
// equal paint is mixed once.
class OverCache {
public:
    std::uint32_t Over(std::uint32_t destination, unsigned r, unsigned g, unsigned b, float alpha)
    {
        std::uint32_t alphaBits;
        std::memcpy(&alphaBits, &alpha, sizeof alphaBits);
        if (m_valid && destination == m_destination && r == m_r && g == m_g && b == m_b && alphaBits == m_alpha)
            return m_result;
        m_valid = true;
        m_destination = destination, m_r = r, m_g = g, m_b = b, m_alpha = alphaBits;
        m_result = CompositeOver(destination, r, g, b, alpha);
        return m_result;
    }

private:
    bool m_valid = false;
    std::uint32_t m_destination = 0, m_alpha = 0, m_result = 0;
    unsigned m_r = 0, m_g = 0, m_b = 0;
};

class VectorRenderer {
public:
    // Without a filler the rasterizer's antialiased path fill is used.
    explicit VectorRenderer(CoverageFiller* filler = nullptr);
    ~VectorRenderer();

    // Draws the visible nodes of the document under 'userToDevice' (device y downwards, in
    // pixels of the target).
    void Render(const VectorDocument& document, const RenderTarget& target,
                const Affine& userToDevice);

private:
    void RenderNode(const VectorNode& node, const RenderTarget& target, const Affine& parent,
                    double opacity);
    // The node's own shape and its children, without its opacity (already in 'opacity').
    void DrawContent(const VectorNode& node, const RenderTarget& target, const Affine& ctm,
                     double opacity);
    CoverageFiller* m_filler;
    CoverageFiller* m_ownFiller;
};

}  // namespace vector

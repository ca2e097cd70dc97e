// Per-pixel shading rules of the sixteen shader variants, shared by the point
// plotters and the line, triangle and span routines. All products and shifts
// are unsigned 32-bit; only the light level is clamped.
#ifndef KORVEX_RENDER_SHADING_H
#define KORVEX_RENDER_SHADING_H

#include <cstdint>

#include "render/FixedMath.h"
#include "render/RenderState.h"

namespace swr {

// Variant bits: v = 8T + 4C + 2L + Z.
enum VariantBits { kVariantZ = 1, kVariantL = 2, kVariantC = 4, kVariantT = 8 };

// Number of varyings of a variant: 2T + 3C + L.
constexpr int VaryingCountOf(int variant) {
    return ((variant & kVariantT) ? 2 : 0) + ((variant & kVariantC) ? 3 : 0) +
           ((variant & kVariantL) ? 1 : 0);
}

// Depth test on the upper 16 bits of z: passes when stored >= new, and then
// stores the new depth at once.
inline bool DepthTestAndWrite(uint16_t* depth, Fixed z) {
    uint16_t d = static_cast<uint16_t>(static_cast<uint32_t>(z) >> 16);
    if (*depth < d) return false;
    *depth = d;
    return true;
}

// Texel at (u, v): the fractions select it, v = 0 is the last row.
inline uint16_t FetchTexel(const BoundTexture& tex, Fixed u, Fixed v) {
    uint32_t fu = static_cast<uint32_t>(u) & 0xFFFF;
    uint32_t fv = static_cast<uint32_t>(v) & 0xFFFF;
    uint32_t w1 = static_cast<uint32_t>(tex.width - 1);
    uint32_t h1 = static_cast<uint32_t>(tex.height - 1);
    uint32_t column = (w1 * fu) >> 16;
    uint32_t row = h1 - ((h1 * fv) >> 16);
    return tex.texels[row * static_cast<uint32_t>(tex.width) + column];
}

inline bool IsKeyed(const BoundTexture& tex, uint16_t texel) {
    return tex.colourKeyEnabled != 0 && texel == tex.colourKey;
}

// Light level e = light >> 16 (arithmetic), clamped to 0..255.
inline uint32_t LightLevel(Fixed light) {
    int32_t e = fixed_asr32(light, 16);
    return e < 0 ? 0u : e > 255 ? 255u : static_cast<uint32_t>(e);
}

inline uint16_t Compose565(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>((r << 11) + (g << 5) + b);
}

inline uint16_t ShadeLight(uint32_t e) {
    uint32_t k = 255u * e;
    return Compose565(k >> 11, k >> 10, k >> 11);
}

inline uint16_t ShadeColour(Fixed r, Fixed g, Fixed b) {
    return Compose565((static_cast<uint32_t>(r) * 255u) >> 19,
                      (static_cast<uint32_t>(g) * 255u) >> 18,
                      (static_cast<uint32_t>(b) * 255u) >> 19);
}

inline uint16_t ShadeColourLight(Fixed r, Fixed g, Fixed b, uint32_t e) {
    uint32_t r8 = (static_cast<uint32_t>(r) * 255u) >> 16;
    uint32_t g8 = (static_cast<uint32_t>(g) * 255u) >> 16;
    uint32_t b8 = (static_cast<uint32_t>(b) * 255u) >> 16;
    return Compose565((r8 * e) >> 11, (g8 * e) >> 10, (b8 * e) >> 11);
}

inline uint16_t ShadeTexelColour(uint16_t t, Fixed r, Fixed g, Fixed b) {
    uint32_t r5 = t >> 11, g6 = (t >> 5) & 0x3F, b5 = t & 0x1F;
    return Compose565((static_cast<uint32_t>(r) * (r5 << 3)) >> 19,
                      (static_cast<uint32_t>(g) * (g6 << 2)) >> 18,
                      (static_cast<uint32_t>(b) * (b5 << 3)) >> 19);
}

inline uint16_t ShadeTexelColourLight(uint16_t t, Fixed r, Fixed g, Fixed b, uint32_t e) {
    uint32_t r5 = t >> 11, g6 = (t >> 5) & 0x3F, b5 = t & 0x1F;
    uint32_t rt = (static_cast<uint32_t>(r) * (r5 << 3)) >> 16;
    uint32_t gt = (static_cast<uint32_t>(g) * (g6 << 2)) >> 16;
    uint32_t bt = (static_cast<uint32_t>(b) * (b5 << 3)) >> 16;
    return Compose565((rt * e) >> 11, (gt * e) >> 10, (bt * e) >> 11);
}

// Shades pixel index i with the values of one vertex (or of one interpolated
// sample): z, then the varyings packed u, v, r, g, b, light.
template <int Variant>
inline void ShadePixel(const RenderState& s, int32_t i, Fixed z, const Fixed* varyings) {
    if (Variant & kVariantZ) {
        if (!DepthTestAndWrite(s.depthBuffer + i, z)) return;
    }
    int k = 0;
    uint16_t texel = 0;
    if (Variant & kVariantT) {
        texel = FetchTexel(s.texture, varyings[0], varyings[1]);
        k = 2;
        if (IsKeyed(s.texture, texel)) return;
    }
    Fixed r = 0, g = 0, b = 0;
    if (Variant & kVariantC) {
        r = varyings[k];
        g = varyings[k + 1];
        b = varyings[k + 2];
        k += 3;
    }
    uint32_t e = (Variant & kVariantL) ? LightLevel(varyings[k]) : 0;
    uint16_t colour;
    switch (Variant & (kVariantT | kVariantC | kVariantL)) {
        case 0: colour = 0xFFFF; break;
        case kVariantL: colour = ShadeLight(e); break;
        case kVariantC: colour = ShadeColour(r, g, b); break;
        case kVariantC | kVariantL: colour = ShadeColourLight(r, g, b, e); break;
        // TL stores the texel unchanged, as T does.
        case kVariantT: case kVariantT | kVariantL: colour = texel; break;
        case kVariantT | kVariantC: colour = ShadeTexelColour(texel, r, g, b); break;
        default: colour = ShadeTexelColourLight(texel, r, g, b, e); break;
    }
    s.colourBuffer[i] = colour;
}

}  // namespace swr

#endif

// The pixel stage shared by the point plotters, the line routines and the
// span fillers: one template per feature set (texture, vertex colour, light,
// depth test), so a compiled routine carries only the steps of its variant.
#ifndef KORVEX_RENDER_RASTER_LINESPANSHADING_H
#define KORVEX_RENDER_RASTER_LINESPANSHADING_H

#include <cstdint>

#include "render/RenderState.h"
#include "render/ShadeRules.h"

namespace swr {
namespace linespan {

// Feature bits of a shader variant number v = 8T + 4C + 2L + Z.
template <unsigned V>
struct Features {
  static constexpr bool T = (V & 8) != 0;
  static constexpr bool C = (V & 4) != 0;
  static constexpr bool L = (V & 2) != 0;
  static constexpr bool Z = (V & 1) != 0;
  // Textured light-only variants write the texel unscaled, so their light
  // value is dead: it is neither stepped nor read.
  static constexpr bool UsesLight = L && !(T && !C);
  // Varyings that reach the pixel, a prefix of u, v, r, g, b, light.
  static constexpr int Varyings = (T ? 2 : 0) + (C ? 3 : 0) + (UsesLight ? 1 : 0);
  static constexpr int IdxU = 0, IdxV = 1;
  static constexpr int IdxR = T ? 2 : 0;
  static constexpr int IdxLight = (T ? 2 : 0) + (C ? 3 : 0);
  // Untextured vertex colours reach the pixel only as channel x 255.
  static constexpr bool Colour255 = C && !T;
};

// Turns the vertex colour of a running value and its step into channel x 255
// (in place; the products step exactly as the values do, modulo 2^32).
template <unsigned V>
inline void ScaleColours(uint32_t* val, uint32_t* step) {
  if constexpr (Features<V>::Colour255) {
    constexpr int r = Features<V>::IdxR;
    for (int k = r; k < r + 3; ++k) val[k] *= 255u, step[k] *= 255u;
  }
}

// The bound texture as the pixel stage reads it; key is KeyValue's form.
struct TexelSource {
  shade::TexelFetch fetch;
  uint32_t key;
};

// Whether variant V has what it samples: a textured variant with no texels or
// a texture size below 1 draws nothing (triangles, lines and points alike).
template <unsigned V>
inline bool CanSample(const BoundTexture& t) {
  if constexpr ((V & 8) != 0)
    return t.texels && t.width >= 1 && t.height >= 1;
  else
    return true;
}

// The bound texture for a textured variant; an unused stand-in otherwise.
template <bool Textured>
inline TexelSource TexelSourceOf(const BoundTexture& t) {
  if constexpr (Textured)
    return TexelSource{shade::TexelFetch(t.texels, t.width, t.height),
                       shade::KeyValue(t.colourKey, t.colourKeyEnabled != 0)};
  else
    return TexelSource{shade::TexelFetch(nullptr, 1, 1), 0x10000u};
}

// Shades one pixel. val holds the variant's varyings (Features::Varyings of
// them), z the depth value; depth is read only by the depth variants. With
// Scaled the untextured colour channels come as channel x 255 (ScaleColours).
template <unsigned V, bool Scaled = false>
inline void ShadePixel(uint16_t* colour, uint16_t* depth, const TexelSource* tex, uint32_t z,
                       const uint32_t* val) {
  typedef Features<V> F;
  if constexpr (F::Z) {
    uint32_t d = z >> 16;
    if (*depth < d) return;
    *depth = static_cast<uint16_t>(d);
  }
  if constexpr (F::T) {
    uint32_t t = tex->fetch(val[F::IdxU], val[F::IdxV]);
    if (t == tex->key) return;
    if constexpr (F::C && F::L)
      *colour = shade::LitModulatedTexel(t, val[F::IdxR], val[F::IdxR + 1], val[F::IdxR + 2],
                                         shade::LightLevel(val[F::IdxLight]));
    else if constexpr (F::C)
      *colour = shade::ModulatedTexel(t, val[F::IdxR], val[F::IdxR + 1], val[F::IdxR + 2]);
    else
      *colour = static_cast<uint16_t>(t);
  } else if constexpr (F::C && F::L) {
    const uint32_t e = shade::LightLevel(val[F::IdxLight]);
    if constexpr (Scaled)
      *colour = shade::LitVertexColour255(val[F::IdxR], val[F::IdxR + 1], val[F::IdxR + 2], e);
    else
      *colour = shade::LitVertexColour(val[F::IdxR], val[F::IdxR + 1], val[F::IdxR + 2], e);
  } else if constexpr (F::C) {
    if constexpr (Scaled)
      *colour = shade::VertexColour255(val[F::IdxR], val[F::IdxR + 1], val[F::IdxR + 2]);
    else
      *colour = shade::VertexColour(val[F::IdxR], val[F::IdxR + 1], val[F::IdxR + 2]);
  } else if constexpr (F::L) {
    *colour = shade::Grey(shade::LightLevel(val[F::IdxLight]));
  } else {
    *colour = 0xFFFF;
  }
}

}  // namespace linespan
}  // namespace swr

#endif

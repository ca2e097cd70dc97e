// A torus of 2 * around * across triangles over a number of frames, in the
// text form, with texture coordinates and normals: an honest model, every
// frame the torus turned a little. 4,000 triangles over 10 frames (50 x 40)
// make 1.3 MB, about the largest a console game ships.
#pragma once
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

// A number as the text form writes it.
inline void PutTorusNumber(std::string& text, double value) {
  char number[32];
  snprintf(number, sizeof number, " %.6f", value);
  text += number;
}

// The frames of a torus (positions and normals, every frame turned a
// little), ending the text.
inline std::string AppendTorusFrames(std::string& text, int around, int across, int frames) {
  text += " " + std::to_string(frames);
  for (int f = 0; f < frames; ++f) {
    text += " " + std::to_string(around * across);
    for (int i = 0; i < around; ++i)
      for (int j = 0; j < across; ++j) {
        const double a = 2 * M_PI * i / around + 0.05 * f, b = 2 * M_PI * j / across;
        const double ring = 2 + 0.7 * std::cos(b);
        for (double v : {ring * std::cos(a), ring * std::sin(a), 0.7 * std::sin(b), std::cos(b) * std::cos(a),
                         std::cos(b) * std::sin(a), std::sin(b)})
          PutTorusNumber(text, v);
      }
  }
  return text + "\n";
}

inline std::string TorusText(int around, int across, int frames) {
  const auto index = [&](int i, int j) { return (i % around) * across + j % across; };
  std::string text = "VMOA 1.1 " + std::to_string(around * across);
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < across; ++j) PutTorusNumber(text, double(i) / around), PutTorusNumber(text, double(j) / across);
  text += " " + std::to_string(2 * around * across);
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < across; ++j)
      for (const std::array<int, 3>& t :
           {std::array<int, 3>{index(i, j), index(i + 1, j), index(i + 1, j + 1)},
            std::array<int, 3>{index(i, j), index(i + 1, j + 1), index(i, j + 1)}}) {
        text += " 200 180 40 3";
        for (int v : t) text += " " + std::to_string(v) + " " + std::to_string(v);
      }
  return AppendTorusFrames(text, around, across, frames);
}

// The same torus as a modelling tool's exporter writes it: a texture
// coordinate for every corner of every triangle (the texture's seams kept)
// and the faces coloured from a palette of 16 materials, so that corners
// sharing a position are told apart.
inline std::string ExportedTorusText(int around, int across, int frames) {
  const auto index = [&](int i, int j) { return (i % around) * across + j % across; };
  const int triangles = 2 * around * across;
  std::string text = "VMOA 1.1 " + std::to_string(3 * triangles);
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < across; ++j)
      for (const std::array<int, 6>& t :
           {std::array<int, 6>{0, 0, 1, 0, 1, 1}, std::array<int, 6>{0, 0, 1, 1, 0, 1}})
        for (int c = 0; c < 3; ++c)
          PutTorusNumber(text, double(i + t[2 * c]) / around), PutTorusNumber(text, double(j + t[2 * c + 1]) / across);
  text += " " + std::to_string(triangles);
  int corner = 0;
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < across; ++j) {
      const int material = (i / 4 + j / 4) % 16;
      const std::string colour = " " + std::to_string(40 + 13 * material) + " " +
                                 std::to_string(200 - 9 * material) + " " +
                                 std::to_string(60 + 5 * material) + " 3";
      for (const std::array<int, 3>& t :
           {std::array<int, 3>{index(i, j), index(i + 1, j), index(i + 1, j + 1)},
            std::array<int, 3>{index(i, j), index(i + 1, j + 1), index(i, j + 1)}}) {
        text += colour;
        for (int v : t) text += " " + std::to_string(v) + " " + std::to_string(corner++);
      }
    }
  return AppendTorusFrames(text, around, across, frames);
}

// Shared helpers of the mesh tests: input vertices, meshes built from lists
// of them, and captured standard output.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine3d/MeshObject.h"
#include "files/FilesTestSupport.h"

inline MeshVertex Vertex(float x, float y, float z, uint32_t colour = 0x00FFFFFF, float u = 0, float v = 0,
                         float nx = 0, float ny = 0, float nz = 0) {
  MeshVertex e;
  e.x = x;
  e.y = y;
  e.z = z;
  e.nx = nx;
  e.ny = ny;
  e.nz = nz;
  e.u = u;
  e.v = v;
  e.colour = colour;
  ColourWordToRgb(colour, &e.red, &e.green, &e.blue);
  return e;
}

inline MeshVertex Marker(uint32_t word) { return Vertex(0, 0, 0, word); }

// A mesh in the input state: one frame per list.
inline void FillInput(MeshObject& mesh, const std::vector<std::vector<MeshVertex>>& frames) {
  mesh.Clear(false);
  MeshFrame frame;
  for (const auto& list : frames) {
    frame.vertices.count = 0;
    for (const MeshVertex& e : list) frame.vertices.Append(e);
    mesh.AppendFrame(frame);
  }
}

// A four-frame object file: frame f is one triangle at depth f.
inline void WriteFourFrames(const char* name) {
  std::vector<std::vector<MeshVertex>> frames;
  for (int f = 0; f < 4; ++f)
    frames.push_back({Marker(kStripMarker), Vertex(0, 0, float(f), 0xFF), Vertex(1, 0, float(f), 0xFF00),
                      Vertex(0, 1, float(f), 0xFF0000)});
  MeshObject mesh;
  FillInput(mesh, frames);
  mesh.PackVertices();
  ASSERT_EQ(mesh.SaveBinary(name), 1);
}

// Runs body with standard output captured; returns what it printed.
template <typename Body>
std::string CaptureOutput(Body body) {
  fflush(stdout);
  testing::internal::CaptureStdout();
  body();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

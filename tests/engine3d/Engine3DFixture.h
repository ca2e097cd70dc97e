// A fresh 3D engine per test on one drawing engine set up once (the screen
// device, its buffers and the renderer's target), in a private folder.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine3d/Commands3D.h"
#include "engine3d/Rainbows3D.h"
#include "files/FilesTestSupport.h"
#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/ScreenDevice.h"
#include "gfx2d/UpperMemory.h"
#include "render/RenderState.h"
#include "runtime/RuntimeGlobals.h"

struct V3 {
  float x, y, z;
};

// A vertex of an object built through the commands: position and colour word.
struct Corner {
  float x, y, z;
  uint32_t colour;
};

class Engine3D : public InTempFolder {
 protected:
  static void SetUpTestSuite() {
    CloseUpperMemory();
    screen_ = new OpenGLRainbows;
    testing::internal::CaptureStdout();
    screen_->InitGraphics("Zabbermaw", 320, 240, 0, 60, 0, 1);
    fflush(stdout);
    testing::internal::GetCapturedStdout();
  }
  static void TearDownTestSuite() {
    graphics = nullptr;
    delete screen_;
    screen_ = nullptr;
  }
  void SetUp() override {
    InTempFolder::SetUp();
    graphics = screen_;
    graphics->SetViewport(0, 0, 0, 0);
    engine3D = engine = new Rainbows3D(graphics);
    currentTextureA = currentTextureB = -1;
    currentTextureMode = 0;
    savedCullMode = 0;
  }
  void TearDown() override {
    engine3D = nullptr;
    delete engine;
    InTempFolder::TearDown();
  }

  // Object n built through the commands (kind: the first marker, as
  // Rainbows3D::StartObject takes it).
  void Build(int n, const std::vector<Corner>& corners, int kind = 1) {
    engine->StartObject(n, kind);
    for (const Corner& c : corners) APPENDVERTEX(c.x, c.y, c.z, 0, 0, c.colour);
    FINISHOBJECT();
  }

  // Puts the triangles (nine floats each) into a new mesh of slot n as the
  // draw vertices of frame 0, exactly as given, and measures them.
  void PutTriangles(int n, const std::vector<float>& triangles) {
    ObjectSlot& slot = *engine->Slot(n);
    ASSERT_TRUE(ReserveMeshArray(slot.meshes, slot.meshes.count + 1));
    MeshObjectX& mesh = slot.meshes.data[slot.meshes.count++];
    mesh.AppendFrame(MeshFrame());
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
      MeshVertex e;
      e.x = triangles[i];
      e.y = triangles[i + 1];
      e.z = triangles[i + 2];
      mesh.frames.data[0].drawVertices.Append(e);
    }
    mesh.UpdateBounds();
  }

  // The colour words of frame f's draw vertices of mesh m of object n.
  std::vector<uint32_t> DrawColours(int n, int m = 0, int f = 0) {
    std::vector<uint32_t> words;
    const MeshFrame& frame = engine->Slot(n)->meshes.data[m].frames.data[f];
    for (int32_t i = 0; i < frame.drawVertices.count; ++i) words.push_back(frame.drawVertices.data[i].colour);
    return words;
  }

  static uint16_t Pixel(int x, int y) { return GetScreenDevice().drawBuffer[y * 320 + x]; }
  static uint16_t Depth(int x, int y) { return GetScreenDevice().depthBuffer[y * 320 + x]; }
  static void ClearColour() {
    ScreenDevice& s = GetScreenDevice();
    for (int i = 0; i < 320 * 240; ++i) s.drawBuffer[i] = 0;
  }

  static OpenGLRainbows* screen_;
  Rainbows3D* engine = nullptr;
};

inline OpenGLRainbows* Engine3D::screen_ = nullptr;

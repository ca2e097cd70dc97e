// The transform stack: levels composed from translations, scales, rotations
// and appended matrices; push, pop and the view operations.
#include <cmath>
#include <cstring>

#include "Engine3DFixture.h"

namespace {

// Treats m as a column-major 4x4 matrix with the translation in elements 12 to 14 and ignores the
// bottom row, so no perspective divide happens; e.g. m[12] = 1 moves (0, 0, 0) to (1, 0, 0).
V3 Apply(const float* m, V3 p) {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Indices where i % 5 == 0 (0, 5, 10, 15) are the diagonal, so the array starts as identity;
// elements 12 to 14 are where Apply reads the translation.
NumberArray Translation16(double x, double y, double z) {
  NumberArray a;
  a.Dim(16);
  for (int i = 0; i < 16; ++i) a.At(i) = i % 5 == 0 ? 1.0 : 0.0;
  a.At(12) = x, a.At(13) = y, a.At(14) = z;
  return a;
}

class Transform : public Engine3D {
 protected:
  // Composes before reading composed, so each call sees the edits made since the last call.
  V3 Moved(V3 p) {
    engine->ComposeLevelMatrix();
    return Apply(engine->CurrentLevel().composed, p);
  }
  void ExpectPoint(V3 got, V3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5) << what;
  }
};

TEST_F(Transform, LevelsComposeInTheirOrder) {
  const float c30 = std::cos(30 * 0.017453292f), s30 = std::sin(30 * 0.017453292f);
  struct Case {
    const char* what;
    void (*edit)();
    V3 from, want;
  };
  // Each case starts from the identity level left by the POPTRANSFORM in the loop below.
  const Case cases[] = {
      {"translation", [] { SETTRANSLATION(1, 2, 3); }, {0, 0, 0}, {1, 2, 3}},
      {"rotations in append order, then the translation",
       [] {
         // Trace: (1, 0, 0) turned 90 degrees about y gives (0, 0, -1), then 90 degrees about x
         // gives (0, 1, 0), and the translation adds (0, 0, 5), so rotations act in append order
         // before the translation.
         SETTRANSLATION(0, 0, 5);
         APPENDROTATION(90, 0, 1, 0);
         APPENDROTATION(90, 1, 0, 0);
       },
       {1, 0, 0},
       {0, 1, 5}},
      {"axes too short are skipped",
       [] {
         SETTRANSLATION(0, 0, 0);
         APPENDROTATION(30, 0, 0, 0);
         APPENDROTATION(30, 0.00005, 0.00005, 0);
       },
       {0, 1, 0},
       {0, 1, 0}},
      {"a single tiny component is an axis",
       [] {
         SETTRANSLATION(0, 0, 0);
         // An axis of (1e-6, 0, 0) still turns (0, 1, 0) by 30 degrees about x.
         APPENDROTATION(30, 0.000001, 0, 0);
       },
       {0, 1, 0},
       {0, c30, s30}},
      {"negative axis turns the other way",
       [] {
         SETTRANSLATION(0, 0, 0);
         // An axis of (0, 0, -1e-30) acts as the negative z axis, so (1, 0, 0) goes to (0, -1, 0).
         APPENDROTATION(90, 0, 0, -1e-30);
       },
       {1, 0, 0},
       {0, -1, 0}},
      {"general axis",
       [] {
         SETTRANSLATION(0, 0, 0);
         // A turn of 120 degrees about (1, 1, 1) cycles the axes, carrying x onto y.
         APPENDROTATION(120, 1, 1, 1);
       },
       {1, 0, 0},
       {0, 1, 0}},
      {"scale keeps the translation",
       [] {
         SETTRANSLATION(1, 0, 0);
         // The scale acts first, (1, 0, 0) becoming (2, 0, 0), then the translation gives (3, 0,
         // 0).
         SETSCALE(2, 2, 2);
       },
       {1, 0, 0},
       {3, 0, 0}},
      {"sixteen rotations act, the seventeenth not",
       [] {
         SETTRANSLATION(0, 0, 0);
         // Sixteen quarter turns are four whole turns; if the seventeenth acted, (1, 0, 0) would
         // end at (0, 1, 0).
         for (int i = 0; i < 17; ++i) APPENDROTATION(90, 0, 0, 1);
       },
       {1, 0, 0},
       {1, 0, 0}},
      {"appended matrix acts after rotation and translation",
       [] {
         SETTRANSLATION(1, 0, 0);
         APPENDROTATION(90, 0, 0, 1);
         // Rotation and translation give (1, 1, 0), and the appended matrix then adds (10, 0, 0).
         APPENDMATRIX(Translation16(10, 0, 0));
       },
       {1, 0, 0},
       {11, 1, 0}},
      {"a 4 x 4 array is no matrix",
       [] {
         SETTRANSLATION(0, 0, 0);
         NumberArray a;
         // A two-dimensional 4 x 4 array leaves the point where it was, even with a.At(3, 0) set.
         a.Dim(4, 4);
         a.At(3, 0) = 7;
         APPENDMATRIX(a);
       },
       {1, 0, 0},
       {1, 0, 0}},
  };
  for (const Case& c : cases) {
    POPTRANSFORM();  // level 0 back to an identity level
    c.edit();
    ExpectPoint(Moved(c.from), c.want, c.what);
  }
}

TEST_F(Transform, AppendingAfterACompositionAppliesTheLevelAgain) {
  SETTRANSLATION(1, 0, 0);
  ExpectPoint(Moved({0, 0, 0}), {1, 0, 0}, "first");
  APPENDROTATION(90, 0, 0, 1);
  // The composed matrix (1, 0, 0) is moved again by the level's translation, and the rotation
  // keeps the origin in place, so the origin ends at (2, 0, 0).
  ExpectPoint(Moved({0, 0, 0}), {2, 0, 0}, "translation twice");
}

TEST_F(Transform, PushPopAndTheLastLevel) {
  SETTRANSLATION(1, 0, 0);
  PUSHTRANSFORM();
  EXPECT_EQ(engine->levelDepth, 1);
  ExpectPoint(Moved({0, 0, 0}), {1, 0, 0}, "pushed level uses the parent's matrix");
  SETTRANSLATION(0, 2, 0);
  ExpectPoint(Moved({0, 0, 0}), {1, 2, 0}, "on top of the parent");
  POPTRANSFORM();
  EXPECT_EQ(engine->levelDepth, 0);
  ExpectPoint(Moved({0, 0, 0}), {1, 0, 0}, "parent restored");

  SETTRANSLATION(4, 5, 6);
  POPTRANSFORM();
  EXPECT_EQ(engine->levelDepth, 0);
  ExpectPoint(Moved({1, 1, 1}), {1, 1, 1}, "pop at level 0 leaves an identity level");

  // Twenty pushes stop at the last level instead of going past it.
  for (int i = 0; i < 20; ++i) PUSHTRANSFORM();
  EXPECT_EQ(engine->levelDepth, kTransformLevels - 1);
  SETTRANSLATION(3, 0, 0);
  ExpectPoint(Moved({0, 0, 0}), {3, 0, 0}, "the last level works");
  PLACEVIEW(0, 0, 5, 0, 0, 0);
  EXPECT_EQ(engine->levelDepth, 0);
  EXPECT_EQ(engine->CurrentLevel().composedValid, 1);
  ExpectPoint(Moved({1, 1, 1}), {1, 1, 1}, "view resets the stack");
}

// Pushes past the last level are refused; their pops are refused too, so
// every pop undoes the push it matches and level 0 keeps its transform.
TEST_F(Transform, PopsMatchOnlyThePushesThatHappened) {
  SETTRANSLATION(1, 2, 3);
  // Only kTransformLevels - 1 of these pushes take effect; the first 85 pops match refused pushes
  // and leave the depth where it is.
  for (int i = 0; i < 100; ++i) PUSHTRANSFORM();
  SETTRANSLATION(0, 0, 7);
  for (int i = 0; i < 85; ++i) POPTRANSFORM();
  EXPECT_EQ(engine->levelDepth, kTransformLevels - 1);
  // The last level adds (0, 0, 7) to the parent's (1, 2, 3).
  ExpectPoint(Moved({0, 0, 0}), {1, 2, 10}, "the last level kept its own translation");
  for (int i = 0; i < 15; ++i) POPTRANSFORM();
  EXPECT_EQ(engine->levelDepth, 0);
  ExpectPoint(Moved({0, 0, 0}), {1, 2, 3}, "level 0 after as many pops as pushes");
  POPTRANSFORM();
  ExpectPoint(Moved({0, 0, 0}), {0, 0, 0}, "one more pop resets level 0");

  // A view starts the count afresh.
  for (int i = 0; i < 20; ++i) PUSHTRANSFORM();
  PLACEVIEW(0, 0, 5, 0, 0, 0);
  SETTRANSLATION(4, 0, 0);
  PUSHTRANSFORM();
  POPTRANSFORM();
  ExpectPoint(Moved({0, 0, 0}), {4, 0, 0}, "pop after the view matches the push after it");
}

// Sixteen matrices fill a level; the seventeenth is refused and writes no
// field of the level or of the stack (it only marks the level as changed).
TEST_F(Transform, TheSeventeenthMatrixIsRefused) {
  SETTRANSLATION(1, 2, 3);
  // The level's matrix count is kLevelEntries, which fills it.
  for (int i = 0; i < kLevelEntries; ++i) APPENDMATRIX(Translation16(i, 0, 0));
  engine->ComposeLevelMatrix();
  // The snapshot is taken after composing, so it holds composedValid as 1; that field is cleared
  // before the comparison because the refused append still clears it.
  std::vector<TransformLevel> before(engine->levels, engine->levels + kTransformLevels);
  APPENDMATRIX(Translation16(100, 200, 300));
  EXPECT_EQ(engine->CurrentLevel().composedValid, 0);
  before[0].composedValid = 0;
  EXPECT_EQ(memcmp(before.data(), engine->levels, sizeof engine->levels), 0);
  EXPECT_EQ(engine->CurrentLevel().matrixCount, kLevelEntries);
}

// The up vector set before PLACEVIEW turns the view about its axis.
TEST_F(Transform, ViewUpTurnsWhatPlaceViewGives) {
  auto viewOf = [](double upX, double upY) {
    START3DVIEW(1, 100, 60);
    SETVIEWUP(upX, upY, 0);
    PLACEVIEW(0, 0, 5, 0, 0, 0);
    std::vector<float> m;
    // The modelview is fixed point, so dividing by kFixedOne gives floats; indices 0 and 5 are the
    // x and y diagonal, while 1 and 4 are the terms that swap x and y.
    for (int i = 0; i < 16; ++i) m.push_back(float(renderState.modelviewStack[renderState.stackDepth][i]) / float(kFixedOne));
    END3DVIEW();
    return m;
  };
  const std::vector<float> upright = viewOf(0, 1), sideways = viewOf(1, 0);
  // Up along y: the x and y axes stay. Up along x: they trade places.
  EXPECT_NEAR(upright[0], 1.0f, 1e-3);
  EXPECT_NEAR(upright[5], 1.0f, 1e-3);
  EXPECT_NEAR(upright[1], 0.0f, 1e-3);
  EXPECT_NEAR(sideways[0], 0.0f, 1e-3);
  EXPECT_NEAR(sideways[5], 0.0f, 1e-3);
  EXPECT_NEAR(std::fabs(sideways[1]), 1.0f, 1e-3);
  EXPECT_NEAR(std::fabs(sideways[4]), 1.0f, 1e-3);
  EXPECT_NEAR(sideways[1], -sideways[4], 1e-3);
}

TEST_F(Transform, PerspectiveResetsTheViewState) {
  for (int i = 0; i < 3; ++i) PUSHTRANSFORM();
  SETVIEWUP(1, 0, 0);
  SETVIEWFLAG(1);
  SETSTATEPAIR(1, 2);
  BINDTEXTURES(3, 4);
  // With 120 requested, the expected tangent below is that of 89 degrees.
  START3DVIEW(1, 100, 120);
  EXPECT_FLOAT_EQ(engine->tangent, float(std::tan(double(89.0f * 0.017453292f))));
  EXPECT_EQ(engine->levelDepth, 0);
  EXPECT_EQ(engine->viewUp[1], 1.0f);
  EXPECT_EQ(engine->viewFlag, 0);
  EXPECT_EQ(engine->statePair[0] + engine->statePair[1], 0.0f);
  EXPECT_EQ(currentTextureA, -1);
  EXPECT_EQ(currentTextureB, -1);
  EXPECT_EQ(engine->cullMode, 0);
  EXPECT_EQ(renderState.depthTestEnabled, 1);
  END3DVIEW();
}

}  // namespace

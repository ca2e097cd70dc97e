// One frame of busy play: every cell holds food (one of them pulsing), 19
// germs of every way of moving, 20 rising score texts, the HUD, the mouth and
// the frame's presentation; the germs are put back and the texts renewed each
// frame so every frame is as busy. The virtual clock with a long step ends
// the pacing wait at once. tools/bench-instructions.sh reports it in
// instructions per frame, to hold against the console's 3.3 million cycles.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "BenchIterations.h"
#include "GameEngineSupport.h"
#include "game/Play.h"

namespace {

const bool kLongClockStep = setenv("KORVEX_VIRTUAL_CLOCK", "1000", 1) == 0;

void FillLevel(PlayerRecord& p) {
  p.level = 1;
  p.lives = 3;
  p.score = 12340;
  p.state.timeLeft = 1e9;
  p.state.nextOrder = 1;
  for (int i = 0; i < kCellCount; ++i) {
    p.state.tiles.At(i) = i % 56;  // no tile that acts on the mouth or the germs
    p.state.food.At(i) = 1 + i % 100;
    p.state.order.At(i) = i + 1;
  }
  const double kinds[19] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 22};
  for (int k = 1; k < kEntityCount; ++k) {
    Entity& g = p.state.entities.At(k);
    g.kind = kinds[k - 1];
    g.look = k * 3;
    g.x = 4 + (k % 6) * 2;
    g.y = 1 + (k / 6) * 3;
  }
}

void BM_PlayFrame(benchmark::State& state) {
  static const bool ready = kLongClockStep && StartGameEngine(KORVEX_ASSET_DIR);
  if (!ready) {
    state.SkipWithError("no engine");
    return;
  }
  Players.Dim(2);
  CurrentPlayer = 0;
  PlayerRecord& p = Players.At(0);
  FillLevel(p);
  LevelPlay play(0);
  play.phase = kPlaying;
  play.tickStamp = GETELAPSEDMS();
  const DimArray<Entity> start = p.state.entities;
  for (int i = 0; i < 20; ++i) FloatingTexts.At(i).text = RuntimeString(i % 2 ? "120!" : "40");
  for (auto _ : state) {
    p.state.entities = start;
    for (int i = 0; i < 20; ++i) {
      FloatingText& t = FloatingTexts.At(i);
      t.x = 20 + i * 12;
      t.y = 60 + (i % 5) * 20;
      t.life = 1 + i;
    }
    play.Frame();
  }
  if (play.phase != kPlaying) state.SkipWithError("the level left play");
  state.counters["frames"] = 1;
}
BENCHMARK(BM_PlayFrame)->Apply(FixedIterations)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Sound effects read from their WAV headers and through SDL_mixer; music
// decoded by SDL_mixer itself and cross-checked against a walk of the MPEG
// frame headers.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "assets/AssetFiles.h"

// SDL_mixer's music mixing step (the function its audio callback runs). The
// audio device is paused, so calling it here decodes a piece as fast as the
// machine goes instead of in real time.
extern "C" void music_mixer(void* udata, Uint8* stream, int len);

namespace {

using assets::Path;

class Mixer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 4096), 0) << Mix_GetError();
    int freq = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&freq, &format, &channels), 1);
    ASSERT_EQ(freq, 44100);
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(format, AUDIO_S16SYS);
    SDL_PauseAudio(1);
  }
  static void TearDownTestSuite() {
    Mix_CloseAudio();
    SDL_Quit();
  }
};

class Sounds : public Mixer, public ::testing::WithParamInterface<const char*> {};

TEST_P(Sounds, AreStereo16BitAt44100AndStartAndEndQuietly) {
  assets::WavInfo wav;
  ASSERT_TRUE(assets::ReadWav(Path(GetParam()), &wav));
  EXPECT_EQ(wav.format, 1);  // PCM
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.rate, 44100);
  EXPECT_EQ(wav.bits, 16);
  ASSERT_GE(wav.samples.size(), 2000u);
  int peak = 0;
  for (int16_t s : wav.samples) peak = std::max(peak, std::abs(int(s)));
  EXPECT_GT(peak, 3000) << "too quiet to hear";
  // No click where the sound starts or stops.
  for (size_t i : {size_t(0), size_t(1), wav.samples.size() - 2, wav.samples.size() - 1})
    EXPECT_LT(std::abs(int(wav.samples[i])), 300) << "sample " << i;

  Mix_Chunk* chunk = Mix_LoadWAV(Path(GetParam()).c_str());
  ASSERT_NE(chunk, nullptr) << Mix_GetError();
  EXPECT_EQ(chunk->alen, wav.dataBytes);  // same format as the mixer: taken unconverted
  Mix_FreeChunk(chunk);
}

INSTANTIATE_TEST_SUITE_P(AllSounds, Sounds,
                         ::testing::Values("tarno/snd/menubeep.wav", "tarno/snd/levstart.wav",
                                           "tarno/snd/collectfood.wav", "tarno/snd/levselect.wav"));

struct MusicFile {
  const char* file;
  double minSeconds, maxSeconds;
};

void PrintTo(const MusicFile& m, std::ostream* os) { *os << m.file; }

class Music : public Mixer, public ::testing::WithParamInterface<MusicFile> {};

TEST_P(Music, DecodesToALoopablePieceOfItsLength) {
  const MusicFile& m = GetParam();
  assets::Mp3Info info;
  ASSERT_TRUE(assets::ReadMp3Frames(Path(m.file), &info));
  EXPECT_EQ(info.rate, 44100);
  EXPECT_GE(info.seconds, m.minSeconds);
  EXPECT_LE(info.seconds, m.maxSeconds);

  Mix_Music* music = Mix_LoadMUS(Path(m.file).c_str());
  ASSERT_NE(music, nullptr) << Mix_GetError();
  Mix_MusicType type = Mix_GetMusicType(music);
  EXPECT_TRUE(type == MUS_MP3 || type == MUS_MP3_MAD) << type;
  ASSERT_EQ(Mix_PlayMusic(music, 0), 0) << Mix_GetError();
  std::vector<int16_t> pcm;
  std::vector<int16_t> block(4096);
  size_t limit = size_t((m.maxSeconds + 5) * 44100 * 2);
  while (Mix_PlayingMusic() && pcm.size() < limit) {
    std::fill(block.begin(), block.end(), 0);
    music_mixer(nullptr, reinterpret_cast<Uint8*>(block.data()), int(block.size() * 2));
    pcm.insert(pcm.end(), block.begin(), block.end());
  }
  Mix_HaltMusic();
  Mix_FreeMusic(music);

  double decoded = double(pcm.size()) / 2 / 44100;
  EXPECT_NEAR(decoded, info.seconds, 0.25) << "decoded length differs from the frame count";
  int peak = 0;
  for (int16_t s : pcm) peak = std::max(peak, std::abs(int(s)));
  EXPECT_GT(peak, 4000) << "decodes to near silence";
  // Loops without a click: both ends of the decoded piece stay quiet (the
  // encoder's own lead-in and padding are silence), so the wrap from the last
  // sample to the first cannot jump.
  size_t edge = 44100 / 500 * 2;  // 2 ms of stereo samples
  int head = 0, tail = 0;
  for (size_t i = 0; i < edge && i < pcm.size(); ++i) head = std::max(head, std::abs(int(pcm[i])));
  size_t end = pcm.size();
  while (end > 0 && pcm[end - 1] == 0) --end;  // the final block is filled up with zeros
  for (size_t i = end > edge ? end - edge : 0; i < end; ++i) tail = std::max(tail, std::abs(int(pcm[i])));
  EXPECT_LT(head, 600);
  EXPECT_LT(tail, 600);
}

INSTANTIATE_TEST_SUITE_P(AllMusic, Music,
                         ::testing::Values(MusicFile{"vandro/FunnyHouse.mp3", 30, 120},
                                           MusicFile{"vandro/waves.mp3", 30, 120},
                                           MusicFile{"vandro/Zabbermaw-InGame1.mp3", 60, 180},
                                           MusicFile{"vandro/Zabbermaw-InGame2.mp3", 60, 180},
                                           MusicFile{"vandro/Zabbermaw-GameOver.mp3", 5, 12},
                                           MusicFile{"vandro/looselife.mp3", 1, 4},
                                           MusicFile{"vandro/bonus.mp3", 20, 60}));

}  // namespace

// Samples and music through the real mixer on SDL's dummy driver (its output
// paused, so nothing ends on its own while a test looks), and one run on the
// disk driver whose recording is read back.
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "gfx2d/Sound.h"
#include "gfx2d/SoundCommands.h"
#include "platform/SystemPaths.h"
#include "runtime/RuntimeGlobals.h"

// SDL_mixer's music mixing step (what its audio callback runs), called here
// on the paused device to decode music as fast as the machine goes.
extern "C" void music_mixer(void* udata, Uint8* stream, int len);

namespace {

// Every sound command of this program is logged here (the log is opened once
// per process).
const std::string kSoundLog = ::testing::TempDir() + "korvex-sound-log-" + std::to_string(getpid()) + ".txt";
const bool kSoundLogSet = setenv("KORVEX_SOUND_LOG", kSoundLog.c_str(), 1) == 0;
const struct RemoveLog {
  ~RemoveLog() { remove(kSoundLog.c_str()); }
} kRemoveLog;

// The lines the log got while fn ran.
template <typename Fn>
std::string LoggedBy(Fn fn) {
  size_t before = ReadFileBytes(kSoundLog).size();
  fn();
  Bytes after = ReadFileBytes(kSoundLog);
  std::string lines;
  // Each line without its frame and time.
  std::string text(after.begin() + std::min(before, after.size()), after.end());
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    size_t second = line.find(' ', line.find(' ') + 1);
    lines += line.substr(second + 1) + "\n";
    at = end + 1;
  }
  return lines;
}

// A 44100 Hz 16-bit stereo PCM WAV of a square wave at the given amplitude.
Bytes SquareWav(int frames, int amplitude) {
  Bytes b;
  auto tag = [&b](const char* t) { b.insert(b.end(), t, t + 4); };
  uint32_t data = uint32_t(frames) * 4;
  tag("RIFF");
  Put32(b, 36 + data);
  tag("WAVE");
  tag("fmt ");
  Put32(b, 16);
  Put16(b, 1);
  Put16(b, 2);
  Put32(b, 44100);
  Put32(b, 44100 * 4);
  Put16(b, 4);
  Put16(b, 16);
  tag("data");
  Put32(b, data);
  for (int i = 0; i < frames; ++i) {
    int16_t v = int16_t((i / 50) % 2 ? amplitude : -amplitude);
    Put16(b, uint16_t(v));
    Put16(b, uint16_t(v));
  }
  return b;
}

int Peak(const std::vector<int16_t>& samples, size_t from, size_t to) {
  int peak = 0;
  for (size_t i = from; i < to && i < samples.size(); ++i) peak = std::max(peak, std::abs(int(samples[i])));
  return peak;
}

class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    soundSystem = new SoundSystem;
    soundSlots = new SoundSample[kSoundSlotCount];
    ASSERT_TRUE(soundSystem->opened) << SDL_GetError();
    SDL_PauseAudio(1);
    wav = dir / "beep.wav";
    WriteFileBytes(wav, SquareWav(22050, 8000));
  }
  void TearDown() override {
    ReleaseMusic(currentMusic);
    ReleaseSoundSlots(soundSlots);
    ReleaseSoundSystem(soundSystem);
  }
  void Load(double slot, const std::string& path) {
    RuntimeString name(path.c_str());
    LOADSAMPLE(name, slot, 0);
  }
  // Decodes the current music for this many sample frames.
  std::vector<int16_t> Decode(int frames) {
    std::vector<int16_t> out(size_t(frames) * 2);
    for (size_t at = 0; at < out.size(); at += 512) {
      size_t n = std::min<size_t>(512, out.size() - at);
      std::fill(out.begin() + at, out.begin() + at + n, 0);
      music_mixer(nullptr, reinterpret_cast<Uint8*>(&out[at]), int(n * 2));
    }
    return out;
  }

  TempFolder dir;
  std::string wav;
};

TEST_F(Sound, SamplesPlayOnFreeChannelsWithTheirVolumeAndStopTogether) {
  Load(3, wav);
  ASSERT_NE(soundSlots[3].chunk, nullptr);
  struct Case {
    double volume;
    int chunkVolume;
  };
  const Case cases[] = {{1, 128}, {0.5, 64}, {0.999, 126}, {2, 128}, {-1, 0}};
  std::vector<double> handles;
  for (const Case& c : cases) {
    double h = PLAYSAMPLE(3, 0, c.volume);
    int channel = int(handles.size());  // the first free channel each time
    EXPECT_EQ(h, 3 * 256 + channel) << "volume " << c.volume;
    EXPECT_EQ(Mix_VolumeChunk(soundSlots[3].chunk, -1), c.chunkVolume) << "volume " << c.volume;
    EXPECT_EQ(Mix_Playing(channel), 1);
    EXPECT_EQ(ISSOUNDPLAYING(h), 1);
    handles.push_back(h);
  }
  EXPECT_EQ(ISSOUNDPLAYING(3 * 256 + 7), 0);  // a channel nothing plays on
  STOPALLSOUNDS();
  for (double h : handles) EXPECT_EQ(ISSOUNDPLAYING(h), 0) << h;
  EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(Sound, SlotNumbersAndRefusedPlays) {
  Load(127, wav);
  // A slot above 127 plays slot 127, and the handle names slot 127.
  double h = PLAYSAMPLE(200, -3, 1);
  EXPECT_EQ(h, 0 + 256 * 127);
  EXPECT_EQ(ISSOUNDPLAYING(h), 1);
  // The same channel asked through any slot gives the same answer.
  EXPECT_EQ(ISSOUNDPLAYING(h - 256 * 127 + 256 * 5), 1);
  EXPECT_EQ(ISSOUNDPLAYING(1e12), 0);  // no channel 255 playing; no slot past the table

  EXPECT_EQ(PLAYSAMPLE(4, 0, 1), -1);  // empty slot
  EXPECT_EQ(ISSOUNDPLAYING(-1), 0);
  EXPECT_EQ(PLAYSAMPLE(-1, 0, 1), -1);  // no such slot
  Load(-1, wav);
  for (int n = 128; n < kSoundSlotCount; ++n) EXPECT_EQ(soundSlots[n].chunk, nullptr) << n;

  // Every mixer channel busy: no handle.
  int channels = Mix_AllocateChannels(-1);
  for (int i = 1; i < channels; ++i) EXPECT_GE(PLAYSAMPLE(127, 0, 1), 0);
  EXPECT_EQ(PLAYSAMPLE(127, 0, 1), -1);
}

TEST_F(Sound, TheLogRecordsWhatPlayedAndMarksWhatDidNot) {
  ASSERT_TRUE(kSoundLogSet);
  Load(127, wav);
  const struct {
    double slot;
    const char* logged;
  } cases[] = {
      {127, "sample 127\n"}, {300, "sample 127\n"}, {4, "sample 4 failed\n"}, {-2, "sample -2 failed\n"}};
  for (auto c : cases) EXPECT_EQ(LoggedBy([&] { PLAYSAMPLE(c.slot, 0, 1); }), c.logged) << c.slot;

  int channels = Mix_AllocateChannels(-1);
  for (int i = 2; i < channels; ++i) PLAYSAMPLE(127, 0, 1);
  EXPECT_EQ(LoggedBy([] { PLAYSAMPLE(127, 0, 1); }), "sample 127 failed\n");  // no free channel

  const std::string tune = dir / "tune.wav", none = dir / "none.wav";
  WriteFileBytes(tune, SquareWav(4410, 8000));
  EXPECT_EQ(LoggedBy([&] { PLAYMUSIC(RuntimeString(tune.c_str())); }), "music " + tune + "\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(LoggedBy([&] { PLAYMUSIC(RuntimeString(none.c_str())); }), "music " + none + " failed\n");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(LoggedBy(HALTMUSIC), "halt\n");
}

TEST_F(Sound, LoadingReplacesTheSlotsSampleEvenWhenTheNewFileFails) {
  WriteFileBytes(dir / "broken.wav", Bytes{'R', 'I', 'F', 'F', 1, 2, 3});
  for (const char* bad : {"broken.wav", "missing.wav"}) {
    Load(2, wav);
    ASSERT_NE(soundSlots[2].chunk, nullptr);
    testing::internal::CaptureStdout();
    Load(2, dir / bad);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << bad;
    EXPECT_EQ(soundSlots[2].chunk, nullptr) << bad;
    EXPECT_EQ(PLAYSAMPLE(2, 0, 1), -1) << bad;
  }
}

struct MusicCase {
  const char* name;
  bool generated;
};

void PrintTo(const MusicCase& m, std::ostream* os) { *os << m.name; }

class Music : public Sound, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(Music, PlaysLoopingAtFullVolumeUntilHalted) {
  std::string path;
  int length;  // sample frames of one pass, at most
  if (GetParam().generated) {
    path = dir / GetParam().name;
    WriteFileBytes(path, SquareWav(4410, 8000));
    length = 4410;
  } else {
    path = std::string(KORVEX_ASSET_DIR) + "/" + GetParam().name;
    length = 44100 * 3;
  }
  SETMUSICVOLUME(0.5);
  EXPECT_EQ(Mix_VolumeMusic(-1), 64);
  PLAYMUSIC(RuntimeString(path.c_str()));
  ASSERT_NE(currentMusic, nullptr) << SDL_GetError();
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_EQ(Mix_VolumeMusic(-1), 128);

  // Three passes later it still plays and is heard in the last one.
  std::vector<int16_t> out = Decode(length * 3 + 4410);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  EXPECT_GT(Peak(out, size_t(length) * 6, out.size()), 1000);

  HALTMUSIC();
  EXPECT_EQ(currentMusic, nullptr);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  HALTMUSIC();
  EXPECT_EQ(currentMusic, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, Music,
                         ::testing::Values(MusicCase{"tune.wav", true},
                                           MusicCase{"vandro/looselife.mp3", false}),
                         [](const auto& info) { return info.param.generated ? "Wav" : "Mp3"; });

TEST_F(Sound, MissingMusicIsReportedAndLeavesNoneAtFullVolume) {
  PLAYMUSIC(RuntimeString((dir / "tune.wav").c_str()));
  ASSERT_EQ(currentMusic, nullptr);
  WriteFileBytes(dir / "tune.wav", SquareWav(4410, 8000));
  PLAYMUSIC(RuntimeString((dir / "tune.wav").c_str()));
  ASSERT_NE(currentMusic, nullptr);
  SETMUSICVOLUME(0.25);

  testing::internal::CaptureStdout();
  PLAYMUSIC(RuntimeString((dir / "none.mp3").c_str()));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("PLAYMUSIC:\n", 0), 0u) << out;
  EXPECT_GT(out.size(), strlen("PLAYMUSIC:\n") + 1);  // the mixer's reason on the next line
  EXPECT_EQ(out.back(), '\n');
  EXPECT_EQ(currentMusic, nullptr);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_EQ(Mix_VolumeMusic(-1), 128);
}

TEST_F(Sound, MusicVolume) {
  struct Case {
    double volume;
    int expected;
  };
  const Case cases[] = {{0.5, 64}, {2, 128}, {0, 0}, {-1, 0}, {0.25, 32}};
  for (const Case& c : cases) {
    SETMUSICVOLUME(c.volume);
    EXPECT_EQ(Mix_VolumeMusic(-1), c.expected) << c.volume;  // negative: unchanged
  }
}

TEST(SoundMovies, EachCommandPrintsThatMoviesAreNotPlayed) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(QUERYMOVIE(), 0);
  PLAYMOVIE(RuntimeString("intro.avi"));
  LOOPMOVIE(RuntimeString("intro.avi"));
  std::string line = "PLAYMOVIE + LOOPMOVIE only on Win32\n";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), line + line + line);
}

TEST(SoundWithoutMixer, EveryCommandFailsQuietly) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  soundSystem = new SoundSystem;
  soundSlots = new SoundSample[kSoundSlotCount];
  EXPECT_FALSE(soundSystem->opened);
  TempFolder dir;
  WriteFileBytes(dir / "beep.wav", SquareWav(4410, 8000));
  RuntimeString name((dir / "beep.wav").c_str());
  LOADSAMPLE(name, 1, 0);
  EXPECT_EQ(soundSlots[1].chunk, nullptr);
  EXPECT_EQ(PLAYSAMPLE(1, 0, 1), -1);
  EXPECT_EQ(ISSOUNDPLAYING(256), 0);
  STOPALLSOUNDS();
  testing::internal::CaptureStdout();
  PLAYMUSIC(RuntimeString((dir / "beep.wav").c_str()));
  testing::internal::GetCapturedStdout();
  HALTMUSIC();
  EXPECT_EQ(currentMusic, nullptr);
  ReleaseSoundSlots(soundSlots);
  ReleaseSoundSystem(soundSystem);
  EXPECT_EQ(soundSystem, nullptr);
}

// The mixer closed while the slots still hold samples (the order of a
// failed start-up or of a test that ends early): the slots answer, the
// mixer's channels are not touched.
TEST(SoundAfterTheMixerClosed, EveryCommandFailsQuietly) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  soundSystem = new SoundSystem;
  soundSlots = new SoundSample[kSoundSlotCount];
  ASSERT_TRUE(soundSystem->opened) << SDL_GetError();
  TempFolder dir;
  WriteFileBytes(dir / "beep.wav", SquareWav(4410, 8000));
  RuntimeString name((dir / "beep.wav").c_str());
  LOADSAMPLE(name, 1, 0);
  ASSERT_NE(soundSlots[1].chunk, nullptr);
  ReleaseSoundSystem(soundSystem);
  EXPECT_EQ(PLAYSAMPLE(1, 0, 1), -1);
  EXPECT_EQ(ISSOUNDPLAYING(256), 0);
  STOPALLSOUNDS();
  testing::internal::CaptureStdout();
  PLAYMUSIC(name);
  testing::internal::GetCapturedStdout();
  HALTMUSIC();
  ReleaseSoundSlots(soundSlots);
  EXPECT_EQ(soundSlots, nullptr);
}

TEST(SoundOnDisk, TheRecordingIsSilentUntilASampleIsPlayed) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  unsetenv("SDL_DISKAUDIOFILE");
  setenv("SDL_DISKAUDIODELAY", "5", 1);
  soundSystem = new SoundSystem;
  soundSlots = new SoundSample[kSoundSlotCount];
  ASSERT_TRUE(soundSystem->opened) << SDL_GetError();
  // With no file named, the recording goes to the host root's sound device.
  std::string recording = platform::HostPath("/dev/dsp");
  TempFolder dir;
  WriteFileBytes(dir / "beep.wav", SquareWav(44100, 8000));
  RuntimeString name((dir / "beep.wav").c_str());
  LOADSAMPLE(name, 0, 0);

  // Whatever was written before the sample started is silence.
  SDL_LockAudio();
  size_t before = ReadFileBytes(recording).size();
  double handle = PLAYSAMPLE(0, 0, 1);
  SDL_UnlockAudio();
  EXPECT_EQ(handle, 0);

  // Wait (bounded) until the device has been handed the sample.
  Bytes written;
  int peak = 0;
  for (int tries = 0; tries < 2000 && peak < 4000; ++tries) {
    SDL_Delay(10);
    written = ReadFileBytes(recording);
    std::vector<int16_t> pcm(written.size() / 2);
    if (!pcm.empty()) memcpy(pcm.data(), written.data(), pcm.size() * 2);  // none yet: no buffer to copy to
    peak = Peak(pcm, before / 2, pcm.size());
  }
  EXPECT_GE(peak, 4000);
  for (size_t i = 0; i < before && i < written.size(); ++i) ASSERT_EQ(written[i], 0) << i;

  ReleaseSoundSlots(soundSlots);
  ReleaseSoundSystem(soundSystem);
}

}  // namespace

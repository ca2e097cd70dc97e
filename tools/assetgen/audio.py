"""Sound effects (WAV, 44.1 kHz, 16-bit, stereo) and music (MP3 through lame).

The music is composed here: each piece has a chord progression, a bass line
and drums from simple rules, and a melody made of short motifs over the chord
tones, all from a fixed seed. It is synthesised with plain oscillators at
22,050 Hz mono and handed to lame. Notes that ring past the end of a piece are
folded back onto its start and both ends get a few milliseconds of fade, so the
piece loops without a click.
"""
import math
import os
import struct
import subprocess
import tempfile

from levels import Rng

SFX_RATE = 44100
MUSIC_RATE = 22050


# ---------------------------------------------------------------- wav

def write_wav(path, samples, rate, channels):
    """samples: floats in -1..1, interleaved when stereo."""
    data = bytearray()
    for s in samples:
        v = int(max(-1.0, min(1.0, s)) * 32767)
        data += struct.pack("<h", v)
    head = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 1, channels,
                       rate, rate * channels * 2, channels * 2, 16, b"data", len(data))
    with open(path, "wb") as f:
        f.write(head + bytes(data))


def stereo(mono, pan=0.0):
    out = []
    left, right = 1.0 - max(0.0, pan), 1.0 + min(0.0, pan)
    for s in mono:
        out.append(s * left)
        out.append(s * right)
    return out


def fade_ends(buf, rate, ms=4):
    n = min(len(buf) // 2, int(rate * ms / 1000))
    for i in range(n):
        g = i / n
        buf[i] *= g
        buf[-1 - i] *= g
    return buf


# ---------------------------------------------------------------- oscillators

def midi_hz(n):
    return 440.0 * 2 ** ((n - 69) / 12.0)


class Noise:
    def __init__(self, seed):
        self.s = seed & 0x7FFFFFFF or 1

    def __call__(self):
        self.s = (self.s * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.s >> 15) / 32768.0 - 1.0


def env_adsr(i, n, rate, a=0.005, d=0.08, s=0.6, r=0.05):
    t = i / rate
    dur = n / rate
    if t < a:
        e = t / a
    elif t < a + d:
        e = 1 - (1 - s) * (t - a) / d
    else:
        e = s
    rel = dur - t
    if rel < r:
        e *= max(0.0, rel / r)
    return e


def render_note(buf, start, length, freq, kind, vol, rate, noise=None):
    """Adds one note to buf (a circular buffer: overflow wraps to the start)."""
    L = len(buf)
    ph = 0.0
    step = freq / rate
    tail = int(rate * 0.06)
    n = length + tail
    for i in range(n):
        if kind == "lead":     # pulse with a touch of vibrato
            vib = 1 + 0.004 * math.sin(2 * math.pi * 5.5 * i / rate) * min(1.0, i / (rate * 0.15))
            ph = (ph + step * vib) % 1.0
            v = (0.6 if ph < 0.3 else -0.4) + 0.35 * math.sin(2 * math.pi * ph)
            e = env_adsr(i, n, rate, 0.006, 0.12, 0.55, 0.07)
        elif kind == "bell":   # two-operator FM
            t = i / rate
            mod = math.sin(2 * math.pi * freq * 3.5 * t) * 2.2 * math.exp(-t * 6)
            v = math.sin(2 * math.pi * freq * t + mod)
            e = math.exp(-t * 3.2) * min(1.0, i / (rate * 0.003))
            if i > n - tail:
                e *= (n - i) / tail
        elif kind == "bass":   # triangle
            ph = (ph + step) % 1.0
            v = 4 * abs(ph - 0.5) - 1
            e = env_adsr(i, n, rate, 0.004, 0.1, 0.8, 0.04)
        elif kind == "pad":    # soft detuned sines
            t = i / rate
            v = 0.5 * math.sin(2 * math.pi * freq * t) + 0.3 * math.sin(2 * math.pi * freq * 1.005 * t) \
                + 0.15 * math.sin(2 * math.pi * freq * 2 * t)
            e = env_adsr(i, n, rate, 0.08, 0.2, 0.7, 0.15)
        elif kind == "kick":
            t = i / rate
            f = 45 + 100 * math.exp(-t * 35)
            ph = (ph + f / rate) % 1.0
            v = math.sin(2 * math.pi * ph)
            e = math.exp(-t * 14)
        elif kind == "snare":
            t = i / rate
            v = 0.7 * noise() + 0.3 * math.sin(2 * math.pi * 190 * t)
            e = math.exp(-t * 22)
        elif kind == "hat":
            t = i / rate
            v = noise()
            e = math.exp(-t * 90)
        else:
            raise ValueError(kind)
        buf[(start + i) % L] += v * e * vol
        if kind in ("kick", "snare", "hat") and e < 0.002:
            break


# ---------------------------------------------------------------- composition

SCALES = {"major": [0, 2, 4, 5, 7, 9, 11], "minor": [0, 2, 3, 5, 7, 8, 10], "dorian": [0, 2, 3, 5, 7, 9, 10]}

# chords as scale degrees (0 = tonic)
PROGRESSIONS = {
    "pop": [0, 4, 5, 3],
    "bouncy": [0, 3, 4, 0],
    "minor": [0, 5, 3, 4],
    "calm": [0, 5, 3, 4],
    "sad": [0, 3, 6, 4],
}

RHYTHMS = [  # in eighth notes per bar (8 slots): lengths
    [2, 2, 1, 1, 2],
    [1, 1, 1, 1, 2, 2],
    [3, 1, 2, 2],
    [2, 1, 1, 2, 2],
    [1, 1, 2, 1, 1, 2],
    [4, 2, 2],
]


class Piece:
    def __init__(self, name, seed, tempo, bars, root, scale, prog, lead="lead", drums=True, swing=0.0,
                 bass_pattern="root8", melody_octave=72, sections="AABA", density=1.0, volume=0.8):
        self.__dict__.update(locals())
        del self.__dict__["self"]


def scale_note(root, scale, degree):
    octv, d = divmod(degree, 7)
    return root + 12 * octv + SCALES[scale][d]


def compose(p):
    """Returns the list of notes (start_eighth, length_eighths, midi, kind, vol)."""
    rng = Rng(p.seed)
    prog = PROGRESSIONS[p.prog]
    notes = []
    motifs = {}
    for sec in sorted(set(p.sections)):
        # four bars a phrase: a call, an answer, the call varied, a new close
        bars_m = []
        for b in range(4):
            if b == 2:
                rhythm = list(bars_m[0][0])
            else:
                rhythm = list(rng.pick(RHYTHMS))
            degs = []
            d = rng.pick([0, 2, 4]) if b != 2 else bars_m[0][1][0] + rng.pick([-2, 2])
            for _ in rhythm:
                degs.append(d)
                d += rng.pick([-2, -1, -1, 1, 1, 2, 0, 3 if sec != "A" else -3])
                d = max(-3, min(9, d))
            rests = [rng.chance(0.12 / p.density) for _ in rhythm]
            rests[0] = False
            bars_m.append((rhythm, degs, rests))
        motifs[sec] = bars_m
    sec_bars = p.bars // len(p.sections)
    bar = 0
    for si, sec in enumerate(p.sections):
        for b in range(sec_bars):
            chord = prog[(bar % len(prog))] + (1 if sec == "B" and b % 4 == 2 else 0)
            rhythm, degs, rests = motifs[sec][b % 4]
            # the phrase follows the chord, kept near its own octave
            shift = chord if chord <= 3 else chord - 7
            pos = 0
            last = b == sec_bars - 1
            for k, (ln, dg, rest) in enumerate(zip(rhythm, degs, rests)):
                if last and k == len(rhythm) - 1:
                    dg = -shift
                    ln = 8 - pos
                if not rest:
                    m = scale_note(p.melody_octave + p.root, p.scale, dg + shift)
                    notes.append((bar * 8 + pos, ln, m, p.lead, 0.22))
                pos += ln
                if pos >= 8:
                    break
            # bass
            broot = scale_note(36 + p.root, p.scale, chord)
            fifth = scale_note(36 + p.root, p.scale, chord + 4)
            if p.bass_pattern == "root8":
                for e in range(0, 8, 2):
                    notes.append((bar * 8 + e, 1.6, broot if e % 4 == 0 else fifth, "bass", 0.34))
            elif p.bass_pattern == "walk":
                for e, dd in zip(range(0, 8, 2), (0, 2, 4, 5)):
                    notes.append((bar * 8 + e, 1.8, scale_note(36 + p.root, p.scale, chord + dd), "bass", 0.34))
            else:  # long
                notes.append((bar * 8, 7.5, broot, "bass", 0.3))
            # chord pad or arpeggio
            tones = [scale_note(60 + p.root, p.scale, chord + t) for t in (0, 2, 4)]
            if p.drums:
                for e in range(8):
                    notes.append((bar * 8 + e, 0.9, tones[e % 3] + (12 if e % 4 == 3 else 0), "bell", 0.07))
            else:
                for t in tones:
                    notes.append((bar * 8, 8, t, "pad", 0.09))
                for e in range(0, 8, 2):
                    notes.append((bar * 8 + e, 1.5, tones[(e // 2) % 3] + 12, "bell", 0.08))
            # drums
            if p.drums:
                for e in range(8):
                    if e in (0, 4) or (e == 7 and b % 2):
                        notes.append((bar * 8 + e, 1, 0, "kick", 0.5))
                    if e in (2, 6) or (b == sec_bars - 1 and e >= 5):
                        notes.append((bar * 8 + e, 1, 0, "snare", 0.22 if e in (2, 6) else 0.16))
                    notes.append((bar * 8 + e, 1, 0, "hat", 0.07 if e % 2 else 0.1))
            bar += 1
    return notes


def render_piece(p):
    eighth = 60.0 / p.tempo / 2
    total = int(round(p.bars * 8 * eighth * MUSIC_RATE))
    buf = [0.0] * total
    lead = [0.0] * total
    noise = Noise(p.seed)
    for (st, ln, m, kind, vol) in compose(p):
        start = int(round((st + (p.swing if int(st) % 2 else 0)) * eighth * MUSIC_RATE))
        length = int(ln * eighth * MUSIC_RATE)
        freq = midi_hz(m) if m else 0
        render_note(lead if kind == p.lead else buf, start, length, freq, kind, vol, MUSIC_RATE, noise)
    # the melody with an echo a dotted eighth behind, wrapped like the notes
    d = int(1.5 * eighth * MUSIC_RATE)
    for i in range(total):
        buf[i] += lead[i] + 0.3 * lead[i - d] + 0.1 * lead[i - 2 * d]
    peak = max(1e-9, max(abs(x) for x in buf))
    g = p.volume / peak
    buf = [x * g for x in buf]
    return fade_ends(buf, MUSIC_RATE, 5)


def jingle(notes, tempo, seconds, seed, kind="lead"):
    """A short piece from an explicit note list of (eighth, length, midi)."""
    eighth = 60.0 / tempo / 2
    buf = [0.0] * int(seconds * MUSIC_RATE)
    noise = Noise(seed)
    for (st, ln, m) in notes:
        render_note(buf, int(st * eighth * MUSIC_RATE), int(ln * eighth * MUSIC_RATE), midi_hz(m), kind, 0.3,
                    MUSIC_RATE, noise)
        render_note(buf, int(st * eighth * MUSIC_RATE), int(ln * eighth * MUSIC_RATE), midi_hz(m - 24), "bass",
                    0.25, MUSIC_RATE, noise)
    peak = max(1e-9, max(abs(x) for x in buf))
    buf = [x * 0.8 / peak for x in buf]
    return fade_ends(buf, MUSIC_RATE, 5)


PIECES = {
    "FunnyHouse.mp3": Piece("FunnyHouse", 101, 132, 24, 0, "major", "bouncy", bass_pattern="root8",
                            sections="AABA", swing=0.18),
    "waves.mp3": Piece("waves", 202, 84, 16, 5, "dorian", "calm", lead="bell", drums=False,
                       bass_pattern="long", sections="ABAB", density=0.7, melody_octave=67),
    "Zabbermaw-InGame1.mp3": Piece("InGame1", 303, 140, 40, 2, "major", "pop", bass_pattern="walk",
                                   sections="AABAB"),
    "Zabbermaw-InGame2.mp3": Piece("InGame2", 404, 128, 36, 9, "minor", "minor", bass_pattern="root8",
                                   sections="ABAB"),
    "bonus.mp3": Piece("bonus", 505, 164, 16, 7, "major", "pop", bass_pattern="walk", sections="AB",
                       swing=0.1),
}

# (eighth, length in eighths, midi note)
GAME_OVER = [(0, 2, 67), (2, 2, 66), (4, 2, 65), (6, 6, 64), (12, 2, 62), (14, 2, 60), (16, 2, 59),
             (18, 10, 55), (28, 2, 60), (30, 8, 48)]
LOSE_LIFE = [(0, 1, 72), (1, 1, 68), (2, 1, 65), (3, 3, 60)]


def encode_mp3(samples, path, bitrate=64):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "in.wav")
        write_wav(wav, samples, MUSIC_RATE, 1)
        subprocess.run(["lame", "--silent", "--noreplaygain", "-q", "2", "-m", "m", "-b", str(bitrate),
                        "--resample", "44.1", "--tt", os.path.basename(path)[:-4], "--ta", "Zabbermaw",
                        wav, path], check=True)


def build_music(root):
    d = os.path.join(root, "vandro")
    os.makedirs(d, exist_ok=True)
    for name, piece in PIECES.items():
        print("  music", name)
        encode_mp3(render_piece(piece), os.path.join(d, name))
    encode_mp3(jingle(GAME_OVER, 96, 10.0, 606, "bell"), os.path.join(d, "Zabbermaw-GameOver.mp3"))
    encode_mp3(jingle(LOSE_LIFE, 150, 2.0, 707), os.path.join(d, "looselife.mp3"))


# ---------------------------------------------------------------- sound effects

def sfx_menubeep():
    n = int(SFX_RATE * 0.07)
    out = []
    for i in range(n):
        t = i / SFX_RATE
        f = 880 if t < 0.03 else 1320
        out.append(0.5 * math.sin(2 * math.pi * f * t) * math.exp(-t * 30))
    return fade_ends(out, SFX_RATE, 2)


def sfx_levstart():
    notes = [60, 64, 67, 72, 76, 79, 84]
    step = 0.09
    n = int(SFX_RATE * (step * len(notes) + 0.35))
    out = [0.0] * n
    for k, m in enumerate(notes):
        f = midi_hz(m)
        s0 = int(k * step * SFX_RATE)
        for i in range(int(SFX_RATE * 0.35)):
            if s0 + i >= n:
                break
            t = i / SFX_RATE
            v = math.sin(2 * math.pi * f * t + 1.5 * math.sin(2 * math.pi * f * 2 * t) * math.exp(-t * 8))
            out[s0 + i] += 0.3 * v * math.exp(-t * 7)
    return fade_ends(out, SFX_RATE, 3)


def sfx_collectfood():
    """A chomp: a crunchy noise burst with a falling tone."""
    noise = Noise(9)
    n = int(SFX_RATE * 0.16)
    out = []
    ph = 0.0
    lp = 0.0
    for i in range(n):
        t = i / SFX_RATE
        f = 520 * math.exp(-t * 9)
        ph += f / SFX_RATE
        lp += (noise() - lp) * 0.35
        v = 0.55 * math.sin(2 * math.pi * ph) * math.exp(-t * 18) + 0.5 * lp * math.exp(-t * 30)
        if 0.055 < t < 0.1:
            v += 0.35 * lp * math.exp(-(t - 0.055) * 40)
        out.append(v)
    return fade_ends(out, SFX_RATE, 2)


def sfx_levselect():
    n = int(SFX_RATE * 0.3)
    out = []
    ph = 0.0
    for i in range(n):
        t = i / SFX_RATE
        f = 300 + 900 * t / 0.3
        ph += f / SFX_RATE
        out.append(0.4 * (1 if (ph % 1.0) < 0.5 else -1) * 0.5 * math.exp(-t * 6))
    return fade_ends(out, SFX_RATE, 3)


def build_sounds(root):
    d = os.path.join(root, "tarno", "snd")
    os.makedirs(d, exist_ok=True)
    for name, fn, pan in [("menubeep.wav", sfx_menubeep, 0.0), ("levstart.wav", sfx_levstart, 0.0),
                          ("collectfood.wav", sfx_collectfood, 0.0), ("levselect.wav", sfx_levselect, 0.0)]:
        write_wav(os.path.join(d, name), stereo(fn(), pan), SFX_RATE, 2)

#!/usr/bin/env python3
"""Makes the game's sounds from code: assets/Sounds/*.wav, 16-bit mono PCM at 22050 Hz.

    python3 art/sounds/make_sounds.py [OUTPUT_DIR]     # default: assets/Sounds

Only the standard library; the noise comes from a seeded generator, so every run writes the same bytes.
The effects are short (a tap, the boost's rising whoosh, the crash's noise burst, the finish chime,
the star's bright ping); the music is a soft four-chord loop whose end meets its start.
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def envelope(i, n, attack, release):
    t = i / RATE
    a = min(1.0, t / attack) if attack > 0 else 1.0
    r = min(1.0, (n - i) / RATE / release) if release > 0 else 1.0
    return a * r


def tone(freq, seconds, volume, attack=0.005, release=0.05, shape="sine", sweep=None):
    n = int(seconds * RATE)
    out = []
    phase = 0.0
    for i in range(n):
        f = freq if sweep is None else freq + (sweep - freq) * i / n
        phase += 2 * math.pi * f / RATE
        if shape == "sine":
            v = math.sin(phase)
        else:  # a soft triangle
            v = 2 / math.pi * math.asin(math.sin(phase))
        out.append(v * volume * envelope(i, n, attack, release))
    return out


def noise(seconds, volume, seed, smooth=0.0):
    rng = random.Random(seed)
    n = int(seconds * RATE)
    out, last = [], 0.0
    for i in range(n):
        v = rng.uniform(-1, 1)
        last = last * smooth + v * (1 - smooth)
        decay = (1 - i / n) ** 2
        out.append(last * volume * decay)
    return out


def mix(*tracks, offsets=None):
    offsets = offsets or [0.0] * len(tracks)
    length = max(int(o * RATE) + len(t) for t, o in zip(tracks, offsets))
    out = [0.0] * length
    for t, o in zip(tracks, offsets):
        start = int(o * RATE)
        for i, v in enumerate(t):
            out[start + i] += v
    return out


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(v * 32767)))) for v in samples))


def music():
    # 96 beats a minute, four bars of four beats (10 s): C, A minor, F, G, soft pads and a plucked line.
    beat = 60.0 / 96
    chords = [(261.63, 329.63, 392.00), (220.00, 261.63, 329.63), (174.61, 220.00, 261.63), (196.00, 246.94, 293.66)]
    bar = 4 * beat
    tracks, offsets = [], []
    for b, chord in enumerate(chords):
        for f in chord:
            tracks.append(tone(f / 2, bar, 0.05, attack=0.4, release=0.4, shape="triangle"))
            offsets.append(b * bar)
        for k in range(4):
            f = chord[(k * 2) % 3] * (2 if k % 2 else 1)
            tracks.append(tone(f, beat * 0.9, 0.05, attack=0.01, release=beat * 0.7))
            offsets.append(b * bar + k * beat)
    out = mix(*tracks, offsets=offsets)
    return out[: int(4 * bar * RATE)]  # exactly four bars: the loop joins without a gap


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets", "Sounds")
    os.makedirs(out, exist_ok=True)
    sounds = {
        "tap.wav": tone(880, 0.06, 0.5, attack=0.002, release=0.04),
        "boost.wav": mix(tone(180, 0.35, 0.35, attack=0.02, release=0.15, sweep=520), noise(0.35, 0.12, 1, 0.7)),
        "crash.wav": mix(noise(0.55, 0.7, 2, 0.55), tone(110, 0.4, 0.4, release=0.3, sweep=45)),
        "finish.wav": mix(tone(523.25, 0.25, 0.3), tone(659.25, 0.25, 0.3), tone(783.99, 0.5, 0.3, release=0.3),
                          offsets=[0.0, 0.12, 0.24]),
        "star.wav": mix(tone(1318.5, 0.18, 0.3, release=0.15), tone(1975.5, 0.18, 0.15, release=0.15)),
        "music.wav": music(),
    }
    for name, samples in sounds.items():
        write(os.path.join(out, name), samples)
        print("%s: %.2f s" % (name, len(samples) / RATE))


if __name__ == "__main__":
    main()

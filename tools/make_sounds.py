#!/usr/bin/env python3
"""Synthesises the program's sounds and the wave files the sound tests read.

data/Sounds/BDown.wav   a button going down: a short, soft wooden tick
data/Sounds/BUp.wav     a button coming up: a lighter, higher tick (with an INFO list,
                        so that the shipped files exercise the chunk walk too)
tests/fixtures/sound/   a 440 Hz tone as 16-bit PCM and the same tone coded A-law and
                        µ-law (ITU-T G.711, encoded here), for comparing the decoders

Only the standard library is used; the output is the same on every run.

    python3 tools/make_sounds.py [repository root]
"""
import math
import os
import random
import struct
import sys


def chunk(ident, body):
    pad = b"\0" if len(body) % 2 else b""
    return ident + struct.pack("<I", len(body)) + body + pad


def wave_file(tag, channels, rate, bits, data, extra=b""):
    frame = channels * bits // 8
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * frame, frame, bits)
    body = b"WAVE" + chunk(b"fmt ", fmt) + extra
    if tag != 1:
        body += chunk(b"fact", struct.pack("<I", len(data) // frame))
    body += chunk(b"data", data)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def pcm16(samples):
    return b"".join(struct.pack("<h", max(-32768, min(32767, int(round(s))))) for s in samples)


def tick(rate, pitch, body_pitch, length_ms, level, seed):
    """A struck resonator: a noise burst of a millisecond excites two damped partials."""
    rng = random.Random(seed)
    n = rate * length_ms // 1000
    out = []
    for i in range(n):
        t = i / rate
        burst = rng.uniform(-1, 1) * math.exp(-t / 0.0006)
        ring = (math.sin(2 * math.pi * pitch * t) * math.exp(-t / 0.006)
                + 0.5 * math.sin(2 * math.pi * body_pitch * t) * math.exp(-t / 0.012))
        # A 2 ms fade at the end keeps the last sample from clicking on its own.
        fade = min(1.0, (n - i) / (0.002 * rate))
        out.append(level * 32767 * (0.35 * burst + 0.65 * ring) * fade)
    return out


def linear_to_mulaw(sample):
    # On 14 bits: the arithmetic shift rounds negative values down, as G.711 does.
    value = sample >> 2
    mask = 0xFF
    if value < 0:
        value, mask = -value, 0x7F
    value = min(value, 8159) + 0x21
    segment = max(value.bit_length() - 6, 0)
    if segment > 7:  # past the last segment: the loudest code
        return 0x7F ^ mask
    return ((segment << 4) | ((value >> (segment + 1)) & 0x0F)) ^ mask


def linear_to_alaw(sample):
    sign = 0x80 if sample >= 0 else 0
    magnitude = min(abs(sample) if sample >= 0 else -sample - 1, 32767) >> 3
    if magnitude < 32:
        code = magnitude >> 1
    else:
        segment = magnitude.bit_length() - 5
        code = (segment << 4) | ((magnitude >> segment) & 0x0F)
    return (sign | code) ^ 0x55


def info_list(comment):
    text = comment.encode("ascii") + b"\0"
    return chunk(b"LIST", b"INFO" + chunk(b"ISFT", b"tools/make_sounds.py\0") + chunk(b"ICMT", text))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    sounds = os.path.join(root, "data", "Sounds")
    fixtures = os.path.join(root, "tests", "fixtures", "sound")
    os.makedirs(sounds, exist_ok=True)
    os.makedirs(fixtures, exist_ok=True)
    rate = 44100

    def write(path, data):
        with open(path, "wb") as f:
            f.write(data)

    write(os.path.join(sounds, "BDown.wav"),
          wave_file(1, 1, rate, 16, pcm16(tick(rate, 1900, 620, 40, 0.45, 1))))
    write(os.path.join(sounds, "BUp.wav"),
          wave_file(1, 1, rate, 16, pcm16(tick(rate, 2600, 900, 30, 0.3, 2)),
                    info_list("Button released")))

    # Half a second at 8 kHz, half of full scale: well inside both laws' range.
    tone_rate = 8000
    tone = [int(round(16384 * math.sin(2 * math.pi * 440 * i / tone_rate))) for i in range(tone_rate // 2)]
    write(os.path.join(fixtures, "tone_pcm.wav"), wave_file(1, 1, tone_rate, 16, pcm16(tone)))
    write(os.path.join(fixtures, "tone_mulaw.wav"),
          wave_file(7, 1, tone_rate, 8, bytes(linear_to_mulaw(s) for s in tone)))
    write(os.path.join(fixtures, "tone_alaw.wav"),
          wave_file(6, 1, tone_rate, 8, bytes(linear_to_alaw(s) for s in tone)))


if __name__ == "__main__":
    main()

#!/usr/bin/python3

# SPDX-FileCopyrightText: 2026 The Tastolix developers
#
# SPDX-License-Identifier: GPL-3.0-or-later

"""Synthesises the four sounds and writes them as the wave files the program embeds.

Sounds 1 and 2 (key click, reject buzz) are MPEG-1 Layer III frames in a RIFF/WAVE
container with format tag 85; sounds 3 and 4 (division by zero, overflow) are unsigned
8-bit PCM at 11025 Hz. Every length is fixed by the catalogue: 7 and 9 MPEG frames,
11488 and 23540 PCM bytes. Usage: sounds.py OUTDIR [SEED]
"""

import os
import struct
import subprocess
import sys
import tempfile
import wave

import numpy as np

MP3_RATE = 44100
PCM_RATE = 11025
FRAME_SAMPLES = 1152
BITRATES = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]

# (file, MPEG frames to keep) and (file, PCM bytes): the catalogue's lengths.
MPEG_SOUNDS = {1: 7, 2: 9}
PCM_SOUNDS = {3: 11488, 4: 23540}


def mpeg_frames(data):
    """Splits a run of MPEG-1 Layer III frames (44100 Hz, no CRC) at its headers."""
    frames, at = [], 0
    while at + 4 <= len(data):
        h = data[at:at + 4]
        if h[0] != 0xFF or (h[1] & 0xFE) != 0xFA:
            raise ValueError(f"no MPEG-1 Layer III header without CRC at byte {at}")
        bitrate = BITRATES[h[2] >> 4] * 1000
        if (h[2] >> 2) & 3 != 0:
            raise ValueError("sample rate is not 44100 Hz")
        size = 144 * bitrate // MP3_RATE + ((h[2] >> 1) & 1)
        frames.append(data[at:at + size])
        at += size
    return frames


def riff_mpeg(frames):
    """RIFF/WAVE with an MPEGLAYER3WAVEFORMAT block, a fact block holding 0 and the frames."""
    data = b"".join(frames)
    fmt = struct.pack("<HHIIHHH", 85, 2, MP3_RATE, 20000, 1, 0, 12)
    fmt += struct.pack("<HIHHH", 1, 2, 522, 1, 1393)
    body = b"WAVE"
    body += b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"fact" + struct.pack("<II", 4, 0)
    body += b"data" + struct.pack("<I", len(data)) + data
    if len(data) % 2:
        body += b"\0"  # RIFF chunks are word aligned
    return b"RIFF" + struct.pack("<I", len(body)) + body


def riff_pcm8(samples):
    """RIFF/WAVE with plain PCM, mono, 11025 Hz, unsigned 8-bit."""
    data = bytes(samples)
    fmt = struct.pack("<HHIIHH", 1, 1, PCM_RATE, PCM_RATE, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + data
    if len(data) % 2:
        body += b"\0"
    return b"RIFF" + struct.pack("<I", len(body)) + body


def band_noise(rng, n, rate, lo, hi):
    """White noise limited to [lo, hi] Hz by zeroing the spectrum outside the band."""
    spectrum = np.fft.rfft(rng.standard_normal(n))
    f = np.fft.rfftfreq(n, 1 / rate)
    spectrum[(f < lo) | (f > hi)] = 0
    out = np.fft.irfft(spectrum, n)
    return out / np.sqrt(np.mean(out**2))


def click(rng):
    """A key click: the snap of the dome contact and a short rattle of the plastic cap."""
    n = int(0.19 * MP3_RATE)
    t = np.arange(n) / MP3_RATE
    out = np.zeros(n)
    for start, gain, decay, tones in ((0.004, 1.0, 900, (2900, 4700, 7300)),
                                      (0.013, 0.45, 1400, (3600, 6100)),
                                      (0.061, 0.3, 1100, (2500, 5300))):
        s = t - start
        env = np.where(s >= 0, np.exp(-np.clip(s, 0, None) * decay), 0)
        part = sum(np.sin(2 * np.pi * f * s + rng.uniform(0, 6.28)) for f in tones)
        part += 1.5 * band_noise(rng, n, MP3_RATE, 1500, 12000)
        out += gain * env * part
    body = np.exp(-np.clip(t - 0.004, 0, None) * 120) * (t >= 0.004)
    out += 0.25 * body * np.sin(2 * np.pi * 410 * (t - 0.004))
    return 0.55 * out / np.max(np.abs(out))


def buzz(rng):
    """The reject buzz: a rough, slightly detuned low square wave, gated for 0.2 s."""
    n = int(0.245 * MP3_RATE)
    t = np.arange(n) / MP3_RATE
    phase = 2 * np.pi * 148 * t + 0.6 * np.sin(2 * np.pi * 31 * t)
    sq = np.tanh(4 * np.sin(phase)) + 0.5 * np.tanh(4 * np.sin(phase * 1.013 + 1))
    sq += 0.08 * band_noise(rng, n, MP3_RATE, 200, 6000)
    env = np.clip(t / 0.004, 0, 1) * np.clip((0.205 - t) / 0.012, 0, 1)
    out = sq * env
    return 0.5 * out / np.max(np.abs(out))


def encode_mpeg(mono, frames, tmp):
    """Stereo 16-bit WAV -> lame (no info frame, no bit reservoir) -> first N frames."""
    # lame needs a little more than the kept frames; pad with silence.
    pad = np.zeros(FRAME_SAMPLES * (frames + 4) - len(mono) % FRAME_SAMPLES)
    sig = np.concatenate([mono, pad])
    stereo = np.stack([sig, sig * 0.97], axis=1)
    pcm = np.clip(stereo * 32767, -32768, 32767).astype("<i2")
    src, dst = os.path.join(tmp, "in.wav"), os.path.join(tmp, "out.mp3")
    with wave.open(src, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(MP3_RATE)
        w.writeframes(pcm.tobytes())
    subprocess.run(["lame", "--quiet", "-t", "--nores", "--cbr", "-b", "160", "-m", "s",
                    "--noreplaygain", src, dst], check=True)
    with open(dst, "rb") as f:
        data = f.read()
    if data[:3] == b"ID3":
        raise ValueError("lame wrote an ID3 tag")
    all_frames = mpeg_frames(data)
    if len(all_frames) < frames:
        raise ValueError("lame wrote too few frames")
    return all_frames[:frames]


def crackle(rng, n):
    """Division by zero: a bright crackle whose energy climbs from 1-3 kHz to 3-5.5 kHz."""
    t = np.arange(n) / PCM_RATE
    low = band_noise(rng, n, PCM_RATE, 1000, 3000)
    high = band_noise(rng, n, PCM_RATE, 3000, 5450)
    mix = np.clip((t - 0.25) / 0.55, 0, 1)
    sig = np.sqrt(1 - mix) * low + np.sqrt(mix) * high
    # Envelope: a loud first tenth of a second, then irregular bursts of crackle.
    env = 0.12 + 0.88 * np.exp(-np.clip(t - 0.02, 0, None) * 14) * (t < 0.12)
    env += 0.95 * np.clip(t / 0.004, 0, 1) * (t < 0.02)
    bursts = rng.uniform(0.1, 1.0, 26)
    starts = np.sort(rng.uniform(0.12, 0.98, bursts.size))
    for start, gain in zip(starts, bursts):
        length = rng.uniform(0.008, 0.04)
        s = t - start
        env += gain * 0.7 * ((s >= 0) & (s < length)) * np.exp(-np.clip(s, 0, None) / length * 2)
    # Sparse sharp pops give the crackle its grain.
    pops = (rng.random(n) < 0.02) * rng.uniform(0.5, 1.4, n)
    env *= 1 + 0.8 * np.convolve(pops, np.ones(6) / 6, mode="same")
    out = sig * env * np.clip((1.04 - t) / 0.02, 0, 1)
    return 0.95 * out / np.max(np.abs(out))


def rumble(rng, n):
    """Overflow: a low rumble below 300 Hz, loud for a second, then dying away."""
    t = np.arange(n) / PCM_RATE
    sig = 1.3 * band_noise(rng, n, PCM_RATE, 25, 160)
    for f, a in ((43, 0.9), (61, 0.6), (87, 0.4), (118, 0.25)):
        sig += a * np.sin(2 * np.pi * f * t + 0.5 * np.sin(2 * np.pi * 0.7 * t) + rng.uniform(0, 6.28))
    wobble = 1 + 0.25 * band_noise(rng, n, PCM_RATE, 2, 9)
    env = np.clip(t / 0.03, 0, 1) * np.where(t < 1.0, 1.0, np.exp(-(t - 1.0) * 3.2))
    env *= np.clip((2.135 - t) / 0.05, 0, 1)
    out = sig * wobble * env
    return 0.92 * out / np.max(np.abs(out))


def to_u8(x):
    return np.clip(np.round(x * 127 + 128), 0, 255).astype(np.uint8)


def main():
    outdir = sys.argv[1]
    rng = np.random.default_rng(int(sys.argv[2]) if len(sys.argv) > 2 else None)
    os.makedirs(outdir, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for n, synth in ((1, click), (2, buzz)):
            frames = encode_mpeg(synth(rng), MPEG_SOUNDS[n], tmp)
            with open(os.path.join(outdir, f"sound{n}.wav"), "wb") as f:
                f.write(riff_mpeg(frames))
    for n, synth in ((3, crackle), (4, rumble)):
        with open(os.path.join(outdir, f"sound{n}.wav"), "wb") as f:
            f.write(riff_pcm8(to_u8(synth(rng, PCM_SOUNDS[n]))))


if __name__ == "__main__":
    main()

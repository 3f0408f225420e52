#!/usr/bin/env python3
"""make_audio_seeds.py MOD WAV FOLDER: seeds for the audio readers' fuzzers, made from the
shipped tune and shot.

The sound libraries are not built for coverage, so the fuzzer cannot find its own way into
their formats: each format and header field worth trying is given here as a seed. The copies
are cut short so that a run spends its time on headers and first notes, not on sample data.
"""

import os
import struct
import sys


def wav(frames, channels, rate, sample_format=1, bits=16):
    """A WAV file of interleaved samples in [-1, 1]: 16-bit PCM or 32-bit float."""
    if sample_format == 3:
        data = struct.pack(f"<{len(frames)}f", *frames)
        bits = 32
    else:
        data = struct.pack(f"<{len(frames)}h", *(round(s * 32767) for s in frames))
    align = channels * bits // 8
    fmt = struct.pack("<HHIIHH", sample_format, channels, rate, rate * align, align, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def au(frames, channels, rate):
    """A Sun/NeXT AU file, 16-bit big-endian PCM."""
    data = struct.pack(f">{len(frames)}h", *(round(s * 32767) for s in frames))
    return b".snd" + struct.pack(">IIIII", 24, len(data), 3, rate, channels) + data


def flac_claiming(total_frames, rate=44100, channels=2, bits=16):
    """A FLAC stream info block claiming total_frames, and no audio after it."""
    info = struct.pack(">HH", 4096, 4096) + bytes(6)
    info += ((rate << 44) | ((channels - 1) << 41) | ((bits - 1) << 36) | total_frames).to_bytes(8, "big")
    info += bytes(16)
    return b"fLaC" + bytes((0x80, 0, 0, len(info))) + info


def shot_samples(path, count):
    """The first count samples of the shipped shot (16-bit PCM mono), as floats."""
    with open(path, "rb") as f:
        data = f.read()
    start = data.index(b"data") + 8
    pcm = data[start:start + 2 * count]
    return [v / 32768 for v in struct.unpack(f"<{len(pcm) // 2}h", pcm)]


def main():
    mod, shot, folder = sys.argv[1:4]
    os.makedirs(folder, exist_ok=True)
    with open(mod, "rb") as f:
        tune = f.read()
    with open(shot, "rb") as f:
        fire = f.read()
    mono = shot_samples(shot, 2000)
    stereo = [s for v in mono[:1000] for s in (v, -v)]
    seeds = {
        # The tune's header, order list and patterns, with the start of its samples.
        "Moonlite-8k.mod": tune[:8192],
        # Header, order list and the first pattern only: the rest is missing.
        "Moonlite-2k.mod": tune[:1084 + 1024],
        "fire-4k.wav": fire[:4096],
        "fire-float-stereo.wav": wav(stereo, 2, 48000, sample_format=3),
        "fire.au": au(mono, 1, 22050),
        # Headers that promise more than any shot could be: a stream of 2^36 frames with no
        # audio in it, and 8000 samples at one per second, 8000 s when played at 48 kHz.
        "endless-length.flac": flac_claiming((1 << 36) - 1),
        "one-hertz.wav": wav(mono[:8000] * 4, 1, 1),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

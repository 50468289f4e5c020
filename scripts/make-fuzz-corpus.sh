#!/usr/bin/env bash
# Remakes the fuzz targets' seeds in fuzz/corpus: small real files made by sox,
# ffmpeg and lame, and files our own writers make (fuzz_make_seeds from a
# build folder, default build/). Run it when a format gains a case; commit the result.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
C="$ROOT/fuzz/corpus"
W="$(mktemp -d)"
trap 'rm -rf "$W"' EXIT
mkdir -p "$C"/{wave,au,raw,codec,id3}

tone() { sox -n -r "$1" -c "$2" "${@:3}" synth 0.03 sine 440 sine 660; }
# WAVE: PCM in every layout the reader takes, and every codec the registry has.
tone 8000 1 -b 16 "$C/wave/pcm16_mono.wav"
tone 8000 2 -b 8 "$C/wave/pcm8_stereo.wav"
tone 8000 1 -e a-law "$C/wave/alaw.wav"
tone 8000 2 -e u-law "$C/wave/ulaw_stereo.wav"
tone 8000 1 -e ima-adpcm "$C/wave/ima_adpcm.wav"
tone 8000 2 -e ms-adpcm "$C/wave/ms_adpcm_stereo.wav"
tone 8000 1 -e floating-point -b 32 "$C/wave/float.wav"
tone 8000 1 -b 24 "$C/wave/pcm24_extensible.wav"
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=0.03" -ar 8000 -metadata title=take \
    -c:a pcm_s16le "$C/wave/with_list_chunk.wav"
# A JUNK chunk before "fmt ", as some recorders write.
python3 - "$C/wave/alaw.wav" "$C/wave/junk_before_fmt.wav" <<'PY'
import struct, sys
b = open(sys.argv[1], 'rb').read()
b = b[:12] + b'JUNK' + struct.pack('<I', 12) + bytes(12) + b[12:]
open(sys.argv[2], 'wb').write(b[:4] + struct.pack('<I', len(b) - 8) + b[8:])
PY
# WAVE cases other readers' suites hold: plain-tag 24 and 32 bits, more than
# two channels, a pad byte after an odd chunk, "fmt " after "data", a RIFF size
# past the end, and damaged headers (cut short, sizes that lie, damaged
# extensions of formats we decode).
tone 8000 3 -b 16 "$C/wave/three_channels_extensible.wav"
python3 - "$C/wave" "$C/wave/float.wav" "$C/wave/ms_adpcm_stereo.wav" <<'PY'
import math, os, struct, sys
out = sys.argv[1]
def chunk(cid, body, pad=True):
    return cid + struct.pack('<I', len(body)) + body + (b'\0' if pad and len(body) & 1 else b'')
def fmt(tag, ch, rate, bits, extra=b''):
    align = ch * bits // 8
    body = struct.pack('<HHIIHH', tag, ch, rate, rate * align, align, bits)
    return chunk(b'fmt ', body + (struct.pack('<H', len(extra)) + extra if extra or tag not in (1,) else b''))
def riff(body, size=None):
    return b'RIFF' + struct.pack('<I', len(body) + 4 if size is None else size) + b'WAVE' + body
def samples(n, bits, ch):
    b = b''
    for i in range(n):
        v = math.sin(i * 2 * math.pi * 440 / 8000)
        for c in range(ch):
            x = int(v * (2 ** (bits - 2)))
            b += x.to_bytes(bits // 8, 'little', signed=True)
    return b
def put(name, data):
    open(os.path.join(out, name), 'wb').write(data)
put('pcm24_plain.wav', riff(fmt(1, 1, 8000, 24) + chunk(b'data', samples(240, 24, 1))))
put('pcm32_plain.wav', riff(fmt(1, 2, 8000, 32) + chunk(b'data', samples(240, 32, 2))))
put('pcm16_three_channels.wav', riff(fmt(1, 3, 8000, 16) + chunk(b'data', samples(240, 16, 3))))
put('pad_byte_after_odd_chunk.wav', riff(fmt(1, 1, 8000, 16) + chunk(b'LIST', b'INFOICMT' + struct.pack('<I', 3) + b'abc') +
                                          chunk(b'data', samples(240, 16, 1))))
put('fmt_after_data.wav', riff(chunk(b'data', samples(240, 16, 1)) + fmt(1, 1, 8000, 16)))
put('riff_size_past_end.wav', riff(fmt(1, 1, 8000, 16) + chunk(b'data', samples(240, 16, 1)), size=1 << 30))
good = riff(fmt(1, 1, 8000, 16) + chunk(b'data', samples(240, 16, 1)))
put('cut_in_header.wav', good[:30])
put('cut_after_header.wav', good[:44])
put('fmt_size_huge.wav', good[:16] + struct.pack('<I', 0x7ffffff0) + good[20:])
put('data_size_negative.wav', good[:40] + struct.pack('<I', 0xfffffff0) + good[44:])
put('data_chunk_empty.wav', riff(fmt(1, 1, 8000, 16) + chunk(b'data', b'')))
# Damaged extensions of formats the decoder takes.
f = open(sys.argv[2], 'rb').read()
at = f.find(b'fmt ')
put('float_extension_damaged.wav', f[:at + 8 + 16] + struct.pack('<H', 40) + f[at + 8 + 18:])
a = open(sys.argv[3], 'rb').read()
at = a.find(b'fmt ')
put('ms_adpcm_extension_damaged.wav', a[:at + 8 + 20] + struct.pack('<H', 0) + struct.pack('<H', 200) + a[at + 8 + 24:])
PY
# AU: the three encodings the reader takes.
tone 8000 1 -e u-law "$C/au/ulaw.au"
tone 8000 2 -b 8 -e signed "$C/au/linear8_stereo.au"
tone 8000 1 -b 16 "$C/au/linear16.au"
# RAW: two bytes of format choice, then the samples.
tone 8000 2 -b 16 -e signed -t raw "$W/s16.raw"
{ printf '\x00\x00'; cat "$W/s16.raw"; } > "$C/raw/s16_stereo"
tone 8000 1 -b 8 -e unsigned -t raw "$W/u8.raw"
{ printf '\x0d\x01'; cat "$W/u8.raw"; } > "$C/raw/u8_mono_offset"
# Codec: a format chunk's bytes behind their length, then the data, from sox's files.
python3 - "$C/codec" "$C/wave"/{alaw,ulaw_stereo,ima_adpcm,ms_adpcm_stereo,float,pcm24_extensible}.wav <<'PY'
import os, struct, sys
out = sys.argv[1]
for path in sys.argv[2:]:
    b = open(path, 'rb').read()
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(b):
        cid, size = b[pos:pos + 4], struct.unpack('<I', b[pos + 4:pos + 8])[0]
        if cid == b'fmt ': fmt = b[pos + 8:pos + 8 + size]
        if cid == b'data': data = b[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    name = os.path.splitext(os.path.basename(path))[0]
    open(os.path.join(out, name), 'wb').write(struct.pack('<H', len(fmt)) + fmt + data[:1500])
PY
# ID3: MP3 files by lame and by ffmpeg with a version 1 tag.
tone 8000 1 -b 16 "$W/t.wav"
lame --quiet -b 8 --tt "Title" --ta "Artist" --tc "note" --tn 7 --tg Speech --id3v1-only "$W/t.wav" "$C/id3/lame_tagged.mp3"
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=0.05" -ar 8000 -b:a 8k -c:a libmp3lame \
    -metadata title=Take -metadata track=3 -write_id3v1 1 -id3v2_version 3 "$C/id3/ffmpeg_tagged.mp3"
# Our own writers.
"$BUILD/bin/fuzz_make_seeds" "$C"
ls -R "$C" | head -80

// Writes the seeds of the fuzz targets whose inputs our own writers make:
// bookmark files, bookmark INI lists, block-list files and channel frames
// (scripts/make-fuzz-corpus.sh runs it; sox, ffmpeg and lame make the rest).
#include "app/BookmarkIni.h"
#include "formats/OpenSaveBookClass.h"
#include "platform/LittleEndian.h"
#include "platform/Paths.h"
#include "platform/ServerChannel.h"
#include "platform/audio/Mixer.h"
#include "playserver/PlayDllInterface.h"
#include "storage/WoroFileBlockMod.h"
#include <cstdio>
#include <cstring>

using namespace zv;

namespace {

// A failed write is only reported on stderr, so the remaining seeds are still written.
void Put(const std::string& path, const std::string& bytes) {
    if (!WriteFileAtomic(path, bytes)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
}
// Prefixes the choice byte that each target reads before the file's bytes. Selected(2, book) gives
// the byte 2 followed by the whole bookmark file.
std::string Selected(char selector, const std::string& bytes) { return std::string(1, selector) + bytes; }

BookmarkSet Sample() {
    BookmarkSet s;
    for (int i = 1; i <= 3; ++i) {
        BookmarkInfo b;
        b.Name = (i == 2 ? "R" : "F") + std::to_string(i);
        b.Remark = i == 3 ? "a remark, ü" : "";
        b.StartPos = 100 * i;
        b.EndPos = 100 * i + (i == 1 ? 0 : 50);
        b.PointKind = i == 1 ? PointKind::Flag : PointKind::Range;
        b.PosMode = i % 2;
        b.Height = 60;
        b.Color = 255;
        s.Items.push_back(b);
        s.Count += 1;
    }
    s.QtTranscript = "quick";
    s.DumpTranscript = "dump";
    return s;
}

// Copies the integers' bytes in host order, four bytes per element, so {1, 2} becomes 8 bytes.
std::string Elements(const std::vector<int32_t>& a) {
    std::string s(a.size() * 4, '\0');
    std::memcpy(s.data(), a.data(), s.size());
    return s;
}

struct ListEntry {
    std::string Name;
    int32_t Code = 0, Length = 0, Offset = 0, Channels = 0;
    int32_t Bits = -1;   // -1: 8 for an opened audio file
};

// Lays out a block list. Element 0 is the index of the last element and element 1 the entry count.
// Each entry follows as its name in StringToBytes form, then length, code, position, offset,
// channels and bits. Positions start at 1 and grow by each length: lengths 200, 1000 and 300 give
// positions 1, 201 and 1201.
std::vector<int32_t> ListOf(const std::vector<ListEntry>& entries) {
    std::vector<int32_t> list{0, static_cast<int32_t>(entries.size())};
    int32_t pos = 1;
    for (const ListEntry& e : entries) {
        std::vector<int32_t> sb;
        StringToBytes(e.Name, sb);
        list.insert(list.end(), sb.begin(), sb.end());
        // A negative Bits gives 8 for code 4 and 0 for any other code.
        list.insert(list.end(), {e.Length, e.Code, pos, e.Offset, e.Channels, e.Bits >= 0 ? e.Bits : e.Code == 4 ? 8 : 0});
        pos += e.Length;
    }
    // Computed only after every entry is appended. A list of 10 elements stores 9 here.
    list[0] = static_cast<int32_t>(list.size()) - 1;
    return list;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    std::string out = argv[1];
    for (const char* t :
         {"bookmark_file", "ini_import", "block_list", "server_channel", "server_calls", "mixer_file", "own_clipboard"})
        MakeDirectory(JoinPath(out, t));

    BookmarkSet set = Sample();
    // The fixed time text keeps the written seed the same from run to run.
    std::string book = OpenSaveBookClass::BookmarkFileBytes(set, "10-Dec-2026/17:45:03");
    // Choice 0 names the file .KvBok, with no earlier bookmarks. Choice 2 adds one earlier
    // bookmark so the add/replace question comes, answered (2 >> 2) % 3 = 0.
    Put(JoinPath(out, "bookmark_file/written"), Selected(0, book));
    Put(JoinPath(out, "bookmark_file/written_adding"), Selected(2, book));
    // The earlier layout: a text block, the count, then flag, start, end, kind, name, remark.
    std::vector<int32_t> legacy{0}, sb;
    StringToBytes("old file", sb);
    legacy.insert(legacy.end(), sb.begin(), sb.end());
    // The bookmark count, written before the entries.
    legacy.push_back(2);
    for (int i = 1; i <= 2; ++i) {
        // Flags alternate 1, 0. Starts are 10 and 20, ends 15 and 25, and each kind is 2.
        legacy.insert(legacy.end(), {i % 2, 10 * i, 10 * i + 5, 2});
        StringToBytes("M" + std::to_string(i), sb);
        legacy.insert(legacy.end(), sb.begin(), sb.end());
        StringToBytes("", sb);
        legacy.insert(legacy.end(), sb.begin(), sb.end());
    }
    for (const char* t : {"dump", "quick"}) {
        StringToBytes(t, sb);
        legacy.insert(legacy.end(), sb.begin(), sb.end());
    }
    // As in ListOf, the leading element holds the index of the last element.
    legacy[0] = static_cast<int32_t>(legacy.size()) - 1;
    // Choice bit 0 names the file in.bok, the earlier layout.
    Put(JoinPath(out, "bookmark_file/legacy"), Selected(1, Elements(legacy)));

    // The writer's output goes to a hidden file that is read back and removed, so only the
    // selected seed stays in the folder.
    std::string ini = JoinPath(out, "ini_import/.exported");
    ExportBookmarksIni(ini, set);
    std::string text;
    ReadWholeFile(ini, text);
    RemoveFile(ini);
    Put(JoinPath(out, "ini_import/exported"), Selected(0, text));
    // Choice 6 sets bit 2, which adds an earlier bookmark, and gives the answer 6 % 3 = 0.
    Put(JoinPath(out, "ini_import/exported_adding"), Selected(4 + 2, text));

    // Files every system has stand for another instance's files.
    auto list = ListOf({{"/etc/passwd", 4, 200, 1, 1}, {" ", 5, 1000, 0, 0}, {"/usr/bin/env", 3, 300, 101, 0}});
    // Bit 0 of the choice byte goes to BlocksFromFileList: 1 here, 0 in the kept seed.
    Put(JoinPath(out, "block_list/load_now"), Selected(1, Elements(list)));
    Put(JoinPath(out, "block_list/kept"), Selected(0, Elements(list)));
    // One entry of 100 with channels 2 and offset 3.
    Put(JoinPath(out, "block_list/stereo"), Selected(1, Elements(ListOf({{"/etc/passwd", 4, 100, 3, 2}}))));

    std::vector<Frame> frames(4);
    frames[0].Kind = FrameKind::Call;
    frames[0].Values = {ChanValue::Int(14), ChanValue::Int(16), ChanValue::Int(1), ChanValue::Int(44100),
                        ChanValue::Int(1000), ChanValue::Array(list), ChanValue::Array({1, 0})};
    frames[1].Kind = FrameKind::Reply;
    frames[1].Values = {ChanValue::Int(ReplyOk), ChanValue::Bool(true), ChanValue::Float(0.5f)};
    frames[2].Kind = FrameKind::Event;
    frames[2].Values = {ChanValue::Str("S2"), ChanValue::Str("Playing")};
    frames[3].Kind = FrameKind::Reply;
    frames[3].Values = {ChanValue::Int(ReplyFault), ChanValue::Int(5), ChanValue::Str("Invalid procedure call")};
    std::string all;
    // Each frame is written as its own seed and also appended, so the stream seed holds all four
    // in order.
    for (size_t i = 0; i < frames.size(); ++i) {
        std::vector<uint8_t> f = EncodeFrame(frames[i]);
        std::string bytes(f.begin(), f.end());
        all += bytes;
        Put(JoinPath(out, "server_channel/frame" + std::to_string(i)), bytes);
    }
    Put(JoinPath(out, "server_channel/stream"), all);

    // Calls as the editor makes them: a first byte (engine and clock step), then frames.
    auto call = [](PlayDllMember m, std::vector<ChanValue> args) {
        Frame f;
        // The member number comes first, then the arguments.
        f.Values = {ChanValue::Int(m)};
        f.Values.insert(f.Values.end(), args.begin(), args.end());
        std::vector<uint8_t> b = EncodeFrame(f);
        return std::string(b.begin(), b.end());
    };
    auto I = ChanValue::Int;
    const std::string setUp = call(PlayDllMemorySizeToUse, {I(100000000)}) + call(PlayDllAppTmpDir, {ChanValue::Str("/tmp")}) +
                              call(PlayDllPlayTempoFor, {ChanValue::Float(1.0f)}) +
                              call(PlayDllPlayTempoRev, {ChanValue::Float(0.7f)}) + call(PlayDllDxObj, {I(1)});
    // Mono waves pass {0} as the right list.
    auto wave = [&](int32_t channels, const std::vector<int32_t>& l, const std::vector<int32_t>& r) {
        return call(PlayDllWriteWaveMemo, {I(8), I(channels), I(8000), I(200), ChanValue::Array(l), ChanValue::Array(r)});
    };
    const auto mono = ListOf({{"/etc/passwd", 4, 200, 1, 1}});
    // The two lists differ only in offset, 1 and 2.
    const auto left = ListOf({{"/etc/passwd", 4, 200, 1, 2}}), right = ListOf({{"/etc/passwd", 4, 200, 2, 2}});
    // Position queries bracket the pause, turn and jump calls.
    const std::string controls = call(PlayDllPlayCurrentPosition, {}) + call(PlayDllPlayRunningDx7State, {}) +
                                 call(PlayDllPlayPause, {}) + call(PlayDllPlayContinue, {}) + call(PlayDllPlayUTurn, {}) +
                                 call(PlayDllPlayAtPos, {I(100)}) + call(PlayDllPlayAtPosRev, {I(50)}) +
                                 call(PlayDllUpdatePlayPosition, {}) + call(PlayDllPlayCurrentPosition, {});
    const std::string end = call(PlayDllStopPlay, {}) + call(PlayDllReleaseFiles, {}) + call(PlayDllRelease, {});
    // The first byte 2 << 1 = 4 has bit 0 clear, choosing dx7. (4 >> 1) & 31 = 2 steps the clock
    // 10 ms per call.
    Put(JoinPath(out, "server_calls/dx7_play"),
        std::string(1, char(2 << 1)) + setUp + wave(1, mono, {0}) + call(PlayDllPlayAgain, {}) + controls + end);
    // 1 | 8 << 1 = 17 chooses waveout and (17 >> 1) & 31 = 8, so 40 ms per call. Looping is
    // switched on before the set-up, and the controls run twice.
    Put(JoinPath(out, "server_calls/waveout_reverse_loop"),
        std::string(1, char(1 | 8 << 1)) + call(PlayDllLoopPlayON, {ChanValue::Bool(true)}) + setUp +
            wave(2, left, right) + call(PlayDllPlayAgainRev, {}) + controls + controls + end);
    // Byte 0 keeps the clock still. It is followed by moves with no wave written, a DxObj with a
    // string argument and a member number of 99.
    Put(JoinPath(out, "server_calls/no_wave"),
        std::string(1, char(0)) + setUp + call(PlayDllPlayUTurn, {}) + call(PlayDllPlayAtPos, {I(5)}) +
            call(PlayDllPlayAgain, {}) + call(PlayDllDxObj, {ChanValue::Str("not a number")}) +
            call(static_cast<PlayDllMember>(99), {}) + call(PlayDllDxObj, {I(0)}) + end);

    // The simulated mixer's file as tests write it, and one with lines that lack controls.
    SimulatedMixerState mixer;
    mixer.Playback = {{"Master", true, 0, 87, 60, true, false}, {"PCM", true, -100, 100, 0, false, false},
                      {"Beep", false, 0, 0, 0, true, true}};
    mixer.Capture = {{"Mic", true, 0, 31, 20, true, false}, {"Line In", true, 0, 31, 31, false, false},
                     {"Capture", false, 0, 0, 0, false, false}};
    mixer.Source = 1;
    // In the mixer target 0x35 gives level (0x35 & 15) * 4369 = 21845 and sets mute through bit 4.
    // The source index is (1 % (capture + 1)) - 1.
    Put(JoinPath(out, "mixer_file/lines"), std::string(1, char(0x35)) + FormatSimulatedMixer(mixer));
    // 0xA7 gives level 7 * 4369 = 30583 and mute off. The lines use CRLF ends and include a blank
    // line and a capture line with dashes.
    Put(JoinPath(out, "mixer_file/hand_written"),
        std::string(1, char(0xA7)) + "# a card\r\nplayback 0 255 128 0 Master Volume\r\n\r\ncapture - - - - Digital\r\n"
                                     "capture 0 15 3 1 Front Mic\r\nsource 0\r\n");

    // Another instance's clips over the files the target lays out in its folder
    // (/proc/self/cwd): text, a byte of choices, the left info file behind its
    // length, the right one. Choice bit 0 has the identities made as a copy would.
    auto clip = [&](const std::string& name, const std::string& fields, uint8_t choices, const std::string& left,
                    const std::string& right) {
        // The text is the prefix, the fields and the folder, ended by the zero byte the target
        // splits at. Then come the choice byte, the left file's 32-bit length, the left file and
        // the right one.
        std::string bytes = "KorvantaWaveEditorClip," + fields + ",/proc/self/cwd";
        bytes += '\0';
        bytes += static_cast<char>(choices);
        std::string len;
        AppendLe32(len, static_cast<uint32_t>(left.size()));
        Put(JoinPath(out, "own_clipboard/" + name), bytes + len + left + right);
    };
    const std::string block = "/proc/self/cwd/kv2/tm1.tmp", source = "/proc/self/cwd/source.wav";
    // The entries have lengths 1000, 500 and 1500, at positions 1, 1001 and 1501, adding up to the
    // clip length of 3000 in the fields.
    const std::string stereoLeft =
        Elements(ListOf({{source, 4, 1000, 45, 2, 16}, {" ", 5, 500, 0, 0}, {block, 3, 1500, 1, 0}}));
    const std::string stereoRight = Elements(ListOf({{block, 3, 3000, 1001, 0}}));
    // A right info file of a single zero element.
    const std::string noRight(4, '\0');
    // Choice 1 | 64 stamps the identities, uses channel choice 0 and pastes twice.
    clip("stereo_pasted_twice", "2,3000,16,8000,ClipPointer:77", 1 | 64, stereoLeft, stereoRight);
    // 1 | 2 << 1 | 16 = 21 gives channel choice (21 >> 1) & 3 = 2 and an 8-bit target.
    clip("mono_block_file_into_8_bits", "1,2000,16,8000,ClipPointer:78", 1 | 2 << 1 | 16,
         Elements(ListOf({{block, 3, 2000, 2001, 0}})), noRight);
    // Bit 5 sets the target rate to 44100 against the clip's 11025, and the question is answered
    // Yes.
    clip("8_bits_other_rate", "1,4000,8,11025,ClipPointer:79", 1 | 32,
         Elements(ListOf({{source, 4, 4000, 45, 1, 8}})), noRight);
    clip("new_file", "2,3000,16,8000,ClipPointer:80", 1 | 8, stereoLeft, stereoRight);
    clip("channel_field_damaged", "2.,3000,16,8000,ClipPointer:81", 1, stereoLeft, stereoRight);
    // The identities as written by a copy made before the files changed.
    std::string stale;
    AppendLe32(stale, 2);
    stale += std::string(64, '\0');
    // Choice 0 leaves the left file as given, so the appended stale identities are kept.
    clip("source_changed", "2,3000,16,8000,ClipPointer:82", 0, stereoLeft + stale, stereoRight);
    // With no zero byte the whole input is text, the choices are 0 and both info files are empty.
    Put(JoinPath(out, "own_clipboard/text_only"), "KorvantaWaveEditorClip,2,44100,16,22050,ClipPointer:123,/home/z");
    return 0;
}

// Writes the seeds of the fuzz targets whose inputs our own writers make:
// bookmark files, bookmark INI lists, block-list files and channel frames
// (scripts/make-fuzz-corpus.sh runs it; sox, ffmpeg and lame make the rest).
#include "app/BookmarkIni.h"
#include "formats/OpenSaveBookClass.h"
#include "platform/Paths.h"
#include "platform/ServerChannel.h"
#include "storage/WoroFileBlockMod.h"
#include <cstdio>
#include <cstring>

using namespace zv;

namespace {

void Put(const std::string& path, const std::string& bytes) {
    if (!WriteFileAtomic(path, bytes)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
}
std::string Selected(char selector, const std::string& bytes) { return std::string(1, selector) + bytes; }

BookmarkSet Sample() {
    BookmarkSet s;
    for (int i = 1; i <= 3; ++i) {
        BookmarkInfo b;
        b.Name = (i == 2 ? "R" : "F") + std::to_string(i);
        b.Remark = i == 3 ? "a remark, ü" : "";
        b.StartPos = 100 * i;
        b.EndPos = 100 * i + (i == 1 ? 0 : 50);
        b.PointKind = i == 1 ? 1 : 2;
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

std::string Elements(const std::vector<int32_t>& a) {
    std::string s(a.size() * 4, '\0');
    std::memcpy(s.data(), a.data(), s.size());
    return s;
}

std::vector<int32_t> ListOf(const std::vector<std::tuple<std::string, int32_t, int32_t, int32_t, int32_t>>& entries) {
    std::vector<int32_t> list{0, static_cast<int32_t>(entries.size())};
    int32_t pos = 1;
    for (auto [name, code, length, offset, channels] : entries) {
        std::vector<int32_t> sb;
        StringToBytes(name, sb);
        list.insert(list.end(), sb.begin(), sb.end());
        list.insert(list.end(), {length, code, pos, offset, channels, code == 4 ? 8 : 0});
        pos += length;
    }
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
    for (const char* t : {"bookmark_file", "ini_import", "block_list", "server_channel"}) MakeDirectory(JoinPath(out, t));

    BookmarkSet set = Sample();
    std::string book = OpenSaveBookClass::BookmarkFileBytes(set, "10-Dec-2026/17:45:03");
    Put(JoinPath(out, "bookmark_file/written"), Selected(0, book));
    Put(JoinPath(out, "bookmark_file/written_adding"), Selected(2, book));
    // The earlier layout: a text block, the count, then flag, start, end, kind, name, remark.
    std::vector<int32_t> legacy{0}, sb;
    StringToBytes("old file", sb);
    legacy.insert(legacy.end(), sb.begin(), sb.end());
    legacy.push_back(2);
    for (int i = 1; i <= 2; ++i) {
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
    legacy[0] = static_cast<int32_t>(legacy.size()) - 1;
    Put(JoinPath(out, "bookmark_file/legacy"), Selected(1, Elements(legacy)));

    std::string ini = JoinPath(out, "ini_import/.exported");
    ExportBookmarksIni(ini, set);
    std::string text;
    ReadWholeFile(ini, text);
    RemoveFile(ini);
    Put(JoinPath(out, "ini_import/exported"), Selected(0, text));
    Put(JoinPath(out, "ini_import/exported_adding"), Selected(4 + 2, text));

    // Files every system has stand for another instance's files.
    auto list = ListOf({{"/etc/passwd", 4, 200, 1, 1}, {" ", 5, 1000, 0, 0}, {"/usr/bin/env", 3, 300, 101, 0}});
    Put(JoinPath(out, "block_list/load_now"), Selected(1, Elements(list)));
    Put(JoinPath(out, "block_list/kept"), Selected(0, Elements(list)));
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
    for (size_t i = 0; i < frames.size(); ++i) {
        std::vector<uint8_t> f = EncodeFrame(frames[i]);
        std::string bytes(f.begin(), f.end());
        all += bytes;
        Put(JoinPath(out, "server_channel/frame" + std::to_string(i)), bytes);
    }
    Put(JoinPath(out, "server_channel/stream"), all);
    return 0;
}

/*
 * Reads, writes and removes the ID3v1 tag, a fixed-size block at the very end of an audio file
 * whose last byte sits at offset 127. ID3V1TagToBytes and ID3V1TagFromBytes convert between the
 * struct and that block, both driven by the kFields table of member pointers. The file-level calls
 * go through OnFile, which opens the file with Fd and traps faults. Writing and removing both
 * rebuild the file with RewriteWithTail, which copies the kept head and appends the new tail into
 * a replacement that takes the file's place only when complete. The genre table and the editor
 * helpers convert numbers and field texts for display and storage.
 */
#include "formats/ID3Module.h"
#include "formats/OpenSaveClass.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/FileReplacer.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "storage/WoroFileBlockMod.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zv {

namespace {

// One text field of the tag: the struct member it fills, its byte offset in the block and its
// width, so a single table drives both encoding and decoding.
struct Field {
    std::string ID3V1Tag::*Text;
    size_t Offset;
    size_t Width;
};
// The text fields in file order; the three bytes follow at 125, 126, 127.
constexpr Field kFields[] = {
    {&ID3V1Tag::Tag, 0, 3},     {&ID3V1Tag::Title, 3, 30},  {&ID3V1Tag::Artist, 33, 30},
    {&ID3V1Tag::Album, 63, 30}, {&ID3V1Tag::Year, 93, 4},   {&ID3V1Tag::Comment, 97, 28},
};

// Lower-case "tag" is also taken as a marker when reading and locating a tag, but writing always
// puts "TAG".
bool IsMarker(const std::string& three) { return three == "TAG" || three == "tag"; }

// At most 'width' bytes of s, never ending inside a UTF-8 sequence.
std::string CutAtCharacter(const std::string& s, size_t width) {
    if (s.size() <= width) return s;
    // Steps back while s[n] is a continuation byte (10xxxxxx), so a character split by the width
    // is dropped whole: "é" is C3 A9, and with width 1 s[1] is A9, n falls to 0 and "" is
    // returned.
    size_t n = width;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

// A fault of the file calls: its description and what the old runtime called it.
[[noreturn]] void RaiseIo(const std::string& what, const std::string& path) {
    // errno is saved first, because building the message could change it.
    int e = errno;
    RaiseVbError(FileErrorNumber(e), what + " " + path + ": " + std::strerror(e));
}

// Owns one read descriptor; a failed open raises rather than leaving an invalid object, and
// close-on-exec keeps it out of any program started while it is open.
class Fd {
public:
    Fd(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC)) {
        if (fd_ < 0) RaiseIo("Cannot open", path);
    }
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Not copyable, so the descriptor is closed exactly once.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int64_t Length(const std::string& path) const {
        struct stat st;
        if (::fstat(fd_, &st) != 0) RaiseIo("Cannot read", path);
        return st.st_size;
    }
    // Exactly n bytes at pos (0-based); a file that ends early is a fault.
    void ReadAt(int64_t pos, char* buf, size_t n, const std::string& path) const {
        while (n > 0) {
            // pread leaves the file offset alone; a short read loops for the rest, and an
            // interrupted call is simply retried.
            ssize_t r = ::pread(fd_, buf, n, pos);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                // Zero bytes before n is satisfied means the file ended early, reported as reading
                // past the end rather than as a system error.
                if (r == 0) RaiseVbError(vbErrInputPastEnd, "The file ended early: " + path);
                RaiseIo("Cannot read", path);
            }
            buf += r;
            pos += r;
            n -= static_cast<size_t>(r);
        }
    }

private:
    int fd_;
};

// Where a tag goes: over the one the file ends with, else after the last byte.
int64_t TagPosition(const Fd& f, int64_t len, const std::string& path) {
    // A file no longer than a tag gets the tag appended; otherwise, with the marker found at len -
    // ID3V1TagSize, the new tag starts there and overwrites the old one.
    if (len <= ID3V1TagSize) return len;
    char m[3];
    f.ReadAt(len - ID3V1TagSize, m, 3, path);
    return IsMarker(std::string(m, 3)) ? len - ID3V1TagSize : len;
}

// The file's first 'keep' bytes followed by 'tail', written beside it and put
// in its place: the old file stays whole until the new one is complete.
void RewriteWithTail(const Fd& src, const std::string& path, int64_t keep, const std::string& tail) {
    // The replacement is written beside the resolved target, so a link keeps pointing at the
    // rewritten file.
    FileReplacer out(path);
    const std::string& real = out.RealTarget();
    // The checks come before Open, so a refused file leaves nothing behind.
    if (IsReadOnlyFile(real)) RaiseFileError(EACCES, real);
    // Our blocks must not read the file in place, and no reader may hold it.
    if (!OrgFileBlocksToTemp(real))
        RaiseVbError(vbErrPathFileAccess, "Nothing was written: the copy of this file it waited for was stopped:\r\n" + real);
    if (FileWriteDenied(real))
        RaiseVbError(vbErrPermissionDenied, "This file is in use by another program and cannot be replaced:\r\n" + real);
    if (int e = out.Open()) RaiseFileError(e, real);
    auto writeAll = [&](const char* p, size_t n) {
        if (int e = out.Write(p, n)) RaiseFileError(e, real);
    };
    // Copies in 1 MiB chunks: keeping 2.5 MiB takes three passes of 1, 1 and 0.5 MiB.
    std::vector<char> buf(1 << 20);
    for (int64_t done = 0; done < keep;) {
        size_t n = static_cast<size_t>(std::min<int64_t>(keep - done, static_cast<int64_t>(buf.size())));
        src.ReadAt(done, buf.data(), n, path);
        writeAll(buf.data(), n);
        done += static_cast<int64_t>(n);
    }
    writeAll(tail.data(), tail.size());
    // Until Commit succeeds the original is untouched, so any raise above leaves it whole.
    if (int e = out.Commit()) RaiseFileError(e, real);
}

// Runs op(file, length) on an existing regular file; a fault is shown and
// gives false, a missing file gives false silently.
template <class Op>
bool OnFile(const std::string& path, Op op) {
    // A missing or non-regular path gives false before any trap, so no message is shown for it.
    if (path.empty() || !IsRegularFile(path)) return false;
    return TrapOperation("", [&] {
        Fd f(path, O_RDONLY);
        return op(f, f.Length(path));
    });
}

} // namespace

// The block starts all zero, so any field shorter than its width is padded with zero bytes.
std::string ID3V1TagToBytes(const ID3V1Tag& Tag) {
    std::string b(ID3V1TagSize, '\0');
    for (const Field& f : kFields) {
        std::string t = CutAtCharacter(Tag.*f.Text, f.Width);
        b.replace(f.Offset, t.size(), t);
    }
    // The marker is forced whatever Tag.Tag holds.
    b.replace(0, 3, "TAG");
    b[125] = static_cast<char>(Tag.Zero);
    b[126] = static_cast<char>(Tag.Track);
    b[127] = static_cast<char>(Tag.Genre);
    return b;
}

// Tag is filled only on success: the result is built in t and moved in, so a wrong size or missing
// marker leaves the caller's tag as it was.
bool ID3V1TagFromBytes(const std::string& Bytes, ID3V1Tag& Tag) {
    if (Bytes.size() != static_cast<size_t>(ID3V1TagSize) || !IsMarker(Bytes.substr(0, 3))) return false;
    ID3V1Tag t;
    for (const Field& f : kFields) t.*f.Text = DecodeStoredText(Bytes.substr(f.Offset, f.Width));
    t.Zero = static_cast<uint8_t>(Bytes[125]);
    t.Track = static_cast<uint8_t>(Bytes[126]);
    t.Genre = static_cast<uint8_t>(Bytes[127]);
    Tag = std::move(t);
    return true;
}

bool ReadID3V1Tag(const std::string& FileName, ID3V1Tag& Tag) {
    return OnFile(FileName, [&](const Fd& f, int64_t len) {
        // A file of exactly one tag's length is not taken as tagged audio.
        if (len <= ID3V1TagSize) return false;
        std::string bytes(ID3V1TagSize, '\0');
        f.ReadAt(len - ID3V1TagSize, bytes.data(), bytes.size(), FileName);
        return ID3V1TagFromBytes(bytes, Tag);
    });
}

bool WriteID3V1Tag(const std::string& FileName, const ID3V1Tag& Tag) {
    return OnFile(FileName, [&](const Fd& f, int64_t len) {
        // Files of one byte or less are left alone and give false.
        if (len <= 1) return false;
        RewriteWithTail(f, FileName, TagPosition(f, len, FileName), ID3V1TagToBytes(Tag));
        return true;
    });
}

bool RemoveID3V1Tag(const std::string& FileName) {
    return OnFile(FileName, [&](const Fd& f, int64_t len) {
        int64_t pos = TagPosition(f, len, FileName);
        // No tag at the end: nothing is rewritten and false is returned.
        if (pos == len) return false;
        RewriteWithTail(f, FileName, pos, {});
        return true;
    });
}

// ---- genres ------------------------------------------------------------------

const std::array<ID3Genre, ID3GenreCount>& ID3GenreTable() {
    // Entries are in name order for the list, not in genre-number order.
    static const std::array<ID3Genre, ID3GenreCount> t{{
        {"A capella", 123}, {"Acid", 34}, {"Acid Jazz", 74}, {"Acid Punk", 73}, {"Acoustic", 99},
        {"Alternative", 20}, {"AlternRock", 40}, {"Ambient", 26}, {"Anime", 145}, {"Avantgarde", 90},
        {"Ballad", 116}, {"Bass", 41}, {"Beat", 135}, {"Bebob", 85}, {"Big Band", 96},
        {"Black Metal", 138}, {"Bluegrass", 89}, {"Blues", 0}, {"Booty Bass", 107}, {"BritPop", 132},
        {"Cabaret", 65}, {"Celtic", 88}, {"Chamber Music", 104}, {"Chanson", 102}, {"Chorus", 97},
        {"Christian Gangsta R", 136}, {"Christian Rap", 61}, {"Christian Rock", 141}, {"Classic Rock", 1},
        {"Classical", 32}, {"Club", 112}, {"Club-House", 128}, {"Comedy", 57}, {"Contemporary  Chris", 140},
        {"Country", 2}, {"Crossover", 139}, {"Cult", 58}, {"Dance", 3}, {"Dance Hall", 125},
        {"Darkwave", 50}, {"Death Metal", 22}, {"Disco", 4}, {"Dream", 55}, {"Drum & Bass", 127},
        {"Drum Solo", 122}, {"Duet", 120}, {"Easy Listening", 98}, {"Electronic", 52}, {"Ethnic", 48},
        {"Eurodance", 54}, {"Euro-House", 124}, {"Euro-Techno", 25}, {"Fast Fusion", 84}, {"Folk", 80},
        {"Folklore", 115}, {"Folk-Rock", 81}, {"Freestyle", 119}, {"Funk", 5}, {"Fusion", 30},
        {"Game", 36}, {"Gangsta Rap", 59}, {"Goa", 126}, {"Gospel", 38}, {"Gothic", 49},
        {"Gothic Rock", 91}, {"Grunge", 6}, {"Hard Rock", 79}, {"Hardcore", 129}, {"Heavy Metal", 137},
        {"Hip-Hop", 7}, {"House", 35}, {"Humour", 100}, {"Indie", 131}, {"Industrial", 19},
        {"Instrumental", 33}, {"Instrumental Pop", 46}, {"Instrumental Rock", 47}, {"Jazz", 8},
        {"Jazz+Funk", 29}, {"Jpop", 146}, {"Jungle", 63}, {"Latin", 86}, {"Lo-Fi", 71},
        {"Meditative", 45}, {"Merengue", 142}, {"Metal", 9}, {"Musical", 77}, {"National Folk", 82},
        {"Native American", 64}, {"Negerpunk", 133}, {"New Age", 10}, {"New Wave", 66}, {"Noise", 39},
        {"Oldies", 11}, {"Opera", 103}, {"Other", 12}, {"Polka", 75}, {"Polsk Punk", 134},
        {"Pop", 13}, {"Pop/Funk", 62}, {"Pop-Folk", 53}, {"Porn Groove", 109}, {"Power Ballad", 117},
        {"Pranks", 23}, {"Primus", 108}, {"Progressive Rock", 92}, {"Psychedelic", 67},
        {"Psychedelic Rock", 93}, {"Punk", 43}, {"Punk Rock", 121}, {"R&B", 14}, {"Rap", 15},
        {"Rave", 68}, {"Reggae", 16}, {"Retro", 76}, {"Revival", 87}, {"Rhythmic Soul", 118},
        {"Rock", 17}, {"Rock & Roll", 78}, {"Salsa", 143}, {"Samba", 114}, {"Satire", 110},
        {"Showtunes", 69}, {"Ska", 21}, {"Slow Jam", 111}, {"Slow Rock", 95}, {"Sonata", 105},
        {"Soul", 42}, {"Sound Clip", 37}, {"Soundtrack", 24}, {"Southern Rock", 56}, {"Space", 44},
        {"Speech", 101}, {"Swing", 83}, {"Symphonic Rock", 94}, {"Symphony", 106}, {"Synthpop", 147},
        {"Tango", 113}, {"Techno", 18}, {"Techno-Industrial", 51}, {"Terror", 130}, {"Thrash Metal", 144},
        {"Top 40", 60}, {"Trailer", 70}, {"Trance", 31}, {"Tribal", 72}, {"Trip-Hop", 27},
        {"Vocal", 28},
    }};
    return t;
}

int ID3GenreListIndex(int GenreNumber) {
    // Built once as the reverse of the table, genre number to list position; numbers absent from
    // the table keep -1.
    static const std::array<int, ID3GenreCount> index = [] {
        std::array<int, ID3GenreCount> a{};
        a.fill(-1);
        const auto& t = ID3GenreTable();
        for (int i = 0; i < ID3GenreCount; ++i) a[t[i].Number] = i;
        return a;
    }();
    // Out-of-range numbers give -1 instead of indexing outside the array.
    if (GenreNumber < 0 || GenreNumber >= ID3GenreCount) return -1;
    return index[GenreNumber];
}

// ---- editor texts --------------------------------------------------------------

std::string ID3ShownText(const std::string& Field) {
    // A text box ends at a zero byte; only blanks are trimmed, so zero padding
    // from other programs is cut here rather than by the trim.
    return Trim(Field.substr(0, Field.find('\0')));
}

// Cut at a whole character, then padded with blanks to exactly Width: "Hi" with width 4 gives "Hi
// ".
std::string ID3FixedText(const std::string& Text, size_t Width) {
    std::string t = CutAtCharacter(Text, Width);
    t.resize(Width, ' ');
    return t;
}

uint8_t ID3TrackFromText(const std::string& Text) {
    // Rounds half to even, so "2.5" gives 2 and "3.5" gives 4; a value outside 0..255, such as
    // "300", gives 0.
    double v = RoundHalfEven(ValClamped(Text));
    return v >= 0 && v <= 255 ? static_cast<uint8_t>(v) : 0;
}

// Always at least two digits: track 7 is shown as "07".
std::string ID3TrackText(uint8_t Track) { return Format(Track, "00"); }

// Only reading is registered with the decoders; writing and removing are called directly.
void InstallID3Module() { FormatDecoders.ReadID3Tag = &ReadID3V1Tag; }

} // namespace zv

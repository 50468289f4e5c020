/*
 * Converts line volumes between each control's own range and 0..MixerLevelMax, and reads and
 * writes the simulated mixer's text form. It also backs a Mixer with that text: each setter edits
 * a copy of the state and keeps it only after the whole file has been rewritten, so memory and
 * file agree. OpenMixer picks the simulated backend when ZENTAVO_MIXER starts with "sim:", and the
 * ALSA backend otherwise. PutMixerName packs a UTF-8 name into a caller's name buffer.
 */
#include "platform/audio/Mixer.h"
#include "platform/Env.h"
#include "platform/Paths.h"
#include "platform/VbNum.h"
#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>

namespace zv {

int32_t MixerLevelOf(const MixerLine& line) {
    // A line with no span maps to level 0. Otherwise, with range 0..100 and Volume 50,
    // 50*65535/100 = 32767.5 rounds half to even to 32768. The clamp keeps a volume outside the
    // range within 0..MixerLevelMax.
    if (line.VolumeMax <= line.VolumeMin) return 0;
    const double span = static_cast<double>(line.VolumeMax) - line.VolumeMin;
    const double v = RoundHalfEven((static_cast<double>(line.Volume) - line.VolumeMin) * MixerLevelMax / span);
    return static_cast<int32_t>(std::clamp(v, 0.0, static_cast<double>(MixerLevelMax)));
}

// Inverse of MixerLevelOf: with range 0..100, level 32768 gives 32768*100/65535 = 50.0007, which
// rounds to 50. Levels outside 0..MixerLevelMax are clamped first.
int32_t MixerVolumeFor(const MixerLine& line, int32_t level) {
    if (line.VolumeMax <= line.VolumeMin) return line.VolumeMin;
    level = std::clamp(level, 0, MixerLevelMax);
    const double span = static_cast<double>(line.VolumeMax) - line.VolumeMin;
    return static_cast<int32_t>(line.VolumeMin + RoundHalfEven(level * span / MixerLevelMax));
}

namespace {

// Stores the reason only when a target is given, and returns false so callers can write `return
// Fail(...)`.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// The whole string must be the number: "", "12x" and values outside int32_t are rejected, as is a
// leading '+', which from_chars does not accept.
bool ParseInt(const std::string& s, int32_t& out) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

// Text without the white space around it: a name kept a line end or a blank
// the file then loses, and read back as another name.
std::string TrimSpace(const std::string& s) {
    // Covers the blank and tab, newline, vertical tab, form feed and carriage return.
    auto space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    size_t a = 0, b = s.size();
    while (a < b && space(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && space(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// "playback|capture MIN MAX VOLUME MUTE NAME..."
bool ParseLine(std::istringstream& in, MixerLine& line, std::string& why) {
    // The fields are read as text so that "-" can be told apart from a number. MIN and MAX are
    // checked only when VOLUME is not "-".
    std::string min, max, vol, mute;
    if (!(in >> min >> max >> vol >> mute)) return Fail(&why, "too few fields");
    std::string name;
    // The rest of the line, inner blanks included, is the name; getline leaves the separating
    // blank on it, which is why it is trimmed.
    std::getline(in, name);
    name = TrimSpace(name);
    if (name.empty()) return Fail(&why, "no name");
    line.Name = name;
    if (vol != "-") {
        if (!ParseInt(min, line.VolumeMin) || !ParseInt(max, line.VolumeMax) || !ParseInt(vol, line.Volume))
            return Fail(&why, "volume is not a number");
        if (line.VolumeMin > line.VolumeMax || line.Volume < line.VolumeMin || line.Volume > line.VolumeMax)
            return Fail(&why, "volume outside its range");
        line.HasVolume = true;
    }
    if (mute != "-") {
        if (mute != "0" && mute != "1") return Fail(&why, "mute is not 0 or 1");
        line.HasMute = true;
        line.Muted = mute == "1";
    }
    return true;
}

void FormatLine(std::ostringstream& out, const char* kind, const MixerLine& l) {
    out << kind << ' ';
    if (l.HasVolume) out << l.VolumeMin << ' ' << l.VolumeMax << ' ' << l.Volume;
    else out << "- - -";
    // Fields are written in ParseLine's order, with the name last, so the output parses back to
    // the same line.
    out << ' ' << (l.HasMute ? (l.Muted ? "1" : "0") : "-") << ' ' << l.Name << '\n';
}

class SimulatedMixer : public Mixer {
public:
    SimulatedMixer(std::string path, SimulatedMixerState state) : Path(std::move(path)), State(std::move(state)) {}
    const std::vector<MixerLine>& PlaybackLines() const override { return State.Playback; }
    const std::vector<MixerLine>& CaptureLines() const override { return State.Capture; }
    int32_t CaptureSource() const override { return State.Source; }

    // The index is checked against the current capture list before anything is written. As a
    // result, -1 can be loaded from a file but cannot be set through this method.
    bool SetCaptureSource(int32_t index) override {
        if (index < 0 || index >= static_cast<int32_t>(State.Capture.size())) return false;
        return Change([&](SimulatedMixerState& s) { s.Source = index; return true; });
    }
    bool SetCaptureLevel(int32_t index, int32_t level) override { return SetLevel(&SimulatedMixerState::Capture, index, level); }
    bool SetPlaybackLevel(int32_t index, int32_t level) override { return SetLevel(&SimulatedMixerState::Playback, index, level); }
    bool SetPlaybackMute(int32_t index, bool muted) override { return SetMute(&SimulatedMixerState::Playback, index, muted); }
    bool SetCaptureMute(int32_t index, bool muted) override { return SetMute(&SimulatedMixerState::Capture, index, muted); }

private:
    // `list` selects the Playback or Capture vector inside the copy that Change hands over.
    bool SetMute(std::vector<MixerLine> SimulatedMixerState::*list, int32_t index, bool muted) {
        return Change([&](SimulatedMixerState& s) {
            std::vector<MixerLine>& lines = s.*list;
            if (index < 0 || index >= static_cast<int32_t>(lines.size()) || !lines[index].HasMute) return false;
            lines[index].Muted = muted;
            return true;
        });
    }
    bool SetLevel(std::vector<MixerLine> SimulatedMixerState::*list, int32_t index, int32_t level) {
        return Change([&](SimulatedMixerState& s) {
            std::vector<MixerLine>& lines = s.*list;
            if (index < 0 || index >= static_cast<int32_t>(lines.size()) || !lines[index].HasVolume) return false;
            // The level is stored converted back to the line's range. With range 0..100, level
            // 32767 becomes 50, which then reads back as 32768.
            lines[index].Volume = MixerVolumeFor(lines[index], level);
            return true;
        });
    }
    // Applies a change to a copy and keeps it only once the file holds it.
    template <class F> bool Change(F apply) {
        SimulatedMixerState next = State;
        if (!apply(next)) return false;
        // If the write fails, State is left untouched, so the object never reports a change the
        // file lacks.
        if (!WriteFileAtomic(Path, FormatSimulatedMixer(next))) return false;
        State = std::move(next);
        return true;
    }

    std::string Path;
    SimulatedMixerState State;
};

} // namespace

// The state is built in a local and assigned to `out` only on success. After an error, `out` is
// unchanged and `error` names the failing line.
bool ParseSimulatedMixer(const std::string& text, SimulatedMixerState& out, std::string* error) {
    SimulatedMixerState s;
    bool haveSource = false;
    int32_t source = -1;
    std::istringstream lines(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(lines, raw)) {
        ++lineNo;
        // Drops the CR of a CRLF line end.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::string t = Trim(raw);
        if (t.empty() || t[0] == '#') continue;
        std::istringstream in(t);
        std::string kind, why;
        in >> kind;
        if (kind == "playback" || kind == "capture") {
            MixerLine line;
            if (!ParseLine(in, line, why))
                return Fail(error, "Mixer file line " + std::to_string(lineNo) + ": " + why);
            (kind == "playback" ? s.Playback : s.Capture).push_back(std::move(line));
        } else if (kind == "source") {
            std::string v, rest;
            in >> v >> rest;
            // Rejects a second "source" line, a non-number, and any text after the index.
            if (haveSource || !ParseInt(v, source) || !rest.empty())
                return Fail(error, "Mixer file line " + std::to_string(lineNo) + ": bad source");
            haveSource = true;
        } else {
            return Fail(error, "Mixer file line " + std::to_string(lineNo) + ": unknown item \"" + kind + "\"");
        }
    }
    // Checked after all lines are read, so "source" may come before the capture lines it refers
    // to. -1 means no source.
    if (source < -1 || source >= static_cast<int32_t>(s.Capture.size()))
        return Fail(error, "Mixer file: recording source " + std::to_string(source) + " is not a capture line");
    s.Source = source;
    out = std::move(s);
    return true;
}

std::string FormatSimulatedMixer(const SimulatedMixerState& state) {
    std::ostringstream out;
    // Starts with '#', so the parser skips this line when reading it back.
    out << "# simulated mixer\n";
    for (const MixerLine& l : state.Playback) FormatLine(out, "playback", l);
    for (const MixerLine& l : state.Capture) FormatLine(out, "capture", l);
    out << "source " << state.Source << '\n';
    return out.str();
}

std::unique_ptr<Mixer> OpenSimulatedMixer(const std::string& path, std::string* error) {
    std::string text;
    // A read failure is reported here. A parse failure keeps the message ParseSimulatedMixer set.
    if (!ReadWholeFile(path, text)) {
        Fail(error, "Cannot read the mixer file " + path);
        return nullptr;
    }
    SimulatedMixerState state;
    if (!ParseSimulatedMixer(text, state, error)) return nullptr;
    return std::make_unique<SimulatedMixer>(path, std::move(state));
}

std::unique_ptr<Mixer> OpenMixer(std::string* error) {
    std::string name = EnvOr("ZENTAVO_MIXER", "");
    // rfind(..., 0) == 0 tests for the prefix. The rest of the string is the file path, and an
    // empty variable means the ALSA card "default".
    if (name.rfind("sim:", 0) == 0) return OpenSimulatedMixer(name.substr(4), error);
    return OpenAlsaMixer(name.empty() ? "default" : name, error);
}

char* PutMixerName(const std::string& s, char* to) {
    std::string out;
    // Units beyond MixerNameMax are dropped, so a surrogate pair can be cut in half at the limit.
    auto put = [&](uint32_t unit) {
        if (out.size() < MixerNameMax) out.push_back(static_cast<char>(unit & 0xFF));
    };
    size_t i = 0;
    while (i < s.size() && out.size() < MixerNameMax) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The sequence length comes from the lead byte: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is
        // 3 and 11110xxx is 4. A continuation byte or a byte of 0xF8 and up gives 0.
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
        // A sequence that would run past the end of the string counts as invalid.
        bool ok = len > 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            ok = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        // An invalid sequence stands for its first byte alone, and decoding resumes at the next
        // byte. For example, C3 A9 decodes to 0xE9, while a lone A9 stays 0xA9.
        if (!ok) {
            cp = c;
            i += 1;
        } else {
            i += len;
        }
        // A zero code point ends the name, like the first zero unit.
        if (cp == 0) break;
        // Code points above U+FFFF become a high and a low surrogate, each narrowed to its low
        // byte by put.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    // `to` needs room for up to MixerNameMax bytes plus the NUL. The returned pointer lets callers
    // pack names back to back.
    std::memcpy(to, out.data(), out.size());
    to[out.size()] = '\0';
    return to + out.size() + 1;
}

} // namespace zv

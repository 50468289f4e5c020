/*
 * Finds the capture and mixer function tables the recording windows call: each library is loaded
 * once, and every export is stored by name into its field, unless a test has installed a table of
 * its own. Mixer volumes are converted to slider percents and back, a NUL-separated name listing
 * is split into trimmed entries, and the message for a mixer that gives no list is composed. The
 * override pointers are not owned, so a table that is set must outlive every call that reads it.
 */
#include "record/RecordLibs.h"
#include "platform/DynLib.h"
#include "platform/Env.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "platform/audio/Mixer.h"
#include <initializer_list>
#include <memory>
#include <string>

namespace zv {

namespace {

const CaptureExports* CaptureOverride = nullptr;
const MixerExports* MixerOverride = nullptr;

// The library loaded once, then every export into its slot; a missing one is
// the old runtime's error.
struct Export {
    const char* Name;
    void** Slot;
};
// Pairs an export name with the address of a function-pointer field, so LoadExports can store the
// found symbol straight into that field.
template <class F> Export Slot(const char* name, F& fn) { return {name, reinterpret_cast<void**>(&fn)}; }

void LoadExports(DynLib& lib, const char* libName, std::initializer_list<Export> exports) {
    // The library is opened only while it is not loaded yet, so a retry after a missing export
    // reuses it; a failed open raises before any slot is filled.
    if (!lib.Loaded() && !lib.LoadProgramLibrary(libName))
        RaiseVbError(vbErrFileNotFound, std::string("File not found: ") + libName);
    for (const Export& e : exports) {
        *e.Slot = lib.Symbol(e.Name);
        if (!*e.Slot) RaiseVbError(453, std::string("Can't find DLL entry point ") + e.Name + " in " + libName);
    }
}

} // namespace

const CaptureExports& CaptureLib() {
    if (CaptureOverride) return *CaptureOverride;
    static DynLib lib;
    static CaptureExports t;
    // Exports first go into a local table that is copied over only after all of them resolved;
    // Service01 is loaded last, so while it is null the table is unfinished and the next call
    // tries again.
    if (!t.Service01) {
        CaptureExports b;
        LoadExports(lib, "KorvantaService3",
                    {Slot("Service02", b.Service02), Slot("Service03", b.Service03), Slot("Service04", b.Service04),
                     Slot("Service05", b.Service05), Slot("Service07", b.Service07), Slot("Service09", b.Service09),
                     Slot("Service09a", b.Service09a), Slot("Service10", b.Service10), Slot("Service10a", b.Service10a),
                     Slot("Service11", b.Service11), Slot("Service12", b.Service12), Slot("Service01", b.Service01)});
        t = b;
    }
    return t;
}

const MixerExports& MixerLib() {
    if (MixerOverride) return *MixerOverride;
    static DynLib lib;
    static MixerExports t;
    if (!t.Service21) {
        MixerExports b;
        LoadExports(lib, "KorvantaService6",
                    {Slot("Service22", b.Service22), Slot("Service24", b.Service24), Slot("Service25", b.Service25),
                     Slot("Service26", b.Service26), Slot("Service21", b.Service21)});
        t = b;
    }
    return t;
}

// Halves round to even: slider 50 gives 50/100 x 65535 = 32767.5, stored as 32768, and 32768 reads
// back as 50.
int32_t SliderOfMixerLevel(int32_t volume) { return CLngClamp(RoundHalfEven(volume / 65535.0 * 100)); }
int32_t MixerLevelOfSlider(int32_t percent) { return CLngClamp(RoundHalfEven(percent / 100.0 * 65535)); }

std::vector<std::string> MixerNameList(const std::vector<char>& names, int32_t count) {
    std::vector<std::string> out;
    size_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        std::string n;
        while (at < names.size() && names[at] != '\0') n += names[at++];
        // Steps past the NUL; when the buffer ends before count names, each further entry is
        // empty, so there are count entries for any count above zero.
        ++at;
        out.push_back(Trim(n));
    }
    return out;
}

std::string MixerMissingText(bool recording, const std::string& loadError) {
    const std::string chosen = EnvOr("ZENTAVO_MIXER", "");
    std::string why = loadError;
    if (why.empty()) {
        // With no load error the mixer is opened to find the reason; if it opens and has lines of
        // the kind asked for, the reason given is that it could not be read.
        const std::unique_ptr<Mixer> m = OpenMixer(&why);
        if (m && recording && m->CaptureLines().empty()) why = "it has no recording sources";
        else if (m && !recording && m->PlaybackLines().empty()) why = "it has no playback lines";
        else if (m) why = "it could not be read";
    }
    const std::string CRLF = "\r\n";
    return std::string(recording ? "There are no recording sources to choose from." : "There is no mixer to show.") +
           CRLF + "Mixer \"" + (chosen.empty() ? "default" : chosen) + "\": " + why + "." + CRLF + CRLF +
           "The mixer is the ALSA card that ZENTAVO_MIXER names" +
           (chosen.empty() ? CRLF + "(not set, so \"default\")" : std::string()) + "." + CRLF +
           "Start Zentavo with another card, for example with" + CRLF +
           "ZENTAVO_MIXER=hw:0 (\"aplay -l\" lists the cards).";
}

void SetCaptureExports(const CaptureExports* exports) { CaptureOverride = exports; }
void SetMixerExports(const MixerExports* exports) { MixerOverride = exports; }

} // namespace zv

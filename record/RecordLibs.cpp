#include "record/RecordLibs.h"
#include "platform/DynLib.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include <string>

namespace zv {

namespace {

const CaptureExports* CaptureOverride = nullptr;
const MixerExports* MixerOverride = nullptr;

template <class F> void Bind(const DynLib& lib, const char* libName, const char* name, F& fn) {
    fn = lib.Fn<F>(name);
    if (!fn) RaiseVbError(453, std::string("Can't find DLL entry point ") + name + " in " + libName);
}

void Load(DynLib& lib, const char* name) {
    if (!lib.Loaded() && !lib.LoadProgramLibrary(name))
        RaiseVbError(vbErrFileNotFound, std::string("File not found: ") + name);
}

} // namespace

const CaptureExports& CaptureLib() {
    if (CaptureOverride) return *CaptureOverride;
    static DynLib lib;
    static CaptureExports t;
    if (!t.Service01) {
        constexpr const char* n = "KorvantaService3";
        Load(lib, n);
        CaptureExports b;
        Bind(lib, n, "Service02", b.Service02);
        Bind(lib, n, "Service03", b.Service03);
        Bind(lib, n, "Service04", b.Service04);
        Bind(lib, n, "Service05", b.Service05);
        Bind(lib, n, "Service07", b.Service07);
        Bind(lib, n, "Service09", b.Service09);
        Bind(lib, n, "Service09a", b.Service09a);
        Bind(lib, n, "Service10", b.Service10);
        Bind(lib, n, "Service10a", b.Service10a);
        Bind(lib, n, "Service11", b.Service11);
        Bind(lib, n, "Service01", b.Service01);
        t = b;
    }
    return t;
}

const MixerExports& MixerLib() {
    if (MixerOverride) return *MixerOverride;
    static DynLib lib;
    static MixerExports t;
    if (!t.Service21) {
        constexpr const char* n = "KorvantaService6";
        Load(lib, n);
        MixerExports b;
        Bind(lib, n, "Service22", b.Service22);
        Bind(lib, n, "Service24", b.Service24);
        Bind(lib, n, "Service25", b.Service25);
        Bind(lib, n, "Service26", b.Service26);
        Bind(lib, n, "Service21", b.Service21);
        t = b;
    }
    return t;
}

int32_t SliderOfMixerLevel(int32_t volume) { return CLngClamp(RoundHalfEven(volume / 65535.0 * 100)); }
int32_t MixerLevelOfSlider(int32_t percent) { return CLngClamp(RoundHalfEven(percent / 100.0 * 65535)); }

std::vector<std::string> MixerNameList(const std::vector<char>& names, int32_t count) {
    std::vector<std::string> out;
    size_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        std::string n;
        while (at < names.size() && names[at] != '\0') n += names[at++];
        ++at;
        out.push_back(Trim(n));
    }
    return out;
}

void SetCaptureExports(const CaptureExports* exports) { CaptureOverride = exports; }
void SetMixerExports(const MixerExports* exports) { MixerOverride = exports; }

} // namespace zv

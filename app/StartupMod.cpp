#include "app/StartupMod.h"
#include "app/AppGlobals.h"
#include "app/DirectXMod.h"
#include "app/FileHelpers.h"
#include "app/Settings.h"
#include "app/TakeNotes.h"
#include "formats/OpenAudioMod.h"
#include "platform/Dialogs.h"
#include "platform/DynLib.h"
#include "platform/Env.h"
#include "platform/InstanceLock.h"
#include "platform/FileReplacer.h"
#include "platform/Paths.h"
#include "platform/RunFolders.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {

namespace {
InstanceLock g_instanceLock;
FolderLock g_runFolderLock;   // held on the run folder for the life of the run

} // namespace

bool InitCommonControlClasses() { return true; }

void RunCoreStartupSteps() {
    InitAppPaths();
    CreateWorkFolder();
    ReadStartupSettings();
    CreateTempFolders();
    TakeInstanceLock();
    RecordMemoryStatus();
    DetectDirectX();
    LoadColorScheme();
    LoadScaleSettings();
}

std::string ResolveProgramFolder() {
    std::string home = EnvOr("ZENTAVO_HOME", "");
    if (!home.empty()) return AbsolutePath(home);
    std::string exe = ExecutableFolder();
    if (WritableDirectory(exe)) return exe;
    std::string data = EnvOr("XDG_DATA_HOME", EnvOr("HOME", "/tmp") + "/.local/share");
    return JoinPath(data, ProgramName);
}

void InitAppPaths() {
    AppPath = ResolveProgramFolder();
    if (!IsDirectory(AppPath) && !MakeDirectory(AppPath)) RaiseVbError(vbErrPathNotFound, "Path not found: " + AppPath);
    std::string t = EnvOr("TMPDIR", "/tmp");
    while (t.size() > 1 && t.back() == '/') t.pop_back();
    SysTempDir = t;
    if (Trim(SysTempDir).empty() || !IsDirectory(SysTempDir) || IsRegularFile(SysTempDir)) SysTempDir = AppPath;
}

void CreateWorkFolder() {
    std::string work = JoinPath(AppPath, "Work");
    if (!IsDirectory(work) && !MakeDirectory(work)) RaiseVbError(vbErrPathNotFound, "Path not found: " + work);
}

void ReadStartupSettings() {
    DefaultChannels = ReadSettingChoice("Format", "Channel", "2", {1, 2}, 1);
    DefaultBits = ReadSettingChoice("Format", "Bits", "16", {8, 16}, 16);
    DefaultSamplingRate = ReadSettingChoice("Format", "SamplingRate", "44100", {11025, 22050, 44100}, 44100);
    LastWaveDir = ReadSetting("Path", "Last Wave Dir", JoinPath(AppPath, "Work"));
    LastPartSaveDir = LastWaveDir;
    LoopOn = ReadSettingChoice("Setting", "LoopOn", "0", {0, 1}, 0) == 1;
    QuickPlay = ReadSettingChoice("Setting", "QuickPlay", "1", {0, 1}, 0) == 1;
    ShowNewUserGuide = ReadSettingChoice("General", "ShowNewUserGuide", "1", {0, 1}, 1) == 1;
    UndoOptionON = ReadSettingChoice("General", "UndoOptionON", "1", {0, 1}, 1) == 1;
    TempoFor = ReadSettingSingle("Setting", "TempoFor", "1", 0.1f, 2.0f, 1.0f);
    TempoRev = ReadSettingSingle("Setting", "TempoRev", "1", 0.1f, 2.0f, 1.0f);
    GearFactor = 1.0f;
    CoarseGear = 1.0f;
    FineGear = 1.0f;
    ShowHhmmss = ReadSettingChoice("General", "ShowHhmmss", "1", {0, 1}, 1);
    BmStyle = ReadSettingNumber("General", "BmStyle", "2", 0, 2);
    BmRemarkVis = ReadSettingBool("General", "BmRemarkVis", "0");
    FrqScaleVisible = ReadSettingBool("General", "FrqScaleVisible", "1");
    GridShowOnScreen = ReadSettingBool("General", "GridShowOnScreen", "1");
    ToolButtonsUseSize = ReadSettingChoice("General", "ToolButtonsUseSize", "2", {1, 2}, 2);
    DisplayYHeightOption = ReadSettingNumber("General", "DisplayYHeightOption", "0", 0, 2);
    DisplayYHeightDbVal = ReadSettingNumber("General", "DisplayYHeightDbVal", "100", 20, 100);
    DisplayYHeightFactor = DisplayYHeightDbVal / std::log(10.0);
    NoiseSampleSize = ReadSettingNumber("General", "NoiseSampleSize", "2", 1, 3);
}

std::string TempRootFor(const std::string& tmpDir0) {
    std::string root = tmpDir0;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (!IsDirectory(root)) root = SysTempDir;
    // One per-version folder for each user of a shared temporary root.
    return JoinPath(root, std::string("KvWe") + VersionText + "-" + std::to_string(::geteuid()));
}

namespace {

// This user's own cache folder: $XDG_CACHE_HOME, else ~/.cache.
std::string UserCacheFolder() {
    const std::string xdg = EnvOr("XDG_CACHE_HOME", "");
    if (!xdg.empty() && xdg[0] == '/') return xdg;
    std::string home = EnvOr("HOME", "");
    if (home.empty())
        if (const struct passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) home = pw->pw_dir;
    return home.empty() ? std::string() : JoinPath(home, ".cache");
}

// Makes the per-version folder under the user's cache folder, its parents
// closed to others as it is: 0 or an errno value.
int MakeCacheTempRoot(const std::string& own) {
    const std::string cache = FolderPart(FolderPart(own));
    if (!IsDirectory(cache)) {
        std::error_code ec;
        std::filesystem::create_directories(cache, ec);
        if (ec) return ec.value();
        ::chmod(cache.c_str(), 0700);
    }
    const int err = MakePrivateFolder(FolderPart(own));
    return err ? err : MakePrivateFolder(own);
}

} // namespace

std::string CacheTempRoot() {
    const std::string cache = UserCacheFolder();
    if (cache.empty()) return {};
    return JoinPath(JoinPath(cache, ProgramName), std::string("KvWe") + VersionText);
}

std::string PrivateTempRoot(const std::string& first, bool create) {
    constexpr int Names = 100;
    int err = 0;
    // A name someone else holds moves us on to a numbered one.
    for (int i = 1; i <= Names; ++i) {
        std::string name = i == 1 ? first : first + "-" + std::to_string(i);
        if (!create) {
            if (IsPrivateFolder(name)) return name;
            continue;
        }
        err = MakePrivateFolder(name);
        if (err == 0) return name;
        if (err != EPERM) break;
    }
    // Every name taken by others (or the shared folder refusing us): the
    // user's own cache folder, which no one else can plant names in.
    const std::string own = CacheTempRoot();
    if (!create) return IsPrivateFolder(own) ? own : first;
    const int ownErr = own.empty() ? ENOENT : MakeCacheTempRoot(own);
    if (ownErr == 0) return own;
    const std::string shared = err == EPERM ? first + " and " + first + "-2 to -" + std::to_string(Names) +
                                                  " are held by others"
                                            : first + " could not be made (" + std::strerror(err) + ")";
    const std::string fallback = own.empty() ? "there is no home folder for a cache folder"
                                             : own + " could not be made either (" + std::strerror(ownErr) + ")";
    RaiseVbError(FileErrorNumber(ownErr), VbErrorText(FileErrorNumber(ownErr)) +
                                              ": no temporary folder of this user's could be made: " + shared +
                                              ", and " + fallback + ".");
}

void CreateTempFolders() {
    WriteSetting("General", "InstalledPath", AppPath);
    TempRoot = PrivateTempRoot(TempRootFor(ReadSetting("General", "TmpDir0", SysTempDir)), true);
    WriteSetting("General", "FreeHardDisk", std::to_string(GetFreeDiskSpace()));
    SessionTempDir = MakeSessionTempFolder();
    // A save's stand-in beside its target is noted here before it has its name.
    NoteStandInsIn(SessionTempDir);
    // Run folders of this user's runs that are gone (killed, crashed) go now:
    // first what a save killed at its rename left beside its target, by the
    // notes there, then a take one was recording comes into this run's folder,
    // to be offered.
    SweepStaleRunFolders(TempRoot, "kv", [](const std::string& stale) {
        RemoveNotedStandIns(stale);
        return ClaimTakes(stale);
    });
}

std::string MakeSessionTempFolder() {
    // Made exclusively and locked for the life of the run, so two runs never
    // share a folder and a sweep never takes a living run's.
    errno = 0;
    std::string name = MakeLockedRunFolder(TempRoot, "kv", CLngClamp(Clock().SecondsSinceMidnight()), g_runFolderLock);
    if (name.empty()) RaiseFileError(errno ? errno : EACCES, TempRoot);   // a full disk says so
    return name;
}

int32_t MemoryBudgetFor(int64_t total) {
    if (total < 0 || total > 2147483647) total = 2147483647;
    double t = static_cast<double>(total);
    double b;
    if (t < 33000000.0) b = t * 0.66 * 0.5;
    else if (t < 66500000.0) b = t * 0.5 * 0.5;
    else if (t < 157000000.0) b = t * 0.33 * 0.5;
    else b = std::min(t * 0.25 * 0.5, 67108864.0);
    int32_t budget = CLngClamp(b);
    return budget < 10000000 ? 10000000 : budget;
}

void RecordMemoryStatus() {
    MemoryStatus m = MemoryInfo().Query();
    // The old query gave a signed 32-bit total; 2 GiB or more counted as the maximum.
    int64_t total = m.TotalPhys >= 2147483648ULL ? 2147483647 : static_cast<int64_t>(m.TotalPhys);
    WriteSetting("General", "PhyMemorySz", std::to_string(total));
    WriteSetting("General", "PhyMemoryLoad", std::to_string(m.LoadPercent));
    MemoryBudget = MemoryBudgetFor(total);
}

void LoadScaleSettings() {
    static const float steps[36] = {5400, 3600, 2400, 1800, 1200, 900, 600, 480, 300, 180, 120, 90,
                                    60,   40,   30,   20,   15,   10,  8,   5,   3,   2,   1.5f, 1,
                                    0.75f, 0.5f, 0.3f, 0.2f, 0.15f, 0.1f, 0.075f, 0.05f, 0.03f, 0.02f, 0.015f, 0.01f};
    for (int i = 0; i < 36; ++i) ScaleStepTable[i] = steps[i];
    ScaleUsed = ReadSettingNumber("Play", "ScaleUsed", "0") <= 5;
}

bool TakeInstanceLock() {
    PrevInstance = g_instanceLock.Acquire(JoinPath(TempRoot, "Zentavo.lock"));
    return PrevInstance;
}

void ReleaseInstanceLock() { g_instanceLock.Release(); }

void RemoveTempFolders() {
    NoteStandInsIn({});
    if (!SessionTempDir.empty() && IsDirectory(SessionTempDir)) {
        // A take left unsettled stays with its note for the next start to
        // offer, and with it the run folder; a take folder whose take was
        // opened or declined goes.
        const std::vector<std::string> kept = NotedTakeFiles(SessionTempDir);
        auto isKept = [&](const std::string& f) { return std::find(kept.begin(), kept.end(), f) != kept.end(); };
        for (const std::string& folder : SettledTakeFolders(SessionTempDir)) {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
        bool failed = false;
        for (const auto& f : ListFiles(SessionTempDir))
            if (!isKept(f) && PathInside(f, SessionTempDir) && !RemoveFile(f)) failed = true;
        if (!failed && ListFiles(SessionTempDir).size() > kept.size()) Clock().SleepMs(200);
        RemoveDirectory(SessionTempDir);
    }
    g_runFolderLock.Release();
    std::string root = PrivateTempRoot(TempRootFor(ReadSetting("General", "TmpDir0", SysTempDir)), false);
    if (!PrevInstance) {
        DynLib lib;
        if (lib.LoadProgramLibrary("KorvantaService0")) {
            using Fn = int32_t (*)(const char*, int32_t);
            if (auto f = lib.Fn<Fn>("Service01")) f(root.c_str(), static_cast<int32_t>(root.size()));
        }
    }
}

std::string CommandLineFileToOpen(const std::string& commandLine) {
    auto refuse = [&]() {
        MsgBox("Command line string is not a wave file name to open\r\n" + commandLine, vbOKOnly);
        return std::string();
    };
    std::string s = Trim(commandLine);
    bool quoted = !s.empty() && s[0] == '"';
    if (quoted) {
        s[0] = ' ';
        if (s.size() > 1 && s.back() == '"') s.back() = ' ';
        else {
            size_t q = s.find('"');
            if (q == std::string::npos) return refuse();
            s = s.substr(0, q);
        }
    } else if (!FileExists(s)) {
        size_t b = s.find(' ');
        if (b == std::string::npos) return refuse();
        s = s.substr(0, b);
    }
    s = Trim(s);
    if (!FileExists(s) || NamePart(s).empty() || !IsOpenableAudioExtension(s)) return refuse();
    return AbsolutePath(s);
}

} // namespace zv

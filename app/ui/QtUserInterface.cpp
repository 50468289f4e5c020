/*
 * Fulfils the core's user-interface contract by forwarding each call to the program's window
 * functions, settings file, status line and play globals. The constructor records whichever
 * entry-form host was installed and then installs this object. The destructor puts the recorded
 * host back only while this object is still the installed one. Message boxes and file dialogs go
 * through Messages, which points at the member Qt when no seam is given.
 */
#include "app/ui/QtUserInterface.h"
#include "app/Settings.h"
#include "app/ui/DsPlayClass.h"
#include "bookmarks/BokMrkEdtFrm.h"
#include "dsp/ui/SelConfFrm.h"
#include "formats/ui/EncChoseAppFrm.h"
#include "formats/ui/LoadRawFrm.h"
#include "formats/ui/Mp3ParamFrm.h"
#include "formats/ui/ProgramWaitFrm.h"
#include "formats/ui/WmaParamFrm.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/ProgressBarClass.h"
#include "platform/VbError.h"
#include "platform/qt/MousePointer.h"
#include "storage/ui/ChkDskSpcFrm.h"
#include "storage/ui/UndoClearFrm.h"
#include "view/KvWavBoxClass.h"

namespace zv {

// PreviousHost is read in the initializer list, before the body replaces the host, so it holds the
// earlier host rather than this object.
QtUserInterface::QtUserInterface(IDialogs* messages)
    : Messages(messages ? messages : &Qt), PreviousHost(InstalledEntryFormHost()) {
    SetEntryFormHost(this);
}

QtUserInterface::~QtUserInterface() {
    // If another host was installed after this one, that host stays in place instead of being
    // overwritten with a stale pointer.
    if (InstalledEntryFormHost() == this) SetEntryFormHost(PreviousHost);
}

// The zv:: qualification reaches the global progress bar; unqualified, the name would find this
// member function.
IProgressBar* QtUserInterface::ProgressBar() { return zv::ProgressBar; }

void QtUserInterface::BusyPointer(bool busy) { SetScreenMousePointer(busy ? vbHourglass : vbDefault); }

void QtUserInterface::ShowRecentFiles(const std::array<std::string, 6>& entries) {
    if (MotherForm) MotherForm->ApplyRecentFiles(entries);
}

std::unique_ptr<IKvWavBox> QtUserInterface::NewViewObject(int32_t FileNo) {
    return std::make_unique<KvWavBoxClass>(FileNo);
}

void QtUserInterface::ReleasePlayingFiles() {
    try {
        // With no PlayObj nothing is released and no error can arise.
        if (PlayObj) PlayObj->ReleasePlayingFiles(true);
    } catch (const VbError&) {
        // A server that is gone holds no files.
    }
}

bool QtUserInterface::WaitForProgram(RunningProgram& program, const std::string& what) {
    return WaitForProgramWindow(program, what);
}

bool QtUserInterface::WaitWithWindowsAlive(const std::string& what, const std::string& cancels,
                                           const std::function<bool(int ms)>& done,
                                           const std::function<double()>& progress) {
    // Qualified so the call reaches the free function; the unqualified name would resolve to this
    // member and recurse. The same holds for AskRawFormat, ReadSetting, WriteSetting and
    // ShowStatusText below.
    return zv::WaitWithWindowsAlive(what, cancels, done, progress);
}

SelConfAnswer QtUserInterface::AskSelConf(const SelConfRequest& req) { return AskSelConfWindow(req); }
int32_t QtUserInterface::AskBookmarkAddOrReplace(const std::string& message) {
    return AskBookmarkAddOrReplaceWindow(message);
}
bool QtUserInterface::AskRawFormat(RawFormatChoice& choice) { return zv::AskRawFormat(choice); }
bool QtUserInterface::AskMp3Params(int32_t Freq, int32_t& BitRate, int32_t& StereoMode) {
    return AskMp3ParamsWindow(Freq, BitRate, StereoMode);
}
bool QtUserInterface::AskWmaBitRate(int32_t Freq, int32_t Channels, int32_t& BitRate) {
    return AskWmaParamsWindow(Freq, Channels, BitRate);
}
void QtUserInterface::AskEncoderProgram(int32_t WhichEncoder) { ShowEncChoseAppFrm(WhichEncoder); }
int32_t QtUserInterface::AskUndoClear(const std::vector<UndoClearItem>& items, int32_t& SelectedStep) {
    return AskUndoClearWindow(items, SelectedStep);
}
void QtUserInterface::AskDiskSpace(DiskSpaceFigures& figures) { AskDiskSpaceWindow(figures); }

std::string QtUserInterface::ReadSetting(const std::string& section, const std::string& key, const std::string& def) {
    return zv::ReadSetting(section, key, def);
}
void QtUserInterface::WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
    zv::WriteSetting(section, key, value);
}
void QtUserInterface::ShowStatusText(const std::string& text) { zv::ShowStatusText(text); }
void QtUserInterface::PlayPreview(const PreviewWave& wave) { PlayPreviewWave(wave); }
void QtUserInterface::StopPreview() {
    // While SoundDriverState is 0, no Stop command is sent.
    if (SoundDriverState != 0) PlayCommand(PlayAction::Stop);
}

} // namespace zv

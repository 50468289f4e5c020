#pragma once
#include <atomic>
// The one stand-in for the user interface in tests: message boxes, input
// boxes, file dialogs and pop-up menus go to its script; the progress bar is
// the one the test sets (none by default); the busy pointer, the recent-file
// menu and the server's release are recorded; each window question is
// answered by the function the test sets, or else as headless.
#include "app/UserInterface.h"
#include "storage/FileRecords.h"
#include <functional>
#include <vector>

namespace zvtest {

// A progress bar that keeps its value, visibility, colour and every value written.
class RecordingProgressBar : public zv::IProgressBar {
public:
    bool MakeVisible() override { return Visible; }
    void MakeVisible(bool v) override { Visible = v; }
    int32_t ProgressBarColor() override { return Color; }
    void ProgressBarColor(int32_t c) override { Color = c; }
    void CurrentProgress(float v) override {
        Value = v;
        Writes.push_back(v);
    }
    float CurrentProgress() override { return Value; }
    float Value = 0.0f;
    bool Visible = false;
    int32_t Color = 0;
    std::vector<float> Writes;
};

class FakeUserInterface : public zv::IUserInterface {
public:
    zv::ScriptedDialogs Script;
    zv::IProgressBar* Progress = nullptr;
    RecordingProgressBar Bar;   // a bar at hand: set Progress = &Bar
    std::vector<bool> BusyPointers;
    std::vector<std::array<std::string, 6>> RecentFiles;
    int Releases = 0;
    std::vector<std::string> ProgramsRun;   // what each outside program waited for was said to do
    std::vector<std::string> Waits;         // what each wait with the windows alive was said to be for
    std::function<void(const std::string& what)> WaitBegins;
    std::atomic<int> WaitingNow{0};         // waits with the windows alive under way

    std::function<std::unique_ptr<zv::IKvWavBox>(int32_t FileNo)> ViewObject;
    std::function<zv::SelConfAnswer(const zv::SelConfRequest&)> SelConf;
    std::function<int32_t(const std::string& message)> BookmarkAddOrReplace;
    std::function<bool(zv::RawFormatChoice&)> RawFormat;
    std::function<bool(int32_t Freq, int32_t& BitRate, int32_t& StereoMode)> Mp3Params;
    std::function<bool(int32_t Freq, int32_t Channels, int32_t& BitRate)> WmaBitRate;
    std::function<void(int32_t WhichEncoder)> EncoderProgram;
    std::function<int32_t(const std::vector<zv::UndoClearItem>&, int32_t& SelectedStep)> UndoClear;
    std::function<void(zv::DiskSpaceFigures&)> DiskSpace;

    zv::IProgressBar* ProgressBar() override { return Progress; }
    void BusyPointer(bool busy) override { BusyPointers.push_back(busy); }
    void ShowRecentFiles(const std::array<std::string, 6>& entries) override { RecentFiles.push_back(entries); }
    std::unique_ptr<zv::IKvWavBox> NewViewObject(int32_t FileNo) override {
        return ViewObject ? ViewObject(FileNo) : IUserInterface::NewViewObject(FileNo);
    }
    void ReleasePlayingFiles() override { ++Releases; }
    bool WaitForProgram(zv::RunningProgram& program, const std::string& what) override {
        ProgramsRun.push_back(what);
        return IUserInterface::WaitForProgram(program, what);
    }
    bool WaitWithWindowsAlive(const std::string& what, const std::string& cancels,
                              const std::function<bool(int ms)>& done, const std::function<double()>& progress) override {
        Waits.push_back(what);
        if (WaitBegins) WaitBegins(what);
        ++WaitingNow;
        const bool waited = IUserInterface::WaitWithWindowsAlive(what, cancels, done, progress);
        --WaitingNow;
        return waited;
    }

    zv::SelConfAnswer AskSelConf(const zv::SelConfRequest& req) override {
        return SelConf ? SelConf(req) : IUserInterface::AskSelConf(req);
    }
    int32_t AskBookmarkAddOrReplace(const std::string& message) override {
        return BookmarkAddOrReplace ? BookmarkAddOrReplace(message) : IUserInterface::AskBookmarkAddOrReplace(message);
    }
    bool AskRawFormat(zv::RawFormatChoice& choice) override {
        return RawFormat ? RawFormat(choice) : IUserInterface::AskRawFormat(choice);
    }
    bool AskMp3Params(int32_t Freq, int32_t& BitRate, int32_t& StereoMode) override {
        return Mp3Params ? Mp3Params(Freq, BitRate, StereoMode) : IUserInterface::AskMp3Params(Freq, BitRate, StereoMode);
    }
    bool AskWmaBitRate(int32_t Freq, int32_t Channels, int32_t& BitRate) override {
        return WmaBitRate ? WmaBitRate(Freq, Channels, BitRate) : IUserInterface::AskWmaBitRate(Freq, Channels, BitRate);
    }
    void AskEncoderProgram(int32_t WhichEncoder) override {
        if (EncoderProgram) EncoderProgram(WhichEncoder);
        else IUserInterface::AskEncoderProgram(WhichEncoder);
    }
    int32_t AskUndoClear(const std::vector<zv::UndoClearItem>& items, int32_t& SelectedStep) override {
        return UndoClear ? UndoClear(items, SelectedStep) : IUserInterface::AskUndoClear(items, SelectedStep);
    }
    void AskDiskSpace(zv::DiskSpaceFigures& figures) override {
        if (DiskSpace) DiskSpace(figures);
        else IUserInterface::AskDiskSpace(figures);
    }

protected:
    zv::IDialogs& MessageSeam() override { return Script; }
};

} // namespace zvtest

#pragma once
// The core's user interface shown with the program's windows: message boxes
// and file dialogs (Qt's, or another message seam given at construction, as
// tests give a script), the main window's progress bar and recent-file menu,
// the busy pointer, the editor's view objects, the playback server's files,
// and each question in its window. It is also what the parameter windows' kit
// needs of the program (settings file, status line, play dispatcher), installed
// for its life.
#include "app/UserInterface.h"
#include "platform/qt/EntryForm.h"
#include "platform/qt/QtDialogs.h"

namespace zv {

class QtUserInterface : public IUserInterface, public IEntryFormHost {
public:
    // messages: the seam that shows message boxes and file dialogs (nullptr: Qt's).
    explicit QtUserInterface(IDialogs* messages = nullptr);
    ~QtUserInterface() override;
    QtUserInterface(const QtUserInterface&) = delete;
    QtUserInterface& operator=(const QtUserInterface&) = delete;

    IProgressBar* ProgressBar() override;
    void BusyPointer(bool busy) override;
    void ShowRecentFiles(const std::array<std::string, 6>& entries) override;
    std::unique_ptr<IKvWavBox> NewViewObject(int32_t FileNo) override;
    void ReleasePlayingFiles() override;
    bool WaitForProgram(RunningProgram& program, const std::string& what) override;
    bool WaitWithWindowsAlive(const std::string& what, const std::string& cancels,
                              const std::function<bool(int ms)>& done, const std::function<double()>& progress) override;

    SelConfAnswer AskSelConf(const SelConfRequest& req) override;
    int32_t AskBookmarkAddOrReplace(const std::string& message) override;
    bool AskRawFormat(RawFormatChoice& choice) override;
    bool AskMp3Params(int32_t Freq, int32_t& BitRate, int32_t& StereoMode) override;
    bool AskWmaBitRate(int32_t Freq, int32_t Channels, int32_t& BitRate) override;
    void AskEncoderProgram(int32_t WhichEncoder) override;
    int32_t AskUndoClear(const std::vector<UndoClearItem>& items, int32_t& SelectedStep) override;
    void AskDiskSpace(DiskSpaceFigures& figures) override;

    std::string ReadSetting(const std::string& section, const std::string& key, const std::string& def) override;
    void WriteSetting(const std::string& section, const std::string& key, const std::string& value) override;
    void ShowStatusText(const std::string& text) override;
    void PlayPreview(const PreviewWave& wave) override;
    void StopPreview() override;

protected:
    IDialogs& MessageSeam() override { return *Messages; }

private:
    QtDialogs Qt;
    IDialogs* Messages;
    IEntryFormHost* PreviousHost;
};

} // namespace zv

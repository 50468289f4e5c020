#pragma once
// The recording window that records through the capture library: the
// library's capture buffer runs all the time the window is open, a 50 ms tick
// reads its counters and peaks, paints the meters and applies the recording
// rules (stop after a duration, silence switch/stop/pause, continue when not
// silent, start at a clock time); hot keys request silences and bookmarks;
// Done inserts the take at the insert position (or splits it into new files)
// as one undoable step, Cancel drops it. Its "Source:" panel chooses the
// recording source and level through the mixer library.
//
// One window object lives for the whole run; the Record command loads it
// (Form_Load), prepares it (InitilizeForm, InitilizeDriver) and shows it;
// closing unloads it (options written back, capture shut down, the main
// window handed back) and the next Record loads it afresh.
#include "record/RecordOptions.h"
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;

namespace zv {

class PictureBox;

// The library's recording state, read every tick.
enum class RecordState : int32_t { NotCapturing = 0, Ready = 1, Recording = 2, Paused = 3 };

// Why the window closes.
enum class UnloadMode : int32_t { CloseBox = 0, Program = 1, SystemShutdown = 2, TaskManager = 3 };

class RecdDx9_Frm : public QWidget {
    Q_OBJECT
public:
    explicit RecdDx9_Frm(QWidget* parent = nullptr);
    ~RecdDx9_Frm() override;

    // ---- what the Record command calls --------------------------------------------
    void Form_Load();
    bool Loaded() const { return IsLoaded; }
    bool InitilizeForm();
    bool InitilizeDriver();
    // Closes the window from code (Done, Cancel, a failed preparation).
    void Unload();

    // ---- controls -------------------------------------------------------------------------
    PictureBox* RecShowLPic = nullptr;
    PictureBox* RecShowRPic = nullptr;
    std::array<QLabel*, 3> LabelLR{};   // 1 "L", 2 "R"
    QLabel* SilenArrowImg = nullptr;
    QLabel* Image1 = nullptr;
    QGroupBox* SrcFrame = nullptr;
    QGroupBox* AdvFrame = nullptr;
    QGroupBox* CaptureFrame = nullptr;
    QWidget* DoneBtnFramPic = nullptr;
    QComboBox* MixerRecSrcCmb = nullptr;
    QSlider* MixerRecVolSlider = nullptr;
    QLabel* Fmt_Lbl = nullptr;
    QLabel* FmtSup_Lbl = nullptr;
    QSlider* CapBufSizSlid = nullptr;
    QCheckBox* StartRecAtChk = nullptr;
    QCheckBox* StopAftRecChk = nullptr;
    QCheckBox* SwitchIfSilenChk = nullptr;
    QCheckBox* StopIfSilenChk = nullptr;
    QCheckBox* PauseIfSilenChk = nullptr;
    QCheckBox* ContnIfNoSilenChk = nullptr;
    QLineEdit* StartRecAtTxt = nullptr;
    QLineEdit* StopAftRecTxt = nullptr;
    QLineEdit* SwitchIfSilenTxt = nullptr;
    QLineEdit* StopIfSilenTxt = nullptr;
    QLineEdit* PauseIfSilenTxt = nullptr;
    QSlider* SilenthresSlider = nullptr;
    QPushButton* MoreOpnsBtn = nullptr;
    std::array<QLabel*, 2> Dur_Lbl{};   // 0 recorded, 1 elapsed
    QLabel* InsertLbl = nullptr;
    QLabel* SwitchFilesLbl = nullptr;
    QLabel* Rec_Stat_Lbl = nullptr;
    std::array<QPushButton*, 3> Start_Btn{};   // 0 Start/Restart, 1 Pause/Continue, 2 Stop
    QPushButton* Done_Btn = nullptr;
    QPushButton* Cancel_Btn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QTimer* CaptureTimer = nullptr;

    // ---- handlers -------------------------------------------------------------------------
    void Start_Btn_Click(int Index);
    void CaptureTimer_Timer();
    void Form_KeyDown(int KeyCode);
    void Done_Btn_Click();
    void Cancel_Btn_Click();
    void HelpBtn_Click();
    void MoreOpnsBtn_Click();
    void MixerRecSrcCmb_Click();
    void MixerRecVolSlider_Change();
    void SilenthresSlider_Change();
    void CapBufSizSlid_Change();
    void Form_Resize();
    // Returns true to keep the window open.
    bool Form_QueryUnload(UnloadMode mode);

    // ---- state (read by tests and the close notice) ------------------------------------------
    RecordOptions Options;
    RecordState State = RecordState::NotCapturing;
    int32_t RecordRate = 0;
    int32_t RecordChannels = 0;
    int32_t RecordBits = 0;
    int32_t CaptureBufferBytes = 0;
    int32_t BlockFrames = 0;             // frames of one capture block (a half of the buffer)
    float RecordedSeconds = 0;
    float ElapsedSeconds = 0;
    int64_t WrittenSamples = 0;
    int64_t ElapsedSamples = 0;
    float SilenceSeconds = 0;
    bool SwitchedInThisSilence = false;
    std::vector<int32_t> SplitPoints{0};                 // 1..SplitCount()
    std::vector<int64_t> SilenceInsertPositions{0};      // 1..
    std::vector<float> SilenceInsertSeconds{0};
    int64_t InsertedSilenceSamples = 0;
    std::vector<int64_t> HotBookmarkStarts{0};           // 1..
    std::vector<int64_t> HotBookmarkEnds{0};
    int32_t InsertPosition = 0, InsertEnd = 0, InsertChannel = 0;
    std::string RecordUndoName = "Record";
    std::string LeftCaptureFile, RightCaptureFile;
    bool CaptureTimerStopped = false;
    int32_t SplitCount() const { return static_cast<int32_t>(SplitPoints.size()) - 1; }
    int32_t SilenceInsertCount() const { return static_cast<int32_t>(SilenceInsertPositions.size()) - 1; }
    int32_t HotBookmarkCount() const { return static_cast<int32_t>(HotBookmarkStarts.size()) - 1; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // Layout and wiring (RecdDx9_FrmLayout.cpp).
    void BuildControls();
    void BuildSourceFrame();
    void BuildAdvancedFrame();
    void BuildCaptureFrame();
    void WatchStatusTexts();
    QLineEdit* TimeBox(QLineEdit* box, RecordTimeBox kind, float RecordOptions::*field);
    void TimeBox_Validate(QLineEdit* box, RecordTimeBox kind, float RecordOptions::*field);
    void ShowTimeBox(QLineEdit* box, float seconds);
    void CheckBox_Click(QCheckBox* box, bool RecordOptions::*field);
    void ComputeMeterScale();
    void SetCaptureSilenceLevel();
    void FillRecordSourceList();

    // The recording (RecdDx9_FrmRules.cpp).
    void ProcessCaptureTick();
    void ShowStateChange();
    bool ApplySilenceRules(float level);
    void PaintMeter(PictureBox* meter, int16_t peak, int32_t color);
    void StartCaptureToFiles();
    void PauseCaptureToFiles();
    void ResumeCaptureToFiles();
    void StopCaptureToFiles();
    void ResetRecording();
    bool TakeReachesLimit() const;

    // Done, Cancel and closing (RecdDx9_FrmDone.cpp).
    void InsertRecording();
    void InsertSplitTake();
    void InsertWholeTake();
    void AppendHotBookmarks();
    void ShutDownCapture();
    void HandBack();

    bool IsLoaded = false;
    bool Unloading = false;
    bool FillingSourceList = false;
    bool SettingCapBufSize = false;   // the load step sets the slider
    bool StartTimeWarned = false;     // stays for the run
    int32_t MeterWidth = 0, MeterHeight = 0, MeterFullScale = 1;
    float MeterScale = 0;
    int32_t LastCapturedBlocks = 0;
    RecordState LastRecordState = RecordState::NotCapturing;
};

// The one recording window of the run (made on first use).
RecdDx9_Frm& RecordWindow();
// The window while it exists, for tests and the program's end; nullptr before.
RecdDx9_Frm* RecordWindowIfMade();

} // namespace zv

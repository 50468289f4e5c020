#pragma once
// What the two recording windows share: the level meters with the threshold
// pointer, the "Advanced options:" and "Capture:" frames, the Done / Cancel /
// Help strip, the options panel's handlers, the layout on resize, the status
// texts, the hot keys and their request lists, Done's insertion of the take
// (whole with the requested silences and bookmarks, or split into new files
// on silence), Cancel, and the closing (the pending-recording notice, the
// options written back, the main window handed back). Each take is noted in
// the run folder while it is unsettled, so a run that ends meanwhile leaves
// it for the next start (app/TakeNotes.h).
//
// A window adds its "Source:" frame and its capture: RecdDx9_Frm through the
// capture library, Recd_Frm through the waveIn queue or the DirectX 7 style
// capture buffer. Each window object lives for the whole run; the Record
// command loads it (Form_Load), prepares it and shows it; closing unloads it.
#include "record/RecordOptions.h"
#include <QWidget>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QKeyEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace zv {

class EditFrame;
class FileCarrBuffClass;
class FileMemoClass;
class PictureBox;
struct FileRecord;

// 0 not capturing, 1 ready, 2 recording, 3 paused.
enum class RecordState : int32_t { NotCapturing = 0, Ready = 1, Recording = 2, Paused = 3 };

// Why the window closes.
enum class UnloadMode : int32_t { CloseBox = 0, Program = 1, SystemShutdown = 2, TaskManager = 3 };

// A caption label of the recording windows.
QLabel* Caption(const char* text);

class RecordFrmBase : public QWidget {
    Q_OBJECT
public:
    ~RecordFrmBase() override;

    // ---- what the Record command calls --------------------------------------------
    void Form_Load();
    bool Loaded() const { return IsLoaded; }
    // Closes the window from code (Done, Cancel, a failed preparation).
    void Unload();
    // An open window comes to the front (true); else it is loaded when it is not.
    bool FrontOrLoad();
    // Shown modeless, centred on the main window, which hides or goes into
    // recording mode as the setting says.
    void ShowForRecording();
    // The program ends: the capture ends cleanly and a take not yet inserted
    // or cancelled stays for the next start; with handBack the main window
    // comes back as after any closing.
    void EndForExit(bool handBack = false);

    // ---- controls both windows have ---------------------------------------------------
    PictureBox* RecShowLPic = nullptr;
    PictureBox* RecShowRPic = nullptr;
    std::array<QLabel*, 3> LabelLR{};   // 1 "L", 2 "R"
    QLabel* SilenArrowImg = nullptr;
    QLabel* Image1 = nullptr;
    QGroupBox* SrcFrame = nullptr;
    QGroupBox* AdvFrame = nullptr;
    QGroupBox* CaptureFrame = nullptr;
    QWidget* DoneBtnFramPic = nullptr;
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

    // ---- handlers ----------------------------------------------------------------------
    virtual void Start_Btn_Click(int Index) = 0;
    void Form_KeyDown(int KeyCode);
    void Done_Btn_Click();
    void Cancel_Btn_Click();
    void HelpBtn_Click();
    void MoreOpnsBtn_Click();
    void SilenthresSlider_Change();
    void CapBufSizSlid_Change();
    void Form_Resize();
    // Returns true to keep the window open.
    bool Form_QueryUnload(UnloadMode mode);

    // ---- the recording (read by tests and the close notice) -------------------------------
    RecordOptions Options;
    RecordState State = RecordState::NotCapturing;
    int32_t RecordRate = 0;
    int32_t RecordChannels = 0;
    int32_t RecordBits = 0;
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
    int32_t SplitCount() const { return static_cast<int32_t>(SplitPoints.size()) - 1; }
    int32_t SilenceInsertCount() const { return static_cast<int32_t>(SilenceInsertPositions.size()) - 1; }
    int32_t HotBookmarkCount() const { return static_cast<int32_t>(HotBookmarkStarts.size()) - 1; }

protected:
    // designedHeight: the client height as designed, in twips.
    RecordFrmBase(const char* name, int designedHeight, QWidget* parent);
    // Builds the controls; the constructor of the window calls it once its own
    // members exist, since it asks for the window's "Source:" frame.
    void BuildControls();
    void SizeToFrames(int designedHeight);

    // ---- what each window adds ------------------------------------------------------------
    virtual QGroupBox* BuildSourceFrame() = 0;
    // The load step's own part, after the shared steps.
    virtual void LoadWindowOptions() {}
    // The threshold moved (or the window did): the pointer follows; the
    // capture-library window also hands the library its trigger level.
    virtual void ThresholdChanged() { PlaceThresholdArrow(); }
    // The capture block length changed.
    virtual void CaptureBlockChanged() = 0;
    // The take for Done: the two sample files and the bits they hold.
    struct Take {
        FileCarrBuffClass* Left = nullptr;
        FileCarrBuffClass* Right = nullptr;
        int32_t Bits = 16;
    };
    virtual Take TakeForDone() = 0;
    // The bits of the take's values (16, or 8 kept in 16-bit values).
    virtual int32_t TakeBits() const { return 16; }
    // Done has room for the take: this runs before the take is read.
    virtual void BeforeDone() {}
    // The take is in the document now: its files are the document's.
    virtual void TakeInserted() {}
    // Done could not insert the take (no room, or refused): the window is
    // back with the take, for another Done.
    virtual void DoneRefused() {}
    virtual void ShutDownCapture() = 0;
    // The rate the close notice divides ElapsedSamples by.
    virtual int32_t NoticeRate() const = 0;
    virtual bool WritesShowGrp() const { return false; }
    // Places what sits under the meters' "L" and "R" (the bottom given).
    virtual void PlaceUnderMeters(int) {}
    // Status texts of the window's own controls, and those it leaves unchanged.
    virtual std::map<const QObject*, std::string> OwnStatusTexts() const { return {}; }
    virtual std::vector<const QObject*> OwnSilentControls() const { return {}; }

    // ---- shared steps ----------------------------------------------------------------------
    // The insert point confirmed on the current file, the channels that follow
    // from it and the format and position labels; nullptr when declined.
    FileMemoClass* ConfirmInsertPoint();
    void ComputeMeterScale();
    void PlaceThresholdArrow();
    void ResetRecording();
    void PaintMeter(PictureBox* meter, int32_t peak, int32_t color);
    // The silence switch: a split point at `at`, the label counting them.
    void SplitHere(int32_t at);
    void RemovePausedMark();
    // A new take is being written to these files (the right one "" when unused).
    void NoteTheTake(const std::string& left, const std::string& right, int32_t sampleBits);
    // A write failed (a full disk): the recording has stopped and says why, naming the folder.
    void ReportRecordingStopped(int32_t errorNumber, const std::string& folder);

    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // True to keep a key from the control it went to.
    bool KeyFilter(QObject* o, QKeyEvent* e);
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

    int32_t MeterWidth = 0, MeterHeight = 0, MeterFullScale = 1;
    float MeterScale = 0;
    bool SettingCapBufSize = false;   // the load step sets the slider
    bool IsLoaded = false;
    bool Unloading = false;
    std::string TakeNotePath;         // the note of the take while it is unsettled

private:
    void BuildAdvancedFrame();
    void BuildCaptureFrame();
    void BuildButtonStrip();
    void WatchStatusTexts();
    std::map<const QObject*, std::string> SharedStatusTexts() const;
    QLineEdit* TimeBox(QLineEdit* box, RecordTimeBox kind, float RecordOptions::*field);
    void TimeBox_Validate(QLineEdit* box, RecordTimeBox kind, float RecordOptions::*field);
    void ShowTimeBox(QLineEdit* box, float seconds);
    // False when nothing of the take went in (refused, said so).
    bool InsertTake(EditFrame& f, const Take& take);
    bool InsertSplitTake(EditFrame& f, const Take& take);
    bool InsertWholeTake(EditFrame& f, const Take& take);
    void AppendHotBookmarks(FileRecord& rec);
    void HandBack();

    bool StartTimeWarned = false;   // stays for the run
};

} // namespace zv

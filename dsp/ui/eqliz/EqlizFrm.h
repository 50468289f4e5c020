#pragma once
// The equalizer window: a level for every frequency band, for the Equalize
// and Band Pass Filter commands (and the batch equalizer). In equalizer mode
// the user sets each band's level (-50 to 50; 7 is "100%") by clicking in the
// band picture; in band-pass mode each band is passed or stopped. OK leaves
// the levels in EqBandLevels and remembers the mode's settings; a right click
// offers curve presets and up to ten named sets per mode; a click in the strip
// under the picture plays that band of the first seconds of the selection,
// "Short Preview" the whole effect.
//
// The window is one class over four files: the model and modes (EqlizFrm.cpp),
// the drawing and the mouse (EqlizFrmDraw.cpp), presets and named sets
// (EqlizFrmSets.cpp) and the preview (EqlizFrmPreview.cpp).
//
// A caller: EqlizFrm f; f.SetWorkingMode(mode, false); f.Ask(); then
// f.EqBandLevels (Count 0: cancelled).
#include "dsp/DspCommon.h"
#include "dsp/ui/effects/PreviewExcerpt.h"
#include "platform/qt/EntryForm.h"
#include "storage/BlockCarrBuffClass.h"
#include <QImage>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;

namespace zv {

class PictureBox;

// The window's modes, numbered as its callers pass them.
enum class EqlizMode : int32_t { Equalizer = 0, BandPass = 1 };

// The whole-curve commands, numbered as the pop-up menu numbers them.
enum class EqCurve : int32_t {
    VMiddle = 1,      // "V" - Middle
    AMiddle = 2,      // "A" - Middle
    Increasing = 3,   // Increasing Straight
    Decreasing = 4,   // Decreasing Straight
    All100 = 5,       // All 100%
    Reverse = 7,
    Invert = 8,
};

// Levels of a curve command over levels (1..N), halves rounded to even.
LongList EqCurveLevels(EqCurve command, const LongList& levels);
// The frequencies shown under N bands: the band edges, the top one 20000.
LongList EqBandFrequencies(int32_t N);
// A level's gain in percent as the window shows it.
int32_t EqLevelPercent(int32_t level);

class EqlizFrm : public EntryForm {
    Q_OBJECT
public:
    explicit EqlizFrm(QWidget* parent = nullptr);
    ~EqlizFrm() override;   // its preview stopped when it closed (EntryForm::ShowModal)

    // Sets the window up for a mode: caption, picture, help topic, the
    // mode's remembered settings and sets, and the preview's excerpt.
    void SetWorkingMode(EqlizMode ToMode, bool HidePreviewButton);
    EqlizMode WorkingMode = EqlizMode::Equalizer;

    // The result: after OK the band levels, band 1 (lowest) first; Count 0
    // after Cancel or the close box.
    LongList EqBandLevels;

    // ---- the band model -----------------------------------------------------------
    LongList BandLevels;             // 1..N
    std::vector<bool> BandStop;      // 0..N: band i stopped (band-pass mode)
    LongList BandFreq;               // 1..N, Hz, shown under the bands
    float BandPixelWidth = 1.0f;     // width of one band column in the last picture drawn
    int32_t BandCount() const { return BandLevels.Count(); }

    // ---- controls -------------------------------------------------------------------
    QLabel* Label1 = nullptr;              // "No of Bands:"
    QLineEdit* NoofBand_Txt = nullptr;
    QWidget* BandChgAroScrol = nullptr;    // the arrows beside the count box
    std::array<QToolButton*, 2> BandChgAro{};   // 0 left (-1), 1 right (+1)
    std::array<QLabel*, 2> DisplayLbl{};   // the frequency and the level under the pointer
    PictureBox* EqalizPic = nullptr;
    QLabel* BndPasLbl = nullptr;
    PictureBox* BandPassPic = nullptr;
    PictureBox* BandPlayPic = nullptr;     // the band-play strip
    QPushButton* PreviewBtn = nullptr;     // "Short Preview"
    // OkBtn, CancelBtn, HelpBtn (EntryForm).
    QTimer* ToolTipTimer = nullptr;
    QMenu* EqalizPopUpMnu = nullptr;
    QMenu* EqalizSetFromMotherMnu = nullptr;
    std::vector<QAction*> EqalizSetFromMnu;   // 0 "[none]", then the presets 1..4
    QAction* EqalizReverseMnu = nullptr;
    QAction* EqalizInvertMnu = nullptr;
    QAction* EqalizAllZeroMnu = nullptr;
    QAction* EqalizSavSet = nullptr;
    QMenu* EqalizRecallMother = nullptr;
    std::vector<QAction*> EqalizRecalSet;     // 0 "[None]", then one per stored set (data: its slot)
    QMenu* EqalizDeleteMother = nullptr;
    std::vector<QAction*> EqalizDeleteSet;

    // ---- handlers ---------------------------------------------------------------------
    void OkBtn_Click() override;
    void CancelBtn_Click() override;
    void ApplyBandCount();                       // Enter in the count box, or leaving it
    void BandChgAroScrol_Change(int Value);      // -1 or +1
    void EqalizPic_MouseDown(int Button, int Shift, float X, float Y);
    void EqalizPic_MouseMove(int Button, int Shift, float X, float Y);
    void BandPassPic_MouseDown(int Button, int Shift, float X, float Y);
    void BandPassPic_MouseMove(int Button, int Shift, float X, float Y);
    void BandPlayPic_MouseDown(int Button, int Shift, float X, float Y);
    void PreviewBtn_Click() { PlayWholePreview(); }
    void ToolTipTimer_Timer();

    // ---- presets and named sets ---------------------------------------------------
    void FillPresetMenu();                       // on every right click, before the menu opens
    void ApplyCurve(EqCurve command);
    void SaveSet();
    void RecallSet(int32_t Slot);
    void DeleteSet(int32_t Slot);
    void RebuildSetMenus();
    // The set key of a slot (1..10) in the window's mode.
    std::string SetKey(int32_t Slot) const;

    // ---- geometry ---------------------------------------------------------------------
    // Column i spans ColumnLeft(i)..ColumnRight(i) in the last picture drawn.
    int32_t ColumnLeft(int32_t i) const;
    int32_t ColumnRight(int32_t i) const;
    int32_t BandAt(double X) const;
    // Levels and rows of the equalizer picture.
    int32_t LevelAt(double Y) const;
    int32_t LevelRow(int32_t Level) const;

    // ---- the preview -----------------------------------------------------------------
    PreviewExcerpt Excerpt;
    bool BandsPrepared = false;
    bool WholePrepared = false;
    int32_t PreparedBandCount = 0;
    std::vector<BlockCarrBuffClass> BandBuffersLeft, BandBuffersRight;   // 0..PreparedBandCount
    BlockCarrBuffClass PreviewLeft, PreviewRight;
    void PlayBandPreview(int32_t Band);
    void PlayWholePreview();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void BuildControls();
    void BuildPopupMenu();
    void LoadModeSettings();
    void Resize(int32_t N);
    void BandsChanged();                 // frequencies and labels anew
    void LevelsChanged();                // picture redrawn, whole preview stale
    void DrawPicture();
    void DrawEqualizerPicture();
    void DrawBandPassPicture();
    void DrawColumns(PictureBox& pic, int32_t bottom);
    void DrawBandLabels(PictureBox& pic, int32_t bottom);
    void MakeBandLabels();
    void ShowStripText(const char* text);
    void ShowPointerBand(int32_t band, const std::string& level, bool bold, int32_t colour);
    bool PrepareBandPreviews();
    bool PrepareWholePreview();
    void TakeExcerpt();
    void PlayBuffers(const BlockCarrBuffClass& l, const BlockCarrBuffClass& r);
    bool InEqualizerMode() const { return WorkingMode == EqlizMode::Equalizer; }
    std::string ModeKey() const;
    std::string ModeValue() const;       // N and the mode's values, joined with commas
    int32_t PictureHeight() const;       // S, the equalizer picture's inner height

    std::vector<QImage> TxtBkPic;        // 0 the template's size, 1.. one per band made so far
    std::string LastSetName;             // the name asked last in this save
    bool PresetsFilled = false;
};

} // namespace zv

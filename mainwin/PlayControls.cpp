/*
 * Drives the forward and reverse tempo sliders, their percent labels, the typed-tempo dialog, the
 * coarse and fine gear buttons and the loop switch. Each change writes the shared globals
 * (TempoFor, TempoRev, GearFactor, CoarseGear, FineGear, LoopOn). It then redraws the pointer,
 * label or button pictures and finishes with ApplyPlayChange. A drag runs MouseDown, then
 * MouseMove, which moves the pointer inside its scale and reads the tempo back from its place,
 * then MouseUp, which applies the change once.
 */
#include "mainwin/PlayControls.h"
#include "app/AppGlobals.h"
#include "app/ui/DsPlayClass.h"
#include "mainwin/CommandTable.h"
#include "mainwin/CommandNames.h"
#include "mainwin/MotherFrm.h"
#include "mainwin/ToolImgClass.h"
#include "mainwin/ToolPanel.h"
#include "mainwin/UserGuidMod.h"
#include "platform/CommandTrap.h"
#include "platform/Dialogs.h"
#include "platform/VbNum.h"
#include "platform/qt/Twips.h"
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <vector>

namespace zv {

namespace {

// Which 1 picks TempoFor and any other value picks TempoRev, so callers check for 1 or 2 first.
float& TempoOf(int32_t Which) { return Which == 1 ? TempoFor : TempoRev; }

// Half the pointer's travel: the offset of normal speed.
int32_t HalfTravel(int32_t Which) {
    const ToolPanelArea& area = *PanelArea();
    return CLng((area.TempoScaleImg[Which]->width() - area.TempoPointerImg[Which]->width()) / 2.0);
}

void ShowSpeedLabel(int32_t Which, double percent) {
    ToolPanelArea* area = PanelArea();
    if (area && area->SpeedDispLbl[Which]) area->SpeedDispLbl[Which]->setText(QString::fromStdString(SpeedLabelText(percent)));
}

void ShowGearPictures(const char* coarse, const char* fine) {
    if (!ToolImg) return;
    ToolImg->ChangePictureByName(cmd::PlayGearChange, coarse);
    ToolImg->ChangePictureByName(cmd::PlayGearFineChange, fine);
}

} // namespace

std::string SpeedLabelText(double percent) { return Format(percent, "0.##") + "%"; }

int32_t SpeedPointerOffset(float t, int32_t half) {
    const double tt = t;
    // Below normal speed the offset is half/0.9·t − half·0.1, and from normal speed up it is
    // t·half. With half 90, tempo 0.5 gives 100·0.5 − 9 = 41, tempo 0.1 gives 1, and tempo 2 gives
    // 180.
    return CLng(tt < 1.0 ? half / 0.9 * tt - half * 0.1 : tt * half);
}

float SpeedOfPointerOffset(int32_t pos, int32_t half) {
    // A scale no wider than its pointer gives normal speed instead of dividing by zero or a
    // negative half.
    if (half <= 0) return 1.0f;
    // The tempo is a single-precision value before it is cut to four decimals,
    // so offset 39 of a 78 half reads 0.54, not 0.5399.
    float t = static_cast<float>(pos >= half ? double(pos) / half : (half * 0.1 + pos) / (half / 0.9));
    // The clamp keeps any drag position within 0.1 to 2 before the floor trims the value to four
    // decimals.
    t = std::clamp(t, 0.1f, 2.0f);
    return static_cast<float>(std::floor(double(t) * 10000) / 10000);
}

void SpeedPointerPlace(int32_t Which) {
    ToolPanelArea* area = PanelArea();
    if (!area || (Which != 1 && Which != 2)) return;
    // The clamp keeps a stored tempo outside 0.1 to 2 from placing the pointer off its scale.
    const float t = std::clamp(TempoOf(Which), 0.1f, 2.0f);
    PictureBox* scale = area->TempoScaleImg[Which];
    PictureBox* pointer = area->TempoPointerImg[Which];
    pointer->move(scale->x() + SpeedPointerOffset(t, HalfTravel(Which)), pointer->y());
}

void SpeedPointerDrag(int32_t Which) {
    const ToolPanelArea* area = PanelArea();
    if (!area || (Which != 1 && Which != 2)) return;
    const int32_t pos = area->TempoPointerImg[Which]->x() - area->TempoScaleImg[Which]->x();
    const float t = SpeedOfPointerOffset(pos, HalfTravel(Which));
    TempoOf(Which) = t;
    // The label shows the tempo rounded to a whole percent, so 0.5437 displays as 54%.
    ShowSpeedLabel(Which, CLng(double(t) * 100));
}

void ApplyPlayChange() {
    TrapCommand("Play", [] {
        // Without an active driver or a loaded engine nothing is done, and the new values wait for
        // the next play command.
        if (SoundDriverState != 1 || !PlayObj || !PlayObj->Dll) return;
        const RunningState state = TakePlaySnapshot().State;
        if (state != RunningState::Playing && state != RunningState::PlayingLoop) return;
        // The first call pauses and the second continues, which restarts the playing sound with
        // the current tempo, gear and loop.
        PlayCommand(PlayAction::PauseOrContinue, 0);
        PlayCommand(PlayAction::PauseOrContinue, 0);
    });
}

void EnterTempo(int32_t Which) {
    if (Which != 1 && Which != 2) return;
    // The dialog opens with the current tempo in percent as its default text.
    const std::string current = SngText(TempoOf(Which) * 100.0f);
    const auto answer = InputBox(std::string("Enter the new value for play ") + (Which == 1 ? "Forward" : "Reverse"),
                                 "Tempo speed", current);
    if (!answer || answer->empty()) return;
    // Text that is no number reads as 0 and so as the slowest speed.
    const float t = std::clamp(static_cast<float>(Val(*answer) / 100.0), 0.1f, 2.0f);
    TempoOf(Which) = t;
    SpeedPointerPlace(Which);
    ShowSpeedLabel(Which, double(t) * 100);
    ApplyPlayChange();
}

// ---- the second play group -------------------------------------------------------------

void PlayLoopButton() {
    // LoopOn is flipped before PlayLoopToggle and ApplyPlayChange run, so both see the new state.
    LoopOn = !LoopOn;
    PlayLoopToggle();
    ApplyPlayChange();
}

// The checks compare exactly against the literals the gear cycles store, and any other factor
// shows the normal picture.
const char* CoarseGearPicture(float gear) {
    if (gear == 0.5f) return "Play Gear5";
    if (gear == 2.0f) return "Play Gear2";
    if (gear == 3.0f) return "Play Gear3";
    return "Play Gear1";
}

const char* FineGearPicture(float gear) {
    if (gear == 0.7f) return "Play Gear70";
    if (gear == 0.8f) return "Play Gear80";
    if (gear == 0.9f) return "Play Gear90";
    if (gear == 1.1f) return "Play Gear110";
    return "Play Gear100";
}

void PlayGearNormal() {
    // Normal speed resets both gears and both tempi, so the sliders, labels and gear pictures all
    // return to 100%.
    GearFactor = CoarseGear = FineGear = TempoFor = TempoRev = 1.0f;
    for (int32_t which : {1, 2}) {
        SpeedPointerPlace(which);
        ShowSpeedLabel(which, 100);
    }
    ShowGearPictures("Play Gear1", "Play Gear100");
    ApplyPlayChange();
}

namespace {
// The gear after g in its button's cycle. From a gear of the other button it
// goes back to the one this button chose last, or, when that was normal
// speed, on to the gear after normal speed.
float NextGear(float g, const std::vector<float>& cycle, float remembered) {
    // For example, 3.0 in the coarse cycle wraps to 0.5. If the factor is the fine gear 0.8 when
    // coarse is pressed, the result is the remembered CoarseGear, or 2.0 when that was 1.0.
    for (size_t i = 0; i < cycle.size(); ++i)
        if (g == cycle[i]) return cycle[(i + 1) % cycle.size()];
    return remembered == 1.0f ? NextGear(1.0f, cycle, 1.0f) : remembered;
}
} // namespace

void PlayGearChange() {
    // The factor and the coarse memory both take the new gear, so a later fine press can return to
    // it.
    GearFactor = CoarseGear = NextGear(GearFactor, {0.5f, 1.0f, 2.0f, 3.0f}, CoarseGear);
    // Only one gear applies at a time, so the fine button goes back to its normal picture.
    ShowGearPictures(CoarseGearPicture(GearFactor), "Play Gear100");
    ApplyPlayChange();
}

void PlayGearFineChange() {
    GearFactor = FineGear = NextGear(GearFactor, {0.7f, 0.8f, 0.9f, 1.0f, 1.1f}, FineGear);
    // The coarse button goes back to its normal picture while a fine gear applies.
    ShowGearPictures("Play Gear1", FineGearPicture(GearFactor));
    ApplyPlayChange();
}

void RegisterPlayControlCommands(QObject* owner) {
    Commands().Add({.Caption = "Play Speed/Tempo - Forward", .Control = cmd::SoundTmpoMnu, .Index = 1}, owner,
                   [] { EnterTempo(1); });
    Commands().Add({.Caption = "Play Speed/Tempo - Reverse", .Control = cmd::SoundTmpoMnu, .Index = 2}, owner,
                   [] { EnterTempo(2); });
}

// ---- the controls' events --------------------------------------------------------------

void ToolPanelArea::TempoPointerImg_MouseDown(int, int, int, float X, float) {
    TempoPointerDragging = true;
    // The grab point is stored in twips so MouseMove can measure the drag from it.
    TempoDragStartX = CLngClamp(PixelsToTwips(double(X)));
}

void ToolPanelArea::TempoPointerImg_MouseMove(int Index, int, int, float X, float) {
    if (Index != 1 && Index != 2) return;
    ShowStatusText(Index == 1 ? "This is forward speed slide pointer. Drag this pointer to change the play speed."
                              : "This is reverse speed slide pointer. Drag this pointer to change the play speed.");
    if (!TempoPointerDragging) return;
    // The pointer reports X in twips, as the old image control did.
    const double xTwips = PixelsToTwips(double(X));
    // X is relative to the pointer itself, so the pointer's offset from its grab point, converted
    // back to pixels, is how far to move it.
    const int32_t dx = CLngClamp((xTwips - TempoDragStartX) / TwipsPerPixelX());
    PictureBox* scale = TempoScaleImg[Index];
    PictureBox* pointer = TempoPointerImg[Index];
    // The pointer's left edge stays between the scale's left edge and the place where its right
    // edge meets the scale's right edge.
    const int32_t lo = scale->x(), hi = scale->x() + scale->width() - pointer->width();
    pointer->move(std::clamp(pointer->x() + dx, lo, hi), pointer->y());
    SpeedPointerDrag(Index);
}

void ToolPanelArea::TempoPointerImg_MouseUp(int, int, int, float, float) {
    // The sound is refreshed once per drag at release, not on every move.
    if (TempoPointerDragging) ApplyPlayChange();
    TempoPointerDragging = false;
}

void ToolPanelArea::TempoScaleImg_MouseMove(int Index) { ShowGuideTempoScale(Index); }

void ToolPanelArea::SpeedDispLbl_Click(int Index) { EnterTempo(Index); }

void ToolPanelArea::SpeedDispLbl_MouseMove(int Index) {
    if (Index == 1) ShowStatusText("Forward Play Speed (tempo %) display. Click here to change.");
    else if (Index == 2) ShowStatusText("Reverse Play Speed (tempo %) display. Click here to change.");
}

void ToolPanelArea::PausePlayPosBtn_Click() {
    if (!MotherForm) return;
    // Each click toggles the play-position timer between stopped and running.
    if (MotherForm->PlayPosTimerRunning()) MotherForm->StopPlayPosTimer();
    else MotherForm->StartPlayPosTimer();
}

void ToolPanelArea::PlayStatusLbl_Click() { ShowGuidePlayStatus(); }

} // namespace zv

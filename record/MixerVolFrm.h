#pragma once
// "Volume Controls": one row per playback line of the sound card's mixer (the
// master line first, then the lines feeding it) with its name, a volume slider
// and a "Mute" box; each change goes to the mixer at once. Built afresh at
// every opening; nothing is saved.
#include "platform/qt/FormSeam.h"
#include <cstdint>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace zv {

class MixerVolFrm : public ModalForm {
    Q_OBJECT
public:
    explicit MixerVolFrm(QWidget* parent = nullptr);

    // Row k: its name, slider and box; the slider's tag (property "Tag") is
    // the mixer line it sets.
    std::vector<QLabel*> PlaybackNmLbl;
    std::vector<QSlider*> PlaybackVolSlider;
    std::vector<QCheckBox*> PlaybackMuteChk;
    QPushButton* CloseBtn = nullptr;

    void PlaybackVolSlider_Change(int Index);
    void PlaybackMuteChk_Click(int Index);
    void CloseBtn_Click();

private:
    void FillMixerControls();
    void FitRows();
    void AddRow();
    int32_t LineOfRow(int Index) const;
    bool FillingMixerLines = false;
};

// The Tools menu's Volume Control entry.
void ShowMixerVolumeWindow();

} // namespace zv

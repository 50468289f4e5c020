/*
 * Shows a modal "Volume Controls" dialog with one row per mixer playback line that has a volume
 * control. The constructor makes row 0 as a template. FillMixerControls then reads the lines'
 * names, volumes and mute states from MixerLib().Service25 and fills rows, adding and stacking
 * more as needed. FitRows widens the name column and the window to fit. Each slider's "Tag" holds
 * its line index, which LineOfRow reads when a slider or box sends a change to Service26.
 * FillingMixerLines keeps that filling from being sent back to the mixer.
 */
#include "record/MixerVolFrm.h"
#include "platform/Dialogs.h"
#include "platform/ScopedFlag.h"
#include "platform/VbError.h"
#include "platform/VbNum.h"
#include "platform/audio/Mixer.h"
#include "platform/qt/Named.h"
#include "platform/qt/Twips.h"
#include "record/RecordLibs.h"
#include <algorithm>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVariant>

namespace zv {

namespace {
// These are the left edges of row 0's name, slider and box, and its top, all in twips.
constexpr int RowLeftName = 120, RowLeftSlider = 1560, RowLeftMute = 4980, RowTop = 300;
} // namespace

MixerVolFrm::MixerVolFrm(QWidget* parent) : ModalForm(parent) {
    setObjectName("MixerVolFrm");
    setWindowTitle("Volume Controls");
    setFixedWidth(TwipsToPixels(5790));
    // Row 0 must exist before its label is set. FillMixerControls comes last because it moves
    // CloseBtn and sets the height.
    AddRow();
    PlaybackNmLbl[0]->setText("Mixer Control name:");
    CloseBtn = Named<QPushButton>("CloseBtn", "Close", this);
    CloseBtn->setGeometry(TwipsToPixels(2520), TwipsToPixels(1080), TwipsToPixels(975), TwipsToPixels(375));
    connect(CloseBtn, &QPushButton::clicked, this, [this] { CloseBtn_Click(); });
    setFixedHeight(TwipsToPixels(2100));
    FillMixerControls();
}

// Row k takes row 0's left positions and sizes; FillMixerControls places it.
void MixerVolFrm::AddRow() {
    // The index is the current row count, so rows are numbered 0, 1, 2 in turn. The lambdas
    // capture k by value, so each row's handlers pass their own index.
    const int k = static_cast<int>(PlaybackVolSlider.size());
    const std::string n = std::to_string(k);
    auto* name = Named<QLabel>(("PlaybackNmLbl" + n).c_str(), this);
    auto* slider = Named<QSlider>(("PlaybackVolSlider" + n).c_str(), Qt::Horizontal, this);
    auto* mute = Named<QCheckBox>(("PlaybackMuteChk" + n).c_str(), "Mute", this);
    slider->setRange(0, 100);
    slider->setPageStep(10);
    slider->setSingleStep(2);
    slider->setTickInterval(10);
    slider->setTickPosition(QSlider::TicksBelow);
    name->setGeometry(TwipsToPixels(RowLeftName), TwipsToPixels(RowTop), TwipsToPixels(1395), TwipsToPixels(315));
    slider->setGeometry(TwipsToPixels(RowLeftSlider), TwipsToPixels(RowTop), TwipsToPixels(3375), TwipsToPixels(315));
    mute->setGeometry(TwipsToPixels(RowLeftMute), TwipsToPixels(RowTop), TwipsToPixels(735), TwipsToPixels(315));
    connect(slider, &QSlider::valueChanged, this, [this, k] { PlaybackVolSlider_Change(k); });
    connect(mute, &QCheckBox::clicked, this, [this, k] { PlaybackMuteChk_Click(k); });
    PlaybackNmLbl.push_back(name);
    PlaybackVolSlider.push_back(slider);
    PlaybackMuteChk.push_back(mute);
}

void MixerVolFrm::FillMixerControls() {
    // While the flag is set, setValue and setChecked below return early in the handlers instead of
    // writing to the mixer.
    ScopedFlag filling(FillingMixerLines);
    std::vector<int32_t> mutes(51, -1), volumes(51, -1);
    std::vector<char> names(3200, ' ');
    names.push_back('\0');
    int32_t count = 0, result = 0;
    std::string loadError;
    try {
        result = MixerLib().Service25(&count, mutes.data(), volumes.data(), names.data());
    } catch (const VbError& e) {
        result = 0;
        loadError = e.Description;
    }
    // A load error carries its description into the message. The template row stays in place and
    // is fitted.
    if (result != 1) {
        FitRows();
        MsgBox(MixerMissingText(false, loadError), vbOKOnly, AppTitle);
        return;
    }
    count = std::clamp(count, 0, MixerListMax);
    // With no lines, row 0 is left showing its template text.
    if (count <= 0) return FitRows();
    // Each row keeps its own line's name, blank or not.
    const std::vector<std::string> lineNames = MixerNameList(names, count);
    PlaybackNmLbl[0]->hide();
    PlaybackVolSlider[0]->hide();
    PlaybackMuteChk[0]->hide();
    int k = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (volumes[static_cast<size_t>(i)] == -1) continue;   // no volume control: no row
        if (i > 0) {
            ++k;
            if (k >= static_cast<int>(PlaybackVolSlider.size())) AddRow();
            const QSlider* prev = PlaybackVolSlider[static_cast<size_t>(k - 1)];
            const int top = prev->y() + prev->height() + 16;
            for (QWidget* w : {static_cast<QWidget*>(PlaybackNmLbl[k]), static_cast<QWidget*>(PlaybackVolSlider[k]),
                               static_cast<QWidget*>(PlaybackMuteChk[k])})
                w->move(w->x(), top);
        }
        QSlider* s = PlaybackVolSlider[static_cast<size_t>(k)];
        s->setProperty("Tag", QString::number(i));
        PlaybackNmLbl[k]->setText(QString::fromStdString(lineNames[static_cast<size_t>(i)]));
        s->setValue(SliderOfMixerLevel(volumes[static_cast<size_t>(i)]));
        // A line without a mute switch shows an empty box it cannot use.
        const int32_t m = mutes[static_cast<size_t>(i)];
        // Only 0 and 1 are usable mute states. Any other value leaves the box unchecked and
        // disabled.
        PlaybackMuteChk[k]->setChecked(m == 1);
        PlaybackMuteChk[k]->setEnabled(m == 0 || m == 1);
        PlaybackNmLbl[k]->show();
        s->show();
        PlaybackMuteChk[k]->show();
    }
    const QSlider* last = PlaybackVolSlider[static_cast<size_t>(k)];
    // The close button sits 12 px below the last filled row, and the window ends 48 px below the
    // button.
    CloseBtn->move(CloseBtn->x(), last->y() + last->height() + 12);
    const int b = CloseBtn->y() + CloseBtn->height() + 8;
    setFixedHeight(b + 40);
    FitRows();
}

// The name column is as wide as its longest name (at least as designed), the
// sliders and boxes move right of it and the window widens to hold them; the
// close button keeps its place in the middle.
void MixerVolFrm::FitRows() {
    // The gap between columns is 1560 − 120 − 1395 = 45 twips. The right margin is 5790 − 4980 −
    // 735 = 75 twips.
    int nameWidth = TwipsToPixels(1395);
    for (const QLabel* l : PlaybackNmLbl) nameWidth = std::max(nameWidth, l->fontMetrics().horizontalAdvance(l->text()));
    int muteWidth = TwipsToPixels(735);
    for (const QCheckBox* c : PlaybackMuteChk) muteWidth = std::max(muteWidth, c->sizeHint().width());
    const int gap = TwipsToPixels(RowLeftSlider - RowLeftName - 1395);
    const int sliderLeft = TwipsToPixels(RowLeftName) + nameWidth + gap;
    const int muteLeft = sliderLeft + TwipsToPixels(3375) + gap;
    for (size_t k = 0; k < PlaybackVolSlider.size(); ++k) {
        PlaybackNmLbl[k]->resize(nameWidth, PlaybackNmLbl[k]->height());
        PlaybackVolSlider[k]->move(sliderLeft, PlaybackVolSlider[k]->y());
        PlaybackMuteChk[k]->setGeometry(muteLeft, PlaybackMuteChk[k]->y(), muteWidth, PlaybackMuteChk[k]->height());
    }
    const int width = std::max(TwipsToPixels(5790), muteLeft + muteWidth + TwipsToPixels(5790 - 4980 - 735));
    setFixedWidth(width);
    // The button moves right by half of the extra width: a window 100 px wider than designed
    // shifts it by 50 px.
    CloseBtn->move(TwipsToPixels(2520) + (width - TwipsToPixels(5790)) / 2, CloseBtn->y());
}

int32_t MixerVolFrm::LineOfRow(int Index) const {
    // The row's line index is parsed back from the "Tag" text set in FillMixerControls.
    return ValLng(PlaybackVolSlider[static_cast<size_t>(Index)]->property("Tag").toString().toStdString());
}

void MixerVolFrm::PlaybackVolSlider_Change(int Index) {
    if (FillingMixerLines) return;
    try {
        // -1 is passed in the mute position, since only the volume is being sent. Library errors
        // are swallowed.
        MixerLib().Service26(LineOfRow(Index), MixerLevelOfSlider(PlaybackVolSlider[Index]->value()), -1);
    } catch (const VbError&) {
    }
}

void MixerVolFrm::PlaybackMuteChk_Click(int Index) {
    if (FillingMixerLines) return;
    try {
        // Here -1 is passed in the volume position, and only the mute state is sent.
        MixerLib().Service26(LineOfRow(Index), -1, PlaybackMuteChk[Index]->isChecked() ? 1 : 0);
    } catch (const VbError&) {
    }
}

void MixerVolFrm::CloseBtn_Click() { CloseCancel(); }

void ShowMixerVolumeWindow() {
    // The form lives on the stack, so every opening builds it and reads the mixer afresh.
    MixerVolFrm f;
    f.ShowModal();
}

} // namespace zv

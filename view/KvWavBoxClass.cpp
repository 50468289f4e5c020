#include "view/KvWavBoxClass.h"
#include "app/TimeText.h"
#include "platform/VbNum.h"
#include "storage/FileMemoClass.h"
#include "view/WaveEditor_Frm.h"
#include <QLabel>

namespace zv {

void KvWavBoxClass::MakeVisible() {
    for (int32_t i = 1; i < static_cast<int32_t>(FileRecords.size()); ++i)
        if (FileRecords[i].WavBox) FileRecords[i].WavBox->ThisMonkVisible = false;
    ThisMonkVisible = true;
    CurrentFile = ThisMonkNo;
    SetBoxCaption();
    ShowFormatOnStatusBar();
    RefreshView();
}

void KvWavBoxClass::SetBoxCaption() {
    FileRecord* r = FileRecordAt(ThisMonkNo);
    if (!ThisMonkVisible || !r || !WaveEditorForm) return;
    WaveEditorForm->SetCaption(LCase(r->FileName) == "_new" ? "New" : QString::fromStdString(r->FileName));
}

void KvWavBoxClass::ShowFormatOnStatusBar() {
    FileRecord* r = FileRecordAt(ThisMonkNo);
    if (!ThisMonkVisible || !r || !r->FileMemo || !WaveEditorForm) return;
    const FileMemoClass& m = *r->FileMemo;
    float seconds = m.WavFmtFreq > 0 ? static_cast<float>(static_cast<double>(m.LengthL()) / m.WavFmtFreq) : 0.0f;
    std::string text = (LCase(r->FileName) == "_new" ? std::string("New") : r->FileName) + "   " +
                       std::to_string(m.WavFmtFreq) + " Hz, " + std::to_string(m.WavFmtBits) + " bit, " +
                       (m.WavFmtChannel == 2 ? "stereo" : "mono") + "   " + SecondsToTimeText(seconds);
    WaveEditorForm->CaptionLbl->setText(QString::fromStdString(text));
}

void KvWavBoxClass::RefreshView() {
    if (ThisMonkVisible && WaveEditorForm) WaveEditorForm->update();
}

void InstallKvWavBoxFactory() {
    SetWavBoxFactory([] { return std::make_unique<KvWavBoxClass>(); });
}

} // namespace zv

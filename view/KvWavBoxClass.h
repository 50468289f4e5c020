#pragma once
// The view object of one open file. This is its first slice: making the file
// current and naming it in the editor window; the drawing comes with the
// waveform view.
#include "storage/FileRecords.h"

namespace zv {

class KvWavBoxClass : public IKvWavBox {
public:
    void MakeVisible() override;
    void SetBoxCaption() override;
    void ShowFormatOnStatusBar() override;
    void RefreshView() override;
};

// Makes every new record's view object a KvWavBoxClass.
void InstallKvWavBoxFactory();

} // namespace zv
